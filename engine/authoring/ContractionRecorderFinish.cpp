// The end of a generation: the mesh copy re-ordered into progressive order,
// normals and texture coordinates numbered by first use, the records replayed
// to full resolution, and normals recomputed per position in normal mode 0.

#include <algorithm>
#include <cstring>

#include "ContractionRecorder.h"

namespace {

constexpr U32 kNoIndex = 0xFFFFFFFFu;

}  // namespace

bool ContractionRecorder::Finish() {
  // The graph and the upkeep's tables are done with: freed before the mesh's
  // new arrays are made, so that the two are never held together.
  if (m_generator != nullptr) m_generator->ReleaseGraph();
  ReleaseUpkeep();
  const U32 n = m_recordsMade;
  const U32 m = m_facesRecorded;
  if (!ReorderPositionsAndFaces(n, m) || !ConvertRecords(n)) return false;
  ContractionRecordHeader& header = m_instance.header;
  if (HasFaceRecords() && (m_mesh.flags & (MRMMesh::kFaceAttributes | MRMMesh::kEntryAttributes))) {
    if (!ReorderIndices(m_normalMode == 1 && HasNormals(), HasTexCoords())) return false;
  }
  header.recordCount = n;
  header.faceCount = m;
  header.normalCount = m_mesh.normalCount;
  header.texCoordCount = m_mesh.texCoordCount;

  m_mesh.positionCount = 0;
  m_mesh.faceCount = 0;
  m_mesh.normalCount = 0;
  m_mesh.texCoordCount = 0;
  ApplyRecords(header, m_mesh, n);
  // Normals and texture coordinates that were not re-numbered have no counts
  // in the records; they stay whole.
  m_mesh.normalCount = header.normalCount;
  m_mesh.texCoordCount = header.texCoordCount;
  return true;
}

bool ContractionRecorder::ReorderPositionsAndFaces(U32 n, U32 m) {
  const U32 positions = m_mesh.positionCount;
  AuthorArray<I32>& vertexMap = m_instance.vertexMap;
  AuthorArray<I32>& faceMap = m_instance.faceMap;
  std::fill(vertexMap.begin(), vertexMap.end(), -1);
  for (U32 j = 0; j < n; ++j) {
    const ContractionRecord& record = m_instance.records[positions - n + j];
    vertexMap[static_cast<U32>(record.addedPosition)] = static_cast<I32>(j);
  }
  for (U32 face = 0; face < m_mesh.faceCount; ++face) {
    if (faceMap[face] >= 0) faceMap[face] = static_cast<I32>(m - 1) - faceMap[face];
  }

  AuthorArray<Vector3> newPositions;
  AuthorArray<MRMMeshFace> newFaces;
  AuthorArray<MRMFaceAttributes> newAttributes;
  const bool withAttributes = HasFaceRecords();
  if (IFXFAILURE(newPositions.Allocate(n)) || IFXFAILURE(newFaces.Allocate(m)) ||
      (withAttributes && IFXFAILURE(newAttributes.Allocate(m)))) {
    return false;
  }
  for (U32 i = 0; i < positions; ++i) {
    if (vertexMap[i] >= 0) newPositions[static_cast<U32>(vertexMap[i])] = m_mesh.positions[i];
  }
  for (U32 face = 0; face < m_mesh.faceCount; ++face) {
    if (faceMap[face] < 0) continue;
    const U32 to = static_cast<U32>(faceMap[face]);
    for (U32 k = 0; k < 3; ++k) {
      const U32 corner = m_mesh.faces[face].position[k];
      newFaces[to].position[k] = corner < positions ? static_cast<U32>(vertexMap[corner]) : corner;
    }
    if (withAttributes) newAttributes[to] = m_mesh.faceAttributes[face];
  }
  if ((m_mesh.flags & MRMMesh::kVertexBlock) && !ReorderVertexBlock(n)) return false;
  m_instance.firstRecord = positions - n;
  m_instance.header.records = m_instance.records.Data() + m_instance.firstRecord;
  m_mesh.positions = std::move(newPositions);
  m_mesh.faces = std::move(newFaces);
  if (withAttributes) m_mesh.faceAttributes = std::move(newAttributes);
  return true;
}

bool ContractionRecorder::ReorderVertexBlock(U32 n) {
  MRMBlock& block = m_mesh.vertexBlock;
  const U64 size = block.recordSize;
  if (size == 0 || block.data.Empty()) return true;
  AuthorArray<U8> data;
  if (IFXFAILURE(data.Allocate(static_cast<U64>(n) * size))) return false;
  const U64 records = std::min<U64>(block.count, block.data.Count() / size);
  for (U64 i = 0; i < std::min<U64>(records, m_mesh.positionCount); ++i) {
    const I32 to = m_instance.vertexMap[i];
    if (to >= 0) std::memcpy(data.Data() + static_cast<U64>(to) * size, block.data.Data() + i * size, size);
  }
  block.data = std::move(data);
  block.count = n;
  return true;
}

// The updates reach their arrays here, each record converted as soon as its
// updates are in place (while they are still in the cache).
bool ContractionRecorder::ConvertRecords(U32 n) {
  const AuthorArray<I32>& vertexMap = m_instance.vertexMap;
  const AuthorArray<I32>& faceMap = m_instance.faceMap;
  auto position = [&](I32 index) { return index >= 0 && static_cast<U64>(index) < vertexMap.Count() ? vertexMap[static_cast<U32>(index)] : index; };
  auto convert = [&](ContractionRecord& record) {
    record.addedPosition = position(record.addedPosition);
    record.parentPosition = position(record.parentPosition);
    for (U32 k = 0; k < record.updateCount; ++k) {
      ContractionUpdate& update = record.updates[k];
      update.face = faceMap[static_cast<U32>(update.face)];
      if (update.kind >= 1 && update.kind <= 3) {
        update.afterContraction = position(update.afterContraction);
        update.beforeContraction = position(update.beforeContraction);
      }
    }
  };
  ContractionRecord* records = m_instance.records.Data() + (m_mesh.positionCount - n);
  return m_instance.updates.Expand(records, n, convert);
}

namespace {

// New indices for one array (normals or texture coordinates), in the order of
// first use. An index outside the array (the "no texture coordinate" mark)
// stays as it is.
struct Renumbering {
  AuthorArray<U32> newIndex;
  U32 count = 0;
  U32 used = 0;

  bool Start(U32 size) {
    count = size;
    if (IFXFAILURE(newIndex.Allocate(size))) return false;
    std::fill(newIndex.begin(), newIndex.end(), kNoIndex);
    return true;
  }
  U32 operator()(U32 index) {
    if (index >= count) return index;
    if (newIndex[index] == kNoIndex) newIndex[index] = used++;
    return newIndex[index];
  }
  // The kept entries of `values` in their new order.
  template <class T>
  bool Keep(AuthorArray<T>& values) const {
    AuthorArray<T> kept;
    if (IFXFAILURE(kept.Allocate(used))) return false;
    for (U32 i = 0; i < count; ++i) {
      if (newIndex[i] != kNoIndex) kept[newIndex[i]] = values[i];
    }
    values = std::move(kept);
    return true;
  }
};

}  // namespace

// Normals and texture coordinates get new indices in the order the records
// first use them: per record its faces' corners, then its updates' values
// after and before. Unused ones are dropped. Both are renumbered in one walk
// over the records (each in its own order of first use).
bool ContractionRecorder::ReorderIndices(bool normals, bool texCoords) {
  if (!normals && !texCoords) return true;
  Renumbering normal, texCoord;
  if ((normals && !normal.Start(m_mesh.normalCount)) || (texCoords && !texCoord.Start(m_mesh.texCoordCount))) {
    return false;
  }
  // The "no texture coordinate" mark is never renumbered, also when it lies
  // inside the array.
  auto renumberTexCoord = [&](U32 index) {
    return index == MRMFaceAttributes::kNoTexCoord ? index : texCoord(index);
  };
  const ContractionRecordHeader& header = m_instance.header;
  U32 face = 0;
  const U32 records = m_recordsMade;
  for (U32 k = 0; k < records; ++k) {
    ContractionRecord& record = header.records[k];
    const U32 normalsBefore = normal.used;
    const U32 texCoordsBefore = texCoord.used;
    for (U32 f = 0; f < record.facesAdded && face < m_facesRecorded; ++f, ++face) {
      MRMFaceAttributes& attributes = m_mesh.faceAttributes[face];
      for (U32 c = 0; c < 3; ++c) {
        if (normals) attributes.normal[c] = normal(attributes.normal[c]);
        if (texCoords) attributes.texCoord[c] = renumberTexCoord(attributes.texCoord[c]);
      }
    }
    for (U32 u = 0; u < record.updateCount; ++u) {
      ContractionUpdate& update = record.updates[u];
      if (normals && update.kind >= 4 && update.kind <= 6) {
        update.afterContraction = static_cast<I32>(normal(static_cast<U32>(update.afterContraction)));
        update.beforeContraction = static_cast<I32>(normal(static_cast<U32>(update.beforeContraction)));
      } else if (texCoords && update.kind >= 7 && update.kind <= 9) {
        update.afterContraction = static_cast<I32>(renumberTexCoord(static_cast<U32>(update.afterContraction)));
        update.beforeContraction = static_cast<I32>(renumberTexCoord(static_cast<U32>(update.beforeContraction)));
      }
    }
    if (normals) record.normalsAdded = normal.used - normalsBefore;
    if (texCoords) record.texCoordsAdded = texCoord.used - texCoordsBefore;
  }
  if (normals) {
    if (!normal.Keep(m_mesh.normals)) return false;
    m_mesh.normalCount = normal.used;
  }
  if (texCoords) {
    if (!texCoord.Keep(m_mesh.texCoords)) return false;
    m_mesh.texCoordCount = texCoord.used;
  }
  return true;
}

bool ContractionRecorder::FinishNormals() {
  if (m_normalMode != 0) {
    m_mesh.flags &= ~MRMMesh::kNormalPerPosition;
    return true;
  }
  const U32 n = m_mesh.positionCount;
  AuthorArray<Vector3> sums;
  AuthorArray<U32> counts;
  if (IFXFAILURE(sums.Allocate(n)) || IFXFAILURE(counts.Allocate(n))) return false;
  for (U32 face = 0; face < m_mesh.faceCount; ++face) {
    const U32* c = m_mesh.faces[face].position;
    if (c[0] >= n || c[1] >= n || c[2] >= n) continue;
    const Vector3& p0 = m_mesh.positions[c[0]];
    const Vector3 normal =
        MRMNormalise(Cross(Minus(m_mesh.positions[c[1]], p0), Minus(m_mesh.positions[c[2]], p0)));
    for (U32 k = 0; k < 3; ++k) {
      Vector3& sum = sums[c[k]];
      sum = Vector3{sum.x + normal.x, sum.y + normal.y, sum.z + normal.z};
      ++counts[c[k]];
    }
  }
  AuthorArray<Vector3> normals;
  if (IFXFAILURE(normals.Allocate(n))) return false;
  for (U32 i = 0; i < n; ++i) {
    Vector3 normal{0.0f, 0.0f, 1.0f};
    if (counts[i] != 0) {
      const F32 count = static_cast<F32>(counts[i]);
      const Vector3 mean{sums[i].x / count, sums[i].y / count, sums[i].z / count};
      const F32 length = MRMLength(mean);
      if (length > 0.0f) normal = MRMNormalise(mean);
    }
    normals[i] = normal;
  }
  m_mesh.normals = std::move(normals);
  m_mesh.normalCount = n;
  m_instance.header.normalCount = n;
  m_mesh.flags |= MRMMesh::kNormalPerPosition;
  return true;
}
