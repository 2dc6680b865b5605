#include "NormalLookupGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "Pi.h"

namespace {

bool Finite(F32 value) { return std::isfinite(value); }

// The bits of an angle for sorting and equality: -0 and +0 are one value (they
// are at the same distance from everything).
U32 AngleKey(F32 value) { return value == 0.0f ? 0u : std::bit_cast<U32>(value); }

// Padding slots: never nearer than any bound or best (those stay finite).
constexpr F32 kFar = std::numeric_limits<F32>::infinity();
// The first polar angle of a block whose cell is larger than a block.
constexpr F32 kMarked = std::numeric_limits<F32>::quiet_NaN();

U64 RoundToGroup(U64 count) { return (count + 3) / 4 * 4; }

// Four lanes at once where the compiler has vectors (each lane rounds as
// the scalar form does: no contraction).
using Four = F32 __attribute__((vector_size(16)));

Four Splat(F32 value) { return Four{value, value, value, value}; }

// The distances to one slot group: four polar angles, then four azimuths.
Four GroupDistances(const F32* group, Four polar, Four azimuth) {
  Four groupPolar, groupAzimuth;
  std::memcpy(&groupPolar, group, sizeof(Four));
  std::memcpy(&groupAzimuth, group + 4, sizeof(Four));
  const Four dp = polar - groupPolar;
  const Four da = azimuth - groupAzimuth;
  return dp * dp + da * da;
}

// Rough angles (a few thousandths of a radian off at most), cheap enough to
// ask for a cell's block before the exact angles are worked out.
F32 RoughPolar(F32 z) {
  const F32 a = std::fabs(z);
  if (!(a <= 1.0f)) return 0.0f;
  const F32 r = std::sqrt(1.0f - a) * (1.5707288f + a * (-0.2121144f + a * (0.0742610f - a * 0.0187293f)));
  return z < 0.0f ? 3.14159265f - r : r;
}

F32 RoughAzimuth(F32 x, F32 y) {
  const F32 ax = std::fabs(x), ay = std::fabs(y);
  const F32 high = std::max(ax, ay);
  if (!(high > 0.0f)) return 0.0f;
  const F32 a = std::min(ax, ay) / high;
  const F32 q = a * a;
  F32 r = ((-0.0464964749f * q + 0.15931422f) * q - 0.327622764f) * q * a + a;
  if (ax > ay) r = 1.57079637f - r;
  if (y < 0.0f) r = 3.14159265f - r;
  return x < 0.0f ? -r : r;
}

}  // namespace

void NormalLookupGrid::Angles(const Vector3& direction, F32& polar, F32& azimuth) {
  const F64 z = direction.z;
  polar = (z >= -1.0 && z <= 1.0) ? static_cast<F32>(std::acos(z)) : 0.0f;
  azimuth = static_cast<F32>(std::atan2(static_cast<F64>(direction.x), static_cast<F64>(direction.y)));
}

U32 NormalLookupGrid::CellOf(F32 polar, F32 azimuth) const {
  U32 row = 0, column = 0;
  RowAndColumn(polar, azimuth, row, column);
  return column + row * m_columns;
}

void NormalLookupGrid::RowAndColumn(F32 polar, F32 azimuth, U32& row, U32& column) const {
  row = 0;
  column = 0;
  if (!Finite(polar) || !Finite(azimuth)) return;
  F32 u = polar / kPi;
  F32 v = (azimuth + kPi) / kTwoPi;
  if (u < 0.0f) u = 0.0f;
  if (u >= 1.0f) u = 0.999f;
  if (v < 0.0f) v = 0.0f;
  if (v >= 1.0f) v = 0.999f;
  row = static_cast<U32>(static_cast<F32>(m_rows) * u);
  column = static_cast<U32>(static_cast<F32>(m_columns) * v);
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
  m_treeForest.Free();
  // The roots first, as many as cells (with blocks, as many as trees later).
  if (IFXFAILURE(m_angles.Allocate(count)) || !m_cellRoots.Allocate(m_cells) ||
      IFXFAILURE(m_rowPolar.Allocate(rows)) || IFXFAILURE(m_columnAzimuth.Allocate(columns))) {
    return false;
  }
  AuthorArray<U32> cell;
  AuthorArray<U32> order;
  AuthorArray<U32> cellStart;
  if (IFXFAILURE(cell.Allocate(count)) || IFXFAILURE(order.Allocate(count)) ||
      IFXFAILURE(cellStart.Allocate(static_cast<U64>(m_cells) + 1))) {
    return false;
  }
  for (U32 i = 0; i < count; ++i) {
    Angles(normals[i], m_angles[i].polar, m_angles[i].azimuth);
    cell[i] = CellOf(m_angles[i].polar, m_angles[i].azimuth);
  }
  U32 kept = 0;
  if (!KeepDistinct(order, cell.Data(), kept)) return false;
  AuthorArray<Entry> entries;
  if (IFXFAILURE(entries.Allocate(kept))) return false;
  for (U32 k = 0; k < kept; ++k) {
    const U32 i = order[k];
    entries[k] = Entry{m_angles[i].polar, m_angles[i].azimuth, i};
    ++cellStart[cell[i] + 1];
  }
  for (U32 r = 0; r < m_rows; ++r) m_rowPolar[r] = Range{kFar, -kFar};
  for (U32 c = 0; c < m_columns; ++c) m_columnAzimuth[c] = Range{kFar, -kFar};
  for (U32 k = 0; k < kept; ++k) {
    Range& rows = m_rowPolar[cell[entries[k].index] / m_columns];
    Range& columns = m_columnAzimuth[cell[entries[k].index] % m_columns];
    rows = Range{std::min(rows.low, entries[k].polar), std::max(rows.high, entries[k].polar)};
    columns = Range{std::min(columns.low, entries[k].azimuth), std::max(columns.high, entries[k].azimuth)};
  }
  // Blocks only where they take no more memory than the trees: a cell's
  // tree costs its root, inner nodes, slots (two angles and an index each)
  // and its leaf-slot word; a block holds kBlock slots.
  U64 treeBytes = 0, blockBytes = 0;
  for (U32 c = 0; c < m_cells; ++c) {
    cellStart[c + 1] += cellStart[c];
    const U32 size = cellStart[c + 1] - cellStart[c];
    const U64 tree = sizeof(Node) * (1 + InnerNodes(size)) + 3 * sizeof(F32) * Slots(size);
    treeBytes += tree + sizeof(U32);
    blockBytes += 3 * sizeof(F32) * kBlock + (size > kBlock ? tree : 0);
  }
  m_blocks = blockBytes <= treeBytes;
  U64 nodes = 0, slots = 0, trees = 0;
  for (U32 c = 0; c < m_cells; ++c) {
    const U32 size = cellStart[c + 1] - cellStart[c];
    if (m_blocks && size <= kBlock) continue;
    nodes += InnerNodes(size);
    slots += Slots(size);
    ++trees;
  }
  if ((m_blocks && !m_cellRoots.Allocate(trees)) || !m_cellForest.Allocate(nodes, slots)) return false;
  if (m_blocks ? !m_blockSlots.Allocate(static_cast<U64>(m_cells) * kBlock * 2) ||
                     !m_blockIndex.Allocate(static_cast<U64>(m_cells) * kBlock)
               : IFXFAILURE(m_cellLeafSlot.Allocate(m_cells))) {
    return false;
  }
  U32 tree = 0;
  for (U32 c = 0; c < m_cells; ++c) {
    const U32 low = cellStart[c], high = cellStart[c + 1];
    if (m_blocks) {
      F32* block = m_blockSlots.Data() + static_cast<U64>(c) * kBlock * 2;
      U32* index = m_blockIndex.Data() + static_cast<U64>(c) * kBlock;
      if (high - low <= kBlock) {
        WriteSlots(entries.Data(), low, high, kBlock, block, index);
        continue;
      }
      WriteSlots(entries.Data(), low, low, kBlock, block, index);
      block[0] = kMarked;
      index[0] = tree;
      BuildNode(entries.Data(), low, high, m_cellRoots[tree++], m_cellForest);
      continue;
    }
    m_cellLeafSlot[c] = kNoSlot;
    if (low == high) continue;
    BuildNode(entries.Data(), low, high, m_cellRoots[c], m_cellForest);
    if (m_cellRoots[c].count <= kLeaf) m_cellLeafSlot[c] = m_cellRoots[c].first;
  }
  return true;
}

void NormalLookupGrid::Release() {
  m_count = 0;
  m_angles.Free();
  m_cellRoots.Free();
  m_cellLeafSlot.Free();
  m_blockSlots.Free();
  m_blockIndex.Free();
  m_blocks = false;
  m_rowPolar.Free();
  m_columnAzimuth.Free();
  m_cellForest.Free();
  m_treeForest.Free();
  m_treeRoot = Node{};
  m_treeBuilt = false;
}

bool NormalLookupGrid::Forest::Allocate(U64 nodeTotal, U64 slotTotal) {
  nodeCount = 0;
  slotCount = 0;
  // Slot and node numbers are 32-bit.
  if (nodeTotal > 0xFFFFFFFFu || slotTotal > 0xFFFFFFFFu) return false;
  return nodes.Allocate(nodeTotal) && slots.Allocate(slotTotal * 2) && index.Allocate(slotTotal);
}

void NormalLookupGrid::Forest::Free() {
  nodes.Free();
  slots.Free();
  index.Free();
  nodeCount = 0;
  slotCount = 0;
}

U64 NormalLookupGrid::InnerNodes(U32 count) {
  if (count <= kLeaf) return 0;
  return 2 + InnerNodes(count / 2) + InnerNodes(count - count / 2);
}

U64 NormalLookupGrid::Slots(U32 count) {
  if (count <= kLeaf) return RoundToGroup(count);
  return Slots(count / 2) + Slots(count - count / 2);
}

void NormalLookupGrid::BuildNode(Entry* entries, U32 low, U32 high, Node& node, Forest& forest) {
  node = Node{entries[low].polar, entries[low].polar, entries[low].azimuth, entries[low].azimuth, high - low, 0, 0, 0};
  for (U32 k = low + 1; k < high; ++k) {
    node.polarLow = std::min(node.polarLow, entries[k].polar);
    node.polarHigh = std::max(node.polarHigh, entries[k].polar);
    node.azimuthLow = std::min(node.azimuthLow, entries[k].azimuth);
    node.azimuthHigh = std::max(node.azimuthHigh, entries[k].azimuth);
  }
  if (high - low <= kLeaf) {
    node.first = forest.slotCount;
    const U32 used = static_cast<U32>(RoundToGroup(high - low));
    forest.slotCount += used;
    WriteSlots(entries, low, high, used, forest.slots.Data() + static_cast<U64>(node.first) * 2,
               forest.index.Data() + node.first);
    return;
  }
  // Split the wider side at its median; siblings sit side by side.
  const bool onPolar = node.polarHigh - node.polarLow >= node.azimuthHigh - node.azimuthLow;
  const U32 middle = low + (high - low) / 2;
  std::nth_element(entries + low, entries + middle, entries + high, [onPolar](const Entry& a, const Entry& b) {
    const F32 x = onPolar ? a.polar : a.azimuth, y = onPolar ? b.polar : b.azimuth;
    return x != y ? x < y : a.index < b.index;
  });
  node.first = forest.nodeCount;
  node.second = forest.nodeCount + 1;
  forest.nodeCount += 2;
  BuildNode(entries, low, middle, forest.nodes[node.first], forest);
  BuildNode(entries, middle, high, forest.nodes[node.second], forest);
}

void NormalLookupGrid::WriteSlots(Entry* entries, U32 low, U32 high, U32 used, F32* group, U32* index) {
  // In index order, so that the first of equally near entries is the answer.
  std::sort(entries + low, entries + high, [](const Entry& a, const Entry& b) { return a.index < b.index; });
  for (U32 k = 0; k < used; ++k) {
    const bool real = k < high - low;
    group[k / 4 * 8 + k % 4] = real ? entries[low + k].polar : kFar;
    group[k / 4 * 8 + 4 + k % 4] = real ? entries[low + k].azimuth : 0.0f;
    index[k] = real ? entries[low + k].index : 0xFFFFFFFFu;
  }
}

// Rounding is monotonic, so no entry inside a box has an f32 distance below
// the f32 distance of the box's nearest point.
F32 NormalLookupGrid::BoxBound(const Node& node, F32 polar, F32 azimuth) {
  const F32 gp = Gap(polar, node.polarLow, node.polarHigh);
  const F32 ga = Gap(azimuth, node.azimuthLow, node.azimuthHigh);
  return gp * gp + ga * ga;
}

F32 NormalLookupGrid::Gap(F32 query, F32 low, F32 high) {
  if (query < low) return low - query;
  if (query > high) return query - high;
  return 0.0f;
}

void NormalLookupGrid::PrefetchCell(U32 cell) const {
  if (m_blocks) {
    __builtin_prefetch(BlockSlots(cell));
    __builtin_prefetch(BlockSlots(cell) + 16);
    __builtin_prefetch(BlockIndex(cell));
    __builtin_prefetch(BlockIndex(cell) + kBlock - 1);
    return;
  }
  const U32 first = m_cellLeafSlot[cell];
  if (first == kNoSlot) return;
  const F32* slots = m_cellForest.slots.Data() + static_cast<U64>(first) * 2;
  __builtin_prefetch(slots);
  __builtin_prefetch(slots + 16);
  __builtin_prefetch(m_cellForest.index.Data() + first);
}

// Searches one cell of the nine unless its box is farther than the best.
// Starting at the best's distance: with index 0 only nearer entries count,
// with the largest index equally near ones too, and in the best's own cell
// equally near ones of a lower index.
// A block is scanned whole: its box is not read first.
void NormalLookupGrid::SearchCell(U32 cell, U32 rank, F32 polar, F32 azimuth, Best& best, U32& bestRank) const {
  const U32 start = rank < bestRank ? 0xFFFFFFFFu : rank == bestRank ? best.index : 0u;
  Best local{best.distance, start};
  if (m_blocks && !std::isnan(BlockSlots(cell)[0])) {
    ScanSlots(BlockSlots(cell), BlockIndex(cell), kBlock, polar, azimuth, local);
  } else {
    const Node& root = RootOf(cell);
    if (root.count == 0 || BoxBound(root, polar, azimuth) > best.distance) return;
    SearchTree(m_cellForest, root, polar, azimuth, local);
  }
  if (local.index != start || local.distance != best.distance) {
    best = local;
    bestRank = rank;
  }
}

const NormalLookupGrid::Node& NormalLookupGrid::RootOf(U32 cell) const {
  return m_cellRoots[m_blocks ? BlockIndex(cell)[0] : cell];
}

// The nine cells are searched centre first, so that the best is near early
// and most other cells are skipped on the angle ranges of their row and
// column (which hold their boxes) without reading them. The answer is still
// the one of the fixed visiting order: the nearest, and at equal distance
// the cell visited first, and in it the lowest index.
U32 NormalLookupGrid::Nearest(const Vector3& direction, F32* distance) {
  F32 polar = 0.0f, azimuth = 0.0f;
  if (m_blocks) {
    U32 row = 0, column = 0;
    RowAndColumn(RoughPolar(direction.z), RoughAzimuth(direction.x, direction.y), row, column);
    PrefetchCell(column + row * m_columns);
  }
  Angles(direction, polar, azimuth);
  Best best;
  if (Finite(polar) && Finite(azimuth) && m_count != 0) {
    U32 row = 0, column = 0;
    RowAndColumn(polar, azimuth, row, column);
    // The rows and columns around, wrapping (a grid has at least 3 x 5).
    const U32 rowsAround[3] = {row == 0 ? m_rows - 1 : row - 1, row, row + 1 == m_rows ? 0 : row + 1};
    const U32 columnsAround[3] = {column == 0 ? m_columns - 1 : column - 1, column,
                                  column + 1 == m_columns ? 0 : column + 1};
    // The cells' roots are scattered over three rows: all asked for at once,
    // with the entries of the cell searched first.
    PrefetchCell(column + row * m_columns);
    if (!m_blocks) {
      for (U32 around : rowsAround) {
        for (U32 near : columnsAround) __builtin_prefetch(&m_cellRoots[near + around * m_columns]);
      }
    }
    F32 rowGap[3], columnGap[3];
    for (U32 k = 0; k < 3; ++k) {
      const Range& rows = m_rowPolar[rowsAround[k]];
      const Range& columns = m_columnAzimuth[columnsAround[k]];
      rowGap[k] = Gap(polar, rows.low, rows.high);
      rowGap[k] *= rowGap[k];
      columnGap[k] = Gap(azimuth, columns.low, columns.high);
      columnGap[k] *= columnGap[k];
    }
    U32 bestRank = 9;
    for (U32 step = 0; step < 9; ++step) {
      const U32 rank = step == 0 ? 4 : step <= 4 ? step - 1 : step;
      if (rowGap[rank / 3] + columnGap[rank % 3] > best.distance) continue;
      SearchCell(columnsAround[rank % 3] + rowsAround[rank / 3] * m_columns, rank, polar, azimuth, best, bestRank);
      if (step != 0 || !m_blocks) continue;
      // The blocks still in reach after the centre, asked for at once.
      for (U32 other = 0; other < 9; ++other) {
        if (other == 4 || rowGap[other / 3] + columnGap[other % 3] > best.distance) continue;
        PrefetchCell(columnsAround[other % 3] + rowsAround[other / 3] * m_columns);
      }
    }
    if (!(best.distance < kStartDistance)) {
      ++m_fullSearches;
      if (m_treeBuilt || BuildTree()) {
        if (m_treeRoot.count != 0) SearchTree(m_treeForest, m_treeRoot, polar, azimuth, best);
      } else {
        // Out of memory for the tree: the plain scan gives the same answer.
        for (U32 normal = 0; normal < m_count; ++normal) {
          const F32 d = Distance(polar, azimuth, m_angles[normal].polar, m_angles[normal].azimuth);
          if (d < best.distance) best = {d, normal};
        }
      }
    }
  }
  if (distance != nullptr) *distance = best.distance;
  return best.index;
}

// The finite angle pairs, one per distinct (key, polar, azimuth) with its
// lowest index (a later equal entry never wins), in that order: their count,
// and their indices at the front of `order`. No key: all share one. False
// when out of memory.
bool NormalLookupGrid::KeepDistinct(AuthorArray<U32>& order, const U32* key, U32& kept) const {
  // Sorted on copies of the four words, so that a comparison reads no other
  // array: (key, polar) above, (azimuth, index) below.
  struct SortKey {
    U64 high, low;
  };
  AuthorArray<SortKey> keys;
  if (IFXFAILURE(keys.Allocate(m_count))) return false;
  U32 finite = 0;
  for (U32 i = 0; i < m_count; ++i) {
    // An entry with an angle that is not a number is never nearer than anything.
    if (!Finite(m_angles[i].polar) || !Finite(m_angles[i].azimuth)) continue;
    const U64 group = key != nullptr ? key[i] : 0u;
    keys[finite++] = SortKey{group << 32 | AngleKey(m_angles[i].polar),
                             static_cast<U64>(AngleKey(m_angles[i].azimuth)) << 32 | i};
  }
  std::sort(keys.begin(), keys.begin() + finite,
            [](const SortKey& a, const SortKey& b) { return a.high != b.high ? a.high < b.high : a.low < b.low; });
  kept = 0;
  for (U32 k = 0; k < finite; ++k) {
    if (k > 0 && keys[k].high == keys[k - 1].high && keys[k].low >> 32 == keys[k - 1].low >> 32) continue;
    order[kept++] = static_cast<U32>(keys[k].low);
  }
  return true;
}

bool NormalLookupGrid::BuildTree() {
  AuthorArray<U32> order;
  if (IFXFAILURE(order.Allocate(m_count))) return false;
  U32 kept = 0;
  if (!KeepDistinct(order, nullptr, kept)) return false;
  AuthorArray<Entry> entries;
  if (IFXFAILURE(entries.Allocate(kept)) || !m_treeForest.Allocate(InnerNodes(kept), Slots(kept))) return false;
  for (U32 k = 0; k < kept; ++k) entries[k] = Entry{m_angles[order[k]].polar, m_angles[order[k]].azimuth, order[k]};
  m_treeRoot = Node{};
  if (kept != 0) BuildNode(entries.Data(), 0, kept, m_treeRoot, m_treeForest);
  m_treeBuilt = true;
  return true;
}

// A leaf's nearest distance first (a group of four at a time), then its
// first entry at that distance: the lowest index among the equally near.
void NormalLookupGrid::ScanLeaf(const Forest& forest, const Node& leaf, F32 polar, F32 azimuth, Best& best) {
  // The answer's index is read last: its lines are asked for now, while
  // the distances are worked out.
  const U32* index = forest.index.Data() + leaf.first;
  for (U32 k = 0; k < leaf.count; k += 16) __builtin_prefetch(index + k);
  __builtin_prefetch(index + leaf.count - 1);
  ScanSlots(forest.slots.Data() + static_cast<U64>(leaf.first) * 2, index, leaf.count, polar, azimuth, best);
}

inline void NormalLookupGrid::ScanSlots(const F32* group, const U32* index, U32 count, F32 polar, F32 azimuth,
                                 Best& best) {
  const U32 groups = (count + 3) / 4;
  const Four queryPolar = Splat(polar), queryAzimuth = Splat(azimuth);
  Four nearest = Splat(kFar);
  for (U32 g = 0; g < groups; ++g) {
    const Four d = GroupDistances(group + g * 8, queryPolar, queryAzimuth);
    nearest = d < nearest ? d : nearest;
  }
  const F32 low = std::min(std::min(nearest[0], nearest[1]), std::min(nearest[2], nearest[3]));
  if (low > best.distance) return;
  for (U32 g = 0;; ++g) {
    const Four d = GroupDistances(group + g * 8, queryPolar, queryAzimuth);
    for (U32 k = 0; k < 4; ++k) {
      if (d[k] != low) continue;
      const U32 found = index[g * 4 + k];
      if (low < best.distance || found < best.index) best = {low, found};
      return;
    }
  }
}

// A subtree is skipped only when its box bound is strictly above the best;
// the nearer child is searched first.
void NormalLookupGrid::SearchTree(const Forest& forest, const Node& root, F32 polar, F32 azimuth, Best& best) {
  struct Pending {
    const Node* node;
    F32 bound;
  };
  Pending stack[64];
  U32 top = 0;
  const Node* nodes = forest.nodes.Data();
  const Node* node = &root;
  for (;;) {
    if (node->count <= kLeaf) {
      ScanLeaf(forest, *node, polar, azimuth, best);
    } else {
      const Node* closer = nodes + node->first;
      const Node* farther = nodes + node->second;
      F32 closerBound = BoxBound(*closer, polar, azimuth);
      F32 fartherBound = BoxBound(*farther, polar, azimuth);
      if (fartherBound < closerBound) {
        std::swap(closer, farther);
        std::swap(closerBound, fartherBound);
      }
      if (fartherBound <= best.distance) stack[top++] = {farther, fartherBound};
      if (closerBound <= best.distance) {
        node = closer;
        continue;
      }
    }
    do {
      if (top == 0) return;
      --top;
    } while (stack[top].bound > best.distance);
    node = stack[top].node;
  }
}
