#pragma once
// A model's compiled resolution steps: per mesh its resolution changes (each
// adds vertices and faces and re-points face corners) and a threshold per
// change, the global resolution step the change belongs to. Written by the
// mesh compiler, owned by the model data, replayed by the resolution
// controller and read by the writers. Threshold t takes effect at resolution
// t + 1; thresholds rise with the change index.

#include "AuthorArray.h"

struct ResolutionChange {
  U32 vertexCount;  // vertices the change adds
  U32 faceCount;    // faces the change adds
  U32 updateCount;  // face updates it carries, taken in order
};

struct FaceUpdate {
  U32 face;
  U32 corner;      // 0-2
  U32 upVertex;    // the vertex the corner takes when stepping up
  U32 downVertex;  // the vertex it takes back when stepping down
};

class MeshUpdates {
 public:
  // Zeroed arrays of `changes` changes, as many thresholds, and `faceUpdates`
  // face updates (what was held is freed); the counts equal the sizes.
  // IFX_E_NO_MEMORY leaves all empty. Thresholds live here so that they are
  // always sized with the changes they time.
  IFXRESULT Allocate(U32 changes, U32 faceUpdates);
  void Free();

  U32 GetChangeCount() const { return m_changeCount; }
  U32 GetChangeCapacity() const { return static_cast<U32>(m_changes.Count()); }
  // IFX_E_OUT_OF_RANGE above the capacity.
  IFXRESULT SetChangeCount(U32 count);
  ResolutionChange* GetChanges() { return m_changes.Data(); }
  const ResolutionChange* GetChanges() const { return m_changes.Data(); }

  U32 GetFaceUpdateCount() const { return m_faceUpdateCount; }
  U32 GetFaceUpdateCapacity() const { return static_cast<U32>(m_faceUpdates.Count()); }
  // IFX_E_OUT_OF_RANGE above the capacity.
  IFXRESULT SetFaceUpdateCount(U32 count);
  FaceUpdate* GetFaceUpdates() { return m_faceUpdates.Data(); }
  const FaceUpdate* GetFaceUpdates() const { return m_faceUpdates.Data(); }

  // One threshold per change (the change capacity).
  U32* GetThresholds() { return m_thresholds.Data(); }
  const U32* GetThresholds() const { return m_thresholds.Data(); }

 private:
  U32 m_changeCount = 0;
  AuthorArray<ResolutionChange> m_changes;
  AuthorArray<U32> m_thresholds;
  U32 m_faceUpdateCount = 0;
  AuthorArray<FaceUpdate> m_faceUpdates;
};

class UpdateRecordTable {
 public:
  // `meshCount` meshes without changes (what was held is freed).
  // IFX_E_NO_MEMORY leaves no meshes.
  IFXRESULT Allocate(U32 meshCount);
  // Sizes mesh `mesh`: its updates as MeshUpdates::Allocate and a zeroed
  // threshold per change. IFX_E_OUT_OF_RANGE, IFX_E_NO_MEMORY (the mesh
  // left empty).
  IFXRESULT AllocateMesh(U32 mesh, U32 changes, U32 faceUpdates);
  void Free();

  U32 GetMeshCount() const { return static_cast<U32>(m_meshes.Count()); }
  // Null outside the table.
  MeshUpdates* GetMeshUpdates(U32 mesh);
  const MeshUpdates* GetMeshUpdates(U32 mesh) const;
  // One threshold per change of the mesh (its change capacity); null outside
  // the table or for a mesh without changes.
  U32* GetThresholds(U32 mesh);
  const U32* GetThresholds(U32 mesh) const;

  // The resolution a freshly compiled model stands at, and the bound of
  // SetResolution.
  U32 GetHighestResolution() const { return m_highestResolution; }
  void SetHighestResolution(U32 resolution) { m_highestResolution = resolution; }
  // The number of resolutions reported as the maximum.
  U32 GetResolutionCount() const { return m_resolutionCount; }
  void SetResolutionCount(U32 count) { m_resolutionCount = count; }

  // True when every mesh's thresholds rise strictly and stay below the
  // highest resolution: at most one change per mesh in each step.
  bool HasStrictThresholds() const;

 private:
  struct Mesh {
    MeshUpdates updates;
  };

  AuthorArray<Mesh> m_meshes;
  U32 m_highestResolution = 0;
  U32 m_resolutionCount = 0;
};

// The writers' name for the table.
using UpdateRecordGroup = UpdateRecordTable;
