// The costs of MRMGenerator: vertex quadrics, the border, seam and protection
// rules, the material-area cost and the switch to it.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CostJitterTable.h"
#include "MRMGenerator.h"

namespace {

// Ties among (nearly) free pairs are broken by a tiny table-driven amount.
F32 NextJitter() { return static_cast<F32>(1e-12 * static_cast<F64>(CostJitterTable::Next())); }

F32 AreaOf(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
  return MRMHalfCrossLength(Minus(p1, p0), Minus(p2, p0));
}

}  // namespace

// The point where a vertex's error is measured: its position, or under the
// point-quadric mode the first three values of its record in the per-position
// block (the position when the block has no record for it).
Vector3 MRMGenerator::EvaluationPoint(U32 vertex) const {
  if (!(m_mesh.flags & MRMMesh::kPointQuadric) || !(m_mesh.flags & MRMMesh::kVertexBlock)) {
    return m_costs[vertex].position;
  }
  // Records are 16 bytes apart and only the first 12 are read: vertex 5 starts at byte 80 and
  // needs a block of at least 92. The 64-bit product keeps a large vertex index from wrapping past
  // the check below.
  const U64 offset = static_cast<U64>(vertex) * 16;
  if (offset + 12 > m_mesh.vertexBlock.data.Count()) return m_costs[vertex].position;
  F32 values[3];
  std::memcpy(values, m_mesh.vertexBlock.data.Data() + offset, sizeof values);
  return {values[0], values[1], values[2]};
}

// Made anew for each of the face's corners (set-up only): keeping it would
// cost every face 20 bytes for the whole generation.
MRMPlane MRMGenerator::FacePlane(U32 face) const {
  U32 c[3];
  Corners(face, c);
  return MRMTrianglePlane(m_vertices[c[0]].position, m_vertices[c[1]].position, m_vertices[c[2]].position);
}

// Only a pair with exactly one face makes a border; a pair without faces does not. The flag is
// cleared first, and Classify sets the same flag where materials meet, so a call made after
// Classify would drop that mark.
void MRMGenerator::MarkBorder(U32 vertex) {
  MRMVertexCost& record = m_costs[vertex];
  record.flags &= ~MRMVertex::kBorder;
  for (U32 pair : m_vertices[vertex].pairs) {
    if (m_registry[pair].faces.Count() == 1) {
      record.flags |= MRMVertex::kBorder;
      return;
    }
  }
}

bool MRMGenerator::ComputeQuadric(U32 vertex) {
  MRMQuadric& quadric = m_costs[vertex].quadric;
  quadric.Clear();
  if (m_mesh.flags & MRMMesh::kPointQuadric) {
    const Vector3 w = EvaluationPoint(vertex);
    // This is the plane through w at right angles to w, so the error is zero at w itself. For w =
    // (0, 0, 2) the last term is -4, and 2 * 2 - 4 = 0.
    quadric.AddOuter(w.x, w.y, w.z, -Dot(w, w));
    return true;
  }
  // Overwrites m_listA and the face marks, so a caller can't keep either across this call. False
  // means that the list could not grow and m_failed is set.
  if (!CollectFaces(vertex, m_listA)) return false;
  for (U32 face : m_listA) {
    const MRMPlane plane = FacePlane(face);
    quadric.AddOuter(plane.normal.x, plane.normal.y, plane.normal.z, plane.d);
  }
  for (U32 pair : m_vertices[vertex].pairs) {
    if (m_registry[pair].faces.Count() == 1) AddBorderQuadric(pair, quadric);
  }
  return true;
}

// The plane through a border edge, upright on its one face, weighted 3.
void MRMGenerator::AddBorderQuadric(U32 pair, MRMQuadric& quadric) {
  const MRMPair& record = m_registry[pair];
  const U32 face = record.faces[0];
  const Vector3 n = MRMNormalise(FacePlane(face).normal);
  U32 c[3];
  Corners(face, c);
  // The edge may run either way round the face. The test finds whether first to second follows the
  // face's winding, so that e below runs against the winding whichever endpoint is stored first.
  const bool forward = (c[0] == record.first && c[1] == record.second) ||
                       (c[1] == record.first && c[2] == record.second) ||
                       (c[2] == record.first && c[0] == record.second);
  const Vector3& first = m_vertices[record.first].position;
  const Vector3& second = m_vertices[record.second].position;
  const Vector3 e = forward ? MRMNormalise(Minus(first, second)) : MRMNormalise(Minus(second, first));
  const Vector3 m = Cross(n, e);
  // Since m is at right angles to the edge, taking the offset from either endpoint gives the same
  // plane; it contains the whole edge, and sliding along the edge costs nothing here.
  quadric.AddScaledOuter(3.0f, m.x, m.y, m.z, -Dot(m, first));
}

// MaterialId and SameTexCoord index the records without a check of their own, so an array shorter
// than the face count is treated as having no records.
bool MRMGenerator::HasFaceRecords() const {
  return (m_mesh.flags & MRMMesh::kFaceAttributes) && m_mesh.faceAttributes.Count() >= m_mesh.faceCount;
}

U32 MRMGenerator::MaterialId(U32 face) const { return m_mesh.faceAttributes[m_faces[face].faceIndex].materialId; }

bool MRMGenerator::HasTexCoords() const { return m_mesh.texCoordCount > 0 && !m_mesh.texCoords.Empty(); }

// Two corners name the same texture coordinate when their (u, v) are exactly
// equal; an index outside the array equals only the same index.
bool MRMGenerator::SameTexCoord(U32 faceA, U32 cornerA, U32 faceB, U32 cornerB) const {
  const U32 a = m_mesh.faceAttributes[m_faces[faceA].faceIndex].texCoord[cornerA];
  const U32 b = m_mesh.faceAttributes[m_faces[faceB].faceIndex].texCoord[cornerB];
  // The smaller of the stated and the stored count bounds the reads: with 10 stated and 8 stored,
  // index 8 already counts as outside.
  const U64 count = std::min<U64>(m_mesh.texCoordCount, m_mesh.texCoords.Count());
  if (a >= count || b >= count) return a == b;
  return m_mesh.texCoords[a].u == m_mesh.texCoords[b].u && m_mesh.texCoords[a].v == m_mesh.texCoords[b].v;
}

bool MRMGenerator::TexCoordsContinuous(U32 pair) const {
  const MRMPairFaceSet& faces = m_registry[pair].faces;
  if (faces.Count() != 2) return true;
  const U32 f = faces[0];
  const U32 g = faces[1];
  const U32 a = m_faces[f].EdgeOf(pair);
  const U32 b = m_faces[g].EdgeOf(pair);
  // Edge k runs from corner k to corner (k + 1) % 3, and neighbours of like winding cross the
  // shared edge in opposite directions. With a = 2 and b = 0, corner 2 of f is compared with
  // corner 1 of g, and corner 0 of f with corner 0 of g.
  return SameTexCoord(f, a, g, (b + 1) % 3) && SameTexCoord(f, (a + 1) % 3, g, b);
}

// Marks are only added, so a vertex gathers them from all its classified pairs and can be both
// border and seam. A change of material is tested first and leaves the seam mark of this pair
// unset.
void MRMGenerator::Classify(U32 pair) {
  const MRMPair& record = m_registry[pair];
  if (record.faces.Count() < 2) return;
  U32 mark = 0;
  if (MaterialId(record.faces[0]) != MaterialId(record.faces[1])) {
    mark = MRMVertex::kBorder;
  } else if (!HasTexCoords() || !TexCoordsContinuous(pair)) {
    mark = MRMVertex::kSeam;
  }
  m_costs[record.first].flags |= mark;
  m_costs[record.second].flags |= mark;
}

void MRMGenerator::InitCost(U32 pair) {
  PrepareQuadric(pair);
  ComputeCost(pair);
}

// The sum goes into one scratch quadric shared by all pairs, so ComputeCost must follow for the
// same pair before another is prepared.
void MRMGenerator::PrepareQuadric(U32 pair) {
  const MRMPair& record = m_registry[pair];
  MRMQuadric::Sum(m_costs[record.first].quadric, m_costs[record.second].quadric, m_scratchQuadric);
}

void MRMGenerator::ComputeCost(U32 pair) {
  // A negative switch count never switches. m_switched is set before the rebuild because
  // RebuildQueue calls back into ComputeCost, which would otherwise start the rebuild again.
  if (!m_switched && m_switchCount >= 0 && m_contractions == static_cast<U32>(m_switchCount)) {
    m_switched = true;
    RebuildQueue();
    // The rebuild has left another pair's sum in the scratch quadric.
    PrepareQuadric(pair);
  }
  MRMPair& record = m_registry[pair];
  const MRMVertexCost& f = m_costs[record.first];
  const MRMVertexCost& s = m_costs[record.second];
  F32 e1 = m_scratchQuadric.Error(EvaluationPoint(record.first));
  F32 e2 = m_scratchQuadric.Error(EvaluationPoint(record.second));
  if (m_switched) {
    MaterialAreaCost(pair, e1, e2);
    return;
  }
  const bool fProtected = f.Is(MRMVertex::kProtected);
  const bool sProtected = s.Is(MRMVertex::kProtected);
  // e1 is the price of keeping the first endpoint and e2 of keeping the second, so protecting one
  // endpoint raises the price of keeping the other.
  if (fProtected) e2 = kProtectedCost;
  if (sProtected) e1 = kProtectedCost;
  const bool fBorder = f.Is(MRMVertex::kBorder), sBorder = s.Is(MRMVertex::kBorder);
  const bool fSeam = f.Is(MRMVertex::kSeam), sSeam = s.Is(MRMVertex::kSeam);
  bool firstSurvives = e1 < e2;
  // A marked endpoint outlives an unmarked one even at a higher error: with e1 = 4, e2 = 1 and
  // only the first on a border, the first survives and the pair costs 4. A protected endpoint is
  // not overruled this way; the raised error decides instead.
  if ((fBorder && !sBorder && !sProtected) || (fSeam && !sSeam && !sProtected)) {
    firstSurvives = true;
  } else if ((sBorder && !fBorder && !fProtected) || (sSeam && !fSeam && !fProtected)) {
    firstSurvives = false;
  }
  record.direction = firstSurvives ? 0 : 1;
  record.cost = (firstSurvives ? e1 : e2) + NextJitter();
}

// A negative entry means not measured; zero is a valid area and is kept. A measured value is
// returned as it stands until the entry is set negative again.
F32 MRMGenerator::FaceArea(U32 face) {
  F32& area = m_faceAreas[face];
  if (area < 0.0f) {
    U32 c[3];
    Corners(face, c);
    area = AreaOf(m_vertices[c[0]].position, m_vertices[c[1]].position, m_vertices[c[2]].position);
  }
  return area;
}

// The area of a face with its corner `vertex` moved to `to`.
F32 MRMGenerator::MovedFaceArea(U32 face, U32 vertex, const Vector3& to) const {
  U32 c[3];
  Corners(face, c);
  Vector3 p[3];
  for (U32 k = 0; k < 3; ++k) p[k] = c[k] == vertex ? to : m_vertices[c[k]].position;
  return AreaOf(p[0], p[1], p[2]);
}

// The change of surface area per material that each choice of survivor
// causes, weighted with its quadric error.
void MRMGenerator::MaterialAreaCost(U32 pair, F32 e1, F32 e2) {
  MRMPair& record = m_registry[pair];
  const U32 f = record.first;
  const U32 s = record.second;
  const U32 stampF = CollectFacesMarked(f, m_listA);
  // The pair's own faces must go before the second list is gathered, because gathering overwrites
  // the marks and slots that RemoveMarked relies on.
  RemoveMarked(m_listA, stampF, record.faces);
  const U32 stampS = CollectFacesMarked(s, m_listB);
  RemoveMarked(m_listB, stampS, record.faces);
  if (m_failed) return;
  const MRMFaceList& df = m_listA;
  const MRMFaceList& ds = m_listB;
  auto rank = [this](U32 face) { return m_faceMaterialRank[m_faces[face].faceIndex]; };

  // When the stamp wraps to zero, old stamps could match new ones, so all are cleared and counting
  // restarts at 1.
  if (++m_materialStampValue == 0) {
    for (U32& stamp : m_materialStamp) stamp = 0;
    m_materialStampValue = 1;
  }
  U32 materials = 0;
  // Zeroes the sums of a material when it is first met, so the work depends on the faces around
  // the pair and not on the number of materials in the mesh.
  auto meet = [&](U32 face) {
    const U32 m = rank(face);
    if (m_materialStamp[m] == m_materialStampValue) return;
    m_materialStamp[m] = m_materialStampValue;
    m_materialsMet[materials++] = m;
    m_areaBefore[m] = 0.0f;
    m_areaAfter[m] = 0.0f;
  };
  for (U32 face : df) meet(face);
  for (U32 face : ds) meet(face);
  for (U32 face : record.faces) meet(face);
  // Float sums depend on their order; sorting makes change() add the materials by rank instead of
  // in the order the faces were met.
  std::sort(m_materialsMet.begin(), m_materialsMet.begin() + materials);

  for (U32 face : df) m_areaBefore[rank(face)] += FaceArea(face);
  for (U32 face : ds) m_areaBefore[rank(face)] += FaceArea(face);
  for (U32 face : record.faces) m_areaBefore[rank(face)] += FaceArea(face);
  // Also clears the after-sums, which lets the second choice of survivor reuse them.
  auto change = [&]() {
    F32 sum = 0.0f;
    for (U32 k = 0; k < materials; ++k) {
      const U32 m = m_materialsMet[k];
      sum += std::fabs(m_areaBefore[m] - m_areaAfter[m]);
      m_areaAfter[m] = 0.0f;
    }
    return sum;
  };
  const Vector3 pf = m_vertices[f].position;
  const Vector3 ps = m_vertices[s].position;
  // If f survives, its faces keep their area, those of s are measured with s moved to f, and the
  // pair's own faces vanish. In one material with 2 + 3 + 1 before and 2 + 3.5 after, the change
  // is 0.5.
  for (U32 face : df) m_areaAfter[rank(face)] += FaceArea(face);
  for (U32 face : ds) m_areaAfter[rank(face)] += MovedFaceArea(face, s, pf);
  const F32 changeF = change();
  for (U32 face : df) m_areaAfter[rank(face)] += MovedFaceArea(face, f, ps);
  for (U32 face : ds) m_areaAfter[rank(face)] += FaceArea(face);
  const F32 changeS = change();

  // Adding 1 to each factor keeps a zero in one from hiding the other: error 0.5 with change 2
  // gives 1.5 * 3 = 4.5, and with no change 1.5.
  F32 costF = (e1 + 1.0f) * (changeF * 1.0f + 1.0f);
  F32 costS = (e2 + 1.0f) * (changeS * 1.0f + 1.0f);
  if (m_costs[f].Is(MRMVertex::kProtected)) costS = kProtectedCost;
  if (m_costs[s].Is(MRMVertex::kProtected)) costF = kProtectedCost;
  const MRMFaceList& stale = costF < costS ? ds : df;
  record.direction = costF < costS ? 0 : 1;
  record.cost = costF < costS ? costF : costS;
  for (U32 face : stale) m_faceAreas[face] = -1.0f;
}

// Once, when the switch count is reached: every queued pair is costed again
// with the material-area cost, cheapest first, into a fresh queue.
void MRMGenerator::RebuildQueue() {
  // The held vertex's pairs leave the queue first and are not put back here.
  if (m_heldVertex != MRMPair::kNone) {
    for (U32 pair : m_vertices[m_heldVertex].pairs) m_queue.Erase(pair);
  }
  AuthorArray<U32> popped;
  if (IFXFAILURE(popped.Allocate(m_queue.Count()))) {
    m_failed = true;
    return;
  }
  // The queue is emptied before anything is inserted, so old and new costs never compete and no
  // pair is popped twice.
  for (U32& pair : popped) pair = m_queue.Pop();
  for (U32 pair : popped) {
    PrepareQuadric(pair);
    ComputeCost(pair);
    if (!m_queue.Insert(pair)) m_failed = true;
  }
}
