// Normal upkeep during contraction: the faces around the survivor and its
// neighbours are ordered into fans, split into smooth groups at the crease
// angle, and each group's corners take the mesh normal nearest to the group's
// average direction.

#include <algorithm>
#include <bit>
#include <cmath>

#include "ContractionRecorder.h"

// The generator's order (the pairs in set order, each pair's faces in set
// order, first appearance), gathered without touching its face records.
bool ContractionRecorder::FirstFaces(U32 vertex, MRMFaceList& faces, U32 limit) {
  faces.Clear();
  if (++m_stamp == kStampLimit) {
    for (FaceNormal& face : m_faceNormals) face.SetStamp(0);
    m_stamp = 1;
  }
  const MRMPairSet& pairs = m_generator->Vertex(vertex).pairs;
  // Pair and face records are scattered: their fetches are all asked for
  // before the first is read.
  for (U32 pair : pairs) __builtin_prefetch(&m_generator->Pair(pair).faces);
  for (U32 pair : pairs) {
    for (U32 face : m_generator->Pair(pair).faces) __builtin_prefetch(&m_faceNormals[face]);
  }
  for (U32 pair : pairs) {
    for (U32 face : m_generator->Pair(pair).faces) {
      if (faces.Count() >= limit) return true;
      FaceNormal& record = m_faceNormals[face];
      if (record.Stamp() == m_stamp) continue;
      record.SetStamp(m_stamp);
      if (!faces.Append(face)) return false;
    }
  }
  return true;
}

U32 ContractionRecorder::FaceCount(U32 vertex) { return m_liveFaces[vertex]; }

U32 ContractionRecorder::NearestNormal(const Vector3& direction) { return m_grid.Nearest(direction); }

// The fans' records are scattered, three loads deep (vertex, its pairs, their
// faces): while one fan is regrouped the next ones are fetched, a level at a
// time, so that each load is asked for well before it is read.
void ContractionRecorder::PrefetchFan(U32 vertex, U32 level) const {
  const MRMPairSet& pairs = m_generator->Vertex(vertex).pairs;
  if (level == 0) {
    for (U32 pair : pairs) __builtin_prefetch(&m_generator->Pair(pair).faces);
    return;
  }
  for (U32 pair : pairs) {
    for (U32 face : m_generator->Pair(pair).faces) __builtin_prefetch(&m_faceNormals[face]);
  }
}

bool ContractionRecorder::UpdateNeighbourNormals(U32 survivor, const MRMFaceList& moved) {
  m_neighbours.Clear();
  const U32 stamp = m_recordsMade;
  m_neighbourMark[survivor] = stamp;
  for (U32 face : moved) {
    for (U32 edge : m_generator->Face(face).edges) {
      if (edge == MRMFace::kNone) continue;
      const MRMPair& pair = m_generator->Pair(edge);
      for (U32 vertex : {pair.first, pair.second}) {
        if (m_neighbourMark[vertex] == stamp) continue;
        m_neighbourMark[vertex] = stamp;
        if (!m_neighbours.Append(vertex)) return false;
        __builtin_prefetch(&m_generator->Vertex(vertex));
        __builtin_prefetch(&m_liveFaces[vertex]);
      }
    }
  }
  const U32 count = m_neighbours.Count();
  if (count > 0) PrefetchFan(m_neighbours[0], 0);
  if (!RegroupNormals(survivor)) return false;
  if (count > 1) PrefetchFan(m_neighbours[1], 0);
  if (count > 0) PrefetchFan(m_neighbours[0], 1);
  for (U32 k = 0; k < count; ++k) {
    const U32 vertex = m_neighbours[k];
    if (m_capacity < static_cast<U64>(FaceCount(vertex)) + m_updateCount) break;
    if (k + 2 < count) PrefetchFan(m_neighbours[k + 2], 0);
    if (k + 1 < count) PrefetchFan(m_neighbours[k + 1], 1);
    if (!RegroupNormals(vertex)) return false;
  }
  return true;
}

// A face met for the first time is read from the mesh; a moved one from the
// graph, whose face and corner records the contraction's validity test has
// just read (the same corners and positions).
const ContractionRecorder::FaceNormal& ContractionRecorder::NormalOf(U32 graphFace) {
  FaceNormal& cached = m_faceNormals[graphFace];
  const U32 state = cached.State();
  if (state == FaceNormal::kUsable || state == FaceNormal::kNone) return cached;
  Vector3 p[3];
  if (state == FaceNormal::kMoved) {
    const MRMFace& face = m_generator->Face(graphFace);
    for (U32 k = 0; k < 3; ++k) {
      cached.corners[k] = face.corners[k];
      p[k] = m_generator->Vertex(face.corners[k]).position;
    }
  } else {
    cached.faceIndex = m_generator->Face(graphFace).faceIndex;
    const U32* c = m_mesh.faces[cached.faceIndex].position;
    for (U32 k = 0; k < 3; ++k) {
      cached.corners[k] = c[k];
      p[k] = m_mesh.positions[c[k]];
    }
  }
  const Vector3 a = Minus(p[1], p[0]);
  const Vector3 b = Minus(p[2], p[0]);
  const Vector3 cross = Cross(a, b);
  const bool none = a == b || (cross.x == 0.0f && cross.y == 0.0f && cross.z == 0.0f);
  cached.SetState(none ? FaceNormal::kNone : FaceNormal::kUsable);
  cached.normal = none ? Vector3{} : MRMNormalise(cross);
  return cached;
}

bool ContractionRecorder::RegroupNormals(U32 vertex) {
  if (!FirstFaces(vertex, m_faces, kFanSize)) return false;
  const U32 count = std::min<U32>(m_faces.Count(), kFanSize);
  if (count == 0) return true;
  for (U32 k = 0; k < count; ++k) {
    const U32 face = m_faces[k];
    const FaceNormal& normal = NormalOf(face);
    FanEntry& entry = m_fan[k];
    entry.face = normal.State() == FaceNormal::kUsable ? static_cast<I32>(normal.faceIndex) : -1;
    entry.normal = normal.normal;
    entry.mark = 0;
    if (entry.face < 0) continue;
    // Written once the group's normal is known: fetched now, behind the fan
    // order and the look-up.
    __builtin_prefetch(&m_mesh.faceAttributes[normal.faceIndex]);
    // The vertex's corner, and the two others (the edges the face shares).
    const U32* c = normal.corners;
    entry.corner = static_cast<U8>(c[0] == vertex ? 0 : c[1] == vertex ? 1 : 2);
    U32 found = 0;
    for (U32 i = 0; i < 3 && found < 2; ++i) {
      if (c[i] != vertex) m_others[found++][k] = c[i];
    }
    m_otherCount[k] = static_cast<U8>(found);
  }
  if (!OrderFan(count)) return false;

  // Breaks: where a usable entry's normal turns from its predecessor's by
  // more than the crease angle.
  const F32 k = m_creaseCosine;
  U32 start = 0;
  for (U32 j = 0; j < count; ++j) {
    FanEntry& entry = m_sorted[j];
    entry.mark = 0;
    const FanEntry& previous = m_sorted[j == 0 ? count - 1 : j - 1];
    if (entry.face < 0 || previous.face < 0) continue;
    F32 d = Dot(entry.normal, previous.normal);
    if (std::fabs(d) < 0.05f) d = 0.0f;
    if (!(d > k)) {
      entry.mark = 1;
      if (start == 0 && j > 0) start = j;
    }
  }

  // Groups: from the start around the fan, each up to the next break. The
  // fan is read from the start on, so that no index wraps.
  std::rotate(m_sorted.begin(), m_sorted.begin() + start, m_sorted.begin() + count);
  U32 t = 0;
  while (t < count) {
    Vector3 sum{};
    U32 usable = 0;
    U32 end = t;
    do {
      const FanEntry& entry = m_sorted[end];
      if (entry.face >= 0) {
        sum = Vector3{sum.x + entry.normal.x, sum.y + entry.normal.y, sum.z + entry.normal.z};
        ++usable;
      }
      ++end;
    } while (end < count && m_sorted[end].mark == 0);
    if (usable != 0) {
      const F32 n = static_cast<F32>(usable);
      const U32 normal = NearestNormal(Vector3{sum.x / n, sum.y / n, sum.z / n});
      for (U32 p = t; p < end; ++p) {
        const FanEntry& entry = m_sorted[p];
        if (entry.face < 0) continue;
        if (!SetNormalAt(static_cast<U32>(entry.face), entry.corner, normal)) return false;
      }
    }
    t = end;
  }
  return true;
}

bool ContractionRecorder::SetNormalAt(U32 inputFace, U32 k, U32 normal) {
  U32& corner = m_mesh.faceAttributes[inputFace].normal[k];
  if (corner == normal) return true;
  if (!Push(static_cast<I32>(inputFace), static_cast<I32>(4 + k), static_cast<I32>(normal), static_cast<I32>(corner))) {
    return false;
  }
  corner = normal;
  return true;
}

bool ContractionRecorder::SetCornerNormal(U32 inputFace, U32 position, U32 normal, U32& written) {
  written = 0;
  const U32* c = m_mesh.faces[inputFace].position;
  for (U32 k = 0; k < 3; ++k) {
    if (c[k] != position) continue;
    U32& corner = m_mesh.faceAttributes[inputFace].normal[k];
    if (corner == normal) return true;
    if (!Push(static_cast<I32>(inputFace), static_cast<I32>(4 + k), static_cast<I32>(normal),
              static_cast<I32>(corner))) {
      return false;
    }
    corner = normal;
    written = 1;
    return true;
  }
  return true;
}

// A few faces: each placement looks at all of them.
void ContractionRecorder::OrderSmallFan(U32 count) {
  auto shares = [&](U32 a, U32 b) {
    if (m_fan[b].face < 0) return false;
    const U32 a0 = m_others[0][a], a1 = m_others[1][a], b0 = m_others[0][b], b1 = m_others[1][b];
    const U32 common = (a0 == b0 || a0 == b1 ? 1u : 0u) + (a1 == b0 || a1 == b1 ? 1u : 0u);
    return common == 1;
  };
  U32 unplaced = ((1u << count) - 1) & ~1u;
  U32 last = 0;
  m_sorted[0] = m_fan[0];
  for (U32 n = 1; n < count; ++n) {
    U32 next = kFanSize;
    if (m_fan[last].face >= 0) {
      for (U32 rest = unplaced; rest != 0; rest &= rest - 1) {
        const U32 k = static_cast<U32>(std::countr_zero(rest));
        if (shares(last, k)) {
          next = k;
          break;
        }
      }
    }
    if (next == kFanSize) next = 31u - static_cast<U32>(std::countl_zero(unplaced));
    unplaced &= ~(1u << next);
    m_sorted[n] = m_fan[next];
    last = next;
  }
}

// The fan: the first face first, then each time the first unplaced face (in
// the faces' order) that shares an edge with the face placed last -- every
// face holds the vertex, so sharing an edge is sharing exactly one of its two
// other corners -- or, when none does, the last unplaced face.
bool ContractionRecorder::OrderFan(U32 count) {
  if (count <= kSmallFan) {
    OrderSmallFan(count);
    return true;
  }
  U32 keyCount = 0;
  for (U32 k = 0; k < count; ++k) {
    m_placed[k] = false;
    if (m_fan[k].face < 0) continue;
    for (U32 i = 0; i < m_otherCount[k]; ++i) m_keys[keyCount++] = {m_others[i][k], k};
  }
  std::sort(m_keys.begin(), m_keys.begin() + keyCount,
            [](const FanKey& a, const FanKey& b) { return a.corner != b.corner ? a.corner < b.corner : a.entry < b.entry; });

  // Entries sharing an other corner are neighbours unless they share both
  // (the same triangle twice). Counted, then filled, in increasing order.
  auto sameOthers = [&](U32 a, U32 b) {
    return (m_others[0][a] == m_others[0][b] && m_others[1][a] == m_others[1][b]) ||
           (m_others[0][a] == m_others[1][b] && m_others[1][a] == m_others[0][b]);
  };
  for (U32 k = 0; k <= count; ++k) m_adjacencyStart[k] = 0;
  for (U32 pass = 0; pass < 2; ++pass) {
    for (U32 g = 0; g < keyCount;) {
      U32 h = g;
      while (h < keyCount && m_keys[h].corner == m_keys[g].corner) ++h;
      for (U32 a = g; a < h; ++a) {
        for (U32 b = g; b < h; ++b) {
          const U32 ea = m_keys[a].entry, eb = m_keys[b].entry;
          if (ea == eb || sameOthers(ea, eb)) continue;
          if (pass == 0) {
            ++m_adjacencyStart[ea + 1];
          } else {
            m_adjacency[m_adjacencyStart[ea] + m_adjacencyFill[ea]++] = eb;
          }
        }
      }
      g = h;
    }
    if (pass == 0) {
      for (U32 k = 0; k < count; ++k) {
        m_adjacencyStart[k + 1] += m_adjacencyStart[k];
        m_adjacencyFill[k] = 0;
      }
      if (m_adjacency.Count() < m_adjacencyStart[count] &&
          IFXFAILURE(m_adjacency.Allocate(std::max<U64>(m_adjacencyStart[count], 2 * m_adjacency.Count())))) {
        return false;
      }
    }
  }
  for (U32 k = 0; k < count; ++k) {
    if (m_adjacencyStart[k + 1] - m_adjacencyStart[k] > 1) {
      std::sort(m_adjacency.begin() + m_adjacencyStart[k], m_adjacency.begin() + m_adjacencyStart[k + 1]);
    }
  }

  U32 last = 0;
  m_placed[0] = true;
  m_sorted[0] = m_fan[0];
  U32 high = count - 1;
  for (U32 n = 1; n < count; ++n) {
    U32 next = kFanSize;
    for (U32 s = m_adjacencyStart[last]; s < m_adjacencyStart[last + 1]; ++s) {
      if (!m_placed[m_adjacency[s]]) {
        next = m_adjacency[s];
        break;
      }
    }
    if (next == kFanSize) {
      while (m_placed[high]) --high;
      next = high;
    }
    m_placed[next] = true;
    m_sorted[n] = m_fan[next];
    last = next;
  }
  return true;
}
