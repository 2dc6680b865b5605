/*
 * Holds the bone weights of mesh vertices and moves those vertices with the bones. The weights
 * live in two forms: a flat list that is sorted, filtered and given reference positions, and
 * packed blocks, one per mesh, which Deform reads. PackWeights finds each mesh's records through
 * the start table that Sort builds, so the list must be sorted after a change and before packing.
 * Reference values come from the input adapter and results go to the output adapter; both work on
 * one selected mesh at a time, so a mesh is selected before its vertices are used.
 */
#include "Skin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BoneNode.h"
#include "BonesHooks.h"
#include "CatchNoMemory.h"
#include "Character.h"
#include "MeshAdapter.h"

namespace {

constexpr I32 kEmptyStart = -1;
const SkinMatrix kIdentityMatrix;

// Mesh and vertex ascend, which puts a vertex's records side by side as PackMesh needs them. Bones
// descend within a vertex: 7 comes before 2.
bool SortsBefore(const SkinWeight& a, const SkinWeight& b) {
  if (a.mesh != b.mesh) return a.mesh < b.mesh;
  if (a.vertex != b.vertex) return a.vertex < b.vertex;
  return a.bone > b.bone;
}

// Selects `mesh` on the adapter unless it is current already.
bool Select(MeshAdapter& adapter, I32 mesh) {
  if (mesh < 0) return false;
  if (adapter.GetCurrentMesh() == static_cast<U32>(mesh)) return true;
  return IFXSUCCESS(adapter.SelectMesh(static_cast<U32>(mesh)));
}

// The vertex exists in the adapter's current mesh.
bool InMesh(MeshAdapter& adapter, I64 vertex) { return vertex >= 0 && vertex < adapter.GetMaxVertexCount(); }

// Both matrices are taken to have the bottom row 0 0 0 1, so only three rows are worked out, and
// the translation of `a` enters only in the last column.
SkinMatrix ToSkinMatrix(const Matrix4x4& a, const Matrix4x4& b) {
  SkinMatrix out;
  for (U32 r = 0; r < 3; ++r) {
    for (U32 c = 0; c < 4; ++c) {
      F32 sum = a.At(r, 0) * b.At(0, c) + a.At(r, 1) * b.At(1, c) + a.At(r, 2) * b.At(2, c);
      if (c == 3) sum += a.At(r, 3);
      out.m[4 * r + c] = sum;
    }
  }
  return out;
}

}  // namespace

Skin::Skin() {
  m_inverseLength[0] = 0.0f;
  for (U32 i = 1; i < kInverseLengths; ++i) {
    // Entry i is 1 / sqrt(i / 189), as 0.005291005 is 1 / 189, so entry 189 is about 1. Entry 0 is
    // set to 0 to avoid a division by zero, and RenormaliseNormals turns a very short normal into
    // zero with it.
    m_inverseLength[i] = 1.0f / std::sqrt(static_cast<F32>(i) * 0.005291005f);
  }
}

// The table covers the meshes of the input adapter; records of meshes past
// them all start at the entry after the last mesh, so no mesh's range takes
// them in, and no record can make the table grow past the meshes there are.
void Skin::Sort() {
  std::stable_sort(m_weights.begin(), m_weights.end(), SortsBefore);
  m_meshStarts.clear();
  const I32 limit = m_input != nullptr ? static_cast<I32>(m_input->GetMeshCount()) : 0;
  for (U64 i = 0; i < m_weights.size(); ++i) {
    const I32 mesh = m_weights[i].mesh;
    // Records with a negative mesh sort to the front and get no slot, but they still count in i,
    // so the first mesh starts after them.
    if (mesh < 0) continue;
    const U32 slot = static_cast<U32>(std::min(mesh, limit));
    if (slot >= m_meshStarts.size()) {
      m_meshStarts.resize(slot + 1, kEmptyStart);
      m_meshStarts[slot] = static_cast<I32>(i);
    }
  }
  m_meshStarts.push_back(static_cast<I32>(m_weights.size()));
  // A mesh without records takes the start of the next one, which makes its range empty. With
  // three meshes, two records for mesh 0 and three for mesh 2, the table 0, -1, 2, 5 becomes 0, 2,
  // 2, 5.
  for (U64 i = m_meshStarts.size() - 1; i-- > 0;) {
    if (m_meshStarts[i] == kEmptyStart) m_meshStarts[i] = m_meshStarts[i + 1];
  }
}

// Takes the reference position and normal of each record from the input mesh. It puts the
// character into its reset pose on the way, so a caller that needs the current pose must set it
// again. Sorting first keeps the mesh changes on the adapter few; records without a bone or a
// vertex keep their old values.
void Skin::CacheVertices(Character& character) {
  Sort();
  character.ResetPose();
  character.UpdateTransforms(Character::kStoreGlobal);
  if (m_input == nullptr) return;
  for (SkinWeight& record : m_weights) {
    if (character.GetBone(record.bone) == nullptr) continue;
    if (!Select(*m_input, record.mesh) || !InMesh(*m_input, record.vertex)) continue;
    record.position = m_input->ReadPosition(static_cast<U32>(record.vertex));
    record.normal = m_input->ReadNormal(static_cast<U32>(record.vertex));
  }
}

IFXRESULT Skin::BuildWeightLists(MeshAdapter& adapter, WeightLists& lists) const {
  IFXRESULT result = lists.Size(adapter);
  // Record indices must stay below the end mark, or a real entry would read as the end of a list.
  if (IFXSUCCESS(result) && m_weights.size() >= WeightLists::kEnd) result = IFX_E_OUT_OF_RANGE;
  if (IFXSUCCESS(result)) result = lists.Reserve(m_weights.size());
  for (U64 i = 0; i < m_weights.size() && IFXSUCCESS(result); ++i) {
    const SkinWeight& record = m_weights[i];
    if (lists.Contains(record.mesh, record.vertex)) {
      result = lists.Append(record.mesh, record.vertex, static_cast<U32>(i));
    }
  }
  // A failure part of the way through frees everything, so the caller does not get lists that lack
  // some records.
  if (IFXFAILURE(result)) lists.Free();
  return result;
}

// Each vertex's records of one bone add up in the first of them, in list
// order; the later ones keep weight 0 and go at the compaction. Records of
// bones outside the table are dropped anyway and are not merged.
IFXRESULT Skin::FilterWeights(const Character& character) {
  const I32 bones = character.GetBoneCount();
  if (m_input != nullptr) {
    WeightLists lists;
    HooksVector<I64> firstOfBone;
    IFXRESULT result = BuildWeightLists(*m_input, lists);
    if (IFXSUCCESS(result)) result = firstOfBone.Assign(static_cast<U64>(bones), -1);
    if (IFXFAILURE(result)) return result;
    const U64 slots = lists.Slots().GetSlotCount();
    for (U64 slot = 0; slot < slots; ++slot) {
      for (U32 node = lists.FirstAt(slot); node != WeightLists::kEnd; node = lists.Next(node)) {
        SkinWeight& record = m_weights[lists.Item(node)];
        if (record.bone < 0 || record.bone >= bones) continue;
        I64& first = firstOfBone[static_cast<U32>(record.bone)];
        if (first < 0) {
          // Two records of bone 4 with weights 0.3 and 0.2 leave 0.5 in the first and 0 in the
          // second, which then falls below the smallest weight kept.
          first = lists.Item(node);
        } else {
          m_weights[static_cast<U64>(first)].weight += record.weight;
          record.weight = 0.0f;
        }
      }
      // The table must be all -1 again for the next vertex. Only the bones this vertex used are
      // put back, which costs less than clearing the whole table each time.
      for (U32 node = lists.FirstAt(slot); node != WeightLists::kEnd; node = lists.Next(node)) {
        const I32 bone = m_weights[lists.Item(node)].bone;
        if (bone >= 0 && bone < bones) firstOfBone[static_cast<U32>(bone)] = -1;
      }
    }
  }
  const U32 meshes = m_input != nullptr ? m_input->GetMeshCount() : 0;
  auto keeps = [&](const SkinWeight& record) {
    // Without an input adapter the mesh count is 0, so every record is turned down here, before
    // the adapter is used.
    if (record.mesh < 0 || static_cast<U32>(record.mesh) >= meshes) return false;
    if (!Select(*m_input, record.mesh) || !InMesh(*m_input, record.vertex)) return false;
    return record.weight >= kSmallestWeight && record.bone >= 0 && record.bone < bones;
  };
  U64 count = m_weights.size();
  for (U64 j = 0; j < count;) {
    if (keeps(m_weights[j])) {
      ++j;
    } else {
      // The last record fills the gap and j stays, so the moved record is tested next. This breaks
      // the sorted order and leaves the start table out of date, so Sort has to run before
      // PackWeights.
      m_weights[j] = m_weights[--count];
    }
  }
  m_weights.Truncate(count);
  return IFX_SUCCESS;
}

IFXRESULT Skin::PackWeights() {
  m_packed.clear();
  if (m_input == nullptr) return IFX_SUCCESS;
  IFXRESULT result = CatchNoMemory([&] { m_packed.resize(m_input->GetMeshCount()); });
  if (IFXFAILURE(result)) return result;
  const U64 last = m_meshStarts.empty() ? 0 : m_meshStarts.size() - 1;
  for (U32 m = 0; m < m_packed.size(); ++m) {
    U32 first = 0, end = 0;
    if (!m_meshStarts.empty()) {
      // Meshes past the end of the table are limited to its last entry for both bounds, which
      // gives them an empty range.
      first = static_cast<U32>(m_meshStarts[std::min<U64>(m, last)]);
      end = static_cast<U32>(m_meshStarts[std::min<U64>(m + 1, last)]);
    }
    const IFXRESULT packed = PackMesh(m, first, std::max(first, end));
    // One mesh failing does not stop the others; the first failure is the one returned.
    if (IFXFAILURE(packed) && IFXSUCCESS(result)) result = packed;
  }
  return result;
}

// Records [first, end) are the mesh's, sorted; a record outside the mesh, or
// one whose vertex is out of order, is left out.
IFXRESULT Skin::PackMesh(U32 mesh, U32 first, U32 end) {
  VertexWeightBlock& block = m_packed[mesh];
  // A mesh that cannot be selected keeps an empty block and does not count as a failure.
  if (IFXFAILURE(m_input->SelectMesh(mesh))) return IFX_SUCCESS;
  const U32 vertices = m_input->GetMaxVertexCount();
  const IFXRESULT sized = block.Allocate(vertices, end - first);
  if (IFXFAILURE(sized)) return sized;
  bool open = false;
  I64 previous = -1;
  for (U32 i = first; i < end; ++i) {
    const SkinWeight& record = m_weights[i];
    if (record.vertex < 0 || static_cast<U32>(record.vertex) >= vertices) continue;
    if (record.vertex != previous) {
      previous = record.vertex;
      // A new header is written whenever the vertex changes. If the block refuses it, the vertex's
      // entries are skipped too, so they cannot end up under the vertex before.
      open = IFXSUCCESS(block.AppendHeader(static_cast<U32>(record.vertex), record.position, record.normal));
    }
    if (open) block.AppendEntry(record.weight, static_cast<U16>(record.bone));
  }
  return IFX_SUCCESS;
}

// Rebuilds the flat list from the packed blocks, leaving out vertices the input mesh does not
// have. The start table is not rebuilt, and a failure leaves the records added so far in the list.
IFXRESULT Skin::UnpackWeights() {
  m_weights.clear();
  for (U32 j = 0; j < m_packed.size(); ++j) {
    const VertexWeightBlock& block = m_packed[j];
    if (m_input == nullptr || IFXFAILURE(m_input->SelectMesh(j))) continue;
    const U32 vertices = m_input->GetMaxVertexCount();
    IFXRESULT result = m_weights.Reserve(m_weights.size() + block.GetEntryCount());
    if (IFXFAILURE(result)) return result;
    VertexWeightBlock::Cursor cursor;
    VertexWeightBlock::Group group;
    while (block.ReadGroup(cursor, group)) {
      if (group.vertex >= vertices) continue;
      for (U32 k = 0; k < group.count; ++k) {
        const VertexWeightBlock::Entry entry = block.ReadEntry(group, k);
        result = m_weights.Append({static_cast<I32>(j), entry.bone, static_cast<I32>(group.vertex), entry.weight,
                                   group.position, group.normal});
        if (IFXFAILURE(result)) return result;
      }
    }
  }
  return IFX_SUCCESS;
}

// Leaves the given mesh selected on the input adapter. On failure neither output is written.
IFXRESULT Skin::CaptureVertex(U32 mesh, U32 vertex, Vector3& position, Vector3& normal) {
  if (m_input == nullptr || IFXFAILURE(m_input->SelectMesh(mesh)) || vertex >= m_input->GetMaxVertexCount()) {
    return IFX_E_OUT_OF_RANGE;
  }
  position = m_input->ReadPosition(vertex);
  normal = m_input->ReadNormal(vertex);
  return IFX_SUCCESS;
}

void Skin::Deform(Character& character, bool renormalise, bool currentCount) {
  if (m_output == nullptr || m_output->GetMeshCount() == 0) return;
  if (m_weights.empty() && m_packed.empty()) return;
  TimeBonesStage(&character, kStageDeformPalette, true);
  // The palette has to be complete before any mesh is blended, as BlendMesh reads the bones'
  // matrices only from it. The vertices come from the packed blocks, so changes to the flat list
  // show only after PackWeights.
  BuildPalette(character);
  TimeBonesStage(&character, kStageDeformPalette, false);
  TimeBonesStage(&character, kStageDeformVertices, true);
  const U32 meshes = std::min<U32>(m_output->GetMeshCount(), static_cast<U32>(m_packed.size()));
  for (U32 i = 0; i < meshes; ++i) BlendMesh(i, currentCount);
  TimeBonesStage(&character, kStageDeformVertices, false);
  TimeBonesStage(&character, kStageDeformNormals, true);
  if (renormalise) RenormaliseNormals();
  TimeBonesStage(&character, kStageDeformNormals, false);
}

// Skinning matrix of each bone: current global x inverse reference global.
// An empty slot gets the identity.
void Skin::BuildPalette(Character& character) {
  const I32 bones = character.GetBoneCount();
  m_palette.assign(static_cast<U32>(bones), kIdentityMatrix);
  for (I32 b = 0; b < bones; ++b) {
    BoneNode* bone = character.GetBone(b);
    if (bone == nullptr) continue;
    TransformRecord& reference = bone->Definition().referenceGlobal;
    // The inverse and the global matrix are worked out on demand, so both must be brought up to
    // date before they are read.
    reference.EnsureInverse();
    bone->GlobalTransform().EnsureMatrix();
    m_palette[static_cast<U32>(b)] = ToSkinMatrix(bone->GlobalTransform().GetMatrix(), reference.GetInverse());
  }
}

// A bone index past the palette (a file's -1 reads 0xFFFF) counts as the
// identity. Weights that do not add up to 1 are divided by their sum, so a
// vertex keeps its size whatever the weights were normalised to; a sum that
// is not above 0 leaves the reference values.
void Skin::BlendMesh(U32 mesh, bool currentCount) {
  if (IFXFAILURE(m_output->SelectMesh(mesh))) return;
  const VertexWriter writer = m_output->GetVertexWriter();
  // The writer's own vertex count also limits the range, so no write goes past the buffer it
  // describes.
  const U32 limit = std::min(currentCount ? m_output->GetVertexCount() : m_output->GetMaxVertexCount(),
                             writer.vertexCount);
  const VertexWeightBlock& block = m_packed[mesh];
  const U64 bones = m_palette.size();
  VertexWeightBlock::Cursor cursor;
  VertexWeightBlock::Group group;
  // Stops at the first vertex past the limit instead of skipping it, which relies on the groups
  // being in ascending vertex order.
  while (block.ReadGroup(cursor, group) && group.vertex < limit) {
    const F32 px = group.position.x, py = group.position.y, pz = group.position.z;
    const F32 nx = group.normal.x, ny = group.normal.y, nz = group.normal.z;
    F32 position[3] = {0.0f, 0.0f, 0.0f};
    F32 normal[3] = {0.0f, 0.0f, 0.0f};
    F32 sum = 0.0f;
    for (U32 k = 0; k < group.count; ++k) {
      const VertexWeightBlock::Entry entry = block.ReadEntry(group, k);
      const F32* m = entry.bone < bones ? m_palette[entry.bone].m : kIdentityMatrix.m;
      const F32 w = entry.weight;
      position[0] += w * (m[0] * px + m[1] * py + m[2] * pz + m[3]);
      position[1] += w * (m[4] * px + m[5] * py + m[6] * pz + m[7]);
      position[2] += w * (m[8] * px + m[9] * py + m[10] * pz + m[11]);
      // Normals take only the 3x3 part, without the translation. Blending and scaling can change
      // their length, which RenormaliseNormals corrects afterwards when asked to.
      normal[0] += w * (m[0] * nx + m[1] * ny + m[2] * nz);
      normal[1] += w * (m[4] * nx + m[5] * ny + m[6] * nz);
      normal[2] += w * (m[8] * nx + m[9] * ny + m[10] * nz);
      sum += w;
    }
    // Written as a negated test so that a sum that is not a number also falls back to the
    // reference values.
    if (!(sum > 0.0f)) {
      position[0] = px, position[1] = py, position[2] = pz;
      normal[0] = nx, normal[1] = ny, normal[2] = nz;
    } else if (std::fabs(sum - 1.0f) > 0.0001f) {
      // With weights of 0.5 and 0.3 the sum is 0.8, and dividing by it gives the result that
      // weights of 0.625 and 0.375 would.
      for (F32& value : position) value /= sum;
      for (F32& value : normal) value /= sum;
    }
    U8* vertex = writer.vertices + U64{group.vertex} * writer.stride;
    // Copied as bytes, since the stride and offsets need not place the floats on an aligned
    // address.
    if (writer.hasPositions) std::memcpy(vertex + writer.positionOffset, position, sizeof position);
    if (writer.hasNormals) std::memcpy(vertex + writer.normalOffset, normal, sizeof normal);
  }
}

void Skin::RenormaliseNormals() {
  for (U32 mesh = 0; mesh < m_output->GetMeshCount(); ++mesh) {
    if (IFXFAILURE(m_output->SelectMesh(mesh))) continue;
    const U32 count = m_output->GetVertexCount();
    for (U32 v = 0; v < count; ++v) {
      F32* normal = m_output->GetNormal(v);
      // A missing normal ends the work on this mesh only.
      if (normal == nullptr) break;
      Vector3 n{normal[0], normal[1], normal[2]};
      const F32 scaled = 189.0f * n.DotProduct(n);
      // The squared length picks a table entry in place of a square root. A normal of length 0.9
      // gives 189 x 0.81 = 153.09, entry 153, a factor of about 1.111 and a new length of about 1.
      // Squared lengths from 199 / 189 upwards share entry 199, which keeps the index inside the
      // table.
      const U32 k = scaled < 199.0f ? static_cast<U32>(scaled) : 199;
      n.Scale(m_inverseLength[k]);
      m_output->SetNormal(v, n);
    }
  }
}
