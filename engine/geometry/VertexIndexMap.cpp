/*
 * Gives the render vertices of a mesh group shared author indices, either read from table rows or
 * found by merging vertices at one position. Both builders first size the per-mesh arrays, then
 * overwrite the unmapped entries in place and set the author count last; a build that fails
 * partway frees the map. The position path walks the meshes twice: once to measure the box for the
 * grid, once to give each vertex a provisional number in the order met. A sort by grid cell then
 * replaces those with the final numbers.
 */
#include "VertexIndexMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshAccess.h"
#include "OpenHashMap.h"
#include "PairListTableArray.h"
#include "Vector3.h"

namespace {

// Marks an entry no author vertex has claimed yet. Both builders refuse numbering that would reach
// this value, so a real index cannot equal it.
constexpr U32 kUnmapped = 0xFFFFFFFFu;

}  // namespace

void VertexIndexMap::Free() {
  m_meshes.Free();
  m_authorCount = 0;
}

U32 VertexIndexMap::GetVertexCount(U32 mesh) const {
  const AuthorArray<U32>* indices = m_meshes.At(mesh);
  return indices ? static_cast<U32>(indices->Count()) : 0;
}

IFXRESULT VertexIndexMap::GetAuthorIndex(U32 mesh, U32 vertex, U32& authorIndex) const {
  const AuthorArray<U32>* indices = m_meshes.At(mesh);
  const U32* index = indices ? indices->At(vertex) : nullptr;
  if (index == nullptr) return IFX_E_OUT_OF_RANGE;
  authorIndex = *index;
  return IFX_SUCCESS;
}

// One array per mesh, one (unmapped) entry per readable vertex.
IFXRESULT VertexIndexMap::AllocateMeshes(IFXMeshGroup& group, U64& vertexCount) {
  Free();
  vertexCount = 0;
  IFXRESULT result = m_meshes.Allocate(group.GetNumMeshes());
  for (U32 m = 0; m < GetMeshCount() && IFXSUCCESS(result); ++m) {
    IFXMesh* mesh = group.GetMesh(m);
    // A null mesh still gets an array, an empty one, so positions in m_meshes keep matching the
    // group's mesh numbers.
    const U32 count = mesh ? ReadableVertexCount(*mesh) : 0;
    result = m_meshes[m].Allocate(count);
    for (U32& index : m_meshes[m]) index = kUnmapped;
    vertexCount += count;
  }
  return IFXFAILURE(result) ? IFX_E_NO_MEMORY : IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// From the compiler's vertex map

IFXRESULT VertexIndexMap::Build(IFXMeshGroup* group, const PairListTableArray* vertexMap) {
  if (group == nullptr || vertexMap == nullptr) return IFX_E_NULL_ARGUMENT;
  U64 vertexCount = 0;
  IFXRESULT result = AllocateMeshes(*group, vertexCount);
  U64 author = 0;
  for (U32 t = 0; t < vertexMap->GetCount() && IFXSUCCESS(result); ++t) {
    const PairListTable& table = *vertexMap->GetTable(t);
    for (U32 row = 0; row < table.GetRowCount() && IFXSUCCESS(result); ++row, ++author) {
      // The counter is 64 bits wide, so it reaches this limit without wrapping. It runs on across
      // tables: after a table of 3 rows, row 0 of the next is author 3. A row without pairs uses
      // up a number too.
      if (author >= kUnmapped) result = IFX_E_OUT_OF_RANGE;
      const WordPair* pairs = table.GetRow(row);
      for (U32 p = 0; p < table.GetFillCount(row) && IFXSUCCESS(result); ++p) {
        // The mesh is looked up before the vertex, so a pair outside the map gives null instead of
        // a stray write. When two rows name the same vertex, the later row wins.
        U32* slot = m_meshes.At(pairs[p].a) ? m_meshes[pairs[p].a].At(pairs[p].b) : nullptr;
        if (slot == nullptr) {
          result = IFX_E_OUT_OF_RANGE;
        } else {
          *slot = static_cast<U32>(author);
        }
      }
    }
  }
  for (const AuthorArray<U32>& indices : m_meshes) {
    for (U32 index : indices) {
      if (IFXSUCCESS(result) && index == kUnmapped) result = IFX_E_MISSING_DATA;
    }
  }
  if (IFXFAILURE(result)) {
    Free();
    return result;
  }
  m_authorCount = static_cast<U32>(author);
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// From positions

namespace {

// Coordinates closer than this are one position.
constexpr F32 kSamePosition = 2.3509887e-38f;  // 2^-125
// Below this magnitude two different values can still be closer than
// kSamePosition; at or above it only equal values are.
constexpr F32 kTinyCoordinate = 7.8886091e-31f;  // 2^-100
constexpr F32 kTinyScale = 4.2535296e37f;        // 2^125

// One position's place in the grid: its cell and, per coordinate, either the
// exact bits or, for a tiny one, its slot of width 2^-125.
struct PositionKey {
  U64 cell;
  // Bit i tells that words[i] is a slot number. Without it, slot -33554430 (0xFE000002) would
  // equal the exact bits of a coordinate near -4.25e37.
  U32 tinyMask;
  U32 words[3];
  friend bool operator==(const PositionKey&, const PositionKey&) = default;
};

struct PositionKeyHash {
  U64 operator()(const PositionKey& key) const {
    U64 h = MixHashWord(key.cell);
    h = MixHashWord(h ^ key.tinyMask);
    for (U32 word : key.words) h = MixHashWord(h ^ word);
    return h;
  }
};

bool IsTiny(F32 c) { return std::fabs(c) < kTinyCoordinate; }
// Floor keeps the slots equally wide; truncation would double the one around zero. Values closer
// than 2^-125 therefore lie in the same or adjacent slots. Tiny input keeps the product below 2^25
// in magnitude, which fits an I32.
I32 TinySlot(F32 c) { return static_cast<I32>(std::floor(c * kTinyScale)); }

U32 ExactBits(F32 c) {
  U32 bits = 0;
  std::memcpy(&bits, &c, sizeof bits);
  return bits;
}

bool SamePosition(const F32 (&a)[3], const F32 (&b)[3]) {
  for (int i = 0; i < 3; ++i) {
    // Written as a negated "less than" so that NaN, including infinity minus infinity, counts as
    // different.
    if (!(std::fabs(a[i] - b[i]) < kSamePosition)) return false;
  }
  return true;
}

// The grid: cells per axis, the box's corner and the per-axis scale.
struct PositionGrid {
  U64 cellsPerAxis = 1;
  F32 minimum[3] = {};
  F32 scale[3] = {};

  U64 AxisCell(F32 value, int axis) const {
    F32 t = (value - minimum[axis]) * scale[axis];
    // Out-of-box and non-finite values land in a cell of the grid.
    if (!(t >= 0.0f)) t = 0.0f;
    // The largest float below 2^31; the cap keeps the conversion to an integer defined for
    // infinity.
    if (t >= 2147483520.0f) t = 2147483520.0f;
    return static_cast<U64>(t) % cellsPerAxis;
  }
  U64 Cell(const F32 (&p)[3]) const {
    // Reads the three axis cells as digits in base cellsPerAxis: with 3 cells per axis, (1, 2, 0)
    // is 9 + 6 + 0 = 15.
    return AxisCell(p[0], 0) * cellsPerAxis * cellsPerAxis + AxisCell(p[1], 1) * cellsPerAxis + AxisCell(p[2], 2);
  }
};

struct DistinctPosition {
  U64 cell;
  F32 position[3];
};

// Walks the readable positions of every mesh in order.
template <class Visit>
void ForEachPosition(IFXMeshGroup& group, Visit visit) {
  for (U32 m = 0; m < group.GetNumMeshes(); ++m) {
    IFXMesh* mesh = group.GetMesh(m);
    if (mesh == nullptr) continue;
    // The same count sized the arrays in AllocateMeshes, so a visitor may index m_meshes[m][v]
    // unchecked.
    const U32 count = ReadableVertexCount(*mesh);
    for (U32 v = 0; v < count; ++v) {
      Vector3 position;
      ReadPosition(*mesh, v, position);
      const F32 p[3] = {position.x, position.y, position.z};
      visit(m, v, p);
    }
  }
}

PositionGrid MakeGrid(IFXMeshGroup& group, U64 vertexCount) {
  PositionGrid grid;
  F32 low[3] = {};
  F32 high[3] = {};
  bool first = true;
  ForEachPosition(group, [&](U32, U32, const F32(&p)[3]) {
    for (int i = 0; i < 3; ++i) {
      if (first || p[i] < low[i]) low[i] = p[i];
      if (first || p[i] > high[i]) high[i] = p[i];
    }
    first = false;
  });
  // The cube root, rounded up once its fraction reaches about 0.2: 100 vertices give 4.64 + 0.8,
  // so 5 cells per axis and 125 in all.
  grid.cellsPerAxis = static_cast<U64>(std::pow(static_cast<F64>(vertexCount), 0.3333333432674408) + 0.8);
  if (grid.cellsPerAxis == 0) grid.cellsPerAxis = 1;
  for (int i = 0; i < 3; ++i) {
    F32 extent = high[i] - low[i];
    // Avoids dividing by zero for a flat box; a box thinner than one unit fills just part of the
    // cells on that axis.
    if (extent < 1.0f) extent = 1.0f;
    grid.minimum[i] = low[i];
    // The factor keeps the high edge inside the last cell. With 2 cells over 0 to 10, the value 10
    // gives 1.99998 and cell 1; a plain 2.0 would wrap to cell 0.
    grid.scale[i] = static_cast<F32>(grid.cellsPerAxis) / extent * 0.99999f;
  }
  return grid;
}

// Finds or adds the distinct position of `p`: the first one of its cell's
// chain that lies within 2^-125 on every axis. Exact bits stand for every
// coordinate that is not tiny; a tiny one may also meet its neighbouring
// slots, which are tried as well.
class PositionIndex {
 public:
  // Must run before Place, which appends without a bounds check. The count covers the worst case,
  // where no two vertices share a position.
  IFXRESULT Reserve(U64 count) {
    IFXRESULT result = m_keys.Reserve(count);
    if (IFXSUCCESS(result)) result = m_distinct.Allocate(count);
    return IFXFAILURE(result) ? IFX_E_NO_MEMORY : IFX_SUCCESS;
  }

  IFXRESULT Place(U64 cell, const F32 (&p)[3], U32& distinct) {
    const bool finite = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    PositionKey key{cell, 0, {}};
    for (int i = 0; i < 3; ++i) {
      if (IsTiny(p[i])) {
        key.tinyMask |= 1u << i;
        key.words[i] = static_cast<U32>(TinySlot(p[i]));
      } else {
        key.words[i] = ExactBits(p[i]);
      }
    }
    if (finite && FindMatch(key, p, distinct)) return IFX_SUCCESS;
    distinct = static_cast<U32>(m_count);
    m_distinct[m_count++] = DistinctPosition{cell, {p[0], p[1], p[2]}};
    // A finite key gets here at most once: equal keys mean equal bits or one shared slot, so
    // FindMatch would have succeeded. A non-finite position matches nothing, not even itself, so
    // it stays out of the map and gets its own number.
    return finite ? m_keys.Store(key, distinct) : IFX_SUCCESS;
  }

  U64 Count() const { return m_count; }
  const DistinctPosition& At(U64 index) const { return m_distinct[index]; }

 private:
  // Compares with the first position met, not with later ones merged into it. In units of 2^-125,
  // after 0 come 0.9, which joins it, and 1.8, which becomes a new entry. A later 0.95 is near
  // both and takes the lower number.
  bool FindMatch(const PositionKey& key, const F32 (&p)[3], U32& distinct) {
    bool found = false;
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dz = -1; dz <= 1; ++dz) {
          const int step[3] = {dx, dy, dz};
          PositionKey near = key;
          bool valid = true;
          for (int i = 0; i < 3; ++i) {
            if (step[i] == 0) continue;
            // A neighbouring slot exists just for tiny coordinates, so a position without any
            // costs one lookup, and one with a single tiny axis costs three.
            if ((key.tinyMask & (1u << i)) == 0) valid = false;
            near.words[i] = static_cast<U32>(static_cast<I32>(key.words[i]) + step[i]);
          }
          const U32* candidate = valid ? m_keys.Find(near) : nullptr;
          if (candidate == nullptr || (found && *candidate >= distinct)) continue;
          if (!SamePosition(m_distinct[*candidate].position, p)) continue;
          distinct = *candidate;
          found = true;
        }
      }
    }
    return found;
  }

  OpenHashMap<PositionKey, U32, PositionKeyHash> m_keys;
  AuthorArray<DistinctPosition> m_distinct;
  U64 m_count = 0;
};

}  // namespace

IFXRESULT VertexIndexMap::BuildFromPositions(IFXMeshGroup* group) {
  if (group == nullptr) return IFX_E_NULL_ARGUMENT;
  U64 vertexCount = 0;
  IFXRESULT result = AllocateMeshes(*group, vertexCount);
  if (IFXSUCCESS(result) && vertexCount >= kUnmapped) result = IFX_E_OUT_OF_RANGE;
  // A group without readable vertices succeeds, leaving empty arrays and an author count of 0.
  if (IFXFAILURE(result) || vertexCount == 0) {
    if (IFXFAILURE(result)) Free();
    return result;
  }

  const PositionGrid grid = MakeGrid(*group, vertexCount);
  PositionIndex index;
  result = index.Reserve(vertexCount);
  ForEachPosition(*group, [&](U32 m, U32 v, const F32(&p)[3]) {
    if (IFXSUCCESS(result)) result = index.Place(grid.Cell(p), p, m_meshes[m][v]);
  });

  // Number the distinct positions cell by cell, each cell's in the order
  // they were met.
  AuthorArray<U32> order;
  // The inverse of order: order maps final to provisional numbers, this maps back. Provisional
  // positions 0, 1, 2 in cells 5, 7, 2 sort to order 2, 0, 1, so number is 1, 2, 0.
  AuthorArray<U32> number;
  if (IFXSUCCESS(result)) result = order.Allocate(index.Count());
  if (IFXSUCCESS(result)) result = number.Allocate(index.Count());
  if (IFXFAILURE(result)) {
    Free();
    return IFX_E_NO_MEMORY;
  }
  for (U32 d = 0; d < order.Count(); ++d) order[d] = d;
  std::sort(order.begin(), order.end(), [&](U32 a, U32 b) {
    const U64 ca = index.At(a).cell;
    const U64 cb = index.At(b).cell;
    // std::sort is not stable, so the tie on equal cells is broken by provisional number to keep
    // the order met.
    return ca != cb ? ca < cb : a < b;
  });
  for (U32 rank = 0; rank < order.Count(); ++rank) number[order[rank]] = rank;
  for (AuthorArray<U32>& indices : m_meshes) {
    for (U32& distinct : indices) distinct = number[distinct];
  }
  m_authorCount = static_cast<U32>(index.Count());
  return IFX_SUCCESS;
}
