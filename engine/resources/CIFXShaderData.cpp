/*
 * Seven words share one array, and the setters differ just in whether they let 0 through.
 */
#include "CIFXShaderData.h"

#include "IFXOutValue.h"

IFXRESULT CIFXShaderData::Get(int word, uintptr_t* out) const { return IFXCopyOut(m_words[word], out); }

IFXRESULT CIFXShaderData::Set(int word, uintptr_t value) {
  m_words[word] = value;
  return IFX_SUCCESS;
}

IFXRESULT CIFXShaderData::SetNonZero(int word, uintptr_t value) {
  // A refused 0 leaves the word stored before in place.
  if (value == 0) return IFX_E_NULL_ARGUMENT;
  return Set(word, value);
}

IFXRESULT CIFXShaderData_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXShaderData>(iid, out); }
