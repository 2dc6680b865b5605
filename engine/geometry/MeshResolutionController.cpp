/*
 * Replays or undoes recorded resolution changes on one mesh. Two cursors, one over the changes and
 * one over the face updates, move together and must match the state the mesh is really in. StepUp
 * and StepDown first let Check walk the whole range, then rewrite face corners and set the mesh's
 * counts last, so a refused step leaves mesh and cursors as they were. The mesh and its records
 * are looked up through the owner on each call.
 */
#include "MeshResolutionController.h"

#include <cstring>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "ResolutionController.h"
#include "UpdateRecordTable.h"

IFXRESULT MeshResolutionController::InitializeAtHighest(ResolutionController* owner, U32 meshIndex) {
  return Start(owner, meshIndex, true);
}

IFXRESULT MeshResolutionController::InitializeAtLowest(ResolutionController* owner, U32 meshIndex) {
  return Start(owner, meshIndex, false);
}

IFXRESULT MeshResolutionController::Start(ResolutionController* owner, U32 meshIndex, bool highest) {
  if (owner == nullptr) return IFX_E_NULL_ARGUMENT;
  m_owner = owner;
  m_meshIndex = meshIndex;
  const MeshUpdates* updates = GetMeshUpdates();
  if (updates == nullptr) return IFX_E_NOT_SET_UP;
  // Only the cursors are set here; the mesh is not touched, so the caller has to pick the end that
  // matches its present contents.
  m_changePosition = highest ? updates->GetChangeCount() : 0;
  m_faceUpdatePosition = highest ? updates->GetFaceUpdateCount() : 0;
  return IFX_SUCCESS;
}

MeshUpdates* MeshResolutionController::GetMeshUpdates() const {
  UpdateRecordTable* records = m_owner ? m_owner->GetUpdateRecords() : nullptr;
  return records ? records->GetMeshUpdates(m_meshIndex) : nullptr;
}

U32 MeshResolutionController::GetChangeCount() const {
  const MeshUpdates* updates = GetMeshUpdates();
  return updates ? updates->GetChangeCount() : 0;
}

IFXMesh* MeshResolutionController::GetMesh() const {
  IFXMeshGroup* group = m_owner ? m_owner->GetMeshGroup() : nullptr;
  return group ? group->GetMesh(m_meshIndex) : nullptr;
}

IFXRESULT MeshResolutionController::UseMesh(IFXMesh* mesh, IFXMesh** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (mesh != GetMesh()) {
    const IFXRESULT result = InitializeAtHighest(m_owner, m_meshIndex);
    if (IFXFAILURE(result)) return result;
  }
  *out = GetMesh();
  return IFX_SUCCESS;
}

U32 MeshResolutionController::SetPosition(U32 position) {
  if (position > m_changePosition) {
    // A failed step is not reported as such: the cursor has not moved, so the caller sees it by
    // comparing the returned position with the one requested.
    StepUp(position - m_changePosition);
  } else if (position < m_changePosition) {
    StepDown(m_changePosition - position);
  }
  return m_changePosition;
}

// Walks the `count` changes a step would cross, without touching the mesh,
// and tells whether the step stays inside the records and the buffers.
IFXRESULT MeshResolutionController::Check(IFXMesh& mesh, const MeshUpdates& updates, bool up, U32 count) const {
  const U32 changes = updates.GetChangeCount();
  if (m_changePosition > changes || m_faceUpdatePosition > updates.GetFaceUpdateCount()) return IFX_E_GENERAL;
  // Compared by subtraction because the sum of position and count could wrap; the line before
  // guarantees that the difference itself does not.
  if (up ? count > changes - m_changePosition : count > m_changePosition) return IFX_E_GENERAL;
  // Signed and wider than the mesh's counts, so that a total falling below zero shows as negative
  // instead of wrapping to a large value.
  I64 vertices = mesh.GetNumVertices();
  I64 faces = mesh.GetNumFaces();
  U64 next = m_faceUpdatePosition;
  const I64 sign = up ? 1 : -1;
  for (U32 i = 0; i < count; ++i) {
    const ResolutionChange& change = updates.GetChanges()[up ? m_changePosition + i : m_changePosition - 1 - i];
    vertices += sign * change.vertexCount;
    faces += sign * change.faceCount;
    if (!up && change.updateCount > next) return IFX_E_GENERAL;
    // Going down, a change's updates lie just before the cursor. With the cursor at 10 and 3
    // updates, entries 7 to 9 are checked and the cursor becomes 7; going up, it would be 10 to 12
    // and then 13.
    const U64 first = up ? next : next - change.updateCount;
    if (first + change.updateCount > updates.GetFaceUpdateCount()) return IFX_E_GENERAL;
    for (U64 k = first; k < first + change.updateCount; ++k) {
      const FaceUpdate& update = updates.GetFaceUpdates()[k];
      if (update.face >= mesh.GetMaxNumFaces() || update.corner > 2) return IFX_E_GENERAL;
    }
    next = up ? next + change.updateCount : first;
  }
  if (vertices < 0 || faces < 0 || vertices > mesh.GetMaxNumVertices() || faces > mesh.GetMaxNumFaces()) {
    return IFX_E_GENERAL;
  }
  return IFX_SUCCESS;
}

void MeshResolutionController::WriteCorner(IFXMesh& mesh, U32 face, U32 corner, U32 vertex) {
  MeshIterator faces;
  mesh.GetFaceIterator(faces);
  // Each corner is a 4-byte index within a face, and faces lie one stride apart. Nothing is
  // bounds-checked here, so face and corner must have passed Check.
  U8* at = static_cast<U8*>(faces.GetPointer()) + static_cast<U64>(face) * faces.GetStride() + 4 * corner;
  std::memcpy(at, &vertex, sizeof vertex);
}

IFXRESULT MeshResolutionController::StepUp(U32 count) {
  IFXMesh* mesh = GetMesh();
  const MeshUpdates* updates = GetMeshUpdates();
  if (mesh == nullptr || updates == nullptr) return IFX_E_NOT_SET_UP;
  const IFXRESULT result = Check(*mesh, *updates, true, count);
  if (IFXFAILURE(result)) return result;
  U32 vertices = mesh->GetNumVertices();
  U32 faces = mesh->GetNumFaces();
  for (U32 i = 0; i < count; ++i) {
    const ResolutionChange& change = updates->GetChanges()[m_changePosition++];
    vertices += change.vertexCount;
    faces += change.faceCount;
    for (U32 k = 0; k < change.updateCount; ++k) {
      const FaceUpdate& update = updates->GetFaceUpdates()[m_faceUpdatePosition++];
      // May write to a face beyond the current face count, since the counts are raised only after
      // the loop; Check therefore measures faces against the allocated number.
      WriteCorner(*mesh, update.face, update.corner, update.upVertex);
    }
  }
  mesh->SetNumFaces(faces);
  mesh->SetNumVertices(vertices);
  return IFX_SUCCESS;
}

IFXRESULT MeshResolutionController::StepDown(U32 count) {
  IFXMesh* mesh = GetMesh();
  const MeshUpdates* updates = GetMeshUpdates();
  if (mesh == nullptr || updates == nullptr) return IFX_E_NOT_SET_UP;
  const IFXRESULT result = Check(*mesh, *updates, false, count);
  if (IFXFAILURE(result)) return result;
  U32 vertices = mesh->GetNumVertices();
  U32 faces = mesh->GetNumFaces();
  for (U32 i = 0; i < count; ++i) {
    // The cursor names the next change to apply, so it is lowered before the read: at position 5,
    // change 4 is undone first.
    const ResolutionChange& change = updates->GetChanges()[--m_changePosition];
    vertices -= change.vertexCount;
    faces -= change.faceCount;
    for (U32 k = 0; k < change.updateCount; ++k) {
      // Updates are undone in exact reverse order. If two of them touch the same corner, the
      // earlier one is undone last and its downVertex remains, which is the value for the lower
      // position.
      const FaceUpdate& update = updates->GetFaceUpdates()[--m_faceUpdatePosition];
      WriteCorner(*mesh, update.face, update.corner, update.downVertex);
    }
  }
  mesh->SetNumFaces(faces);
  mesh->SetNumVertices(vertices);
  return IFX_SUCCESS;
}
