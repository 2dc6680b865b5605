#pragma once
// Finds, among a mesh's normals, the one nearest to a direction, measured as
// the squared difference of the two angles (polar, azimuth). The normals sit
// in a grid of cells over the two angles; a look-up searches the direction's
// cell and its eight neighbours (wrapping), and only when those hold no
// normal at all, every normal. Ties go to the normal met first: in the nine
// cells that is the cell order, in the whole search the lowest index.
//
// Inside: a cell keeps one entry per distinct (polar, azimuth), its lowest
// index, since a later equal entry never wins; the whole search is a 2-D tree
// that prunes a branch only when its bound is strictly worse than the best.

#include "AuthorArray.h"
#include "Vector3.h"

class NormalLookupGrid {
 public:
  static constexpr F32 kStartDistance = 3.4028235e38f;

  // Over `count` normals. False when out of memory.
  bool Build(const Vector3* normals, U32 count);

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

 private:
  struct Best {
    F32 distance = kStartDistance;
    U32 index = 0;
  };
  static F32 Distance(F32 polarA, F32 azimuthA, F32 polarB, F32 azimuthB);
  bool BuildTree();
  void SearchTree(U32 low, U32 high, U32 depth, F32 polar, F32 azimuth, Best& best) const;

  U32 m_rows = 0;
  U32 m_columns = 0;
  U32 m_cells = 0;
  U32 m_count = 0;
  AuthorArray<F32> m_polar;
  AuthorArray<F32> m_azimuth;
  AuthorArray<U32> m_cellStart;    // m_cells + 1 offsets into m_cellEntries
  AuthorArray<U32> m_cellEntries;  // per cell, increasing normal indices
  // The whole search: distinct normals arranged as an implicit 2-D tree
  // (median of each range at its middle, axes alternating), made on first use.
  AuthorArray<U32> m_tree;
  U32 m_treeCount = 0;
  bool m_treeBuilt = false;
  U64 m_fullSearches = 0;
};
