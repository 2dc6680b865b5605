// Automatic weighting: the stage sequence, the top-spine choice, the render
// copies of the vertex map, the overlap search and the proximity weights.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BoneNode.h"
#include "BonesHooks.h"
#include "Character.h"
#include "MeshAdapter.h"
#include "PairListTableArray.h"
#include "WordHashMap.h"

IFXRESULT Character::AutoWeight(bool regenerate, bool removeRogue, bool smooth, F32 smoothingAmount,
                                F32 toleranceScale, F32 toleranceRange) {
  const MeshAdapter* input = GetSkin().GetInputAdapter();
  m_overlapStopped = false;
  if (input == nullptr || input->GetMeshCount() == 0) return IFX_E_NOT_SET_UP;
  return RunWeightingStages(regenerate, removeRogue, smooth, smoothingAmount, toleranceScale, toleranceRange);
}

// Each stage reports its text before it runs; the first failure ends the run.
IFXRESULT Character::RunWeightingStages(bool regenerate, bool removeRogue, bool smooth, F32 smoothingAmount,
                                        F32 toleranceScale, F32 toleranceRange) {
  Skin& skin = GetSkin();
  IFXRESULT result = IFX_SUCCESS;
  auto stage = [&](const char* text, auto run) {
    if (IFXFAILURE(result)) return;
    if (text != nullptr) ReportBonesProgress(text);
    result = run();
  };
  auto joints = [&](const char* text, bool endJoints) {
    stage(text, [&] { return skin.CalcJoints(*this, true, endJoints); });
  };
  auto smoothing = [&](const char* text, U32 passes) {
    stage(text, [&] { return skin.SmoothWeights(*this, passes, smoothingAmount, toleranceScale, toleranceRange); });
  };
  auto report = [&](const char* text) { stage(text, [] { return IFX_SUCCESS; }); };

  if (regenerate) SelectTopSpine();
  stage("Adopt VertexMap", [&] { return AdoptVertexMap(); });
  stage("Find Overlap", [&] { return FindOverlap(toleranceScale * toleranceRange, m_overlapLimit); });
  stage("Filter Weights", [&] { return skin.FilterWeights(*this); });
  if (regenerate) {
    stage("Regenerate Weights 1", [&] {
      RefreshConnectors();
      return skin.AssignWeights(*this, false, false);
    });
    joints("Regenerate Joints 1", false);
    smoothing("Regenerate Smooth", 3);
    joints("Regenerate Joints 2", true);
    report("Regenerate Weights 2");
  } else if (removeRogue) {
    joints("Pre-Rogue Calc Joints", true);
    report("Pre-Rogue Proximities");
  }
  if (regenerate || removeRogue) {
    stage(nullptr, [&] { return skin.AssignWeights(*this, true, !regenerate); });
    if (removeRogue) {
      stage("Remove Rogue Weights", [&] { return skin.RemoveRogueWeights(*this); });
      if (!regenerate) stage("Refilter Weights", [&] { return skin.FilterWeights(*this); });
    }
  }
  if (smooth) {
    joints("Pre-Smooth Calc Joints", false);
    smoothing("Smooth Weights", 10);
  }
  stage("Cache Vertices", [&] {
    skin.CacheVertices(*this);
    RefreshConnectors();
    return IFX_SUCCESS;
  });
  report("");
  return result;
}

void Character::SelectTopSpine() {
  BoneNode* chosen = nullptr;
  for (I32 index = 0; index < GetBoneCount(); ++index) {
    BoneNode* bone = GetBone(index);
    if (bone == nullptr) continue;
    const std::string_view name = bone->Definition().name.View();
    if (name.size() != 12) continue;
    const std::string_view tail = name.substr(6);
    if (tail == "Spine3") {
      chosen = bone;
      break;
    }
    if (tail == "Spine2") chosen = bone;
  }
  if (chosen != nullptr) chosen->Data().weightingEnabled = 0;
}

IFXRESULT Character::AdoptVertexMap() {
  MeshShare& meshes = GetMeshShare();
  DuplicateLists& duplicates = GetSkin().Duplicates();
  duplicates.Free();
  meshes.authorSlots.Free();
  meshes.authorVertices.Free();
  IFXRESULT result = IFX_SUCCESS;
  if (MeshAdapter* input = GetSkin().GetInputAdapter()) {
    result = duplicates.Size(*input);
    if (IFXSUCCESS(result)) result = meshes.authorSlots.Size(*input);
    if (IFXSUCCESS(result)) result = meshes.authorVertices.Resize(meshes.authorSlots.GetSlotCount());
  }
  if (IFXFAILURE(result)) {
    duplicates.Free();
    meshes.authorSlots.Free();
    meshes.authorVertices.Free();
    return result;
  }
  const PairListTableArray* map = meshes.vertexMap;
  if (map == nullptr) return IFX_SUCCESS;
  const VertexSlots& slots = meshes.authorSlots;
  for (U32 entry = 0; entry < map->GetCount(); ++entry) {
    const PairListTable& table = *map->GetTable(entry);
    for (U32 author = 0; author < table.GetRowCount(); ++author) {
      const WordPair* copies = table.GetRow(author);
      const U32 count = table.GetFillCount(author);
      for (U32 j = 0; j < count; ++j) {
        const WordPair copy = copies[j];
        if (!slots.Contains(copy.a, copy.b)) return IFX_E_OUT_OF_RANGE;
        const U32 index = j == 0 ? author : ~author;
        meshes.authorVertices[slots.Slot(copy.a, copy.b)] = {static_cast<I32>(entry), static_cast<I32>(index)};
        if (j == 0) continue;
        const VertexRef ref{static_cast<I32>(copy.a), static_cast<I32>(copy.b)};
        result = duplicates.Append(copies[0].a, copies[0].b, ref);
        if (IFXFAILURE(result)) return result;
      }
    }
  }
  return IFX_SUCCESS;
}

// A later copy's complemented index is complemented back, so every copy
// leads to its author vertex's first copy.
IFXRESULT Character::GetFirstCopy(I32 mesh, I32 vertex, I32* outMesh, I32* outVertex) const {
  if (outMesh == nullptr || outVertex == nullptr) return IFX_E_NULL_ARGUMENT;
  const MeshShare& meshes = GetMeshShare();
  if (meshes.vertexMap == nullptr) return IFX_E_NOT_SET_UP;
  if (!meshes.authorSlots.Contains(mesh, vertex)) return IFX_E_BAD_INDEX;
  const AuthorVertex author = meshes.authorVertices[meshes.authorSlots.Slot(mesh, vertex)];
  const U32 index = author.index < 0 ? ~static_cast<U32>(author.index) : static_cast<U32>(author.index);
  const PairListTable* table = meshes.vertexMap->GetTable(static_cast<U32>(author.entry));
  if (table == nullptr || table->GetFillCount(index) == 0) return IFX_E_BAD_INDEX;
  const WordPair first = table->GetRow(index)[0];
  *outMesh = static_cast<I32>(first.a);
  *outVertex = static_cast<I32>(first.b);
  return IFX_SUCCESS;
}

namespace {

// The overlap search. The vertices are ranked by z (ties by mesh and vertex,
// NaN last) as the sweep over the sorted vertices visits them; the pairs that
// sweep would link are found through a grid of cells slightly larger than
// the tolerance, so only vertices in neighbouring cells are compared.
class OverlapSearch {
 public:
  OverlapSearch(MeshAdapter& input, DuplicateLists& duplicates, F32 tolerance, U64 maxEntries)
      : m_input(input), m_duplicates(duplicates), m_tolerance(tolerance), m_maxEntries(maxEntries) {}

  IFXRESULT Run() {
    IFXRESULT result = Gather();
    if (IFXSUCCESS(result)) result = Rank();
    if (IFXSUCCESS(result)) result = FillGrid();
    for (U64 rank = 0; rank < m_order.size() && IFXSUCCESS(result); ++rank) result = LinkFrom(m_order[rank]);
    return result;
  }

 private:
  static constexpr U32 kEnd = 0xFFFFFFFFu;

  struct Cell {
    double x, y, z;
  };

  IFXRESULT Gather() {
    const VertexSlots& slots = m_duplicates.Slots();
    const U64 count = slots.GetSlotCount();
    IFXRESULT result = m_positions.Resize(count);
    if (IFXSUCCESS(result)) result = m_refs.Resize(count);
    if (IFXFAILURE(result)) return result;
    for (U32 mesh = 0; mesh < slots.GetMeshCount(); ++mesh) {
      const U32 vertices = slots.GetVertexCount(mesh);
      if (vertices == 0 || IFXFAILURE(m_input.SelectMesh(mesh))) continue;
      for (U32 v = 0; v < vertices; ++v) {
        const U32 slot = slots.Slot(mesh, v);
        m_positions[slot] = m_input.ReadPosition(v);
        m_refs[slot] = {static_cast<I32>(mesh), static_cast<I32>(v)};
      }
    }
    return IFX_SUCCESS;
  }

  // The sweep's order: z ascending, NaN last, ties in gather order.
  IFXRESULT Rank() {
    struct Key {
      F32 z;
      U32 slot;
    };
    HooksVector<Key> keys;
    IFXRESULT result = keys.Resize(m_positions.size());
    if (IFXSUCCESS(result)) result = m_order.Resize(m_positions.size());
    if (IFXSUCCESS(result)) result = m_rank.Resize(m_positions.size());
    if (IFXFAILURE(result)) return result;
    for (U32 slot = 0; slot < keys.size(); ++slot) keys[slot] = {m_positions[slot].z, slot};
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      const bool aNaN = std::isnan(a.z), bNaN = std::isnan(b.z);
      if (aNaN != bNaN) return bNaN;
      if (!aNaN && a.z != b.z) return a.z < b.z;
      return a.slot < b.slot;
    });
    for (U32 rank = 0; rank < keys.size(); ++rank) {
      m_order[rank] = keys[rank].slot;
      m_rank[keys[rank].slot] = rank;
    }
    return IFX_SUCCESS;
  }

  static bool Finite(const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

  // Cell coordinates as whole doubles: no overflow, and coordinates too far
  // out for a double to tell neighbouring cells apart belong to vertices
  // that only an equal coordinate can come within the tolerance of.
  Cell CellOf(const Vector3& p) const {
    return {std::floor(p.x / m_cellSize) + 0.0, std::floor(p.y / m_cellSize) + 0.0,
            std::floor(p.z / m_cellSize) + 0.0};
  }

  static U64 Bits(double value) {
    U64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  }

  static U64 KeyOf(const Cell& cell) {
    U64 key = MixHashWord(Bits(cell.x));
    key = MixHashWord(key ^ Bits(cell.y));
    key = MixHashWord(key ^ Bits(cell.z));
    return key == WordHashMap<U32>::kNoKey ? key - 1 : key;
  }

  // Each finite vertex goes into the chain of its cell. A pair that passes
  // the sweep's tests lies less than the tolerance apart (up to the rounding
  // of single precision), so the cell edge has a margin above it.
  IFXRESULT FillGrid() {
    m_cellSize = static_cast<double>(m_tolerance) * (1.0 + 1.0 / 1024.0);
    IFXRESULT result = m_next.Assign(m_positions.size(), kEnd);
    if (IFXSUCCESS(result)) result = m_cells.Reserve(m_positions.size());
    for (U32 slot = 0; slot < m_positions.size() && IFXSUCCESS(result); ++slot) {
      if (!Finite(m_positions[slot])) continue;
      bool inserted = false;
      const U64 key = KeyOf(CellOf(m_positions[slot]));
      result = m_cells.Insert(key, slot, &inserted);
      if (IFXSUCCESS(result) && !inserted) {
        U32* head = m_cells.Find(key);
        m_next[slot] = *head;
        *head = slot;
      }
    }
    return result;
  }

  // The vertices ranked after `slot` in the cells around it, in rank order;
  // each that passes the sweep's two tests is linked both ways, as the sweep
  // links them.
  IFXRESULT LinkFrom(U32 slot) {
    const Vector3& p = m_positions[slot];
    if (!Finite(p)) return IFX_SUCCESS;
    const Cell cell = CellOf(p);
    U64 keys[27];
    U32 count = 0;
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dz = -1; dz <= 1; ++dz) keys[count++] = KeyOf({cell.x + dx, cell.y + dy, cell.z + dz});
      }
    }
    std::sort(keys, keys + count);
    count = static_cast<U32>(std::unique(keys, keys + count) - keys);
    m_candidates.clear();
    const U32 rank = m_rank[slot];
    for (U32 k = 0; k < count; ++k) {
      const U32* head = m_cells.Find(keys[k]);
      for (U32 other = head != nullptr ? *head : kEnd; other != kEnd; other = m_next[other]) {
        if (m_rank[other] <= rank) continue;
        const IFXRESULT result = m_candidates.Append(m_rank[other]);
        if (IFXFAILURE(result)) return result;
      }
    }
    std::sort(m_candidates.begin(), m_candidates.end());
    for (U32 otherRank : m_candidates) {
      const U32 other = m_order[otherRank];
      const Vector3& q = m_positions[other];
      if (!(q.z - p.z < m_tolerance)) continue;
      Vector3 d = q;
      d.Subtract(p);
      if (!(d.CalcMagnitude() < m_tolerance)) continue;
      if (m_duplicates.GetItemCount() + 2 > m_maxEntries) return IFX_E_OUT_OF_RANGE;
      IFXRESULT result = m_duplicates.AppendAt(slot, m_refs[other]);
      if (IFXSUCCESS(result)) result = m_duplicates.AppendAt(other, m_refs[slot]);
      if (IFXFAILURE(result)) return result;
    }
    return IFX_SUCCESS;
  }

  MeshAdapter& m_input;
  DuplicateLists& m_duplicates;
  const F32 m_tolerance;
  const U64 m_maxEntries;
  double m_cellSize = 0.0;
  HooksVector<Vector3> m_positions;  // by slot
  HooksVector<VertexRef> m_refs;     // by slot
  HooksVector<U32> m_order;          // slots by rank
  HooksVector<U32> m_rank;           // ranks by slot
  HooksVector<U32> m_next;           // the next slot in the same cell
  WordHashMap<U32> m_cells;          // cell key -> first slot
  HooksVector<U32> m_candidates;
};

}  // namespace

// Adds to the duplicate lists as adopting the vertex map left them (sized
// afresh when they do not fit the input meshes).
IFXRESULT Character::FindOverlap(F32 tolerance, U64 maxEntries) {
  m_overlapStopped = false;
  MeshAdapter* input = GetSkin().GetInputAdapter();
  if (input == nullptr || !(tolerance > 0.0f)) return IFX_SUCCESS;
  const IFXRESULT result = GetSkin().Duplicates().Fit(*input);
  if (IFXFAILURE(result)) return result;
  OverlapSearch search(*input, GetSkin().Duplicates(), tolerance, maxEntries);
  const IFXRESULT searched = search.Run();
  m_overlapStopped = searched == IFX_E_OUT_OF_RANGE;  // only the entry limit gives that
  return searched;
}

namespace {

// One capsule a vertex is measured against: the frame it is measured in,
// its length, its start and end radii, and the bone a hit is credited to.
struct Segment {
  TransformRecord frame;
  F32 length = 0.0f;
  F32 r0 = 0.0f;
  F32 r1 = 0.0f;
  I32 credit = -1;
  bool present = false;
};

F32 Mean(const Vector3& radii) { return (radii.y + radii.z) * 0.5f; }

// The two segments of every bone: the bone itself and the connector from its
// parent's tip, both absent for a missing bone or, when scaled, a bone with
// weighting disabled.
IFXRESULT BuildSegments(Character& character, bool scaled, HooksVector<Segment>& segments) {
  const I32 bones = character.GetBoneCount();
  const IFXRESULT result = segments.Resize(2 * static_cast<U64>(bones));
  if (IFXFAILURE(result)) return result;
  for (I32 b = 0; b < bones; ++b) {
    BoneNode* bone = character.GetBone(b);
    if (bone == nullptr || (scaled && !bone->Data().weightingEnabled)) continue;
    const BoneData& data = bone->Data();
    Segment& own = segments[2 * static_cast<U64>(b)];
    own.frame = bone->GlobalTransform();
    own.length = data.length;
    own.r0 = Mean(data.startJointRadii);
    own.r1 = Mean(data.endJointRadii);
    own.credit = b;
    own.present = true;
    BoneNode* parent = bone->GetParentBone();
    if (parent == nullptr || bone->Displacement() == Vector3{}) continue;
    Segment& connector = segments[2 * static_cast<U64>(b) + 1];
    connector.frame = parent->GlobalTransform();
    connector.frame.Compose({parent->GetLength(), 0.0f, 0.0f}, data.connectorRotation, {1.0f, 1.0f, 1.0f});
    connector.length = data.connectorLength;
    connector.r0 = 0.9f * Mean(parent->Data().endJointRadii);
    connector.r1 = 0.9f * Mean(data.startJointRadii);
    connector.credit = parent->GetIndex();
    connector.present = true;
  }
  return IFX_SUCCESS;
}

// The vertex's distance to a segment in units of the segment's radius there
// (1 when not scaled): the radius tapers from r0 to r1 along the segment,
// shrinks beyond either end to no less than a tenth, and never exceeds twice
// the length. False when the segment is skipped: when scaled, a segment
// without length or a radius not above 0.
bool Measure(Segment& segment, const Vector3& position, bool scaled, F32& distance) {
  const F32 length = segment.length;
  if (scaled && !(length > 0.0f)) return false;
  const Vector3 local = segment.frame.InverseTransformPoint(position);
  F32 x = local.x;
  F32 radius;
  if (x > length) {
    x = x - length;
    radius = segment.r1 * std::max(1.0f - x / length, 0.1f);
  } else if (x > 0.0f) {
    radius = length > 0.0f ? segment.r0 + (segment.r1 - segment.r0) * x / length : segment.r0;
    x = 0.0f;
  } else {
    radius = segment.r0 * std::max(x / length + 1.0f, 0.1f);
  }
  radius = std::min(radius, 2.0f * length);
  if (!scaled) {
    radius = 1.0f;
  } else if (!(radius > 0.0f)) {
    return false;
  }
  distance = Vector3{x, local.y, local.z}.CalcMagnitude() / radius;
  return true;
}

struct Nearest {
  bool found = false;
  F32 distance = 0.0f;
  I32 bone = -1;
};

// Measures the vertex against both segments of bone `b` and keeps the
// nearer hit (ties keep the earlier). Returns the distance measured last
// (+infinity when neither segment was measured).
F32 MeasureBone(HooksVector<Segment>& segments, I32 b, const Vector3& position, bool scaled, Nearest& nearest) {
  F32 last = HUGE_VALF;
  for (U64 s = 2 * static_cast<U64>(b); s < 2 * static_cast<U64>(b) + 2; ++s) {
    Segment& segment = segments[s];
    F32 distance = 0.0f;
    if (!segment.present || !Measure(segment, position, scaled, distance)) continue;
    last = distance;
    if (!nearest.found || distance < nearest.distance) nearest = {true, distance, segment.credit};
  }
  return last;
}

}  // namespace

IFXRESULT Skin::AssignWeights(Character& character, bool scaled, bool keepExisting) {
  if (m_input == nullptr) return IFX_SUCCESS;
  HooksVector<Segment> segments;
  WeightLists lists;
  IFXRESULT result = BuildSegments(character, scaled, segments);
  if (IFXSUCCESS(result) && keepExisting) result = BuildWeightLists(*m_input, lists);
  if (IFXSUCCESS(result) && !keepExisting) {
    m_weights.clear();
    VertexSlots slots;
    result = slots.Size(*m_input);
    if (IFXSUCCESS(result)) result = m_weights.Reserve(slots.GetSlotCount());
  }
  if (IFXFAILURE(result)) return result;
  const I32 bones = character.GetBoneCount();
  for (I32 b = 0; b < bones; ++b) {
    if (BoneNode* bone = character.GetBone(b)) bone->Data().closestDistance = -1.0f;
  }
  for (U32 mesh = 0; mesh < m_input->GetMeshCount(); ++mesh) {
    if (IFXFAILURE(m_input->SelectMesh(mesh))) continue;
    const U32 vertices = m_input->GetMaxVertexCount();
    for (U32 v = 0; v < vertices; ++v) {
      const Vector3 position = m_input->ReadPosition(v);
      Nearest nearest;
      if (keepExisting) {
        for (U32 node = lists.First(mesh, v); node != WeightLists::kEnd; node = lists.Next(node)) {
          SkinWeight& record = m_weights[lists.Item(node)];
          if (record.bone < 0 || record.bone >= bones) continue;
          record.position.x = MeasureBone(segments, record.bone, position, scaled, nearest);
        }
      } else {
        for (I32 b = 0; b < bones; ++b) MeasureBone(segments, b, position, scaled, nearest);
      }
      if (!nearest.found) continue;
      BoneData& data = character.GetBone(nearest.bone)->Data();
      if (data.closestDistance < 0.0f || nearest.distance < data.closestDistance) {
        data.closestDistance = nearest.distance;
        data.closestMesh = static_cast<I32>(mesh);
        data.closestVertex = static_cast<I32>(v);
      }
      if (keepExisting) continue;
      SkinWeight record;
      record.mesh = static_cast<I32>(mesh);
      record.bone = nearest.bone;
      record.vertex = static_cast<I32>(v);
      record.weight = 1.0f;
      record.position.x = nearest.distance;
      result = m_weights.Append(record);
      if (IFXFAILURE(result)) return result;
    }
  }
  return IFX_SUCCESS;
}
