/*
 * Holds each mesh's resolution changes, thresholds and face updates in arrays sized together, and
 * checks the order of the thresholds. The table must be allocated before a mesh can be sized, and
 * a mesh sized before its records are filled. Counts may then shrink to what was really written,
 * while the capacities stay.
 */
#include "UpdateRecordTable.h"

IFXRESULT MeshUpdates::Allocate(U32 changes, U32 faceUpdates) {
  Free();
  IFXRESULT result = m_changes.Allocate(changes);
  if (IFXSUCCESS(result)) result = m_thresholds.Allocate(changes);
  if (IFXSUCCESS(result)) result = m_faceUpdates.Allocate(faceUpdates);
  if (IFXFAILURE(result)) {
    Free();
    return IFX_E_NO_MEMORY;
  }
  // Set only after all three arrays exist, so a failed call leaves the zeros from Free.
  m_changeCount = changes;
  m_faceUpdateCount = faceUpdates;
  return IFX_SUCCESS;
}

void MeshUpdates::Free() {
  m_changes.Free();
  m_thresholds.Free();
  m_faceUpdates.Free();
  m_changeCount = 0;
  m_faceUpdateCount = 0;
}

IFXRESULT MeshUpdates::SetChangeCount(U32 count) {
  // Storage is untouched: after allocating 8, a count of 5 can go back to 8, but 9 is refused.
  if (count > GetChangeCapacity()) return IFX_E_OUT_OF_RANGE;
  m_changeCount = count;
  return IFX_SUCCESS;
}

IFXRESULT MeshUpdates::SetFaceUpdateCount(U32 count) {
  if (count > GetFaceUpdateCapacity()) return IFX_E_OUT_OF_RANGE;
  m_faceUpdateCount = count;
  return IFX_SUCCESS;
}

// Both resolution values keep their old contents here; Free zeroes them.
IFXRESULT UpdateRecordTable::Allocate(U32 meshCount) {
  return IFXFAILURE(m_meshes.Allocate(meshCount)) ? IFX_E_NO_MEMORY : IFX_SUCCESS;
}

IFXRESULT UpdateRecordTable::AllocateMesh(U32 mesh, U32 changes, U32 faceUpdates) {
  Mesh* entry = m_meshes.At(mesh);
  if (entry == nullptr) return IFX_E_OUT_OF_RANGE;
  return entry->updates.Allocate(changes, faceUpdates);
}

void UpdateRecordTable::Free() {
  m_meshes.Free();
  m_highestResolution = 0;
  m_resolutionCount = 0;
}

MeshUpdates* UpdateRecordTable::GetMeshUpdates(U32 mesh) {
  Mesh* entry = m_meshes.At(mesh);
  return entry ? &entry->updates : nullptr;
}

const MeshUpdates* UpdateRecordTable::GetMeshUpdates(U32 mesh) const {
  const Mesh* entry = m_meshes.At(mesh);
  return entry ? &entry->updates : nullptr;
}

U32* UpdateRecordTable::GetThresholds(U32 mesh) {
  Mesh* entry = m_meshes.At(mesh);
  return entry ? entry->updates.GetThresholds() : nullptr;
}

const U32* UpdateRecordTable::GetThresholds(U32 mesh) const {
  const Mesh* entry = m_meshes.At(mesh);
  return entry ? entry->updates.GetThresholds() : nullptr;
}

bool UpdateRecordTable::HasStrictThresholds() const {
  for (const Mesh& entry : m_meshes) {
    const U32 changes = entry.updates.GetChangeCount();
    for (U32 k = 0; k < changes; ++k) {
      const U32* thresholds = entry.updates.GetThresholds();
      // With highest resolution 5, thresholds 1, 3, 4 pass; 1, 3, 3 fail at k = 2, and 5 fails
      // here because it would take effect at 6.
      if (thresholds[k] >= m_highestResolution) return false;
      if (k > 0 && thresholds[k] <= thresholds[k - 1]) return false;
    }
  }
  return true;
}
