#pragma once
// A node's property text and the key=value; pairs parsed from it.

#include <vector>

#include "IFXComponent.h"
#include "IFXUserPropertyList.h"
#include "KitString.h"

class CIFXUserPropertyList final : public IFXComponent<CIFXUserPropertyList, IFXUserPropertyList> {
 public:
  IFXRESULT SetText(const KitString* text) override;
  IFXRESULT GetText(KitString* text) override;
  IFXRESULT GetValue(const KitString* key, KitString* value) override;
  IFXRESULT Parse() override;
  IFXRESULT GetCount(U32* count) override;
  IFXRESULT GetKey(U32 index, KitString* key) override;
  IFXRESULT GetValueAt(U32 index, KitString* value) override;

 private:
  KitString m_text{nullptr};  // no buffer until SetText
  U32 m_pairCount = 0;
  std::vector<KitString> m_keys;
  std::vector<KitString> m_values;
};
