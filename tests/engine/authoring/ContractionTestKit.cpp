/*
 * Builds meshes in memory and runs the generator over them while logging each contraction it
 * reports. MakeGrid computes positions and triangles and hands them to MakeMesh; AddFaceRecords
 * extends such a mesh in place and relies on its faceCount. Generate attaches a LoggingRecorder to
 * an MRMGenerator, then copies the events, statistics and order errors out, because both objects
 * end with the call. The recorder accepts Record and FinishRecord in turn, with base records
 * standing alone, then Finish, then FinishNormals; a departure from that order only raises
 * `misordered`, so the run goes on.
 */
#include "ContractionTestKit.h"

MRMMeshPtr MakeMesh(const std::vector<Vector3>& positions, const std::vector<Corners3>& faces) {
  MRMMeshPtr mesh(NewMRMMesh());
  mesh->positionCount = static_cast<U32>(positions.size());
  mesh->faceCount = static_cast<U32>(faces.size());
  // Both counts must be set by now, since the allocation is given nothing but the record. On
  // failure the smart pointer destroys the partly built record and the caller gets null.
  if (IFXFAILURE(AllocateMRMMeshArrays(*mesh, true))) return nullptr;
  for (U32 i = 0; i < positions.size(); ++i) mesh->positions[i] = positions[i];
  for (U32 i = 0; i < faces.size(); ++i) {
    for (U32 c = 0; c < 3; ++c) mesh->faces[i].position[c] = faces[i][c];
  }
  return mesh;
}

void AddFaceRecords(MRMMesh& mesh, const std::vector<U32>& materials, U32 materialCount,
                    const std::vector<Corners3>& texCoordIndices, const std::vector<MRMTexCoord>& texCoords) {
  mesh.flags |= MRMMesh::kFaceAttributes;
  mesh.materialCount = materialCount;
  mesh.texCoordCount = static_cast<U32>(texCoords.size());
  (void)mesh.faceAttributes.Allocate(mesh.faceCount);
  (void)mesh.texCoords.Allocate(texCoords.size());
  for (U32 i = 0; i < texCoords.size(); ++i) mesh.texCoords[i] = texCoords[i];
  for (U32 face = 0; face < mesh.faceCount; ++face) {
    MRMFaceAttributes& record = mesh.faceAttributes[face];
    // A non-empty list needs one entry per face, because the index is not checked; the same holds
    // for `texCoordIndices`.
    record.materialId = materials.empty() ? 0 : materials[face];
    for (U32 c = 0; c < 3; ++c) {
      record.texCoord[c] = texCoordIndices.empty() ? MRMFaceAttributes::kNoTexCoord : texCoordIndices[face][c];
    }
  }
}

MRMMeshPtr MakeGrid(U32 rows, U32 columns, F32 scale, const std::function<F32(U32, U32)>& height) {
  std::vector<Vector3> positions;
  std::vector<Corners3> faces;
  for (U32 i = 0; i <= rows; ++i) {
    for (U32 j = 0; j <= columns; ++j) {
      const F32 z = height ? height(i, j) : 0.0f;
      positions.push_back({static_cast<F32>(j) * scale, static_cast<F32>(i) * scale, z * scale});
    }
  }
  const U32 stride = columns + 1;
  for (U32 i = 0; i < rows; ++i) {
    for (U32 j = 0; j < columns; ++j) {
      // With 3 columns the stride is 4, so quad (1, 2) has a = 6 and gives {6, 7, 11} and {6, 11,
      // 10}, both wound the same way.
      const U32 a = i * stride + j;
      faces.push_back({a, a + 1, a + stride + 1});
      faces.push_back({a, a + stride + 1, a + stride});
    }
  }
  return MakeMesh(positions, faces);
}

std::ostream& operator<<(std::ostream& out, const ContractionEvent& event) {
  out << "(" << event.survivor << " <- " << event.removed << " P[";
  for (U32 face : event.collapsing) out << " " << face;
  out << " ] M[";
  for (U32 face : event.moved) out << " " << face;
  return out << " ])";
}

bool LoggingRecorder::Initialize(MRMGenerator& generator, const MRMRecorderSettings& given) {
  m_generator = &generator;
  settings = given;
  ++initialized;
  return true;
}

bool LoggingRecorder::Record(U32 survivor, U32 removed, const MRMPairFaceSet& collapsing, const MRMFaceList& moved) {
  if (onRecord) onRecord(*m_generator);
  if (m_open || finished != 0) ++misordered;
  ContractionEvent event{survivor, removed, {}, {}};
  for (U32 face : collapsing) event.collapsing.push_back(m_generator->Face(face).faceIndex);
  for (U32 face : moved) event.moved.push_back(m_generator->Face(face).faceIndex);
  events.push_back(event);
  // A base record names one vertex twice and gets no FinishRecord, so it must not leave a
  // contraction open.
  m_open = survivor != removed;
  return true;
}

bool LoggingRecorder::FinishRecord(U32 survivor, const MRMFaceList& moved) {
  std::vector<U32> faces;
  for (U32 face : moved) faces.push_back(m_generator->Face(face).faceIndex);
  // `m_open` is tested first: it implies at least one event, without which back() would be
  // undefined.
  if (!m_open || events.back().survivor != survivor || events.back().moved != faces) ++misordered;
  m_open = false;
  return true;
}

bool LoggingRecorder::Finish() {
  if (m_open || finishedNormals != 0) ++misordered;
  ++finished;
  return true;
}

bool LoggingRecorder::FinishNormals() {
  if (finished != 1) ++misordered;
  ++finishedNormals;
  return true;
}

GenerationLog Generate(MRMMesh& mesh, const MRMAuthorParams* params,
                       const std::function<void(const MRMGenerator&)>& onRecord) {
  LoggingRecorder recorder;
  recorder.onRecord = onRecord;
  MRMGenerator generator(mesh, &recorder);
  GenerationLog log;
  log.setUp = generator.SetUp(params);
  log.completed = generator.Run();
  log.events = recorder.events;
  log.stats = generator.Stats();
  log.misordered = recorder.misordered;
  return log;
}
