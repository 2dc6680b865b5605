/*
 * Buckets normals by polar and azimuth angle into a coarse grid and answers nearest-normal queries
 * from it, then uses those answers to give the faces around a vertex new corner normals. The
 * recorder copies the mesh's normals once at construction, and each query builds a fresh lookup
 * from that copy. Regrouping takes the vertex's faces from the generator, chains them by shared
 * edges, cuts the chain at creases, and writes one looked-up normal per group. Building and
 * querying share the same angle and cell functions, so both must change together.
 */
#include "LiteralNormalUpkeep.h"

#include <cmath>

#include "Pi.h"

namespace {

struct Dimensions {
  U32 rows, columns;
};

// 400 normals give 10 columns and 5 rows; 100 would give 5 and 2, so the 3 by 5 minimum applies.
// With at least three each way, the wrapped 3 by 3 neighbourhood in Nearest never visits a cell
// twice.
Dimensions GridOf(U32 count) {
  U32 columns = static_cast<U32>(std::sqrt(static_cast<F64>(count)) / 2.0);
  U32 rows = columns / 2;
  if (columns < 5 || rows < 3) return {3, 5};
  return {rows, columns};
}

U32 CellOf(const Dimensions& grid, F32 polar, F32 azimuth) {
  // NaN would pass every clamp below and reach the integer cast, so non-finite angles go to cell
  // 0.
  if (!std::isfinite(polar) || !std::isfinite(azimuth)) return 0;
  F32 u = polar / kPi;
  F32 v = (azimuth + kPi) / kTwoPi;
  if (u < 0.0f) u = 0.0f;
  // Keeps the end of the range inside the grid: with 6 columns, 0.999 gives column 5, where 1.0
  // would give 6.
  if (u >= 1.0f) u = 0.999f;
  if (v < 0.0f) v = 0.0f;
  if (v >= 1.0f) v = 0.999f;
  return static_cast<U32>(static_cast<F32>(grid.columns) * v) +
         static_cast<U32>(static_cast<F32>(grid.rows) * u) * grid.columns;
}

}  // namespace

U32 LiteralNearest(const std::vector<Vector3>& normals, const Vector3& direction, F32* distance) {
  return LiteralLookup(normals).Nearest(direction, distance);
}

LiteralLookup::LiteralLookup(const std::vector<Vector3>& normals)
    : m_polar(normals.size()), m_azimuth(normals.size()) {
  const Dimensions grid = GridOf(static_cast<U32>(normals.size()));
  m_rows = grid.rows;
  m_columns = grid.columns;
  m_members.resize(static_cast<size_t>(grid.rows) * grid.columns);
  for (size_t i = 0; i < normals.size(); ++i) {
    NormalLookupGrid::Angles(normals[i], m_polar[i], m_azimuth[i]);
    m_members[CellOf(grid, m_polar[i], m_azimuth[i])].push_back(static_cast<U32>(i));
  }
}

U32 LiteralLookup::Nearest(const Vector3& direction, F32* distance) const {
  const Dimensions grid{m_rows, m_columns};
  F32 qp = 0, qa = 0;
  NormalLookupGrid::Angles(direction, qp, qa);
  const U32 at = CellOf(grid, qp, qa);
  const U32 row = at / grid.columns, column = at % grid.columns;
  F32 best = 3.4028235e38f;
  U32 index = 0;
  auto tryNormal = [&](size_t i) {
    const F32 dp = qp - m_polar[i], da = qa - m_azimuth[i];
    const F32 d = dp * dp + da * da;
    // Strict comparison: on a tie the first normal visited wins, so the order of cells matters as
    // well as the index order. A NaN distance never wins.
    if (d < best) {
      best = d;
      index = static_cast<U32>(i);
    }
  };
  for (U32 dr = 0; dr < 3; ++dr) {
    for (U32 dc = 0; dc < 3; ++dc) {
      // Adding rows - 1 before the modulo steps back one row without unsigned underflow; row 0
      // wraps to the last row.
      const U32 r = (row + grid.rows - 1 + dr) % grid.rows;
      const U32 c = (column + grid.columns - 1 + dc) % grid.columns;
      for (U32 i : m_members[c + r * grid.columns]) tryNormal(i);
    }
  }
  // Also reached when the nine cells hold only normals with unusable distances. With no normals at
  // all, the result is index 0 and the largest float distance.
  if (!(best < 3.4028235e38f)) {
    for (size_t i = 0; i < m_polar.size(); ++i) tryNormal(i);
  }
  if (distance != nullptr) *distance = best;
  return index;
}

LiteralRecorder::LiteralRecorder(MRMInstance& instance) : ContractionRecorder(instance) {
  const MRMMesh& mesh = *instance.mesh;
  for (U32 i = 0; i < mesh.normalCount; ++i) m_normals.push_back(mesh.normals[i]);
}

bool LiteralRecorder::FirstFaces(U32 vertex, MRMFaceList& faces, U32 limit) {
  if (!Generator()->CollectFaces(vertex, faces)) return false;
  faces.Truncate(limit);
  return true;
}

U32 LiteralRecorder::FaceCount(U32 vertex) {
  MRMFaceList faces;
  (void)Generator()->CollectFaces(vertex, faces);
  return faces.Count();
}

U32 LiteralRecorder::NearestNormal(const Vector3& direction) { return LiteralNearest(m_normals, direction); }

bool LiteralRecorder::RegroupNormals(U32 vertex) {
  MRMFaceList all;
  if (!Generator()->CollectFaces(vertex, all)) return false;
  struct Entry {
    I32 face;
    Vector3 normal;
    bool mark;
  };
  const MRMMesh& mesh = Mesh();
  std::vector<Entry> fan;
  for (U32 k = 0; k < all.Count() && k < kFanSize; ++k) {
    const U32 input = Generator()->Face(all[k]).faceIndex;
    const U32* c = mesh.faces[input].position;
    const Vector3 a = Minus(mesh.positions[c[1]], mesh.positions[c[0]]);
    const Vector3 b = Minus(mesh.positions[c[2]], mesh.positions[c[0]]);
    const Vector3 cross = Cross(a, b);
    const bool none = a == b || (cross.x == 0 && cross.y == 0 && cross.z == 0);
    // A face without area keeps its place in the fan as -1, and later steps skip it.
    fan.push_back({none ? -1 : static_cast<I32>(input), none ? Vector3{} : MRMNormalise(cross), false});
  }
  if (fan.empty()) return true;
  auto sharesEdge = [&](const Entry& x, const Entry& y) {
    if (x.face < 0 || y.face < 0) return false;
    U32 common = 0;
    for (U32 i : mesh.faces[static_cast<U32>(x.face)].position) {
      for (U32 j : mesh.faces[static_cast<U32>(y.face)].position) common += i == j ? 1 : 0;
    }
    // Exactly two common corners: a duplicate of the same face matches three and does not count as
    // a neighbour.
    return common == 2;
  };
  std::vector<bool> placed(fan.size(), false);
  std::vector<Entry> sorted{fan[0]};
  placed[0] = true;
  while (sorted.size() < fan.size()) {
    size_t next = fan.size();
    for (size_t k = 0; k < fan.size(); ++k) {
      if (!placed[k] && sharesEdge(sorted.back(), fan[k])) {
        next = k;
        break;
      }
    }
    // When the chain breaks, it resumes from the highest unplaced index, although neighbours are
    // picked from the lowest. This order decides the groups.
    if (next == fan.size()) {
      for (size_t k = fan.size(); k-- > 0;) {
        if (!placed[k]) {
          next = k;
          break;
        }
      }
    }
    placed[next] = true;
    sorted.push_back(fan[next]);
  }
  const size_t n = sorted.size();
  size_t start = 0;
  for (size_t j = 0; j < n; ++j) {
    const Entry& previous = sorted[j == 0 ? n - 1 : j - 1];
    if (sorted[j].face < 0 || previous.face < 0) continue;
    F32 d = Dot(sorted[j].normal, previous.normal);
    // Nearly perpendicular normals count as exactly perpendicular, so a cosine of 0.03 or -0.03
    // compares with the crease limit as 0.
    if (std::fabs(d) < 0.05f) d = 0.0f;
    sorted[j].mark = !(d > CreaseCosine());
    // Start at the first crease after entry 0, so that a group running over the end of the ring
    // stays whole. With marks at 1 and 3 of four entries, the groups are {1, 2} and {3, 0}.
    if (sorted[j].mark && start == 0 && j > 0) start = j;
  }
  std::vector<std::vector<size_t>> groups;
  for (size_t t = 0; t < n; ++t) {
    const size_t p = (start + t) % n;
    if (t == 0 || sorted[p].mark) groups.emplace_back();
    groups.back().push_back(p);
  }
  for (const std::vector<size_t>& group : groups) {
    Vector3 sum{};
    U32 usable = 0;
    for (size_t p : group) {
      if (sorted[p].face < 0) continue;
      sum = Vector3{sum.x + sorted[p].normal.x, sum.y + sorted[p].normal.y, sum.z + sorted[p].normal.z};
      ++usable;
    }
    // A group of faces without area has no mean normal; skipping it avoids dividing by zero.
    if (usable == 0) continue;
    const F32 count = static_cast<F32>(usable);
    const U32 normal = NearestNormal(Vector3{sum.x / count, sum.y / count, sum.z / count});
    for (size_t p : group) {
      if (sorted[p].face < 0) continue;
      U32 written = 0;
      if (!SetCornerNormal(static_cast<U32>(sorted[p].face), vertex, normal, written)) return false;
    }
  }
  return true;
}
