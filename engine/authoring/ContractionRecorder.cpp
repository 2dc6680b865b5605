// The contraction records: starting and finishing a record, the position and
// texture-coordinate updates, and applying records to a mesh.

#include "ContractionRecorder.h"

#include <algorithm>
#include <cmath>

ContractionRecorder::ContractionRecorder(MRMInstance& instance) : m_instance(instance), m_mesh(*instance.mesh) {}

// The flag alone is not enough: the array must also cover the face count, so that any face index
// below it can be read unchecked. The two tests that follow hold their arrays to the same rule.
bool ContractionRecorder::HasFaceRecords() const {
  return (m_mesh.flags & MRMMesh::kFaceAttributes) && m_mesh.faceAttributes.Count() >= m_mesh.faceCount;
}

bool ContractionRecorder::HasTexCoords() const {
  return m_mesh.texCoordCount > 0 && m_mesh.texCoords.Count() >= m_mesh.texCoordCount;
}

bool ContractionRecorder::HasNormals() const {
  return m_mesh.normalCount > 0 && m_mesh.normals.Count() >= m_mesh.normalCount;
}

bool ContractionRecorder::Initialize(MRMGenerator& generator, const MRMRecorderSettings& settings) {
  m_generator = &generator;
  m_normalMode = settings.normalMode;
  m_errorOutput = settings.errorOutput;
  F32 angle = settings.creaseAngle;
  // Written as a negated comparison so that NaN becomes 0 as well as negative angles.
  if (!(angle >= 0.0f)) angle = 0.0f;
  if (angle > 180.0f) angle = 180.0f;
  m_creaseCosine = static_cast<F32>(std::cos(static_cast<F64>(angle * 0.017453292f)));
  // Angles within about 2.9 degrees of 90 are treated as exactly 90: 88 degrees has cosine 0.035
  // and becomes 0.
  if (std::fabs(m_creaseCosine) < 0.05f) m_creaseCosine = 0.0f;

  const U32 positions = m_mesh.positionCount;
  ContractionRecordHeader& header = m_instance.header;
  header.recordCount = positions;
  // At least one record is allocated, so a mesh without positions still gets a valid array.
  if (IFXFAILURE(m_instance.records.Allocate(std::max<U64>(positions, 1)))) return false;
  header.records = m_instance.records.Data();
  m_instance.firstRecord = 0;
  std::fill(m_instance.faceMap.begin(), m_instance.faceMap.end(), -1);
  // Records are filled from the top down. With 8 positions the first contraction goes to slot 7,
  // so record p always leads from p to p + 1 positions.
  m_nextSlot = positions;  // the slot below it is the next one filled
  m_capacity = kFirstCapacity;
  m_instance.updates.Clear();

  // Normals are kept up only in mode 1 and when the mesh has both face attributes and normals.
  // Otherwise neither the grid nor the per-vertex counts are made.
  m_normalUpkeep = m_normalMode == 1 && HasFaceRecords() && HasNormals();
  if (m_normalUpkeep && !m_grid.Build(m_mesh.normals.Data(), m_mesh.normalCount)) return false;
  return true;
}

// Face counts per vertex and the face-normal cache, made at the first record,
// when every face of the graph is still there.
bool ContractionRecorder::PrepareCounts() {
  m_countsReady = true;
  const U32 vertices = m_generator->VertexCount();
  const U32 faces = m_generator->FaceCount();
  if (IFXFAILURE(m_liveFaces.Allocate(vertices)) || IFXFAILURE(m_neighbourMark.Allocate(vertices)) ||
      IFXFAILURE(m_faceNormals.Allocate(faces))) {
    return false;
  }
  for (U32 face = 0; face < faces; ++face) {
    U32 corners[3];
    m_generator->Corners(face, corners);
    for (U32 corner : corners) ++m_liveFaces[corner];
  }
  return true;
}

// Records and updates stay, since they belong to the instance. After this call no further
// contraction with normal upkeep can be recorded.
void ContractionRecorder::ReleaseUpkeep() {
  m_adjacency.Free();
  m_faces.Release();
  m_neighbours.Release();
  m_liveFaces.Free();
  m_neighbourMark.Free();
  m_faceNormals.Free();
  m_grid.Release();
}

// The count grows only after a successful append, which lets Record detect a position update that
// failed part way.
bool ContractionRecorder::Push(I32 face, I32 kind, I32 after, I32 before) {
  if (!m_instance.updates.Append(face, kind, after, before)) return false;
  ++m_updateCount;
  return true;
}

// Must run while the generator still has the faces in their state before the contraction, because
// the moved corners are found by comparing them with `removed`. FinishRecord closes the record
// opened here.
bool ContractionRecorder::Record(U32 survivor, U32 removed, const MRMPairFaceSet& collapsing,
                                 const MRMFaceList& moved) {
  if (m_normalUpkeep && !m_countsReady && !PrepareCounts()) return false;
  PrefetchFaces(collapsing, moved);
  ++m_recordsMade;
  for (U32 face : collapsing) {
    // Collapsing faces are numbered in the order they disappear; a face that has not collapsed
    // keeps -1.
    m_instance.faceMap[m_generator->Face(face).faceIndex] = static_cast<I32>(m_facesRecorded++);
  }
  const U64 wanted = 3 * static_cast<U64>(moved.Count()) + 200;
  // The figure only grows, and exceeds 5000 only above 1600 moved faces: 2000 of them give 6200.
  if (m_capacity < wanted) m_capacity = wanted;
  m_updateCount = 0;

  if (m_nextSlot == 0) return false;  // more records than positions: cannot happen
  m_current = &m_instance.records[--m_nextSlot];
  *m_current = ContractionRecord{};
  m_current->addedPosition = static_cast<I32>(removed);
  m_current->parentPosition = static_cast<I32>(survivor);
  m_current->facesAdded = collapsing.Count();
  m_instance.updates.Begin(m_current->parentPosition, m_current->addedPosition);

  if (m_normalUpkeep) {
    for (U32 face : collapsing) {
      U32 corners[3];
      m_generator->Corners(face, corners);
      // A collapsing face is lost to all three of its corners, including the third vertex, which
      // is neither survivor nor removed.
      for (U32 corner : corners) --m_liveFaces[corner];
    }
    m_liveFaces[removed] -= moved.Count();
    m_liveFaces[survivor] += moved.Count();
    for (U32 face : moved) {
      FaceNormal& normal = m_faceNormals[face];
      // A moved face needs a new normal, but its input index still holds. An unknown entry has no
      // index to keep, so it stays unknown.
      if (normal.State() != FaceNormal::kUnknown) normal.SetState(FaceNormal::kMoved);
    }
  }
  const U64 before = m_updateCount;
  RecordPositionUpdates(survivor, removed, moved);
  // RecordPositionUpdates returns nothing, so its success is read from the count: exactly one
  // update per moved face. A failed append or a moved face without the removed vertex ends the
  // recording.
  if (m_updateCount != before + moved.Count()) return false;
  if (HasFaceRecords() && HasTexCoords() &&
      !RecordTexCoordUpdates(collapsing, moved, survivor, removed)) {
    return false;
  }
  // Provisional count, so the record is complete without normal upkeep; FinishRecord sets it again
  // after the normal updates.
  m_current->updateCount = static_cast<U32>(m_updateCount);
  return true;
}

// The faces' records a record reads are scattered: all asked for at once.
void ContractionRecorder::PrefetchFaces(const MRMPairFaceSet& collapsing, const MRMFaceList& moved) const {
  const bool attributes = HasFaceRecords();
  auto ask = [&](U32 face, bool corners) {
    // The mesh arrays go by input face index while the normal cache goes by generator face, so the
    // two must not be mixed.
    const U32 input = m_generator->Face(face).faceIndex;
    if (attributes) __builtin_prefetch(&m_mesh.faceAttributes[input]);
    if (corners) __builtin_prefetch(&m_mesh.faces[input]);
    if (m_normalUpkeep) __builtin_prefetch(&m_faceNormals[face]);
  };
  for (U32 face : collapsing) ask(face, false);
  for (U32 face : moved) ask(face, true);
}

void ContractionRecorder::RecordPositionUpdates(U32 survivor, U32 removed, const MRMFaceList& moved) {
  F32 largest = 0.0f;
  const Vector3& point = m_mesh.positions[removed];
  for (U32 face : moved) {
    U32 corners[3];
    m_generator->Corners(face, corners);
    const U32 input = m_generator->Face(face).faceIndex;
    for (U32 k = 0; k < 3; ++k) {
      if (corners[k] != removed) continue;
      if (!Push(static_cast<I32>(input), static_cast<I32>(k + 1), static_cast<I32>(survivor),
                static_cast<I32>(removed))) {
        return;
      }
      // Only the mesh copy is changed, not the generator's corners, which the texture-coordinate
      // pass still has to compare with `removed`.
      m_mesh.faces[input].position[k] = survivor;
      break;
    }
    // Measured after the corner was rewritten, so this is how far the removed point lies from the
    // face's new plane. The largest over the moved faces becomes the record's error.
    if (m_errorOutput != nullptr) largest = std::max(largest, DistanceToFacePlane(point, input));
  }
  if (m_errorOutput == nullptr) return;
  if (moved.Empty()) {
    // With no moved face there is no plane to measure against, so the length of the contracted
    // edge stands in.
    largest = MRMLength(Minus(point, m_mesh.positions[survivor]));
  }
  // Errors are stored in contraction order, first contraction at 0, while the records themselves
  // are filled from the top.
  m_errorOutput[m_recordsMade - 1] = largest;
}

F32 ContractionRecorder::DistanceToFacePlane(const Vector3& point, U32 inputFace) const {
  const U32* c = m_mesh.faces[inputFace].position;
  const Vector3& p0 = m_mesh.positions[c[0]];
  const Vector3 normal =
      MRMNormalise(Cross(Minus(m_mesh.positions[c[1]], p0), Minus(m_mesh.positions[c[2]], p0)));
  return std::fabs(Dot(normal, Minus(point, p0)));
}

// An index outside the array equals only itself.
bool ContractionRecorder::SameTexCoord(U32 a, U32 b) const {
  if (a >= m_mesh.texCoordCount || b >= m_mesh.texCoordCount) return a == b;
  // Compared by value, so two indices holding the same coordinates count as one. Both components
  // must match exactly, without tolerance.
  return m_mesh.texCoords[a].u == m_mesh.texCoords[b].u && m_mesh.texCoords[a].v == m_mesh.texCoords[b].v;
}

// Example: survivor 4, removed 9, and a moved face with vertex 9 at corner 1 and coordinate 20. A
// collapsing face of the same material has 20 at vertex 9 and 15 at vertex 4, so the moved face
// takes 15, written as kind 8, after 15, before 20.
bool ContractionRecorder::RecordTexCoordUpdates(const MRMPairFaceSet& collapsing, const MRMFaceList& moved,
                                                U32 survivor, U32 removed) {
  for (U32 face : moved) {
    U32 corners[3];
    m_generator->Corners(face, corners);
    const U32 input = m_generator->Face(face).faceIndex;
    MRMFaceAttributes& attributes = m_mesh.faceAttributes[input];
    U32 at = 3;
    for (U32 k = 0; k < 3; ++k) {
      if (corners[k] == removed) at = k;
    }
    if (at == 3) continue;
    for (U32 other : collapsing) {
      const MRMFaceAttributes& source = m_mesh.faceAttributes[m_generator->Face(other).faceIndex];
      if (source.texCoord[0] == MRMFaceAttributes::kNoTexCoord) continue;
      U32 g[3];
      m_generator->Corners(other, g);
      U32 atSurvivor = 3, atRemoved = 3;
      for (U32 k = 0; k < 3; ++k) {
        if (g[k] == survivor) atSurvivor = k;
        if (g[k] == removed) atRemoved = k;
      }
      // A usable collapsing face must contain both ends of the contracted edge, since one end is
      // compared and the other is borrowed.
      if (atSurvivor == 3 || atRemoved == 3) continue;
      if (source.materialId != attributes.materialId) continue;
      const U32 own = attributes.texCoord[at];
      // Differing coordinates at the removed vertex mean a texture seam between the two faces, and
      // borrowing across it would pull in the wrong part of the texture. If no face matches, the
      // moved face keeps its coordinate.
      if (own == MRMFaceAttributes::kNoTexCoord || !SameTexCoord(own, source.texCoord[atRemoved])) continue;
      const U32 borrowed = source.texCoord[atSurvivor];
      if (!Push(static_cast<I32>(input), static_cast<I32>(7 + at), static_cast<I32>(borrowed),
                static_cast<I32>(own))) {
        return false;
      }
      attributes.texCoord[at] = borrowed;
      // The first match wins, so a corner gets at most one texture-coordinate update per record.
      break;
    }
  }
  return true;
}

bool ContractionRecorder::FinishRecord(U32 survivor, const MRMFaceList& moved) {
  // No open record means Record was not called or this one is already finished.
  if (m_current == nullptr) return false;
  if (m_normalUpkeep && !UpdateNeighbourNormals(survivor, moved)) return false;
  m_current->updateCount = static_cast<U32>(m_updateCount);
  m_current = nullptr;
  return true;
}

void ContractionRecorder::ApplyRecord(MRMMesh& mesh, const ContractionRecord& record, U32 direction) {
  const bool refine = direction == kRefine;
  for (U32 k = 0; k < record.updateCount; ++k) {
    const ContractionUpdate& update = record.updates[k];
    // Unknown kinds and negative faces are skipped, and indices past the arrays are ignored
    // further down, so such an update changes nothing.
    if (update.kind < 1 || update.kind > 9 || update.face < 0) continue;
    const U32 face = static_cast<U32>(update.face);
    const U32 value = static_cast<U32>(refine ? update.beforeContraction : update.afterContraction);
    // Kinds come in threes, one per corner: kind 8 gives (8 - 1) % 3 = 1, the texture coordinate
    // of corner 1.
    const U32 corner = static_cast<U32>(update.kind - 1) % 3;
    if (update.kind <= 3) {
      if (face < mesh.faces.Count()) mesh.faces[face].position[corner] = value;
    } else if (face < mesh.faceAttributes.Count()) {
      MRMFaceAttributes& attributes = mesh.faceAttributes[face];
      (update.kind <= 6 ? attributes.normal : attributes.texCoord)[corner] = value;
    }
  }
  if (refine) {
    // The counts move with the corners, and ApplyRecords picks its next record by the position
    // count, so it has to change by exactly one each time.
    mesh.faceCount += record.facesAdded;
    mesh.normalCount += record.normalsAdded;
    mesh.texCoordCount += record.texCoordsAdded;
    mesh.positionCount += 1;
  } else {
    mesh.faceCount -= record.facesAdded;
    mesh.normalCount -= record.normalsAdded;
    mesh.texCoordCount -= record.texCoordsAdded;
    mesh.positionCount -= 1;
  }
}

// From 3 positions to a target of 5 this applies records 3 and 4; going back applies 4, then 3.
// Each record assumes the mesh state its neighbour left, so none can be skipped.
void ContractionRecorder::ApplyRecords(const ContractionRecordHeader& header, MRMMesh& mesh, U32 target) {
  while (mesh.positionCount < target && mesh.positionCount < header.recordCount) {
    ApplyRecord(mesh, header.records[mesh.positionCount], kRefine);
  }
  // A mesh with more positions than there are records is left as it is, because no record
  // describes its last position.
  while (mesh.positionCount > target && mesh.positionCount <= header.recordCount) {
    ApplyRecord(mesh, header.records[mesh.positionCount - 1], kCoarsen);
  }
}
