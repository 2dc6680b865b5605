/*
 * Keeps the layer-0 corner indices of a progressive mesh while it steps up and down in resolution,
 * and works out what the corners named by one step hold on either side of it. SteppedCorners reads
 * the faces once; Up and Down then change the counts and write the step's new or old indices.
 * StepStateCollector leaves those faces alone: it expects them at the upper side of the step and
 * gets the lower side by applying old indices to copies.
 */
#include "MeshCompileStates.h"

#include <algorithm>

namespace {

constexpr U32 kMaxMaterials = 1024;

// Uses the same kinds as SteppedCorners::Write; texture updates of layers above 0 change nothing.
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

IFXRESULT SteppedCorners::Read(ProgressiveSource& source, const ProgressiveShape& shape) {
  m_shape = shape;
  m_counts = Counts{shape.positions, shape.faces, shape.normals, shape.texCoords};
  const U32 corners = std::min<U32>(shape.corners, 3);
  // A limit of 0 switches a kind off: without normal slots, every normal update fails the corner
  // test in Write.
  m_writable[1] = shape.positionSlots != 0 ? corners : 0;
  m_writable[2] = shape.normalSlots != 0 ? corners : 0;
  m_writable[3] = shape.texLayers != 0 ? corners : 0;
  IFXRESULT result = m_faces.Allocate(shape.faces);
  for (U32 f = 0; f < shape.faces && IFXSUCCESS(result); ++f) {
    SteppedFace& face = m_faces[f];
    result = source.GetFace(f, face.material, face.corners);
    if (IFXSUCCESS(result) && face.material >= kMaxMaterials) return IFX_E_OUT_OF_RANGE;
  }
  return result;
}

IFXRESULT SteppedCorners::SetCounts(const Counts& counts) {
  const bool texCoords = m_shape.texLayers > 0;
  if (counts.faces > m_shape.faceSlots || counts.positions > m_shape.positionSlots ||
      counts.normals > m_shape.normalSlots || (texCoords && counts.texCoords > m_shape.texCoordSlots)) {
    return IFX_E_OUT_OF_RANGE;
  }
  m_counts = counts;
  return IFX_SUCCESS;
}

void SteppedCorners::Write(const ProgressiveStep& step, bool up) {
  for (U32 i = 0; i < step.updateCount; ++i) {
    const AuthorUpdateEntry& entry = step.updates[i];
    // The counts are already the new ones. Going from 10 to 12 faces writes into faces 10 and 11;
    // going back down skips them, so they keep their indices. The kind is tested before it indexes
    // m_writable.
    if (entry.face >= m_counts.faces || entry.kind < 1 || entry.kind > 3 || entry.corner >= m_writable[entry.kind]) {
      continue;
    }
    CornerState& state = m_faces[entry.face].corners[entry.corner];
    const U32 value = up ? entry.newIndex : entry.oldIndex;
    if (entry.kind == 1) {
      state.position = value;
    } else if (entry.kind == 2) {
      state.normal = value;
    } else if (entry.texLayer == 0) {
      state.texCoord = value;
    }
  }
}

IFXRESULT SteppedCorners::Up(const ProgressiveStep& step) {
  if (step.updateCount != 0 && step.updates == nullptr) return IFX_E_OUT_OF_RANGE;
  // Worked out on a copy, so that a refused step leaves the counts as they were.
  Counts after = m_counts;
  after.faces += step.facesAdded;
  after.positions += 1;
  after.normals += step.normalsAdded;
  if (m_shape.texLayers > 0) after.texCoords += step.texCoordsAdded;
  const IFXRESULT result = SetCounts(after);
  if (IFXSUCCESS(result)) Write(step, true);
  return result;
}

IFXRESULT SteppedCorners::Down(const ProgressiveStep& step) {
  if (step.updateCount != 0 && step.updates == nullptr) return IFX_E_OUT_OF_RANGE;
  const bool texCoords = m_shape.texLayers > 0;
  // Tested before subtracting, because the unsigned counts would wrap below zero.
  if (m_counts.faces < step.facesAdded || m_counts.positions < 1 || m_counts.normals < step.normalsAdded ||
      (texCoords && m_counts.texCoords < step.texCoordsAdded)) {
    return IFX_E_OUT_OF_RANGE;
  }
  Counts after = m_counts;
  after.faces -= step.facesAdded;
  after.positions -= 1;
  after.normals -= step.normalsAdded;
  if (texCoords) after.texCoords -= step.texCoordsAdded;
  const IFXRESULT result = SetCounts(after);
  if (IFXSUCCESS(result)) Write(step, false);
  return result;
}

IFXRESULT StepStateCollector::Prepare(U32 updates) {
  // At least twice as many slots as updates, so that Find always meets a free one: 10 updates get
  // 32 slots.
  U64 size = 16;
  while (size < 2 * static_cast<U64>(updates)) size *= 2;
  if (m_slots.size() < size) {
    IFXRESULT result = m_slots.Resize(size);
    if (IFXFAILURE(result)) return result;
    for (Slot& slot : m_slots) slot.stamp = 0;
    m_stamp = 0;
  }
  // Raising the stamp empties the table without touching it. Stamp 0 means never used, so on
  // wrapping all slots are cleared and counting restarts at 1.
  if (++m_stamp == 0) {
    for (Slot& slot : m_slots) slot.stamp = 0;
    m_stamp = 1;
  }
  // The mask follows this step's size, so a small step uses only the front of a table grown
  // earlier.
  m_mask = size - 1;
  m_named.clear();
  return m_named.Reserve(updates);
}

U64 StepStateCollector::Find(U64 key) {
  // A slot with an older stamp counts as free, whatever key it holds.
  U64 at = (key * 0x9E3779B97F4A7C15ull >> 32) & m_mask;
  while (m_slots[at].stamp == m_stamp && m_slots[at].key != key) at = (at + 1) & m_mask;
  return at;
}

IFXRESULT StepStateCollector::Collect(const SteppedCorners& corners, const ProgressiveStep& step, U32 faceCount,
                                      bool below) {
  m_named.clear();
  if (step.updateCount == 0 || step.updates == nullptr) return IFX_SUCCESS;
  const IFXRESULT result = Prepare(step.updateCount);
  if (IFXFAILURE(result)) return result;
  const U32 facesBelow = faceCount >= step.facesAdded ? faceCount - step.facesAdded : 0;
  // The faces are scattered: their lines are all asked for before the first
  // is read.
  for (U32 i = 0; i < step.updateCount; ++i) {
    if (step.updates[i].face < faceCount) __builtin_prefetch(&corners.Face(step.updates[i].face));
  }
  for (U32 i = 0; i < step.updateCount; ++i) {
    const AuthorUpdateEntry& entry = step.updates[i];
    if (entry.face >= faceCount || entry.corner > 2) continue;
    // Unique because corners stop at 2: face 4, corner 2 gives 14 and face 5, corner 0 gives 15.
    const U64 key = static_cast<U64>(entry.face) * 3 + entry.corner;
    Slot& slot = m_slots[Find(key)];
    // Only the first update naming a corner adds an entry. With `below`, old positions 7 and then
    // 9 for one corner leave a single entry holding 9.
    if (slot.stamp != m_stamp) {
      slot = Slot{key, static_cast<U32>(m_named.size()), m_stamp};
      m_named.Append(Named{i, corners.Corner(entry.face, entry.corner)});  // room reserved
    }
    // A face the step itself adds is not there below it: going down writes
    // nothing into it, so it keeps the state it is born with.
    if (below && entry.face < facesBelow) ApplyOld(entry, m_named[slot.named].state);
  }
  return IFX_SUCCESS;
}
