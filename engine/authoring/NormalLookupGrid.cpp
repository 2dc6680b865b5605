#include "NormalLookupGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr F32 kPi = 3.14159265f;
constexpr F32 kTwoPi = 6.28318531f;

bool Finite(F32 value) { return std::isfinite(value); }

// The bits of an angle for sorting and equality: -0 and +0 are one value (they
// are at the same distance from everything).
U32 AngleKey(F32 value) { return value == 0.0f ? 0u : std::bit_cast<U32>(value); }

}  // namespace

void NormalLookupGrid::Angles(const Vector3& direction, F32& polar, F32& azimuth) {
  const F64 z = direction.z;
  polar = (z >= -1.0 && z <= 1.0) ? static_cast<F32>(std::acos(z)) : 0.0f;
  azimuth = static_cast<F32>(std::atan2(static_cast<F64>(direction.x), static_cast<F64>(direction.y)));
}

U32 NormalLookupGrid::CellOf(F32 polar, F32 azimuth) const {
  if (!Finite(polar) || !Finite(azimuth)) return 0;
  F32 u = polar / kPi;
  F32 v = (azimuth + kPi) / kTwoPi;
  if (u < 0.0f) u = 0.0f;
  if (u >= 1.0f) u = 0.999f;
  if (v < 0.0f) v = 0.0f;
  if (v >= 1.0f) v = 0.999f;
  const U32 row = static_cast<U32>(static_cast<F32>(m_rows) * u);
  const U32 column = static_cast<U32>(static_cast<F32>(m_columns) * v);
  return column + row * m_columns;
}

F32 NormalLookupGrid::Distance(F32 polarA, F32 azimuthA, F32 polarB, F32 azimuthB) {
  const F32 dp = polarA - polarB;
  const F32 da = azimuthA - azimuthB;
  return dp * dp + da * da;
}

bool NormalLookupGrid::Build(const Vector3* normals, U32 count) {
  m_count = count;
  U32 columns = static_cast<U32>(std::sqrt(static_cast<F64>(count)) / 2.0);
  U32 rows = columns / 2;
  if (columns < 5 || rows < 3) {
    columns = 5;
    rows = 3;
  }
  m_rows = rows;
  m_columns = columns;
  m_cells = rows * columns;
  m_treeBuilt = false;
  m_treeCount = 0;
  if (IFXFAILURE(m_polar.Allocate(count)) || IFXFAILURE(m_azimuth.Allocate(count)) ||
      IFXFAILURE(m_cellStart.Allocate(static_cast<U64>(m_cells) + 1))) {
    return false;
  }
  AuthorArray<U32> cell;
  AuthorArray<U32> order;
  if (IFXFAILURE(cell.Allocate(count)) || IFXFAILURE(order.Allocate(count))) return false;
  for (U32 i = 0; i < count; ++i) {
    Angles(normals[i], m_polar[i], m_azimuth[i]);
    cell[i] = CellOf(m_polar[i], m_azimuth[i]);
    order[i] = i;
  }
  // One entry per distinct angle pair in each cell: its lowest index.
  std::sort(order.begin(), order.end(), [&](U32 a, U32 b) {
    if (cell[a] != cell[b]) return cell[a] < cell[b];
    const U32 pa = AngleKey(m_polar[a]), pb = AngleKey(m_polar[b]);
    if (pa != pb) return pa < pb;
    const U32 aa = AngleKey(m_azimuth[a]), ab = AngleKey(m_azimuth[b]);
    if (aa != ab) return aa < ab;
    return a < b;
  });
  U32 kept = 0;
  for (U32 k = 0; k < count; ++k) {
    const U32 i = order[k];
    if (kept != 0) {
      const U32 j = order[kept - 1];
      if (cell[i] == cell[j] && AngleKey(m_polar[i]) == AngleKey(m_polar[j]) &&
          AngleKey(m_azimuth[i]) == AngleKey(m_azimuth[j])) {
        continue;
      }
    }
    order[kept++] = i;
  }
  std::sort(order.begin(), order.begin() + kept, [&](U32 a, U32 b) {
    return cell[a] != cell[b] ? cell[a] < cell[b] : a < b;
  });
  if (IFXFAILURE(m_cellEntries.Allocate(kept))) return false;
  for (U32 c = 0; c <= m_cells; ++c) m_cellStart[c] = 0;
  for (U32 k = 0; k < kept; ++k) {
    m_cellEntries[k] = order[k];
    ++m_cellStart[cell[order[k]] + 1];
  }
  for (U32 c = 0; c < m_cells; ++c) m_cellStart[c + 1] += m_cellStart[c];
  return true;
}

U32 NormalLookupGrid::Nearest(const Vector3& direction, F32* distance) {
  F32 polar = 0.0f, azimuth = 0.0f;
  Angles(direction, polar, azimuth);
  Best best;
  if (Finite(polar) && Finite(azimuth) && m_count != 0) {
    const U32 cell = CellOf(polar, azimuth);
    const U32 row = cell / m_columns;
    const U32 column = cell % m_columns;
    for (U32 dr = 0; dr < 3; ++dr) {
      const U32 r = (row + m_rows - 1 + dr) % m_rows;
      for (U32 dc = 0; dc < 3; ++dc) {
        const U32 c = (column + m_columns - 1 + dc) % m_columns;
        const U32 index = c + r * m_columns;
        for (U32 k = m_cellStart[index]; k < m_cellStart[index + 1]; ++k) {
          const U32 normal = m_cellEntries[k];
          const F32 d = Distance(polar, azimuth, m_polar[normal], m_azimuth[normal]);
          if (d < best.distance) best = {d, normal};
        }
      }
    }
    if (!(best.distance < kStartDistance)) {
      ++m_fullSearches;
      if (m_treeBuilt || BuildTree()) {
        SearchTree(0, m_treeCount, 0, polar, azimuth, best);
      } else {
        // Out of memory for the tree: the plain scan gives the same answer.
        for (U32 normal = 0; normal < m_count; ++normal) {
          const F32 d = Distance(polar, azimuth, m_polar[normal], m_azimuth[normal]);
          if (d < best.distance) best = {d, normal};
        }
      }
    }
  }
  if (distance != nullptr) *distance = best.distance;
  return best.index;
}

bool NormalLookupGrid::BuildTree() {
  AuthorArray<U32> order;
  if (IFXFAILURE(order.Allocate(m_count))) return false;
  U32 finite = 0;
  for (U32 i = 0; i < m_count; ++i) {
    if (Finite(m_polar[i]) && Finite(m_azimuth[i])) order[finite++] = i;
  }
  // Distinct angle pairs only, each with its lowest index.
  std::sort(order.begin(), order.begin() + finite, [&](U32 a, U32 b) {
    const U32 pa = AngleKey(m_polar[a]), pb = AngleKey(m_polar[b]);
    if (pa != pb) return pa < pb;
    const U32 aa = AngleKey(m_azimuth[a]), ab = AngleKey(m_azimuth[b]);
    return aa != ab ? aa < ab : a < b;
  });
  U32 kept = 0;
  for (U32 k = 0; k < finite; ++k) {
    const U32 i = order[k];
    if (kept != 0 && AngleKey(m_polar[i]) == AngleKey(m_polar[order[kept - 1]]) &&
        AngleKey(m_azimuth[i]) == AngleKey(m_azimuth[order[kept - 1]])) {
      continue;
    }
    order[kept++] = i;
  }
  m_tree = std::move(order);
  m_treeCount = kept;
  // Each range's median goes to its middle: the left part is not above it on
  // the range's axis, the right part not below.
  struct Range {
    U32 low, high, depth;
  };
  AuthorArray<Range> stack;
  if (IFXFAILURE(stack.Allocate(64))) return false;
  U32 top = 0;
  stack[top++] = {0, kept, 0};
  while (top != 0) {
    const Range range = stack[--top];
    if (range.high - range.low < 2) continue;
    const U32 middle = range.low + (range.high - range.low) / 2;
    const AuthorArray<F32>& axis = (range.depth % 2 == 0) ? m_polar : m_azimuth;
    std::nth_element(m_tree.begin() + range.low, m_tree.begin() + middle, m_tree.begin() + range.high,
                     [&](U32 a, U32 b) { return axis[a] != axis[b] ? axis[a] < axis[b] : a < b; });
    stack[top++] = {range.low, middle, range.depth + 1};
    stack[top++] = {middle + 1, range.high, range.depth + 1};
  }
  m_treeBuilt = true;
  return true;
}

// Rounding is monotonic, so for every normal beyond the split the f32
// distance is at least the f32 square of the f32 gap to the split: a branch
// is skipped only when that bound is strictly above the best.
void NormalLookupGrid::SearchTree(U32 low, U32 high, U32 depth, F32 polar, F32 azimuth, Best& best) const {
  while (low < high) {
    const U32 middle = low + (high - low) / 2;
    const U32 normal = m_tree[middle];
    const F32 d = Distance(polar, azimuth, m_polar[normal], m_azimuth[normal]);
    if (d < best.distance || (d == best.distance && normal < best.index)) best = {d, normal};
    const bool onPolar = depth % 2 == 0;
    const F32 query = onPolar ? polar : azimuth;
    const F32 split = onPolar ? m_polar[normal] : m_azimuth[normal];
    const bool leftFirst = query <= split;
    const F32 gap = leftFirst ? split - query : query - split;
    const F32 bound = gap * gap;
    const U32 nearLow = leftFirst ? low : middle + 1;
    const U32 nearHigh = leftFirst ? middle : high;
    const U32 farLow = leftFirst ? middle + 1 : low;
    const U32 farHigh = leftFirst ? high : middle;
    SearchTree(nearLow, nearHigh, depth + 1, polar, azimuth, best);
    if (bound > best.distance) return;
    low = farLow;
    high = farHigh;
    ++depth;
  }
}
