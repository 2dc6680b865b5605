// The weighting stages that work on the neighbour graph of the reference
// meshes: building the graph, flooding connected weight regions, removing
// rogue weights and smoothing.
//
// Records and lists are addressed by index throughout: smoothing appends to
// both while it walks them.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BoneNode.h"
#include "BonesHooks.h"
#include "Character.h"
#include "MeshAdapter.h"

namespace {

constexpr U32 kEnd = NeighbourLists::kEnd;

// Word 5 of a record: whether a flood has reached it.
bool Reached(const SkinWeight& record) { return record.position.y == 1.0f; }
void MarkReached(SkinWeight& record, bool reached) { record.position.y = reached ? 1.0f : 0.0f; }
// Word 4: the record's bone distance from proximity weighting.
F32 DistanceOf(const SkinWeight& record) { return record.position.x; }

// Stable grouping by a 32-bit key below `groups`: `order` lists the
// indices 0 .. count - 1 by key, in index order within a key, and group g
// is order[starts[g] .. starts[g + 1]).
template <class KeyOf>
IFXRESULT GroupByKey(U64 count, U64 groups, KeyOf keyOf, HooksVector<U32>& starts, HooksVector<U32>& order) {
  IFXRESULT result = starts.Assign(groups + 1, 0u);
  if (IFXSUCCESS(result)) result = order.Resize(count);
  if (IFXFAILURE(result)) return result;
  for (U64 i = 0; i < count; ++i) ++starts[U64{keyOf(i)} + 1];
  for (U64 g = 1; g <= groups; ++g) starts[g] += starts[g - 1];
  HooksVector<U32> next;
  result = next.Assign(starts.data(), groups);
  if (IFXFAILURE(result)) return result;
  for (U64 i = 0; i < count; ++i) order[next[keyOf(i)]++] = static_cast<U32>(i);
  return IFX_SUCCESS;
}

// For each of `count` values, the position of the first value equal to it
// (its own when it is the first): short runs by a scan, long ones (a fan's
// hub) by sorting.
IFXRESULT FindFirstEqual(const U32* values, U32 count, U32* firstOf, HooksVector<U64>& scratch) {
  constexpr U32 kScanned = 16;
  if (count <= kScanned) {
    for (U32 i = 0; i < count; ++i) {
      firstOf[i] = i;
      for (U32 j = 0; j < i; ++j) {
        if (values[j] == values[i]) {
          firstOf[i] = j;
          break;
        }
      }
    }
    return IFX_SUCCESS;
  }
  const IFXRESULT result = scratch.Resize(count);
  if (IFXFAILURE(result)) return result;
  for (U32 i = 0; i < count; ++i) scratch[i] = (U64{values[i]} << 32) | i;
  std::sort(scratch.begin(), scratch.end());
  U32 first = 0;
  for (U32 i = 0; i < count; ++i) {
    if (i == 0 || scratch[i] >> 32 != scratch[i - 1] >> 32) first = static_cast<U32>(scratch[i]);
    firstOf[static_cast<U32>(scratch[i])] = first;
  }
  return IFX_SUCCESS;
}

// The neighbour lists being built. An entry joins a list only when the list
// does not hold it yet, so each list ends as the distinct entries offered to
// it, in the order of their first offer. The offers are gathered in the
// order the graph is walked, grouped by list (stably), and each group keeps
// the first offer of each entry.
class NeighbourBuilder {
 public:
  explicit NeighbourBuilder(NeighbourLists& lists) : m_lists(lists) {}

  // The triangles of one mesh: each corner triple (a, b, c) makes a and b
  // neighbours, and c and the corner facing edge (a, b) in the first triple
  // that met the edge.
  IFXRESULT AddFaces(MeshAdapter& adapter, U32 mesh) {
    const U32 vertices = m_lists.Slots().GetVertexCount(mesh);
    HooksVector<Triple> triples;
    IFXRESULT result = triples.Reserve(3 * U64{adapter.GetMaxFaceCount()});
    for (U32 f = 0; f < adapter.GetMaxFaceCount() && IFXSUCCESS(result); ++f) {
      const U32* face = adapter.GetFace(f);
      if (face == nullptr) break;
      const U32 c[3] = {face[0], face[1], face[2]};
      if (c[0] >= vertices || c[1] >= vertices || c[2] >= vertices) continue;
      for (U32 k = 0; k < 3; ++k) triples.Append({c[k], c[(k + 1) % 3], c[(k + 2) % 3], kEnd});
    }
    if (IFXSUCCESS(result) && triples.size() >= kEnd) result = IFX_E_NO_MEMORY;
    if (IFXSUCCESS(result)) result = FindOpposites(triples, vertices);
    const U32 base = m_lists.Slots().Base(mesh);
    for (const Triple& t : triples) {
      if (IFXSUCCESS(result)) result = Offer(base + t.a, base + t.b);
      if (IFXSUCCESS(result)) result = Offer(base + t.b, base + t.a);
      if (t.opposite == kEnd) continue;
      if (IFXSUCCESS(result)) result = Offer(base + t.c, base + t.opposite);
      if (IFXSUCCESS(result)) result = Offer(base + t.opposite, base + t.c);
    }
    return result;
  }

  IFXRESULT AddDuplicates(const DuplicateLists& duplicates, U32 mesh) {
    const U32 vertices = m_lists.Slots().GetVertexCount(mesh);
    for (U32 v = 0; v < vertices; ++v) {
      for (U32 node = duplicates.First(mesh, v); node != kEnd; node = duplicates.Next(node)) {
        const VertexRef ref = duplicates.Item(node);
        if (!m_lists.Contains(ref)) continue;
        const IFXRESULT result = Offer(m_lists.Slot(mesh, v), m_lists.Slot(ref.mesh, ref.vertex));
        if (IFXFAILURE(result)) return result;
      }
    }
    return IFX_SUCCESS;
  }

  // Fills the lists from the offers.
  IFXRESULT Finish() {
    const VertexSlots& slots = m_lists.Slots();
    HooksVector<U32> starts, order, values, firstOf;
    HooksVector<U64> scratch;
    IFXRESULT result = GroupByKey(
        m_offers.size(), slots.GetSlotCount(), [&](U64 i) { return m_offers[i].owner; }, starts, order);
    U32 largest = 0;
    for (U64 g = 0; IFXSUCCESS(result) && g < slots.GetSlotCount(); ++g) largest = std::max(largest, starts[g + 1] - starts[g]);
    if (IFXSUCCESS(result)) result = values.Resize(largest);
    if (IFXSUCCESS(result)) result = firstOf.Resize(largest);
    for (U64 owner = 0; owner < slots.GetSlotCount() && IFXSUCCESS(result); ++owner) {
      const U32 count = starts[owner + 1] - starts[owner];
      for (U32 k = 0; k < count; ++k) values[k] = m_offers[order[starts[owner] + k]].item;
      result = FindFirstEqual(values.data(), count, firstOf.data(), scratch);
      for (U32 k = 0; k < count && IFXSUCCESS(result); ++k) {
        if (firstOf[k] == k) result = m_lists.AppendAt(owner, slots.RefOf(values[k]));
      }
    }
    m_offers.Free();
    return result;
  }

 private:
  struct Offered {
    U32 owner;  // slots
    U32 item;
  };
  struct Triple {
    U32 a, b, c;
    U32 opposite;  // kEnd: the edge (a, b) was met first here
  };

  IFXRESULT Offer(U32 owner, U32 item) {
    if (m_offers.size() >= kEnd) return IFX_E_NO_MEMORY;
    return m_offers.Append({owner, item});
  }

  // Every triple after the first on an edge takes the first one's c as its
  // opposite corner. The triples are grouped by the edge's lower vertex, and
  // within a group matched by the higher one.
  static IFXRESULT FindOpposites(HooksVector<Triple>& triples, U32 vertices) {
    auto lower = [&](U64 t) { return std::min(triples[t].a, triples[t].b); };
    HooksVector<U32> starts, order, values, firstOf;
    HooksVector<U64> scratch;
    IFXRESULT result = GroupByKey(triples.size(), vertices, lower, starts, order);
    U32 largest = 0;
    for (U64 g = 0; IFXSUCCESS(result) && g < vertices; ++g) largest = std::max(largest, starts[g + 1] - starts[g]);
    if (IFXSUCCESS(result)) result = values.Resize(largest);
    if (IFXSUCCESS(result)) result = firstOf.Resize(largest);
    for (U64 lo = 0; lo < vertices && IFXSUCCESS(result); ++lo) {
      const U32* group = order.data() + starts[lo];
      const U32 count = starts[lo + 1] - starts[lo];
      for (U32 k = 0; k < count; ++k) values[k] = std::max(triples[group[k]].a, triples[group[k]].b);
      result = FindFirstEqual(values.data(), count, firstOf.data(), scratch);
      for (U32 k = 0; k < count && IFXSUCCESS(result); ++k) {
        if (firstOf[k] != k) triples[group[k]].opposite = triples[group[firstOf[k]]].c;
      }
    }
    return result;
  }

  NeighbourLists& m_lists;
  HooksVector<Offered> m_offers;
};

}  // namespace

IFXRESULT Skin::BuildNeighbours(MeshAdapter& adapter, NeighbourLists& lists) const {
  IFXRESULT result = lists.Size(adapter);
  NeighbourBuilder builder(lists);
  for (U32 mesh = 0; mesh < lists.Slots().GetMeshCount() && IFXSUCCESS(result); ++mesh) {
    if (IFXFAILURE(adapter.SelectMesh(mesh))) continue;
    result = builder.AddFaces(adapter, mesh);
    if (IFXSUCCESS(result)) result = builder.AddDuplicates(m_duplicates, mesh);
  }
  if (IFXSUCCESS(result)) result = builder.Finish();
  if (IFXFAILURE(result)) lists.Free();
  return result;
}

// A depth-first flood on an explicit stack from record `seed` through the
// neighbour graph: from each record it steps to the next neighbour vertex of
// the record's vertex and takes that vertex's first qualifying record.
// Without pick, a record qualifies when unreached and of the seed's bone,
// and every record reached takes bone `bone`. With pick, the first pass
// takes unreached records of any bone, remembers the bone of the one with
// the smallest distance (the first on a tie) and leaves them at bone -1; the
// second pass takes those back (and unreached ones) and gives them the
// remembered bone. Every record reached is marked.
IFXRESULT Skin::FloodWeights(const NeighbourLists& neighbours, const WeightLists& lists, bool pick, U32 seed,
                             I32 bone) {
  if (seed >= m_weights.size()) return IFX_E_OUT_OF_RANGE;
  struct Entry {
    U32 record;
    U32 next;  // the next neighbour node of the record's vertex
  };
  HooksVector<Entry> stack;
  const I32 seedBone = m_weights[seed].bone;
  bool remembered = false;
  F32 bestDistance = 0.0f;
  I32 bestBone = -1;

  auto pass = [&](bool firstPick, bool secondPick, I32 target) -> IFXRESULT {
    auto visit = [&](U32 index) -> IFXRESULT {
      SkinWeight& record = m_weights[index];
      if (firstPick) {
        if (!remembered || DistanceOf(record) < bestDistance) {
          remembered = true;
          bestDistance = DistanceOf(record);
          bestBone = record.bone;
        }
        record.bone = -1;
      } else {
        record.bone = target;
      }
      MarkReached(record, true);
      return stack.Append({index, neighbours.First(record.mesh, record.vertex)});
    };
    stack.clear();
    IFXRESULT result = visit(seed);
    while (!stack.empty() && IFXSUCCESS(result)) {
      const U64 top = stack.size() - 1;
      const U32 node = stack[top].next;
      if (node == kEnd) {
        stack.Truncate(top);
        continue;
      }
      stack[top].next = neighbours.Next(node);
      const VertexRef vertex = neighbours.Item(node);
      for (U32 at = lists.First(vertex.mesh, vertex.vertex); at != kEnd; at = lists.Next(at)) {
        const U32 index = lists.Item(at);
        const SkinWeight& record = m_weights[index];
        if (!pick && record.bone != seedBone) continue;
        if (Reached(record) && !(secondPick && record.bone == -1)) continue;
        result = visit(index);
        break;
      }
    }
    return result;
  };

  if (!pick) return pass(false, false, bone);
  const IFXRESULT result = pass(true, false, -1);
  if (IFXFAILURE(result) || !remembered) return result;
  return pass(false, true, bestBone);
}

IFXRESULT Skin::RemoveRogueWeights(Character& character) {
  if (m_input == nullptr) return IFX_SUCCESS;
  NeighbourLists neighbours;
  WeightLists lists;
  IFXRESULT result = BuildNeighbours(*m_input, neighbours);
  if (IFXSUCCESS(result)) result = BuildWeightLists(*m_input, lists);
  if (IFXFAILURE(result)) return result;
  for (SkinWeight& record : m_weights) MarkReached(record, false);

  // The region of each bone around its closest vertex keeps the bone.
  for (I32 b = 0; b < character.GetBoneCount() && IFXSUCCESS(result); ++b) {
    const BoneNode* bone = character.GetBone(b);
    if (bone == nullptr) continue;
    const BoneData& data = bone->Data();
    if (data.closestDistance < 0.0f || !lists.Contains(data.closestMesh, data.closestVertex)) continue;
    for (U32 at = lists.First(data.closestMesh, data.closestVertex); at != kEnd; at = lists.Next(at)) {
      if (m_weights[lists.Item(at)].bone != b) continue;
      result = FloodWeights(neighbours, lists, false, lists.Item(at), b);
      break;
    }
  }
  // A cut-off region touching a reached one joins its bone.
  const U64 count = m_weights.size();
  for (U64 r = 0; r < count && IFXSUCCESS(result); ++r) {
    if (Reached(m_weights[r])) continue;
    const SkinWeight& record = m_weights[r];
    bool found = false;
    I32 target = -1;
    for (U32 n = neighbours.First(record.mesh, record.vertex); n != kEnd && !found; n = neighbours.Next(n)) {
      const VertexRef vertex = neighbours.Item(n);
      for (U32 at = lists.First(vertex.mesh, vertex.vertex); at != kEnd; at = lists.Next(at)) {
        const SkinWeight& other = m_weights[lists.Item(at)];
        if (!Reached(other)) continue;
        found = true;
        target = other.bone;
        break;
      }
    }
    if (found) result = FloodWeights(neighbours, lists, false, static_cast<U32>(r), target);
  }
  // What is left takes the bone of its nearest record.
  const U64 slots = lists.Slots().GetSlotCount();
  for (U64 slot = 0; slot < slots && IFXSUCCESS(result); ++slot) {
    for (U32 at = lists.FirstAt(slot); at != kEnd && IFXSUCCESS(result); at = lists.Next(at)) {
      if (!Reached(m_weights[lists.Item(at)])) result = FloodWeights(neighbours, lists, true, lists.Item(at), -1);
    }
  }
  if (IFXFAILURE(result)) return result;
  // A pick flood can leave records at bone -1 (its second pass does not
  // always retrace the first); nothing later would drop them.
  U64 kept = 0;
  for (U64 r = 0; r < m_weights.size(); ++r) {
    if (m_weights[r].bone != -1) m_weights[kept++] = m_weights[r];
  }
  m_weights.Truncate(kept);
  return IFX_SUCCESS;
}

namespace {

F32 MeanStartRadius(const Character& character, I32 bone) {
  const BoneNode* node = character.GetBone(bone);
  if (node == nullptr) return 0.0f;
  const Vector3& radii = node->Data().startJointRadii;
  return (radii.y + radii.z) * 0.5f;
}

// The weight difference a distance d allows: d x amount / radius, 0 when
// d x amount is 0 (coincident vertices always equalise), a radius not above
// 0 counting as 0.
F32 Allowance(F32 d, F32 amount, F32 radius) {
  const F32 spread = d * amount;
  if (spread == 0.0f) return 0.0f;
  return spread / (radius <= 0.0f ? 0.0f : radius);
}

}  // namespace

IFXRESULT Skin::SmoothWeights(Character& character, U32 passes, F32 amount, F32 toleranceScale, F32 toleranceRange) {
  if (m_input == nullptr) return IFX_SUCCESS;
  const F32 tolerance = toleranceScale * toleranceRange;
  NeighbourLists neighbours;
  WeightLists lists;
  HooksVector<Vector3> positions;
  IFXRESULT result = BuildNeighbours(*m_input, neighbours);
  if (IFXSUCCESS(result)) result = BuildWeightLists(*m_input, lists);
  if (IFXSUCCESS(result)) result = positions.Resize(lists.Slots().GetSlotCount());
  if (IFXFAILURE(result)) return result;
  const VertexSlots& slots = lists.Slots();
  for (U32 m = 0; m < slots.GetMeshCount(); ++m) {
    if (slots.GetVertexCount(m) == 0 || IFXFAILURE(m_input->SelectMesh(m))) continue;
    for (U32 v = 0; v < slots.GetVertexCount(m); ++v) positions[slots.Slot(m, v)] = m_input->ReadPosition(v);
  }

  for (U32 pass = 0; pass < passes; ++pass) {
    char text[64];
    std::snprintf(text, sizeof text, "Smooth Weights %u%%", static_cast<unsigned>(U64{pass} * 100 / passes));
    ReportBonesProgress(text);
    const bool last = pass + 1 == passes;
    for (U32 m = 0; m < slots.GetMeshCount(); ++m) {
      for (U32 v = 0; v < slots.GetVertexCount(m); ++v) {
        const U32 slot = slots.Slot(m, v);
        for (U32 jAt = lists.FirstAt(slot); jAt != kEnd; jAt = lists.Next(jAt)) {
          const U32 j = lists.Item(jAt);
          const I32 bone = m_weights[j].bone;
          const F32 radius = MeanStartRadius(character, bone);
          for (U32 nAt = neighbours.FirstAt(slot); nAt != kEnd; nAt = neighbours.Next(nAt)) {
            const VertexRef other = neighbours.Item(nAt);
            const U32 otherSlot = slots.Slot(other);
            const F32 w = m_weights[j].weight;
            U32 f = kEnd;
            for (U32 at = lists.FirstAt(otherSlot); at != kEnd; at = lists.Next(at)) {
              if (m_weights[lists.Item(at)].bone == bone) {
                f = lists.Item(at);
                break;
              }
            }
            const F32 wn = f != kEnd ? m_weights[f].weight : 0.0f;
            const F32 diff = w - wn;
            Vector3 apart = positions[slot];
            apart.Subtract(positions[otherSlot]);
            F32 d = apart.CalcMagnitude();
            if (d >= tolerance) {
              if (last) continue;
            } else if (d < tolerance) {
              d = 0.0f;
            }
            const F32 e = std::fabs(diff) - Allowance(d, amount, radius);
            if (!(e > 0.0f)) continue;
            if (f == kEnd) {
              if (m_weights.size() >= kEnd) return IFX_E_NO_MEMORY;
              SkinWeight copy = m_weights[j];
              copy.mesh = other.mesh;
              copy.vertex = other.vertex;
              copy.weight = 0.0f;
              f = static_cast<U32>(m_weights.size());
              result = m_weights.Append(copy);
              if (IFXSUCCESS(result)) result = neighbours.AppendAt(otherSlot, VertexRef{static_cast<I32>(m), static_cast<I32>(v)});
              if (IFXSUCCESS(result)) result = lists.AppendAt(otherSlot, f);
              if (IFXFAILURE(result)) return result;
            }
            if (last) {
              if (other.mesh < static_cast<I32>(m) || static_cast<I32>(v) >= other.vertex) {
                m_weights[j].weight = m_weights[f].weight;
              } else {
                m_weights[f].weight = m_weights[j].weight;
              }
            } else {
              F32 n = e * 0.5f;
              if (w < wn) n = -n;
              m_weights[j].weight -= n;
              m_weights[f].weight += n;
            }
          }
        }
      }
    }
    for (U64 slot = 0; slot < slots.GetSlotCount(); ++slot) {
      F32 sum = 0.0f;
      for (U32 at = lists.FirstAt(slot); at != kEnd; at = lists.Next(at)) sum += m_weights[lists.Item(at)].weight;
      if (!(sum > 0.0f)) continue;
      for (U32 at = lists.FirstAt(slot); at != kEnd; at = lists.Next(at)) m_weights[lists.Item(at)].weight /= sum;
    }
  }
  return IFX_SUCCESS;
}
