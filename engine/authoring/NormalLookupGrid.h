#pragma once
// Finds, among a mesh's normals, the one nearest to a direction, measured as
// the squared difference of the two angles (polar, azimuth). The normals sit
// in a grid of cells over the two angles; a look-up searches the direction's
// cell and its eight neighbours (wrapping), and only when those hold no
// normal at all, every normal. Ties go to the normal met first: in the nine
// cells that is the cell order, in the whole search the lowest index.
//
// Inside, with the same answers: a cell keeps one entry per distinct (polar,
// azimuth), its lowest index, since a later equal entry never wins; a cell's
// entries form a tree of angle boxes whose leaves hold up to kLeaf entries
// each, in index order; a cell (first on the angle ranges of its row and
// column) or subtree whose box is farther than the best so far is skipped;
// the whole search is one such tree over all distinct normals. When that
// takes no more memory than the cells' trees, each cell has instead a block
// of kBlock slots at a place its number gives, holding a small cell's
// entries (a look-up reads them without a read before them) or marking a
// larger cell, whose tree is reached from the block. Every
// bound is the f32 distance of the nearest point of a box (rounding is
// monotonic, so no entry inside is nearer), and a bound prunes only when
// strictly worse than the best.

#include "AuthorArray.h"
#include "LineArray.h"
#include "Vector3.h"

class NormalLookupGrid {
 public:
  static constexpr F32 kStartDistance = 3.4028235e38f;

  // Over `count` normals. False when out of memory.
  bool Build(const Vector3* normals, U32 count);
  // Frees the grid; a look-up afterwards answers 0.
  void Release();

  // The nearest normal's index and its squared angle distance. A direction
  // whose angles are not finite maps to cell 0 and, when nothing is nearer
  // than the start distance, to normal 0.
  U32 Nearest(const Vector3& direction, F32* distance = nullptr);

  // polar = acos(z) for z in [-1, 1], else 0; azimuth = atan2(x, y).
  static void Angles(const Vector3& direction, F32& polar, F32& azimuth);
  U32 CellOf(F32 polar, F32 azimuth) const;

  U32 Rows() const { return m_rows; }
  U32 Columns() const { return m_columns; }
  U32 NormalCount() const { return m_count; }
  // How many look-ups fell through to the whole search (measurements).
  U64 FullSearches() const { return m_fullSearches; }
  // Whether the cells have blocks.
  bool UsesBlocks() const { return m_blocks; }

 private:
  struct Best {
    F32 distance = kStartDistance;
    U32 index = 0;
  };
  struct Angle {
    F32 polar, azimuth;
  };
  struct Range {
    F32 low, high;
  };
  struct Entry {
    F32 polar;
    F32 azimuth;
    U32 index;
  };
  // Half a cache line: the angle box of a subtree, and how to reach its
  // entries. A node of at most kLeaf entries is a leaf.
  struct Node {
    F32 polarLow, polarHigh, azimuthLow, azimuthHigh;
    U32 count;   // entries below
    U32 first;   // a leaf: its first slot; else its first child's node
    U32 second;  // else the other child's node
    U32 unused;
  };
  // Trees' inner nodes and leaf slots. Slots go in groups of four: four polar
  // angles, then their four azimuths; a leaf starts a group and fills its
  // last one with padding that is never nearest.
  struct Forest {
    LineArray<Node> nodes;
    LineArray<F32> slots;
    LineArray<U32> index;  // per slot
    U32 nodeCount = 0;
    U32 slotCount = 0;
    bool Allocate(U64 nodes, U64 slots);
    void Free();
  };
  // Leaves are scanned whole: a run of memory read in parallel costs less
  // than one more level of nodes read one after another.
  static constexpr U32 kLeaf = 128;

  static F32 Distance(F32 polarA, F32 azimuthA, F32 polarB, F32 azimuthB);
  static F32 Gap(F32 query, F32 low, F32 high);
  static F32 BoxBound(const Node& node, F32 polar, F32 azimuth);
  // Inner nodes and slots a tree over `count` entries needs.
  static U64 InnerNodes(U32 count);
  static U64 Slots(U32 count);
  // Makes `node` the tree of entries [low, high) (reordering them), its
  // inner nodes and slots taken from `forest`.
  static void BuildNode(Entry* entries, U32 low, U32 high, Node& node, Forest& forest);
  // The nearest entry of a tree that is strictly nearer than `best`; equal
  // distances inside the tree go to the lowest index.
  static void SearchTree(const Forest& forest, const Node& root, F32 polar, F32 azimuth, Best& best);
  static void ScanLeaf(const Forest& forest, const Node& leaf, F32 polar, F32 azimuth, Best& best);
  // The same over `count` slots from `group` on, in groups of four (inlined
  // into both callers, as the leaf scan was).
  [[gnu::always_inline]] static void ScanSlots(const F32* group, const U32* index, U32 count, F32 polar, F32 azimuth, Best& best);
  // Writes entries [low, high) in index order to `used` slots (a whole
  // number of groups), padding after them.
  static void WriteSlots(Entry* entries, U32 low, U32 high, U32 used, F32* group, U32* index);
  // The grid row and column of a pair of angles (0, 0 when not finite).
  void RowAndColumn(F32 polar, F32 azimuth, U32& row, U32& column) const;
  // Searches one of the nine cells, `rank` its place in the visiting order;
  // `bestRank` is the rank of the cell the best came from.
  void SearchCell(U32 cell, U32 rank, F32 polar, F32 azimuth, Best& best, U32& bestRank) const;
  // The root of a cell's tree: from the block, or the cell's own.
  const Node& RootOf(U32 cell) const;
  const F32* BlockSlots(U32 cell) const { return m_blockSlots.Data() + static_cast<U64>(cell) * kBlock * 2; }
  const U32* BlockIndex(U32 cell) const { return m_blockIndex.Data() + static_cast<U64>(cell) * kBlock; }
  // Asks for the root and, for a one-leaf cell, the entries of a cell.
  void PrefetchCell(U32 cell) const;
  bool KeepDistinct(AuthorArray<U32>& order, const U32* key, U32& kept) const;
  bool BuildTree();

  U32 m_rows = 0;
  U32 m_columns = 0;
  U32 m_cells = 0;
  U32 m_count = 0;
  AuthorArray<Angle> m_angles;  // per normal
  // Per cell, the root of its tree; with blocks, per cell larger than a
  // block (its block's first index names it).
  LineArray<Node> m_cellRoots;
  static constexpr U32 kBlock = 12;
  bool m_blocks = false;
  LineArray<F32> m_blockSlots;  // per cell, kBlock slots; a larger cell: the first polar angle is kMarked
  LineArray<U32> m_blockIndex;  // per cell, kBlock indices
  // Per cell whose tree is one leaf, its first slot (else kNoSlot): small
  // enough to stay cached, so a look-up asks for its cell's entries without
  // waiting for the root.
  static constexpr U32 kNoSlot = 0xFFFFFFFFu;
  AuthorArray<U32> m_cellLeafSlot;
  // The angle range of the entries in each row and in each column (empty:
  // low above high), enclosing the boxes of their cells.
  AuthorArray<Range> m_rowPolar;
  AuthorArray<Range> m_columnAzimuth;
  Forest m_cellForest;
  // The whole search: distinct normals as one tree, made on first use.
  Node m_treeRoot{};
  Forest m_treeForest;
  bool m_treeBuilt = false;
  U64 m_fullSearches = 0;
};
