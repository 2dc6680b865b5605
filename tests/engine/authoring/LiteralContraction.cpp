/*
 * Contracts a mesh pair by pair on a plain graph of linked vertices, pairs and faces, and returns
 * the contractions in order as events. SetUp builds the graph, gives each vertex a quadric and
 * queues each pair by cost; Step then takes the cheapest pair until the queue is empty. A pair
 * that would spoil a face goes back at a raised cost; otherwise Contract logs it, merges the
 * removed vertex into the survivor and recomputes the costs around it. SharedMRMState and the
 * jitter table outlive a run, so the order of cost computations and earlier runs can affect the
 * result.
 */
#include "LiteralContraction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>

#include "CostJitterTable.h"
#include "MRMSharedState.h"

namespace {

struct Face;
struct Vertex;
struct Pair;

// Sorts NaN behind every number and treats two NaNs as equal. A plain < would break the ordering
// the multimap needs. Equal costs leave the queue in the order they were inserted.
struct CostLess {
  bool operator()(F32 a, F32 b) const {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
  }
};
using Queue = std::multimap<F32, Pair*, CostLess>;

// In `flags`, 1 marks a mesh border or material boundary, 2 is read as protected by the cost code,
// and 4 marks a texture seam.
struct Vertex {
  U32 flags = 0;
  InlineSet<Pair*, 9> pairs;
  U32 index = 0;
  Vector3 position;
  MRMQuadric quadric;
};

// `position` may be used only while `queued` is true. Direction 0 keeps `first`, any other value
// keeps `second`.
struct Pair {
  Queue::iterator position;
  bool queued = false;
  Vertex* first = nullptr;
  Vertex* second = nullptr;
  F32 direction = 0.0f;
  F32 cost = 0.0f;
  InlineSet<Face*, 2> faces;
  Vertex* Survivor() const { return direction == 0.0f ? first : second; }
  Vertex* Removed() const { return direction == 0.0f ? second : first; }
};

// Edge k joins corners k and k + 1. `plane` is computed on first use, and a negative `area` means
// it must be measured again.
struct Face {
  Pair* edges[3] = {};
  U32 index = 0;
  bool ready = false;
  MRMPlane plane;
  F32 area = -1.0f;
};

using FaceSet = InlineSet<Face*, 10>;

// Lies below kProtectedCost, so refused pairs queue behind ordinary ones but ahead of those that
// would remove a protected vertex.
constexpr F32 kInvalid = 8.5070587e37f;
constexpr F32 kProtectedCost = 1.7014117e38f;

// The two pairs must have a vertex in common; without one this still returns a->second.
Vertex* Shared(const Pair* a, const Pair* b) {
  return (a->first == b->first || a->first == b->second) ? a->first : a->second;
}

class Literal {
 public:
  Literal(MRMMesh& mesh, const MRMAuthorParams* params) : m_mesh(mesh), m_params(params) {}

  std::vector<ContractionEvent> Run() {
    MRMSharedState& shared = SharedMRMState();
    // The step counter is not reset here, so the callback rhythm carries over from one run to the
    // next.
    shared.pendingSurvivor = MRMSharedState::kNoVertex;
    shared.invalidPops = 0;
    if (SetUp()) {
      while (Step()) {
      }
    }
    return m_events;
  }

 private:
  // ---- set-up ----
  bool SetUp() {
    const MRMAuthorParams* p = m_params;
    if (p && (p->flags & MRMAuthorParams::kProgressCallback)) m_callback = p->progressCallback;
    // At least 1, because Step takes a remainder by it.
    if (p && (p->flags & MRMAuthorParams::kCallbackPeriod)) m_period = p->callbackPeriod < 1 ? 1 : p->callbackPeriod;
    const bool records = (m_mesh.flags & 1) && m_mesh.faceAttributes.Count() >= m_mesh.faceCount;
    if (p && (p->flags & MRMAuthorParams::kMetricSwitchCount) && m_mesh.materialCount >= 2 && records) {
      m_switchCount = p->metricSwitchCount;
    }
    if (m_switchCount >= 0) {
      // The area tables are indexed by material id, so they must fit the largest id in use even if
      // materialCount is lower: a count of 2 with an id of 4 gives 5 entries.
      U32 largest = 0;
      for (U32 f = 0; f < m_mesh.faceCount; ++f) largest = std::max(largest, m_mesh.faceAttributes[f].materialId + 1);
      m_areaA.assign(std::max(m_mesh.materialCount, largest), 0.0f);
      m_areaB.assign(m_areaA.size(), 0.0f);
    }
    const U32 n = m_mesh.positionCount;
    m_vertices.resize(n);
    F64 low[3] = {}, high[3] = {};
    for (U32 i = 0; i < n; ++i) {
      m_vertices[i].index = i;
      m_vertices[i].position = m_mesh.positions[i];
      for (U32 a = 0; a < 3; ++a) {
        const F64 v = m_mesh.positions[i][a];
        if (i == 0 || v < low[a]) low[a] = v;
        if (i == 0 || v > high[a]) high[a] = v;
      }
    }
    F64 d2 = 0;
    for (U32 a = 0; a < 3; ++a) d2 += (high[a] - low[a]) * (high[a] - low[a]);
    // Areas grow with the square of length, so the limits follow the squared box diagonal, capped
    // at 1. For a diagonal of 0.1, d2 is 0.01, which gives m_small about 1.2e-7, m_degenerate 1e-8
    // and m_skip about 9.1e-15.
    const F64 scale = std::isfinite(d2) ? std::min(1.0, d2) : 1.0;
    m_small = 25.0 / 2097152.0 * scale;
    m_skip = std::isfinite(d2) ? std::min(m_small, std::ldexp(d2, -40)) : m_small;
    m_degenerate = 1e-6 * scale;
    // A count above the number of vertices discards the whole list, while a single index out of
    // range is just passed over.
    if (p && (p->flags & MRMAuthorParams::kProtectedVertices) && p->protectedVertexCount > 0 &&
        p->protectedVertexCount <= n && p->protectedVertices) {
      for (U32 k = 0; k < p->protectedVertexCount; ++k) {
        if (p->protectedVertices[k] < n) m_vertices[p->protectedVertices[k]].flags |= MRMVertex::kProtected;
      }
    }
    m_buckets.resize(n);
    for (U32 i = 0; i < m_mesh.faceCount; ++i) {
      const U32* c = m_mesh.faces[i].position;
      if (c[0] >= n || c[1] >= n || c[2] >= n) continue;
      const Vector3 p0 = m_mesh.positions[c[0]], p1 = m_mesh.positions[c[1]], p2 = m_mesh.positions[c[2]];
      F32 area = 0;
      // Faces with coinciding corners keep area 0 and are always skipped below, as m_skip is never
      // negative.
      if (!(p0 == p1 || p1 == p2 || p2 == p0)) area = MRMHalfCrossLength(MRMSubtract(p2, p0), MRMSubtract(p2, p1));
      if (static_cast<F64>(area) <= m_skip) continue;
      m_smallFaces = m_smallFaces || static_cast<F64>(area) <= m_small;
      Pair* e0 = CreatePair(&m_vertices[c[0]], &m_vertices[c[1]]);
      Pair* e1 = CreatePair(&m_vertices[c[1]], &m_vertices[c[2]]);
      Pair* e2 = CreatePair(&m_vertices[c[2]], &m_vertices[c[0]]);
      Face& face = m_faces.emplace_back();
      // Skipped faces leave gaps, so the input index is stored rather than taken from the place in
      // m_faces; events and face attributes both use it.
      face.index = i;
      face.edges[0] = e0;
      face.edges[1] = e1;
      face.edges[2] = e2;
      for (Pair* e : {e0, e1, e2}) e->faces.Add(&face);
    }
    if (m_callback) m_callback(-1);
    // This has to run before Classify: MarkBorder clears flag 1, which Classify sets again for
    // material boundaries. Both must precede the costs, which read the flags and quadrics of both
    // ends.
    for (Vertex& v : m_vertices) {
      MarkBorder(v);
      ComputeQuadric(v);
    }
    if (records) {
      for (auto& bucket : m_buckets) {
        for (Pair* pair : bucket) Classify(pair);
      }
    }
    // Visits pairs by their smaller vertex index, then in order of creation. Costs draw from the
    // jitter table and equal costs keep insertion order, so another order here could change the
    // events.
    for (auto& bucket : m_buckets) {
      for (Pair* pair : bucket) {
        PrepareQuadric(pair);
        ComputeCost(pair);
        Insert(pair);
      }
    }
    return true;
  }

  Pair* CreatePair(Vertex* a, Vertex* b) {
    // Keyed by the smaller index, so both directions of an edge find the same pair: triangles (0,
    // 1, 2) and (2, 1, 3) meet in bucket 1.
    auto& bucket = m_buckets[std::min(a->index, b->index)];
    for (Pair* pair : bucket) {
      if ((pair->first == a && pair->second == b) || (pair->first == b && pair->second == a)) return pair;
    }
    Pair* pair = &m_pairs.emplace_back();
    pair->first = a;
    pair->second = b;
    a->pairs.Add(pair);
    b->pairs.Add(pair);
    bucket.push_back(pair);
    return pair;
  }

  // ---- graph ----
  static void Corners(const Face* f, Vertex* c[3]) {
    // Corner k is the vertex that edges k - 1 and k share. Since corners are derived and not
    // stored, they follow each merge without an update.
    c[0] = Shared(f->edges[2], f->edges[0]);
    c[1] = Shared(f->edges[0], f->edges[1]);
    c[2] = Shared(f->edges[1], f->edges[2]);
  }
  static void CollectFaces(const Vertex* v, FaceSet& out) {
    out.Clear();
    for (Pair* pair : v->pairs) {
      for (Face* f : pair->faces) out.Add(f);
    }
  }
  static bool HasFaces(const Vertex* v) {
    FaceSet faces;
    CollectFaces(v, faces);
    return !faces.Empty();
  }
  void Insert(Pair* pair) {
    // The iterator is kept because Erase must remove exactly this pair and not another of equal
    // cost.
    pair->position = m_queue.insert({pair->cost, pair});
    pair->queued = true;
  }
  void Erase(Pair* pair) {
    if (!pair->queued) return;
    m_queue.erase(pair->position);
    pair->queued = false;
  }

  // ---- costs ----
  Vector3 Eval(const Vertex* v) const {
    // Vertex 2 starts at offset 32 and needs a Count of at least 44; a block too short for the
    // vertex falls back to the mesh position.
    if ((m_mesh.flags & 0x80) && (m_mesh.flags & 0x8) && v->index * 16ull + 12 <= m_mesh.vertexBlock.data.Count()) {
      F32 w[3];
      std::memcpy(w, m_mesh.vertexBlock.data.Data() + v->index * 16ull, sizeof w);
      return {w[0], w[1], w[2]};
    }
    return v->position;
  }
  const MRMPlane& Plane(Face* f) {
    if (!f->ready) {
      Vertex* c[3];
      Corners(f, c);
      f->plane = MRMTrianglePlane(c[0]->position, c[1]->position, c[2]->position);
      f->ready = true;
    }
    return f->plane;
  }
  static void MarkBorder(Vertex& v) {
    v.flags &= ~1u;
    for (Pair* pair : v.pairs) {
      if (pair->faces.Count() == 1) v.flags |= 1u;
    }
  }
  void ComputeQuadric(Vertex& v) {
    v.quadric.Clear();
    // Here the vertex contributes the plane through w with w itself as its normal: w = (1, 2, 2)
    // gives d = -9. Faces and borders play no part.
    if (m_mesh.flags & 0x80) {
      const Vector3 w = Eval(&v);
      v.quadric.AddOuter(w.x, w.y, w.z, -MRMDot(w, w));
      return;
    }
    FaceSet faces;
    CollectFaces(&v, faces);
    for (Face* f : faces) {
      const MRMPlane& plane = Plane(f);
      v.quadric.AddOuter(plane.normal.x, plane.normal.y, plane.normal.z, plane.d);
    }
    // Each border edge adds, with weight 3, the plane that contains the edge and stands at right
    // angles to its face. This makes it costly to pull the outline inwards.
    for (Pair* pair : v.pairs) {
      if (pair->faces.Count() != 1) continue;
      Face* f = pair->faces[0];
      const Vector3 n = MRMNormalise(Plane(f).normal);
      Vertex* c[3];
      Corners(f, c);
      bool forward = false;
      for (U32 k = 0; k < 3; ++k) forward |= c[k] == pair->first && c[(k + 1) % 3] == pair->second;
      const Vector3 a = pair->first->position, b = pair->second->position;
      const Vector3 e = forward ? MRMNormalise(MRMSubtract(a, b)) : MRMNormalise(MRMSubtract(b, a));
      const Vector3 m = MRMCross(n, e);
      v.quadric.AddScaledOuter(3.0f, m.x, m.y, m.z, -MRMDot(m, a));
    }
  }
  const MRMTexCoord* Tex(const Face* f, U32 corner) const {
    const U32 index = m_mesh.faceAttributes[f->index].texCoord[corner];
    return index < m_mesh.texCoordCount ? &m_mesh.texCoords[index] : nullptr;
  }
  bool SameTex(const Face* f, U32 a, const Face* g, U32 b) const {
    const MRMTexCoord* x = Tex(f, a);
    const MRMTexCoord* y = Tex(g, b);
    // With a coordinate lacking on either side the raw indices are compared, so two corners
    // without one still match. Otherwise values count, and equal coordinates stored under
    // different indices are no seam.
    if (!x || !y) return m_mesh.faceAttributes[f->index].texCoord[a] == m_mesh.faceAttributes[g->index].texCoord[b];
    return x->u == y->u && x->v == y->v;
  }
  // A material boundary sets flag 1 and ends the check. Pairs within one material get the seam
  // flag unless the mesh has texture coordinates and they agree across the edge; a mesh without
  // any therefore has all such pairs flagged. With three or more faces only the first two
  // materials are compared and the coordinates are not.
  void Classify(Pair* pair) {
    if (pair->faces.Count() < 2) return;
    Face* f = pair->faces[0];
    Face* g = pair->faces[1];
    const U32 m1 = m_mesh.faceAttributes[f->index].materialId;
    const U32 m2 = m_mesh.faceAttributes[g->index].materialId;
    if (m1 != m2) {
      pair->first->flags |= 1u;
      pair->second->flags |= 1u;
      return;
    }
    bool continuous = true;
    if (pair->faces.Count() == 2) {
      U32 a = 0, b = 0;
      while (f->edges[a] != pair) ++a;
      while (g->edges[b] != pair) ++b;
      // Neighbours wound alike run along their common edge in opposite directions, so corner a of
      // f meets corner b + 1 of g.
      continuous = SameTex(f, a, g, (b + 1) % 3) && SameTex(f, (a + 1) % 3, g, b);
    }
    if (m_mesh.texCoordCount > 0 && continuous) return;
    pair->first->flags |= 4u;
    pair->second->flags |= 4u;
  }
  // m_scratch holds the sum for one pair at a time, so ComputeCost must follow directly for the
  // same pair.
  void PrepareQuadric(Pair* pair) { MRMQuadric::Sum(pair->first->quadric, pair->second->quadric, m_scratch); }
  void ComputeCost(Pair* pair) {
    // The flag is set before RebuildQueue, which calls back into ComputeCost and would otherwise
    // recurse without end. The rebuild overwrites m_scratch, hence the second PrepareQuadric. A
    // switch count of 0 takes effect at the first cost in SetUp.
    if (!m_switched && m_switchCount >= 0 && m_contractions == m_switchCount) {
      m_switched = true;
      RebuildQueue();
      PrepareQuadric(pair);
    }
    Vertex* f = pair->first;
    Vertex* s = pair->second;
    F32 e1 = m_scratch.Error(Eval(f));
    F32 e2 = m_scratch.Error(Eval(s));
    if (m_switched) return MaterialAreaCost(pair, e1, e2);
    const bool fp = f->flags & 2, sp = s->flags & 2;
    // e2 is the cost of removing `first`, so protecting `first` raises e2, and the reverse. If
    // both are protected the costs tie, and the pair gets direction 1 at kProtectedCost.
    if (fp) e2 = kProtectedCost;
    if (sp) e1 = kProtectedCost;
    const bool fb = f->flags & 1, sb = s->flags & 1, fs = f->flags & 4, ss = s->flags & 4;
    // A border or seam vertex survives against one without that flag, even if its error is the
    // larger, unless the other end is protected.
    if ((fb && !sb && !sp) || (fs && !ss && !sp)) {
      pair->direction = 0;
      pair->cost = e1;
    } else if ((sb && !fb && !fp) || (ss && !fs && !fp)) {
      pair->direction = 1;
      pair->cost = e2;
    } else if (e1 < e2) {
      pair->direction = 0;
      pair->cost = e1;
    } else {
      pair->direction = 1;
      pair->cost = e2;
    }
    const F32 jitter = static_cast<F32>(1e-12 * static_cast<F64>(CostJitterTable::Next()));
    pair->cost = pair->cost + jitter;
  }
  F32 Area(Face* f) {
    if (f->area < 0) {
      Vertex* c[3];
      Corners(f, c);
      f->area = MRMHalfCrossLength(MRMSubtract(c[1]->position, c[0]->position),
                                   MRMSubtract(c[2]->position, c[0]->position));
    }
    return f->area;
  }
  static F32 MovedArea(Face* f, Vertex* from, const Vector3& to) {
    Vertex* c[3];
    Corners(f, c);
    Vector3 p[3];
    for (U32 k = 0; k < 3; ++k) p[k] = c[k] == from ? to : c[k]->position;
    return MRMHalfCrossLength(MRMSubtract(p[1], p[0]), MRMSubtract(p[2], p[0]));
  }
  U32 Material(const Face* f) const { return m_mesh.faceAttributes[f->index].materialId; }
  void MaterialAreaCost(Pair* pair, F32 e1, F32 e2) {
    Vertex* f = pair->first;
    Vertex* s = pair->second;
    FaceSet all_f, all_s, df, ds;
    CollectFaces(f, all_f);
    CollectFaces(s, all_s);
    FaceSet::Difference(all_f, pair->faces, df);
    FaceSet::Difference(all_s, pair->faces, ds);
    std::vector<U32> used;
    for (const FaceSet* set : {&all_f, &all_s}) {
      for (Face* face : *set) used.push_back(Material(face));
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    // Only the materials around this pair are cleared; other entries may hold old sums but are not
    // read.
    for (U32 m : used) m_areaA[m] = m_areaB[m] = 0;
    for (const FaceSet* set : {&df, &ds}) {
      for (Face* face : *set) m_areaA[Material(face)] += Area(face);
    }
    for (Face* face : pair->faces) m_areaA[Material(face)] += Area(face);
    // Adds up how much each material's area changes, and clears m_areaB so the second direction
    // starts from zero.
    auto sum = [&]() {
      F32 total = 0;
      for (U32 m : used) {
        total += std::fabs(m_areaA[m] - m_areaB[m]);
        m_areaB[m] = 0;
      }
      return total;
    };
    for (Face* face : df) m_areaB[Material(face)] += Area(face);
    for (Face* face : ds) m_areaB[Material(face)] += MovedArea(face, s, f->position);
    const F32 sf = sum();
    for (Face* face : df) m_areaB[Material(face)] += MovedArea(face, f, s->position);
    for (Face* face : ds) m_areaB[Material(face)] += Area(face);
    const F32 ssum = sum();
    // Adding 1 to each factor keeps one zero from hiding the other: an error of 0.5 with an area
    // change of 2 costs 1.5 * 3 = 4.5.
    F32 costF = (e1 + 1.0f) * (sf * 1.0f + 1.0f);
    F32 costS = (e2 + 1.0f) * (ssum * 1.0f + 1.0f);
    if (f->flags & 2) costS = kProtectedCost;
    if (s->flags & 2) costF = kProtectedCost;
    if (costF < costS) {
      pair->direction = 0;
      pair->cost = costF;
      for (Face* face : ds) face->area = -1;
    } else {
      pair->direction = 1;
      pair->cost = costS;
      for (Face* face : df) face->area = -1;
    }
  }
  void RebuildQueue() {
    Queue fresh;
    while (!m_queue.empty()) {
      Pair* pair = m_queue.begin()->second;
      m_queue.erase(m_queue.begin());
      PrepareQuadric(pair);
      ComputeCost(pair);
      pair->position = fresh.insert({pair->cost, pair});
    }
    // Swapping multimaps keeps iterators valid, so each pair's stored `position` still points at
    // its entry.
    m_queue.swap(fresh);
  }

  // ---- steps ----
  void Record(Vertex* s, Vertex* r, const InlineSet<Face*, 2>& collapsing, const FaceSet& moved) {
    ContractionEvent event{s->index, r->index, {}, {}};
    for (Face* f : collapsing) event.collapsing.push_back(f->index);
    for (Face* f : moved) event.moved.push_back(f->index);
    m_events.push_back(event);
  }
  bool Step() {
    MRMSharedState& shared = SharedMRMState();
    if (m_queue.empty()) {
      // The last survivor has no contraction left to appear in, so it is logged as a base record.
      if (shared.pendingSurvivor != MRMSharedState::kNoVertex) {
        Record(&m_vertices[shared.pendingSurvivor], &m_vertices[shared.pendingSurvivor], {}, {});
        shared.pendingSurvivor = MRMSharedState::kNoVertex;
      }
      return false;
    }
    Pair* p = m_queue.begin()->second;
    Erase(p);
    FaceSet moved;
    // Refusals in a row are limited by the number of other pairs queued. With three others, three
    // refusals go back and the fourth pair is contracted regardless, so the loop ends even when no
    // valid pair is left. IsInvalid fills `moved` before judging, so the list is complete in that
    // case too.
    if (IsInvalid(p, moved) && shared.invalidPops < m_queue.size()) {
      Insert(p);
      ++shared.invalidPops;
      return true;
    }
    shared.invalidPops = 0;
    InlineSet<Pair*, 9> around;
    InlineSet<Pair*, 9>::Union(p->first->pairs, p->second->pairs, around);
    // Their costs and ends are about to change, so they leave the queue first. Those that outlive
    // the merge are inserted again below, and merged duplicates stay out.
    for (Pair* q : around) {
      if (q != p) Erase(q);
    }
    Vertex* s = Contract(p, moved);
    shared.pendingSurvivor = s->index;
    ++m_contractions;
    if (s->pairs.Empty()) {
      Record(s, s, {}, {});
      shared.pendingSurvivor = MRMSharedState::kNoVertex;
    }
    for (Pair* q : s->pairs) {
      if (q->faces.Empty()) {
        // A pair without faces gets cost 0 if one end is unprotected and has no faces of its own;
        // the direction is chosen so that this end is removed.
        if (!(q->first->flags & 2) && !HasFaces(q->first)) {
          q->direction = 1;
          q->cost = 0;
        } else if (!(q->second->flags & 2) && !HasFaces(q->second)) {
          q->direction = 0;
          q->cost = 0;
        }
      }
      Insert(q);
    }
    // Refused pairs return earlier and are not counted. From a counter of 0 and a period of 1000,
    // the callback comes at contractions 1, 1001 and so on.
    if (m_callback && shared.stepCounter % static_cast<U32>(m_period) == 0) {
      m_callback(static_cast<I32>(m_queue.size()));
      shared.stepCounter = 0;
    }
    ++shared.stepCounter;
    return true;
  }
  static Vector3 Normal(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
    return MRMNormalise(MRMCross(MRMNormalise(MRMSubtract(p2, p1)), MRMNormalise(MRMSubtract(p0, p1))));
  }
  bool IsInvalid(Pair* p, FaceSet& moved) {
    Vertex* s = p->Survivor();
    Vertex* r = p->Removed();
    FaceSet faces;
    CollectFaces(r, faces);
    FaceSet::Difference(faces, p->faces, moved);
    for (Face* f : moved) {
      Vertex* c[3];
      Corners(f, c);
      Vector3 pos[3] = {c[0]->position, c[1]->position, c[2]->position};
      const Vector3 before = Normal(pos[0], pos[1], pos[2]);
      const F64 was = MRMHalfCrossLength(MRMSubtract(pos[2], pos[0]), MRMSubtract(pos[2], pos[1]));
      for (U32 k = 0; k < 3; ++k) {
        if (c[k] == r) pos[k] = s->position;
      }
      const F64 area = MRMHalfCrossLength(MRMSubtract(pos[0], pos[1]), MRMSubtract(pos[0], pos[2]));
      // Below the plain limit, a face not above the small-face area (in a
      // mesh with such faces) may still shrink by the share the plain limit
      // allows a face of exactly that area, down to the skip area.
      const bool small = m_smallFaces && !(was > m_small);
      // A face that was already small may drop below the plain limit, but must stay above the skip
      // area and keep about 0.084 of its former area. At scale 1, a face of 1e-5 may shrink to
      // about 8.4e-7, although the plain limit is 1e-6.
      bool bad = area < m_degenerate && (area <= m_skip || !small || area < 1e-6 / (25.0 / 2097152.0) * was);
      if (!bad) {
        const Vector3 after = Normal(pos[0], pos[1], pos[2]);
        // Flat-mapped flags only ask for a normal with positive z; otherwise the face may turn by
        // just under 90 degrees. The negated comparisons also refuse NaN.
        bad = (m_mesh.flags & 0xC0) ? !(after.z > 0) : !(MRMDot(before, after) >= 0.001f);
      }
      if (bad) {
        // Taking the maximum keeps a pair already at kProtectedCost from moving forward in the
        // queue.
        p->cost = std::max(p->cost, kInvalid);
        return true;
      }
    }
    return false;
  }
  Vertex* Contract(Pair* p, const FaceSet& moved) {
    Vertex* s = p->Survivor();
    Vertex* r = p->Removed();
    // Logged before the links change, while the collapsing faces are still those of the pair.
    Record(s, r, p->faces, moved);
    p->first->pairs.Remove(p);
    p->second->pairs.Remove(p);
    // The link to p is cleared first, so the next loop does not remove faces from p->faces while
    // walking over it.
    for (Face* f : p->faces) {
      for (Pair*& e : f->edges) {
        if (e == p) e = nullptr;
      }
    }
    for (Face* f : p->faces) {
      for (Pair* e : f->edges) {
        if (e) e->faces.Remove(f);
      }
    }
    MergeFrom(s, r);
    ComputeCostsAfter(s, r);
    return s;
  }
  void MergeFrom(Vertex* s, Vertex* r) {
    // Once r's pairs point to s, two may join the same vertices: with s = 1, r = 2 and a common
    // neighbour 3, both become 1-3. The groups below gather such duplicates by their far end.
    for (Pair* q : r->pairs) {
      (q->first == r ? q->first : q->second) = s;
      s->pairs.Add(q);
    }
    r->pairs.Clear();
    std::vector<std::vector<Pair*>> groups;
    for (Pair* q : s->pairs) {
      Vertex* other = q->first == s ? q->second : q->first;
      auto group = std::find_if(groups.begin(), groups.end(), [&](const std::vector<Pair*>& g) {
        return (g[0]->first == s ? g[0]->second : g[0]->first) == other;
      });
      if (group == groups.end()) {
        groups.push_back({q});
      } else {
        group->push_back(q);
      }
    }
    for (auto& group : groups) {
      Pair* head = group[0];
      // The first pair of a group takes over the faces of the others, whose edges are redirected
      // to it. Walking the groups rather than s->pairs matters, as Remove changes that set.
      for (size_t k = 1; k < group.size(); ++k) {
        Pair* q = group[k];
        for (Face* f : q->faces) {
          for (Pair*& e : f->edges) {
            if (e == q) e = head;
          }
          head->faces.Add(f);
        }
        q->first->pairs.Remove(q);
        q->second->pairs.Remove(q);
      }
    }
    s->pairs.Clear();
    for (auto& group : groups) s->pairs.Add(group[0]);
  }
  void ComputeCostsAfter(Vertex* s, Vertex* r) {
    // The removed vertex's error must be added before any cost, because each pair's sum reads the
    // survivor's quadric.
    s->quadric.Add(r->quadric);
    for (Pair* q : s->pairs) {
      PrepareQuadric(q);
      ComputeCost(q);
    }
  }

  MRMMesh& m_mesh;
  const MRMAuthorParams* m_params;
  void (*m_callback)(I32) = nullptr;
  I32 m_period = 1000;
  I32 m_switchCount = -1;
  I32 m_contractions = 0;
  bool m_switched = false;
  F64 m_skip = 0;
  F64 m_small = 0;
  bool m_smallFaces = false;
  F64 m_degenerate = 0;
  std::vector<F32> m_areaA, m_areaB;
  std::vector<Vertex> m_vertices;
  // A deque keeps its elements in place as it grows at the end, which the raw pointers to pairs
  // and faces depend on. m_vertices is sized once, before any pointer into it is taken.
  std::deque<Pair> m_pairs;
  std::deque<Face> m_faces;
  std::vector<std::vector<Pair*>> m_buckets;
  Queue m_queue;
  MRMQuadric m_scratch;
  std::vector<ContractionEvent> m_events;
};

}  // namespace

std::vector<ContractionEvent> LiteralContraction(MRMMesh& mesh, const MRMAuthorParams* params) {
  Literal literal(mesh, params);
  return literal.Run();
}

std::vector<ContractionEvent> LiteralAfterReset(MRMMesh& mesh, const MRMAuthorParams* params) {
  // Puts the shared state back first, so the events do not depend on the runs before;
  // LiteralContraction alone carries on from what they left.
  ResetSharedMRMStateForTests();
  return LiteralContraction(mesh, params);
}
