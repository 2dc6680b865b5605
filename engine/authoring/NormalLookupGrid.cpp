#include "NormalLookupGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr F32 kPi = 3.14159265f;
// Ranges of at most this many entries are scanned, not split.
constexpr U32 kLeaf = 8;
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
    // An entry with an angle that is not a number is never nearer than anything.
    if (!Finite(m_polar[i]) || !Finite(m_azimuth[i])) continue;
    if (kept != 0) {
      const U32 j = order[kept - 1];
      if (cell[i] == cell[j] && AngleKey(m_polar[i]) == AngleKey(m_polar[j]) &&
          AngleKey(m_azimuth[i]) == AngleKey(m_azimuth[j])) {
        continue;
      }
    }
    order[kept++] = i;
  }
  if (IFXFAILURE(m_cellEntries.Allocate(kept)) || IFXFAILURE(m_cellBoxes.Allocate(kept)) ||
      IFXFAILURE(m_cellBox.Allocate(m_cells))) {
    return false;
  }
  for (U32 c = 0; c <= m_cells; ++c) m_cellStart[c] = 0;
  for (U32 k = 0; k < kept; ++k) {
    const U32 i = order[k];
    m_cellEntries[k] = Entry{m_polar[i], m_azimuth[i], i};
    ++m_cellStart[cell[i] + 1];
  }
  for (U32 c = 0; c < m_cells; ++c) {
    m_cellStart[c + 1] += m_cellStart[c];
    const U32 low = m_cellStart[c], high = m_cellStart[c + 1];
    ArrangeTree(m_cellEntries.Data(), m_cellBoxes.Data(), low, high);
    if (low < high) m_cellBox[c] = m_cellBoxes[low + (high - low) / 2];
  }
  return true;
}

void NormalLookupGrid::Release() {
  m_count = 0;
  m_polar.Free();
  m_azimuth.Free();
  m_cellStart.Free();
  m_cellEntries.Free();
  m_cellBoxes.Free();
  m_cellBox.Free();
  m_tree.Free();
  m_treeBoxes.Free();
  m_treeCount = 0;
  m_treeBuilt = false;
}

void NormalLookupGrid::ArrangeTree(Entry* entries, Box* boxes, U32 low, U32 high) {
  struct Range {
    U32 low, high, depth;
  };
  Range stack[64];
  U32 top = 0;
  stack[top++] = {low, high, 0};
  while (top != 0) {
    const Range range = stack[--top];
    if (range.high - range.low <= kLeaf) continue;
    const U32 middle = range.low + (range.high - range.low) / 2;
    const bool onPolar = range.depth % 2 == 0;
    std::nth_element(entries + range.low, entries + middle, entries + range.high, [onPolar](const Entry& a, const Entry& b) {
      const F32 x = onPolar ? a.polar : a.azimuth, y = onPolar ? b.polar : b.azimuth;
      return x != y ? x < y : a.index < b.index;
    });
    stack[top++] = {range.low, middle, range.depth + 1};
    stack[top++] = {middle + 1, range.high, range.depth + 1};
  }
  if (low < high) BoxOf(entries, boxes, low, high);
}

NormalLookupGrid::Box NormalLookupGrid::BoxOf(const Entry* entries, Box* boxes, U32 low, U32 high) {
  const U32 middle = low + (high - low) / 2;
  const Entry& entry = entries[middle];
  Box box{entry.polar, entry.polar, entry.azimuth, entry.azimuth};
  if (high - low <= kLeaf) {
    for (U32 k = low; k < high; ++k) {
      box.polarLow = std::min(box.polarLow, entries[k].polar);
      box.polarHigh = std::max(box.polarHigh, entries[k].polar);
      box.azimuthLow = std::min(box.azimuthLow, entries[k].azimuth);
      box.azimuthHigh = std::max(box.azimuthHigh, entries[k].azimuth);
    }
    boxes[middle] = box;
    return box;
  }
  for (const auto& [from, to] : {std::pair<U32, U32>{low, middle}, std::pair<U32, U32>{middle + 1, high}}) {
    if (from >= to) continue;
    const Box child = BoxOf(entries, boxes, from, to);
    box.polarLow = std::min(box.polarLow, child.polarLow);
    box.polarHigh = std::max(box.polarHigh, child.polarHigh);
    box.azimuthLow = std::min(box.azimuthLow, child.azimuthLow);
    box.azimuthHigh = std::max(box.azimuthHigh, child.azimuthHigh);
  }
  boxes[middle] = box;
  return box;
}

// Rounding is monotonic, so no entry inside a box has an f32 distance below
// the f32 distance of the box's nearest point.
F32 NormalLookupGrid::BoxBound(const Box& box, F32 polar, F32 azimuth) {
  const F32 gp = Gap(polar, box.polarLow, box.polarHigh);
  const F32 ga = Gap(azimuth, box.azimuthLow, box.azimuthHigh);
  return gp * gp + ga * ga;
}

F32 NormalLookupGrid::Gap(F32 query, F32 low, F32 high) {
  if (query < low) return low - query;
  if (query > high) return query - high;
  return 0.0f;
}

// The nine cells are searched centre first, so that the best is near early
// and most other cells are skipped on their box alone. The answer is still the
// one of the fixed visiting order: the nearest, and at equal distance the
// cell visited first, and in it the lowest index.
// The nine cells are searched centre first (or the hint's cell first), so
// that the best is near early and most other cells are skipped on their box
// alone. The answer is still the one of the fixed visiting order: the
// nearest, and at equal distance the cell visited first, and in it the
// lowest index.
void NormalLookupGrid::SearchCell(U32 cell, U32 rank, F32 polar, F32 azimuth, Best& best, U32& bestRank) const {
  const U32 begin = m_cellStart[cell];
  const U32 end = m_cellStart[cell + 1];
  if (begin == end || BoxBound(m_cellBox[cell], polar, azimuth) > best.distance) return;
  // Starting at the best's distance: with index 0 only nearer entries count,
  // with the largest index equally near ones too, and in the best's own cell
  // equally near ones of a lower index.
  const U32 start = rank < bestRank ? 0xFFFFFFFFu : rank == bestRank ? best.index : 0u;
  Best local{best.distance, start};
  if (end - begin <= kLeaf) {
    // A leaf: its box was the cell's, tested above.
    for (U32 k = begin; k < end; ++k) {
      const Entry& entry = m_cellEntries[k];
      const F32 d = Distance(polar, azimuth, entry.polar, entry.azimuth);
      if (d < local.distance || (d == local.distance && entry.index < local.index)) local = {d, entry.index};
    }
  } else {
    SearchTree(m_cellEntries.Data(), m_cellBoxes.Data(), begin, end, polar, azimuth, local);
  }
  if (local.index != start || local.distance != best.distance) {
    best = local;
    bestRank = rank;
  }
}

U32 NormalLookupGrid::Nearest(const Vector3& direction, F32* distance, U32 hint) {
  F32 polar = 0.0f, azimuth = 0.0f;
  Angles(direction, polar, azimuth);
  Best best;
  if (Finite(polar) && Finite(azimuth) && m_count != 0) {
    const U32 cell = CellOf(polar, azimuth);
    const U32 row = cell / m_columns;
    const U32 column = cell % m_columns;
    // The rows and columns around, wrapping (a grid has at least 3 x 5).
    const U32 rowsAround[3] = {row == 0 ? m_rows - 1 : row - 1, row, row + 1 == m_rows ? 0 : row + 1};
    const U32 columnsAround[3] = {column == 0 ? m_columns - 1 : column - 1, column,
                                  column + 1 == m_columns ? 0 : column + 1};
    U32 cells[9];
    for (U32 rank = 0; rank < 9; ++rank) cells[rank] = columnsAround[rank % 3] + rowsAround[rank / 3] * m_columns;
    U32 bestRank = 9;
    // A hinted normal in one of the nine cells is a first best (as if its
    // cell had been searched up to it).
    if (hint < m_count && Finite(m_polar[hint]) && Finite(m_azimuth[hint])) {
      const U32 own = CellOf(m_polar[hint], m_azimuth[hint]);
      for (U32 rank = 0; rank < 9; ++rank) {
        if (cells[rank] != own) continue;
        best = {Distance(polar, azimuth, m_polar[hint], m_azimuth[hint]), hint};
        bestRank = rank;
        break;
      }
    }
    const U32 first = bestRank < 9 ? bestRank : 4;
    SearchCell(cells[first], first, polar, azimuth, best, bestRank);
    for (U32 rank = 0; rank < 9; ++rank) {
      if (rank != first) SearchCell(cells[rank], rank, polar, azimuth, best, bestRank);
    }
    if (!(best.distance < kStartDistance)) {
      ++m_fullSearches;
      if (m_treeBuilt || BuildTree()) {
        SearchTree(m_tree.Data(), m_treeBoxes.Data(), 0, m_treeCount, polar, azimuth, best);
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
  if (IFXFAILURE(m_tree.Allocate(kept)) || IFXFAILURE(m_treeBoxes.Allocate(kept))) return false;
  for (U32 k = 0; k < kept; ++k) m_tree[k] = Entry{m_polar[order[k]], m_azimuth[order[k]], order[k]};
  m_treeCount = kept;
  ArrangeTree(m_tree.Data(), m_treeBoxes.Data(), 0, kept);
  m_treeBuilt = true;
  return true;
}

// A subtree is skipped only when its box bound is strictly above the best;
// the nearer child is searched first.
void NormalLookupGrid::SearchTree(const Entry* entries, const Box* boxes, U32 low, U32 high, F32 polar, F32 azimuth,
                                  Best& best) {
  struct Range {
    U32 low, high;
    F32 bound;
  };
  Range stack[64];
  U32 top = 0;
  auto push = [&](U32 from, U32 to) {
    if (from >= to) return Range{from, to, 0.0f};
    return Range{from, to, BoxBound(boxes[from + (to - from) / 2], polar, azimuth)};
  };
  stack[top++] = push(low, high);
  while (top != 0) {
    const Range range = stack[--top];
    if (range.low >= range.high || range.bound > best.distance) continue;
    if (range.high - range.low <= kLeaf) {
      for (U32 k = range.low; k < range.high; ++k) {
        const Entry& entry = entries[k];
        const F32 d = Distance(polar, azimuth, entry.polar, entry.azimuth);
        if (d < best.distance || (d == best.distance && entry.index < best.index)) best = {d, entry.index};
      }
      continue;
    }
    const U32 middle = range.low + (range.high - range.low) / 2;
    const Entry& entry = entries[middle];
    const F32 d = Distance(polar, azimuth, entry.polar, entry.azimuth);
    if (d < best.distance || (d == best.distance && entry.index < best.index)) best = {d, entry.index};
    const Range left = push(range.low, middle);
    const Range right = push(middle + 1, range.high);
    if (left.bound <= right.bound) {
      stack[top++] = right;
      stack[top++] = left;
    } else {
      stack[top++] = left;
      stack[top++] = right;
    }
  }
}
