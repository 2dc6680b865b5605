/*
 * Fills the writer interface without producing anything: entries are accepted and dropped, and a
 * request for a block succeeds with null, so the null pointer, not the result, tells a caller to
 * stop.
 */
#include "CIFXWriterMisc.h"

IFXRESULT CIFXWriterMisc_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXWriterMisc>(iid, out);
}

IFXRESULT CIFXWriterMisc::Initialize(IFXCoreServices* coreServices) {
  if (coreServices == nullptr) return IFX_E_NULL_ARGUMENT;
  m_coreServices = IFXPtr<IFXCoreServices>(coreServices);
  return IFX_SUCCESS;
}

IFXRESULT CIFXWriterMisc::AddEntry(IFXBaseInterface*, const KitString*) { return IFX_SUCCESS; }

IFXRESULT CIFXWriterMisc::GetNextBlock(IFXDataBlock** block) {
  if (block != nullptr) *block = nullptr;
  return IFX_SUCCESS;
}
