#include "MRMGenerator.h"

#include <algorithm>
#include <cmath>

#include "MRMSharedState.h"
#include "VirtualPairGrid.h"

MRMGenerator::MRMGenerator(MRMMesh& mesh, MRMRecorder* recorder) : m_mesh(mesh), m_recorder(recorder) {}

bool MRMGenerator::Fail() {
  m_failed = true;
  return false;
}

bool MRMGenerator::SetUp(const MRMAuthorParams* params) {
  MRMSharedState& shared = SharedMRMState();
  shared.pendingSurvivor = MRMSharedState::kNoVertex;
  shared.invalidPops = 0;
  m_switched = false;

  ReadParameters(params);
  if (!PrepareMaterialAreas()) return Fail();
  if (m_recorder != nullptr &&
      !m_recorder->Initialize(*this, MRMRecorderSettings{m_normalMode, m_creaseAngle, m_errorOutput})) {
    return Fail();
  }
  if (!CreateVertices()) return Fail();
  ProtectVertices(params);
  if (!CreateFaces()) return Fail();
  if (m_distanceThreshold >= 0.0f && !CreateVirtualPairs()) return Fail();
  // No pair is looked up from here on.
  m_registry.ReleaseLookup();
  if (m_stop != 0) return false;
  if (m_callback != nullptr) m_callback(-1);
  for (U32 vertex = 0; vertex < m_vertexCount; ++vertex) {
    MarkBorder(vertex);
    if (!ComputeQuadric(vertex)) return Fail();
  }
  return CostAndQueuePairs() || Fail();
}

void MRMGenerator::ReadParameters(const MRMAuthorParams* params) {
  if (params == nullptr) return;
  const U32 flags = params->flags;
  if (flags & MRMAuthorParams::kVirtualPairThreshold) m_distanceThreshold = params->virtualPairThreshold;
  if (flags & MRMAuthorParams::kVirtualPairMode) m_virtualPairMode = params->virtualPairMode;
  if (flags & MRMAuthorParams::kProgressCallback) m_callback = params->progressCallback;
  if (flags & MRMAuthorParams::kCallbackPeriod) m_callbackPeriod = static_cast<U32>(std::max(params->callbackPeriod, 1));
  // The material-area cost needs material ids, so per-face records too.
  if ((flags & MRMAuthorParams::kMetricSwitchCount) && m_mesh.materialCount >= 2 && HasFaceRecords()) {
    m_switchCount = params->metricSwitchCount;
  }
  if (flags & MRMAuthorParams::kNormalMode) m_normalMode = params->normalMode;
  if (flags & MRMAuthorParams::kCreaseAngle) m_creaseAngle = params->creaseAngle;
  if (flags & MRMAuthorParams::kErrorOutput) m_errorOutput = params->errorOutput;
}

bool MRMGenerator::CreateVertices() {
  m_vertexCount = static_cast<U32>(std::min<U64>(m_mesh.positionCount, m_mesh.positions.Count()));
  if (IFXFAILURE(m_vertices.Allocate(m_vertexCount)) || IFXFAILURE(m_costs.Allocate(m_vertexCount))) return false;
  F64 low[3] = {}, high[3] = {};
  for (U32 index = 0; index < m_vertexCount; ++index) {
    const Vector3& position = m_mesh.positions[index];
    m_vertices[index].position = position;
    m_costs[index].position = position;
    for (U32 axis = 0; axis < 3; ++axis) {
      const F64 value = position[axis];
      if (index == 0 || value < low[axis]) low[axis] = value;
      if (index == 0 || value > high[axis]) high[axis] = value;
    }
  }
  F64 squared = 0.0;
  for (U32 axis = 0; axis < 3; ++axis) squared += (high[axis] - low[axis]) * (high[axis] - low[axis]);
  const bool finite = std::isfinite(squared);
  const F64 scale = finite ? std::min(1.0, squared) : 1.0;
  m_smallFaceArea = kSkipArea * scale;
  m_skipArea = finite ? std::min(m_smallFaceArea, kPrecisionArea * squared) : m_smallFaceArea;
  m_degenerateArea = kDegenerateArea * scale;
  m_hasSmallFaces = false;
  return true;
}

void MRMGenerator::ProtectVertices(const MRMAuthorParams* params) {
  if (params == nullptr || !(params->flags & MRMAuthorParams::kProtectedVertices)) return;
  const U32 count = params->protectedVertexCount;
  if (count == 0 || count > m_mesh.positionCount || params->protectedVertices == nullptr) return;
  for (U32 k = 0; k < count; ++k) {
    const U32 index = params->protectedVertices[k];
    if (index < m_vertexCount) m_costs[index].flags |= MRMVertex::kProtected;
  }
}

bool MRMGenerator::CreateFaces() {
  const U32 inputFaces = static_cast<U32>(std::min<U64>(m_mesh.faceCount, m_mesh.faces.Count()));
  if (IFXFAILURE(m_faces.Allocate(inputFaces))) return false;
  // Only the material-area cost reads face areas.
  if (m_switchCount >= 0) {
    if (IFXFAILURE(m_faceAreas.Allocate(inputFaces))) return false;
    for (F32& area : m_faceAreas) area = -1.0f;
  }
  // A closed mesh has about 1.5 edges per face; open ones a few more.
  if (!m_registry.Reserve(static_cast<U32>(std::min<U64>(inputFaces + inputFaces / 2 + inputFaces / 16 + 16,
                                                         MRMPair::kNone - 1)))) {
    return false;
  }
  for (U32 index = 0; index < inputFaces; ++index) {
    const U32* c = m_mesh.faces[index].position;
    if (c[0] >= m_vertexCount || c[1] >= m_vertexCount || c[2] >= m_vertexCount) continue;
    const Vector3& p0 = m_vertices[c[0]].position;
    const Vector3& p1 = m_vertices[c[1]].position;
    const Vector3& p2 = m_vertices[c[2]].position;
    F32 area = 0.0f;
    if (!(p0 == p1 || p1 == p2 || p2 == p0)) area = MRMHalfCrossLength(MRMSubtract(p2, p0), MRMSubtract(p2, p1));
    if (static_cast<F64>(area) <= m_skipArea) continue;
    if (static_cast<F64>(area) <= m_smallFaceArea) m_hasSmallFaces = true;
    const U32 e0 = CreatePair(c[0], c[1]);
    const U32 e1 = CreatePair(c[1], c[2]);
    const U32 e2 = CreatePair(c[2], c[0]);
    if (e0 == MRMPair::kNone || e1 == MRMPair::kNone || e2 == MRMPair::kNone) return false;
    if (CreateFace(e0, e1, e2, index) == MRMFace::kNone) return false;
  }
  return true;
}

U32 MRMGenerator::CreatePair(U32 a, U32 b) {
  const U32 found = FindPair(a, b);
  if (found != MRMPair::kNone) return found;
  if (m_failed) return MRMPair::kNone;
  const U32 pair = m_registry.Add(a, b);
  if (pair == MRMPair::kNone) return pair;
  if (!Link(pair, a) || !Link(pair, b)) return MRMPair::kNone;
  return pair;
}

// At most one pair joins two vertices while the graph is built, so the
// smaller of their pair sets holds it; a scan of a few pairs that were made
// lately beats a probe of the registry's table, which is left to vertices of
// many pairs.
U32 MRMGenerator::FindPair(U32 a, U32 b) {
  constexpr U32 kScanLimit = 16;
  const U32 near = m_vertices[a].pairs.Count() <= m_vertices[b].pairs.Count() ? a : b;
  const U32 far = near == a ? b : a;
  if (m_vertices[near].pairs.Count() > kScanLimit) {
    if (!m_registry.MakeLookup()) {
      m_failed = true;
      return MRMPair::kNone;
    }
    return m_registry.Find(a, b);
  }
  for (U32 pair : m_vertices[near].pairs) {
    if (m_registry[pair].Other(near) == far) return pair;
  }
  return MRMPair::kNone;
}

U32 MRMGenerator::CreateFace(U32 edge0, U32 edge1, U32 edge2, U32 faceIndex) {
  if (m_faceCount == m_faces.Count()) return MRMFace::kNone;
  const U32 face = m_faceCount++;
  MRMFace& record = m_faces[face];
  record.faceIndex = faceIndex;
  const U32 edges[3] = {edge0, edge1, edge2};
  for (U32 edge = 0; edge < 3; ++edge) {
    MRMPairFaceSet& set = m_registry[edges[edge]].faces;
    record.edges[edge] = edges[edge];
    record.slots[edge] = set.Count();
    if (!set.Append(face)) return MRMFace::kNone;
  }
  CornersFromEdges(face, record.corners);
  return face;
}

// Pairs between close positions that no edge joins; false when out of memory
// (a stop inside the search is looked at by the caller).
bool MRMGenerator::CreateVirtualPairs() {
  VirtualPairGrid grid(*this, m_distanceThreshold, m_virtualPairMode, m_callback, m_callbackPeriod);
  if (!grid.Build()) return false;
  grid.Run();
  return !grid.Failed();
}

bool MRMGenerator::PrepareMaterialAreas() {
  if (m_switchCount < 0) return true;
  const U32 faceCount = m_mesh.faceCount;
  AuthorArray<U32> ids;
  if (IFXFAILURE(ids.Allocate(faceCount)) || IFXFAILURE(m_faceMaterialRank.Allocate(faceCount))) return false;
  for (U32 face = 0; face < faceCount; ++face) ids[face] = m_mesh.faceAttributes[face].materialId;
  std::sort(ids.begin(), ids.end());
  const U32 distinct = static_cast<U32>(std::unique(ids.begin(), ids.end()) - ids.begin());
  for (U32 face = 0; face < faceCount; ++face) {
    m_faceMaterialRank[face] =
        static_cast<U32>(std::lower_bound(ids.begin(), ids.begin() + distinct, m_mesh.faceAttributes[face].materialId) -
                         ids.begin());
  }
  return IFXSUCCESS(m_areaBefore.Allocate(distinct)) && IFXSUCCESS(m_areaAfter.Allocate(distinct)) &&
         IFXSUCCESS(m_materialStamp.Allocate(distinct)) && IFXSUCCESS(m_materialsMet.Allocate(distinct));
}

bool MRMGenerator::CostAndQueuePairs() {
  AuthorArray<U32> order;
  if (!m_registry.Order(m_vertexCount, order)) return false;
  if (HasFaceRecords()) {
    for (U32 pair : order) Classify(pair);
  }
  m_queue.Attach(m_registry.Data());
  if (!m_queue.Reserve(m_registry.Count())) return false;
  for (U32 pair : order) {
    InitCost(pair);
    if (m_failed || !m_queue.Insert(pair)) return false;
  }
  return true;
}

bool MRMGenerator::Step() {
  if (m_failed) return false;
  MRMSharedState& shared = SharedMRMState();
  if (m_queue.Empty()) {
    if (shared.pendingSurvivor != MRMSharedState::kNoVertex) {
      const U32 survivor = shared.pendingSurvivor;
      shared.pendingSurvivor = MRMSharedState::kNoVertex;
      if (!RecordBase(survivor)) return Fail();
    }
    return false;
  }
  const U32 pair = m_queue.Pop();
  ++m_stats.pops;
  m_ahead = m_queue.Top();
  PrefetchAhead(0);
  bool movedReady = false;
  if (IsInvalid(pair, movedReady)) {
    if (m_failed) return false;
    if (shared.invalidPops < m_queue.Count()) {
      if (!m_queue.Insert(pair)) return Fail();
      ++shared.invalidPops;
      ++m_stats.postponed;
      if (!movedReady) ++m_stats.postponedCached;
      return true;
    }
    ++m_stats.forced;
  }
  shared.invalidPops = 0;
  if (!movedReady && !GatherMoved(pair)) return Fail();
  PrefetchAhead(1);

  // The pairs around the contraction are taken out of the queue and put back
  // with their new costs. They stay in the heap meanwhile and are moved to
  // their new place (the same order as erasing and inserting them); only the
  // merge's dropped pairs are erased, and a queue rebuilt meanwhile leaves
  // the held pairs out.
  const U32 survivor = m_registry[pair].Survivor();
  m_heldVertex = survivor;
  const bool contracted = Contract(pair);
  m_heldVertex = MRMPair::kNone;
  if (!contracted) return Fail();
  PrefetchAhead(2);
  shared.pendingSurvivor = survivor;
  ++m_contractions;

  const MRMPairSet& pairs = m_vertices[survivor].pairs;
  if (pairs.Empty()) {
    shared.pendingSurvivor = MRMSharedState::kNoVertex;
    if (!RecordBase(survivor)) return Fail();
  }
  const bool survivorHasFaces = HasFaces(survivor);
  for (U32 next : pairs) m_queue.PrefetchSlot(next);
  for (U32 next : pairs) {
    ApplyLooseVertexRule(m_registry[next], survivorHasFaces, survivor);
    if (!m_queue.Requeue(next)) return Fail();
  }
  PrefetchAhead(3);

  if (m_callback != nullptr && shared.stepCounter % m_callbackPeriod == 0) {
    m_callback(static_cast<I32>(m_queue.Count()));
    shared.stepCounter = 0;
    if (m_stop == 1) return false;
  }
  ++shared.stepCounter;
  return true;
}

bool MRMGenerator::Run() {
  while (Step()) {
  }
  if (m_stop != 0 || m_failed) return false;
  if (m_recorder != nullptr && (!m_recorder->Finish() || !m_recorder->FinishNormals())) return Fail();
  return true;
}

void MRMGenerator::ReleaseGraph() {
  m_queue.Release();
  m_registry.Release();
  m_vertices.Free();
  m_costs.Free();
  m_vertexCount = 0;
  m_faces.Free();
  m_faceCount = 0;
  m_faceMaterialRank.Free();
  m_faceAreas.Free();
  m_moved.Release();
  m_listA.Release();
  m_listB.Release();
}

// A step waits mostly on memory, following pair -> vertices -> pairs ->
// faces from the pair it pops. The pair on top of the queue after a pop is
// usually the next one popped, so each stage of a step asks for one more link
// of that pair's chain, read from what the stage before brought in. Nothing
// is changed: a wrong guess costs only the loads.
void MRMGenerator::PrefetchAhead(U32 stage) const {
  if (m_ahead == MRMPair::kNone) return;
  const MRMPair& pair = m_registry[m_ahead];
  if (stage == 0) {
    __builtin_prefetch(&pair);
    return;
  }
  if (pair.first >= m_vertexCount || pair.second >= m_vertexCount) return;
  if (stage == 1) {
    __builtin_prefetch(&m_vertices[pair.first]);
    __builtin_prefetch(&m_vertices[pair.second]);
    return;
  }
  for (U32 link : m_vertices[pair.Removed()].pairs) {
    if (stage == 2) {
      __builtin_prefetch(&m_registry[link]);
    } else {
      for (U32 face : m_registry[link].faces) __builtin_prefetch(&m_faces[face]);
    }
  }
}

bool MRMGenerator::RecordBase(U32 vertex) {
  if (m_recorder == nullptr) return true;
  const MRMPairFaceSet noFaces{};
  m_listA.Clear();
  return m_recorder->Record(vertex, vertex, noFaces, m_listA);
}
