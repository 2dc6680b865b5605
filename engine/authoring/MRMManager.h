#pragma once
// The progressive-mesh author's state: the caller's parameter record as last
// given, the generator while one runs, and the table of instances, one per
// accepted Generate, indexed in increasing order and never reused. The two
// status flags describe the last Generate only: a result can be released
// only while the last Generate was accepted and completed.

#include <memory>
#include <unordered_set>

#include "AuthorArray.h"
#include "AuthorMeshDesc.h"
#include "MRMAuthorParams.h"
#include "MRMInstance.h"
#include "MRMResult.h"

class MRMGenerator;

class MRMManager {
 public:
  static constexpr U32 kInstanceSlots = 10000;
  static constexpr U32 kMaterialLimit = AuthorMeshDesc::kMaxMaterials;

  MRMManager() = default;
  // Frees every instance still in the table and every result record handed
  // out and not released.
  ~MRMManager();
  MRMManager(const MRMManager&) = delete;
  MRMManager& operator=(const MRMManager&) = delete;

  // IFX_E_GENERAL for every failure (see IFXMRMAuthor).
  IFXRESULT Generate(const MRMMesh* mesh, const MRMAuthorParams* params, MRMResult** result);
  // See IFXMRMMeshHandOver.
  IFXRESULT GenerateFrom(std::unique_ptr<MRMMesh> mesh, const MRMAuthorParams* params, MRMResult** result);
  IFXRESULT ReleaseResult(MRMResult* result);
  // See IFXMRMRecordRelease.
  IFXRESULT ReleaseUpdatesBelow(MRMResult* result, U32 end);
  void Abort();

  bool Accepted() const { return m_accepted; }
  bool Completed() const { return m_completed; }
  I32 LastIndex() const { return m_lastIndex; }
  U32 LiveInstances() const;

  // What a mesh must be for the generator to work on it safely: corners
  // inside the positions; per-face normal and texture-coordinate indices
  // inside their arrays or 9999999; material ids below 1024; finite
  // positions and normals.
  static bool IsUsable(const MRMMesh& mesh);

 private:
  // Generate on `mesh`, or on `adopted` itself when it is given.
  IFXRESULT Run(const MRMMesh* mesh, std::unique_ptr<MRMMesh> adopted, const MRMAuthorParams* params,
                MRMResult** result);
  bool AcceptMesh(const MRMMesh* mesh, std::unique_ptr<MRMMesh> adopted, const MRMAuthorParams* params);
  bool AcceptParams(const MRMAuthorParams& params, U32 positions);
  bool RunGenerator();
  void FillResult(MRMResult& result) const;
  // The live instance a result names, when ReleaseResult would accept it.
  MRMInstance* InstanceOf(MRMResult* result) const;

  MRMAuthorParams m_params;
  const MRMAuthorParams* m_paramPointer = nullptr;
  MRMGenerator* m_generator = nullptr;
  std::unique_ptr<MRMInstance> m_instances[kInstanceSlots];
  MRMInstance* m_current = nullptr;
  I32 m_lastIndex = -1;
  bool m_accepted = false;
  bool m_completed = false;
  std::unordered_set<MRMResult*> m_results;  // handed out, not yet freed
};
