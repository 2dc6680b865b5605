#pragma once
// Pairs positions that lie close together without sharing an edge, so that
// separate pieces of a mesh (or, in the second mode, any nearby positions)
// can merge as it coarsens. A uniform grid over the positions' bounding box
// with the distance threshold as cell size, coarsened by a common factor per
// axis when it would have more cells than positions; cell coordinates wrap
// into the grid, and the distance test sorts out positions that share a cell
// only through the wrap.
//
// Sizes and cell indices are worked out in double and 64 bits, and a grid
// that one coarsening leaves far larger than the positions (nearly
// one-dimensional sets whose extent dwarfs the threshold) is coarsened again
// until it fits.

#include "AuthorArray.h"
#include "MRMGenerator.h"

class VirtualPairGrid {
 public:
  static constexpr F32 kSmallestThreshold = 1.1920929e-4f;  // 125 x 2^-20

  VirtualPairGrid(MRMGenerator& generator, F32 threshold, I32 mode, void (*callback)(I32), U32 period);

  // Sizes the grid, files every vertex in its cell and, in mode 0, labels the
  // connected components. False when out of memory.
  bool Build();
  // Visits every cell and pairs close positions. False when the generator's
  // stop flag was found set (or a pair could not be made).
  bool Run();

  bool Failed() const { return m_failed; }
  U64 CellCount() const { return m_cells[0] * m_cells[1] * m_cells[2]; }
  U64 Cells(U32 axis) const { return m_cells[axis]; }
  U64 Found() const { return m_found; }

 private:
  void LabelComponents();
  U64 CellOf(const Vector3& position) const;
  bool Visit(U64 x, U64 y, U64 z, U64 cell);

  MRMGenerator& m_generator;
  U32 m_count = 0;
  F64 m_offset[3] = {};
  F32 m_low[3] = {};
  F32 m_high[3] = {};
  F32 m_threshold = 0.0f;
  F32 m_cellSize = 0.0f;
  F32 m_squared = 0.0f;
  I32 m_mode = 0;
  U64 m_cells[3] = {1, 1, 1};
  AuthorArray<U32> m_head;  // per cell its first node, kNone when empty
  AuthorArray<U32> m_next;  // per vertex the next node of its cell
  AuthorArray<U32> m_label;
  U64 m_found = 0;
  void (*m_callback)(I32) = nullptr;
  U32 m_period = 1;
  bool m_failed = false;
};
