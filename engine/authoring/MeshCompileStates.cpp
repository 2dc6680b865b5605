#include "MeshCompileStates.h"

#include <algorithm>

namespace {

void ApplyOld(const AuthorUpdateEntry& entry, CornerState& state) {
  switch (entry.kind) {
    case 1:
      state.position = entry.oldIndex;
      break;
    case 2:
      state.normal = entry.oldIndex;
      break;
    case 3:
      if (entry.texLayer == 0) state.texCoord = entry.oldIndex;
      break;
    default:
      break;
  }
}

}  // namespace

IFXRESULT ReadCornerState(IFXAuthorMesh& mesh, U32 face, U32 corner, CornerState& out) {
  AuthorFaceRef ref;
  const IFXRESULT result = mesh.GetFace(face, &ref);
  if (IFXFAILURE(result)) return result;
  out.position = ref.PositionIndex(corner);
  out.normal = ref.NormalIndex(corner);
  out.texCoord = mesh.GetTexCoordLayerCount() > 0 ? ref.TexCoordIndex(corner, 0) : 0;
  return IFX_SUCCESS;
}

IFXRESULT StepStateCollector::Collect(IFXAuthorMesh& mesh, const AuthorResolutionRecord& record, U32 faceCount,
                                      bool below) {
  HooksVector<StepState>& out = m_states;
  HooksVector<EntryKey>& keys = m_keys;
  HooksVector<U32>& slotOf = m_slotOf;
  out.clear();
  keys.clear();
  if (record.updateCount == 0 || record.updates == nullptr) return IFX_SUCCESS;
  const U32 facesBelow = faceCount >= record.facesAdded ? faceCount - record.facesAdded : 0;
  IFXRESULT result = keys.Reserve(record.updateCount);
  for (U32 i = 0; i < record.updateCount && IFXSUCCESS(result); ++i) {
    const AuthorUpdateEntry& entry = record.updates[i];
    if (entry.face >= faceCount || entry.corner > 2) continue;
    result = keys.Append(EntryKey{static_cast<U64>(entry.face) * 3 + entry.corner, i});
  }
  if (IFXSUCCESS(result)) result = out.Resize(keys.size());
  if (IFXFAILURE(result)) return result;
  // Entry order is the order of `keys` now; remember each entry's slot there.
  result = slotOf.Resize(record.updateCount);
  if (IFXFAILURE(result)) return result;
  for (U64 k = 0; k < keys.size(); ++k) slotOf[keys[k].entry] = static_cast<U32>(k);
  std::sort(keys.begin(), keys.end(), [](const EntryKey& a, const EntryKey& b) {
    return a.corner != b.corner ? a.corner < b.corner : a.entry < b.entry;
  });
  for (U64 first = 0; first < keys.size();) {
    U64 last = first;
    while (last < keys.size() && keys[last].corner == keys[first].corner) ++last;
    const AuthorUpdateEntry& named = record.updates[keys[first].entry];
    CornerState state;
    result = ReadCornerState(mesh, named.face, named.corner, state);
    if (IFXFAILURE(result)) return result;
    // A face the step itself adds is not there below it: going down writes
    // nothing into it, so it keeps the state it is born with.
    if (below && named.face < facesBelow) {
      for (U64 k = first; k < last; ++k) ApplyOld(record.updates[keys[k].entry], state);
    }
    for (U64 k = first; k < last; ++k) out[slotOf[keys[k].entry]] = StepState{keys[k].entry, state, k == first};
    first = last;
  }
  return IFX_SUCCESS;
}
