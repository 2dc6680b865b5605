#pragma once
// The progressive-mesh author component: one MRMManager behind IFXMRMAuthor
// and IFXMRMRecordRelease.

#include "IFXComponent.h"
#include "IFXMRMAuthor.h"
#include "MRMManager.h"

class CIFXMRMAuthor final : public IFXComponent<CIFXMRMAuthor, IFXMRMAuthor, IFXMRMRecordRelease> {
 public:
  CIFXMRMAuthor() = default;

  IFXRESULT Abort() override;
  IFXRESULT Generate(const MRMMesh* mesh, const MRMAuthorParams* params, MRMResult** result) override;
  IFXRESULT ReleaseResult(MRMResult* result) override;
  IFXRESULT ReleaseUpdatesBelow(MRMResult* result, U32 end) override;

  const MRMManager& Manager() const { return m_manager; }

 private:
  MRMManager m_manager;
};
