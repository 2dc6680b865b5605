/*
 * Keeps a series of resolution records and uses them to move a mesh up or down one position at a
 * time. Allocate makes the records and one shared pool of index updates; once a caller has set a
 * record's updateCount, AssignUpdates gives it the next free stretch of the pool. ApplyToMeshes
 * then steps the first mesh of a group towards a target position count, changing the counts before
 * the face indices in each step.
 */
#include "CIFXAuthorUpdateRecordGroup.h"

#include "IFXPtr.h"

namespace {

// The current counts that one step changes, read and written together so that
// a step is applied whole or not at all.
struct StepCounts {
  // Held in 64 bits so that a step past 0xFFFFFFFF shows up as too large in Fits instead of
  // wrapping to a small count.
  U64 faces = 0;
  U64 positions = 0;
  U64 normals = 0;
  U64 texCoords = 0;
  bool hasTexCoords = false;

  static StepCounts Read(IFXAuthorMesh& mesh) {
    StepCounts counts;
    counts.faces = mesh.GetFaceCount();
    counts.positions = mesh.GetPositionCount();
    counts.normals = mesh.GetNormalCount();
    counts.hasTexCoords = mesh.GetTexCoordLayerCount() > 0;
    // Only texture layer 0 is tracked; without any layer, texture counts are left out of the step.
    counts.texCoords = counts.hasTexCoords ? mesh.GetTexCoordCount(0) : 0;
    return counts;
  }

  bool Fits() const { return faces <= 0xFFFFFFFFu && positions <= 0xFFFFFFFFu && normals <= 0xFFFFFFFFu && texCoords <= 0xFFFFFFFFu; }

  IFXRESULT Write(IFXAuthorMesh& mesh) const {
    if (!Fits()) return IFX_E_OUT_OF_RANGE;
    IFXRESULT result = mesh.SetFaceCount(static_cast<U32>(faces));
    if (IFXSUCCESS(result)) result = mesh.SetPositionCount(static_cast<U32>(positions));
    if (IFXSUCCESS(result)) result = mesh.SetNormalCount(static_cast<U32>(normals));
    if (IFXSUCCESS(result) && hasTexCoords) result = mesh.SetTexCoordCount(static_cast<U32>(texCoords), 0);
    return result;
  }
};

void WriteIndex(IFXAuthorMesh& mesh, const AuthorUpdateEntry& entry, U32 value) {
  AuthorFaceRef face;
  // Going down, the counts have already shrunk, so an update for a face that was just removed is
  // refused by GetFace and skipped.
  if (IFXFAILURE(mesh.GetFace(entry.face, &face))) return;
  switch (entry.kind) {
    case 1:
      face.PositionIndex(entry.corner) = value;
      break;
    case 2:
      face.NormalIndex(entry.corner) = value;
      break;
    case 3:
      face.TexCoordIndex(entry.corner, entry.texLayer) = value;
      break;
    default:
      break;
  }
}

// Moves the mesh one resolution up (the record's new indices) or down (its old
// ones).
IFXRESULT ApplyRecord(IFXAuthorMesh& mesh, const AuthorResolutionRecord& record, bool up) {
  if (record.updateCount != 0 && record.updates == nullptr) return IFX_E_OUT_OF_RANGE;
  const StepCounts before = StepCounts::Read(mesh);
  StepCounts after = before;
  if (up) {
    after.faces += record.facesAdded;
    after.positions += 1;
    after.normals += record.normalsAdded;
    if (after.hasTexCoords) after.texCoords += record.texCoordsAdded;
  } else {
    // Checked first because the subtractions are unsigned and would wrap below zero.
    if (before.faces < record.facesAdded || before.positions < 1 || before.normals < record.normalsAdded ||
        (before.hasTexCoords && before.texCoords < record.texCoordsAdded)) {
      return IFX_E_OUT_OF_RANGE;
    }
    after.faces -= record.facesAdded;
    after.positions -= 1;
    after.normals -= record.normalsAdded;
    if (after.hasTexCoords) after.texCoords -= record.texCoordsAdded;
  }
  // Counts change before the indices so that, going up, the added faces are already in range when
  // WriteIndex asks for them. If a setter refuses, the earlier counts are written back and no
  // index has been touched.
  IFXRESULT result = after.Write(mesh);
  if (IFXFAILURE(result)) {
    before.Write(mesh);
    return IFX_E_OUT_OF_RANGE;
  }
  for (U32 i = 0; i < record.updateCount; ++i) {
    const AuthorUpdateEntry& entry = record.updates[i];
    WriteIndex(mesh, entry, up ? entry.newIndex : entry.oldIndex);
  }
  return IFX_SUCCESS;
}

}  // namespace

IFXRESULT CIFXAuthorUpdateRecordGroup_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXAuthorUpdateRecordGroup>(iid, out);
}

IFXRESULT CIFXAuthorUpdateRecordGroup::Allocate(U32 resolutionCount, U32 updateCount) {
  Deallocate();
  IFXRESULT result = m_records.Allocate(resolutionCount);
  if (IFXSUCCESS(result)) result = m_pool.Allocate(updateCount);
  if (IFXFAILURE(result)) Deallocate();
  return result;
}

IFXRESULT CIFXAuthorUpdateRecordGroup::Deallocate() {
  m_records.Free();
  m_pool.Free();
  m_assigned = 0;
  return IFX_SUCCESS;
}

IFXRESULT CIFXAuthorUpdateRecordGroup::AssignUpdates(U32 index) {
  AuthorResolutionRecord* record = m_records.At(index);
  if (record == nullptr) return IFX_E_OUT_OF_RANGE;
  if (record->updateCount == 0) return IFX_SUCCESS;
  // m_assigned never exceeds the pool size, so the subtraction cannot wrap. With 10 entries and 7
  // handed out, a record wanting 4 is refused.
  if (record->updateCount > m_pool.Count() - m_assigned) return IFX_E_OUT_OF_RANGE;
  record->updates = m_pool.Data() + m_assigned;
  m_assigned += record->updateCount;
  return IFX_SUCCESS;
}

IFXRESULT CIFXAuthorUpdateRecordGroup::ApplyToMeshes(IFXAuthorMeshGroup* group, U32 target) {
  if (group == nullptr) return IFX_E_NULL_ARGUMENT;
  IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(0));
  if (!mesh) return IFX_E_NULL_ARGUMENT;
  // Record i holds the step between i and i + 1 positions. Going from 3 to 5 applies records 3 and
  // 4 with their new indices; going back applies 4 and then 3 with their old ones. Running out of
  // records on the way up ends the climb with success, short of the target.
  while (mesh->GetPositionCount() < target) {
    U32 current = mesh->GetPositionCount();
    if (current >= m_records.Count()) break;
    IFXRESULT result = ApplyRecord(*mesh, m_records[current], true);
    if (IFXFAILURE(result)) return result;
  }
  while (mesh->GetPositionCount() > target) {
    U32 current = mesh->GetPositionCount();
    if (current > m_records.Count()) return IFX_E_OUT_OF_RANGE;
    IFXRESULT result = ApplyRecord(*mesh, m_records[current - 1], false);
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}
