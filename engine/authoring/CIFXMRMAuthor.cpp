/*
 * Each call is passed straight to the one MRMManager, so generating, aborting and releasing all
 * act on the same state. Abort reports success whatever the manager was doing.
 */
#include "CIFXMRMAuthor.h"

IFXRESULT CIFXMRMAuthor_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXMRMAuthor>(iid, out); }

IFXRESULT CIFXMRMAuthor::Abort() {
  m_manager.Abort();
  return IFX_SUCCESS;
}

IFXRESULT CIFXMRMAuthor::Generate(const MRMMesh* mesh, const MRMAuthorParams* params, MRMResult** result) {
  return m_manager.Generate(mesh, params, result);
}

IFXRESULT CIFXMRMAuthor::ReleaseResult(MRMResult* result) { return m_manager.ReleaseResult(result); }

IFXRESULT CIFXMRMAuthor::ReleaseUpdatesBelow(MRMResult* result, U32 end) {
  return m_manager.ReleaseUpdatesBelow(result, end);
}

IFXRESULT CIFXMRMAuthor::GenerateFrom(MRMMesh* mesh, const MRMAuthorParams* params, MRMResult** result) {
  // Ownership passes here: the mesh belongs to the unique_ptr even when generation fails, so the
  // caller must not delete it afterwards.
  return m_manager.GenerateFrom(std::unique_ptr<MRMMesh>(mesh), params, result);
}
