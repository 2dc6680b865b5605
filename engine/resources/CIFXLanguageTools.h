#pragma once
// The language of the running system and of the file being read, and the
// conversion of 8-bit text between the Mac OS Roman and Windows-1252 sets.
// One class under two class identifiers; the second one's factory always
// hands out IFXLanguageTools.

#include <optional>

#include "IFXComponent.h"
#include "IFXLanguageTools.h"

class CIFXLanguageTools final : public IFXComponent<CIFXLanguageTools, IFXLanguageTools> {
 public:
  // The Windows language identifier of the file record at creation.
  static constexpr U16 kInitialFileLanguage = 932;

  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  IFXRESULT GetSystemLanguage(LanguageRecord* record) override;
  IFXRESULT GetFileLanguage(LanguageRecord* record) override;
  IFXRESULT SetFileLanguage(LanguageRecord record) override;
  IFXRESULT ConvertString(const KitString* in, KitString* out) override;

  // The Mac OS script code of a record: 0 is the Roman script.
  static U16 ScriptOf(const LanguageRecord& record);

  // Test seam: the system language every object reports while set (the
  // platform's otherwise).
  static void SetSystemLanguageForTesting(std::optional<U16> language) { s_testLanguage = language; }

 private:
  static inline std::optional<U16> s_testLanguage;

  LanguageRecord m_system{LanguageRecord::kWindows, 0};
  LanguageRecord m_file{LanguageRecord::kWindows, kInitialFileLanguage};
};
