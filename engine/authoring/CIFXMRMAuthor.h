/*
 * Several interfaces share a single manager held by value, so a result generated through one can
 * be released through another, and the manager lives exactly as long as the component.
 */
#pragma once
// The progressive-mesh author component: one MRMManager behind IFXMRMAuthor
// IFXMRMRecordRelease and IFXMRMMeshHandOver.

#include "IFXComponent.h"
#include "IFXMRMAuthor.h"
#include "MRMManager.h"

class CIFXMRMAuthor final : public IFXComponent<CIFXMRMAuthor, IFXMRMAuthor, IFXMRMRecordRelease, IFXMRMMeshHandOver> {
 public:
  CIFXMRMAuthor() = default;

  IFXRESULT Abort() override;
  IFXRESULT Generate(const MRMMesh* mesh, const MRMAuthorParams* params, MRMResult** result) override;
  IFXRESULT ReleaseResult(MRMResult* result) override;
  IFXRESULT ReleaseUpdatesBelow(MRMResult* result, U32 end) override;
  IFXRESULT GenerateFrom(MRMMesh* mesh, const MRMAuthorParams* params, MRMResult** result) override;

  // The reference is good only while the component lives.
  const MRMManager& Manager() const { return m_manager; }

 private:
  MRMManager m_manager;
};
