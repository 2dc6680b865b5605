#pragma once
// The language of the running system and of a file, and the conversion of
// text read from a file between the two platforms' 8-bit character sets.

#include "IFXBaseInterface.h"

class IFXCoreServices;
class KitString;

// A language and the platform whose numbering it uses.
struct LanguageRecord {
  static constexpr U8 kWindows = 0;  // language: a Windows language identifier
  static constexpr U8 kMacOS = 1;    // language: a Mac OS script code

  U8 platform = kWindows;
  U16 language = 0;
};

inline constexpr IFXIID IID_IFXLanguageTools{"30455731-3e3d-4435-9d18-33132c3b827f"};

class IFXLanguageTools : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXLanguageTools;

  // IFX_E_NULL_ARGUMENT for null; the pointer is not kept.
  virtual IFXRESULT Initialize(IFXCoreServices* coreServices) = 0;
  // Refreshes and returns the system's language. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSystemLanguage(LanguageRecord* record) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetFileLanguage(LanguageRecord* record) = 0;
  virtual IFXRESULT SetFileLanguage(LanguageRecord record) = 0;
  // `out` receives `in`, converted between the file's and the system's
  // character sets where they differ. IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY.
  virtual IFXRESULT ConvertString(const KitString* in, KitString* out) = 0;
};
