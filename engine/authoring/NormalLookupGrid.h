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
// entries are sorted by polar angle and searched outward from the direction's
// polar angle, and a cell whose angle box is farther than the best so far is
// skipped; the whole search is a 2-D tree. Every bound is the f32 distance of
// the nearest point of a box or a split (rounding is monotonic, so no entry
// beyond it is nearer), and a bound prunes only when strictly worse than the
// best.

#include "AuthorArray.h"
#include "Vector3.h"

class NormalLookupGrid {
 public:
  static constexpr F32 kStartDistance = 3.4028235e38f;

  // Over `count` normals. False when out of memory.
  bool Build(const Vector3* normals, U32 count);
  // Frees the grid; a look-up afterwards answers 0.
  void Release();

  static constexpr U32 kNoHint = 0xFFFFFFFFu;

  // The nearest normal's index and its squared angle distance. A direction
  // whose angles are not finite maps to cell 0 and, when nothing is nearer
  // than the start distance, to normal 0. `hint` (a normal likely to be the
  // answer) only makes the search faster.
  U32 Nearest(const Vector3& direction, F32* distance = nullptr, U32 hint = kNoHint);

  // polar = acos(z) for z in [-1, 1], else 0; azimuth = atan2(x, y).
  static void Angles(const Vector3& direction, F32& polar, F32& azimuth);
  U32 CellOf(F32 polar, F32 azimuth) const;

  U32 Rows() const { return m_rows; }
  U32 Columns() const { return m_columns; }
  U32 NormalCount() const { return m_count; }
  // How many look-ups fell through to the whole search (measurements).
  U64 FullSearches() const { return m_fullSearches; }

 private:
  struct Best {
    F32 distance = kStartDistance;
    U32 index = 0;
  };
  struct Entry {
    F32 polar;
    F32 azimuth;
    U32 index;
  };
  struct Box {
    F32 polarLow, polarHigh, azimuthLow, azimuthHigh;
  };
  static F32 Distance(F32 polarA, F32 azimuthA, F32 polarB, F32 azimuthB);
  static F32 Gap(F32 query, F32 low, F32 high);
  // The entries of [low, high) as an implicit 2-D tree: each range's median
  // (by polar angle at even depths, azimuth at odd ones) at its middle, the
  // entries before it not above it, the ones after not below.
  // `boxes` receives, at each range's middle, the angle box of the range.
  static void ArrangeTree(Entry* entries, Box* boxes, U32 low, U32 high);
  static Box BoxOf(const Entry* entries, Box* boxes, U32 low, U32 high);
  static F32 BoxBound(const Box& box, F32 polar, F32 azimuth);
  // The nearest entry of a tree that is strictly nearer than `best`; equal
  // distances inside the tree go to the lowest index.
  static void SearchTree(const Entry* entries, const Box* boxes, U32 low, U32 high, F32 polar, F32 azimuth,
                         Best& best);
  // Searches one of the nine cells, `rank` its place in the visiting order;
  // `bestRank` is the rank of the cell the best came from.
  void SearchCell(U32 cell, U32 rank, F32 polar, F32 azimuth, Best& best, U32& bestRank) const;
  bool BuildTree();

  U32 m_rows = 0;
  U32 m_columns = 0;
  U32 m_cells = 0;
  U32 m_count = 0;
  AuthorArray<F32> m_polar;
  AuthorArray<F32> m_azimuth;
  AuthorArray<U32> m_cellStart;    // m_cells + 1 offsets into m_cellEntries
  AuthorArray<Entry> m_cellEntries;  // per cell, a tree of its distinct entries
  AuthorArray<Box> m_cellBoxes;  // per entry, the box of the subtree it heads
  AuthorArray<Box> m_cellBox;    // per cell, the box of its entries
  // The whole search: distinct normals as one tree, made on first use.
  AuthorArray<Entry> m_tree;
  AuthorArray<Box> m_treeBoxes;
  U32 m_treeCount = 0;
  bool m_treeBuilt = false;
  U64 m_fullSearches = 0;
};
