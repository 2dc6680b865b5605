#pragma once
// Keeps a mesh adjacency in step with the resolution of its CLOD model. Build
// sweeps the model from its highest resolution down to 0 (on a copy of the
// rings; see ResolutionUpdateSweep.cpp), recording for every resolution step
// the pairs of corners whose ring links are exchanged and marking every
// vanishing face with the corner through which it leaves and re-enters its
// rings; SetResolution then replays those records. A plain object made by
// CreateResolutionUpdateBuilder; the mesh group, adjacency and records must
// outlive it.

#include "AdjacencyRings.h"
#include "VertexIndexMap.h"

class IFXMeshGroup;
class PairListTableArray;
class ResolutionController;
class UpdateRecordTable;

// Two corners whose ring links one resolution step exchanges; `key` is the
// author vertex the two edges meet at. Records are owned by their builder.
struct AdjacencyUpdate {
  U32 key = 0;
  AdjacencyCorner a;
  AdjacencyCorner b;
  AdjacencyUpdate* next = nullptr;  // the next record of the same step
  AdjacencyUpdate* owned = nullptr;  // the builder's chain of every record it made
};

class ResolutionUpdateBuilder {
 public:
  // How far one mesh has come through its changes while the builder steps.
  struct MeshState {
    U32 changePosition = 0;
    U32 faceUpdatePosition = 0;
    U32 removedEnd = 0;
    U32 faceCount = 0;
    bool active = false;
  };

  ResolutionUpdateBuilder() = default;
  ~ResolutionUpdateBuilder();
  ResolutionUpdateBuilder(const ResolutionUpdateBuilder&) = delete;
  ResolutionUpdateBuilder& operator=(const ResolutionUpdateBuilder&) = delete;

  // The controller stands at the records' highest resolution and the
  // adjacency was just built over the group. Afterwards both stand at the
  // highest resolution again. IFX_E_NULL_ARGUMENT; IFX_E_GENERAL for records
  // or an adjacency of another mesh count, records whose thresholds do not
  // rise strictly below the highest resolution, records the controller could
  // not step through (counts leaving the buffers, face updates past the
  // faces or their updates), or rings found broken; IFX_E_OUT_OF_RANGE for a
  // face update naming a vertex without an author index, an adjacency with
  // fewer records than a mesh has faces, or 2^30 faces or more in all; the
  // vertex index map's failures; IFX_E_NO_MEMORY. The meshes are never moved
  // while the lists are made, and a failed Build leaves the adjacency as it
  // found it; after a failure the controller stands at the highest
  // resolution. With kLowest the adjacency and the builder are left where
  // the sweep ended, at resolution 0 (the controller still at the highest),
  // as if SetResolution(0) had followed: for a caller that walks up from 0
  // next, which then saves the walk down.
  enum class BuildEnd { kHighest, kLowest };
  IFXRESULT Build(IFXMeshGroup* group, ResolutionController* controller, MeshAdjacency* adjacency,
                  UpdateRecordTable* records, const PairListTableArray* vertexMap,
                  BuildEnd end = BuildEnd::kHighest);
  // For an adjacency standing at resolution 0 whose update lists come from
  // elsewhere: empty lists, every mesh at its first change.
  // IFX_E_NULL_ARGUMENT, IFX_E_GENERAL (mesh counts differ), IFX_E_NO_MEMORY.
  IFXRESULT Initialize(MeshAdjacency* adjacency, UpdateRecordTable* records);

  // The first record of step `step`'s list; null for none or past the steps.
  AdjacencyUpdate* GetUpdateList(U32 step) const;
  // IFX_E_OUT_OF_RANGE past the steps.
  IFXRESULT SetUpdateList(U32 step, AdjacencyUpdate* head);
  // A zeroed record owned by this builder, for a list to take; null when out
  // of memory.
  AdjacencyUpdate* NewUpdateRecord();

  // Brings the adjacency to min(resolution, the highest) one step at a time.
  // IFX_E_NOT_SET_UP before Build or Initialize; IFX_E_GENERAL or
  // IFX_E_OUT_OF_RANGE when a ring is found broken.
  IFXRESULT SetResolution(U32 resolution);
  IFXRESULT RaiseOne();
  IFXRESULT LowerOne();

  U32 GetResolution() const { return m_current; }
  U32 GetResolutionCount() const { return m_resolutionCount; }
  U32 GetMeshCount() const { return m_meshCount; }
  // Null past the mesh count.
  const MeshState* GetMeshState(U32 mesh) const { return m_states.At(mesh); }

 private:
  class Sweep;
  struct UpdateBlock;

  IFXRESULT Prepare(MeshAdjacency& adjacency, UpdateRecordTable& records, U32 resolutionCount);
  void FreeRecords();
  void ResetStates(bool highest);
  IFXRESULT SpliceList(U32 step);
  IFXRESULT StepUpMesh(U32 mesh);
  IFXRESULT StepDownMesh(U32 mesh);
  bool IsDueUp(U32 mesh, U32 resolution) const;
  bool IsDueDown(U32 mesh, U32 resolution) const;
  U32 HighestResolution() const;

  IFXMeshGroup* m_group = nullptr;
  ResolutionController* m_controller = nullptr;
  MeshAdjacency* m_adjacency = nullptr;
  UpdateRecordTable* m_records = nullptr;
  VertexIndexMap m_authors;
  AuthorArray<AdjacencyUpdate*> m_lists;  // resolution count + 1 heads
  UpdateBlock* m_blocks = nullptr;  // every record made, in blocks
  U32 m_blockUsed = 0;               // records handed out of the first block
  AdjacencyUpdate* m_owned = nullptr;
  U64 m_ownedCount = 0;
  U32 m_current = 0;
  U32 m_resolutionCount = 0;
  U32 m_meshCount = 0;
  AuthorArray<MeshState> m_states;
};

// A new, empty builder; null when out of memory.
ResolutionUpdateBuilder* CreateResolutionUpdateBuilder();
// Null is ignored.
void DestroyResolutionUpdateBuilder(ResolutionUpdateBuilder* builder);
