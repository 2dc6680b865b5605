/*
 * Finds vertices lying within a threshold distance of each other and has the generator create a
 * pair for them. Build measures the bounds, labels connected components in mode 0, and sorts the
 * vertices into a grid whose cells are linked lists running through m_head and m_next. Run then
 * visits the occupied cells and compares their vertices with those of the surrounding cells. Build
 * must succeed first, since Run relies on its lists and cell counts.
 */
#include "VirtualPairGrid.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr U32 kNoEntry = 0xFFFFFFFFu;

// Rounds up and stays at one cell or more: 10 cells coarsened by 4 become 3.
F64 Coarsen(F64 cells, F64 factor) { return std::max(1.0, std::ceil(cells / factor)); }

}  // namespace

VirtualPairGrid::VirtualPairGrid(MRMGenerator& generator, F32 threshold, I32 mode, void (*callback)(I32),
                                 U32 period)
    : m_generator(generator), m_mode(mode), m_callback(callback), m_period(std::max<U32>(period, 1)) {
  m_threshold = threshold < kSmallestThreshold ? kSmallestThreshold : threshold;
  // With cells as wide as the threshold, two vertices close enough to pair are at most one cell
  // apart on each axis, which is why Visit looks no further than adjacent cells.
  m_cellSize = m_threshold;
  m_squared = m_threshold * m_threshold;
}

bool VirtualPairGrid::Build() {
  m_count = m_generator.VertexCount();
  if (m_count == 0) return true;
  for (U32 axis = 0; axis < 3; ++axis) m_low[axis] = m_high[axis] = m_generator.Vertex(0).position[axis];
  for (U32 v = 1; v < m_count; ++v) {
    const Vector3& p = m_generator.Vertex(v).position;
    for (U32 axis = 0; axis < 3; ++axis) {
      m_low[axis] = std::min(m_low[axis], p[axis]);
      m_high[axis] = std::max(m_high[axis], p[axis]);
    }
  }
  // Labels are taken before Run creates pairs, so they describe the components as they were at
  // Build and do not merge as pairs are added.
  if (m_mode == 0) {
    if (IFXFAILURE(m_label.Allocate(m_count))) return false;
    LabelComponents();
    if (m_failed) return false;
  }

  F64 cells[3];
  for (U32 axis = 0; axis < 3; ++axis) {
    m_offset[axis] = -static_cast<F64>(m_low[axis]);
    const F64 extent = static_cast<F64>(m_high[axis]) - static_cast<F64>(m_low[axis]);
    cells[axis] = std::max(1.0, std::ceil(extent / static_cast<F64>(m_cellSize)));
  }
  const F64 positions = static_cast<F64>(m_count);
  const F64 limit = std::max(1048576.0, 16.0 * positions);
  bool first = true;
  for (;;) {
    const F64 product = cells[0] * cells[1] * cells[2];
    // The first round coarsens when there are more cells than positions, later rounds only while
    // the limit is exceeded. For 900 positions and 100 x 100 x 100 cells the ratio is about 1111,
    // its cube root gives factor 10, and the resulting 1000 cells are under the limit.
    if (!(first ? positions < product : product > limit)) break;
    first = false;
    const bool allSplit = cells[0] > 1.0 && cells[1] > 1.0 && cells[2] > 1.0;
    const F64 factor = std::floor(std::pow(product / positions, allSplit ? 1.0 / 3.0 : 0.5));
    if (factor <= 1.0) break;
    for (F64& axis : cells) axis = Coarsen(axis, factor);
  }
  for (U32 axis = 0; axis < 3; ++axis) m_cells[axis] = static_cast<U64>(cells[axis]);

  if (IFXFAILURE(m_head.Allocate(CellCount())) || IFXFAILURE(m_next.Allocate(m_count))) return false;
  std::fill(m_head.begin(), m_head.end(), kNoEntry);
  for (U32 v = 0; v < m_count; ++v) {
    const U64 cell = CellOf(m_generator.Vertex(v).position);
    // Each vertex goes to the front of its cell's list, so a list runs from the highest vertex
    // index to the lowest.
    m_next[v] = m_head[cell];
    m_head[cell] = v;
  }
  return true;
}

U64 VirtualPairGrid::CellOf(const Vector3& position) const {
  U64 index[3];
  for (U32 axis = 0; axis < 3; ++axis) {
    const F64 q = std::floor((static_cast<F64>(position[axis]) + m_offset[axis]) / static_cast<F64>(m_cellSize));
    // After coarsening there can be fewer cells than the extent spans, so indices wrap: 23 on an
    // axis of 10 cells lands in 3. Distant vertices may therefore share a cell, and Visit's
    // distance test tells them apart.
    F64 wrapped = std::fmod(q, static_cast<F64>(m_cells[axis]));
    if (wrapped < 0.0) wrapped += static_cast<F64>(m_cells[axis]);
    index[axis] = std::isfinite(wrapped) ? std::min(static_cast<U64>(wrapped), m_cells[axis] - 1) : 0;
  }
  // The z index varies fastest, matching the running cell counter in Run; the two orders must stay
  // the same.
  return index[0] * (m_cells[1] * m_cells[2]) + index[1] * m_cells[2] + index[2];
}

// Connected components of the face edges: every unlabelled vertex starts a
// walk that labels everything its pairs reach.
void VirtualPairGrid::LabelComponents() {
  AuthorArray<U32> stack;
  if (IFXFAILURE(stack.Allocate(static_cast<U64>(m_count) + 1))) {
    m_failed = true;
    return;
  }
  U32 label = 0;
  for (U32 start = 0; start < m_count; ++start) {
    if (m_label[start] != 0) continue;
    ++label;
    U32 top = 0;
    U32 current = start;
    for (;;) {
      m_label[current] = label;
      U32 found[2] = {kNoEntry, kNoEntry};
      U32 foundCount = 0;
      // Looks for up to two different unlabelled neighbours. The walk moves to the last one found;
      // when there were two, the current vertex is stacked so that its pairs are scanned again
      // later.
      for (U32 pair : m_generator.Vertex(current).pairs) {
        const U32 other = m_generator.Pair(pair).Other(current);
        if (m_label[other] != 0 || other == found[0]) continue;
        found[foundCount++] = other;
        if (foundCount == 2) break;
      }
      if (foundCount == 0) {
        if (top == 0) break;
        current = stack[--top];
        continue;
      }
      if (foundCount == 2 && top < stack.Count()) stack[top++] = current;
      current = found[foundCount - 1];
    }
  }
}

bool VirtualPairGrid::Run() {
  if (m_count == 0) return true;
  U64 cell = 0;
  for (U64 x = 0; x < m_cells[0]; ++x) {
    for (U64 y = 0; y < m_cells[1]; ++y) {
      for (U64 z = 0; z < m_cells[2]; ++z, ++cell) {
        if (m_generator.StopRequested()) return false;
        if (m_head[cell] != kNoEntry && !Visit(x, y, z, cell)) return false;
      }
    }
  }
  return true;
}

bool VirtualPairGrid::Visit(U64 x, U64 y, U64 z, U64 cell) {
  const U64 at[3] = {x, y, z};
  U64 neighbour[3][3];
  for (U32 axis = 0; axis < 3; ++axis) {
    // Gives the cell before, the cell itself and the one after, wrapped around; adding the cell
    // count first keeps the unsigned subtraction from going below zero. At 0 of 5 cells the result
    // is 4, 0, 1.
    for (U32 d = 0; d < 3; ++d) neighbour[axis][d] = (at[axis] + m_cells[axis] - 1 + d) % m_cells[axis];
  }
  for (U32 di = 0; di < 3; ++di) {
    for (U32 dj = 0; dj < 3; ++dj) {
      for (U32 dk = 0; dk < 3; ++dk) {
        const U64 other = neighbour[0][di] * (m_cells[1] * m_cells[2]) + neighbour[1][dj] * m_cells[2] + neighbour[2][dk];
        for (U32 q = m_head[other]; q != kNoEntry; q = m_next[q]) {
          const Vector3& pq = m_generator.Vertex(q).position;
          for (U32 r = m_head[cell]; r != kNoEntry; r = m_next[r]) {
            if (r == q || (m_mode == 0 && m_label[r] == m_label[q])) continue;
            const Vector3& pr = m_generator.Vertex(r).position;
            const F32 dx = pr.x - pq.x, dy = pr.y - pq.y, dz = pr.z - pq.z;
            // Written as a negated comparison so that a NaN distance is rejected too; a distance
            // equal to the threshold is accepted.
            if (!(dx * dx + dy * dy + dz * dz <= m_squared)) continue;
            if (m_generator.CreatePair(r, q) == MRMPair::kNone) {
              m_failed = true;
              return false;
            }
            // Counts successful calls, not distinct pairs: two close vertices are met from each
            // one's cell, with r and q swapped.
            ++m_found;
            if (m_callback != nullptr && m_found % m_period == 0) {
              m_callback(static_cast<I32>(m_found));
              if (m_generator.StopRequested()) return false;
            }
          }
        }
      }
    }
  }
  return true;
}
