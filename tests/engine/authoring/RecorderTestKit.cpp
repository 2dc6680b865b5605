/*
 * Builds inputs for recorded generation runs and flattens what they leave into plain vectors that
 * tests can compare with ==. MakeSphere supplies a mesh with normals and a texture seam,
 * ParamsWithMode the settings, and RunRecorded runs the generator on an instance made from the
 * mesh. StateOf then captures a mesh's counts and indices, and DumpRecords does the same for the
 * contraction records.
 */
#include "RecorderTestKit.h"

#include <cmath>
#include <random>

#include "Pi.h"

RecordedGeneration RunRecorded(const MRMMesh& mesh, const MRMAuthorParams* params) {
  return RunRecordedWith<ContractionRecorder>(mesh, params);
}

// Only counts and indices are captured, so two meshes that differ just in coordinate or normal
// values compare equal.
MeshState StateOf(const MRMMesh& mesh) {
  MeshState state;
  state.positions = mesh.positionCount;
  state.faces = mesh.faceCount;
  state.normals = mesh.normalCount;
  state.texCoords = mesh.texCoordCount;
  // A face beyond the end of the attribute array still adds its corners but no normal or texture
  // indices, so those vectors can be shorter than corners.
  for (U32 face = 0; face < mesh.faceCount && face < mesh.faces.Count(); ++face) {
    for (U32 c = 0; c < 3; ++c) state.corners.push_back(mesh.faces[face].position[c]);
    if (face < mesh.faceAttributes.Count()) {
      for (U32 c = 0; c < 3; ++c) {
        state.normalIndex.push_back(mesh.faceAttributes[face].normal[c]);
        state.texIndex.push_back(mesh.faceAttributes[face].texCoord[c]);
      }
    }
  }
  return state;
}

void AddNormals(MRMMesh& mesh, const std::vector<Vector3>& normals, const std::vector<Corners3>& indices) {
  // Normal indices are stored in the face records, which must exist before the loop below writes
  // them; indices needs an entry for each face.
  if (!(mesh.flags & MRMMesh::kFaceAttributes)) AddFaceRecords(mesh, {}, 1);
  mesh.normalCount = static_cast<U32>(normals.size());
  (void)mesh.normals.Allocate(normals.size());
  for (U32 i = 0; i < normals.size(); ++i) mesh.normals[i] = normals[i];
  for (U32 face = 0; face < mesh.faceCount; ++face) {
    for (U32 c = 0; c < 3; ++c) mesh.faceAttributes[face].normal[c] = indices[face][c];
  }
}

MRMMeshPtr MakeSphere(U32 rings, U32 segments, U32 seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<F32> bump(-0.02f, 0.02f);
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<MRMTexCoord> uv;
  // Rows 0..rings of segments + 1 positions; the last column repeats the first
  // position (a texture seam), the poles are rows of coincident positions.
  for (U32 i = 0; i <= rings; ++i) {
    // The half step keeps theta off 0 and pi: rings = 4 gives rows at 18, 54, 90, 126 and 162
    // degrees.
    const F64 theta = kPi64 * (static_cast<F64>(i) + 0.5) / (rings + 1);
    for (U32 j = 0; j <= segments; ++j) {
      const F64 phi = 2.0 * kPi64 * (j % segments) / segments;
      // The last column draws no bump, so the random sequence advances once per distinct position;
      // its unbumped radius is overwritten after the loops.
      const F32 r = 10.0f * (1.0f + ((j % segments) == j ? bump(random) : 0.0f));
      const Vector3 n{static_cast<F32>(std::sin(theta) * std::cos(phi)), static_cast<F32>(std::sin(theta) * std::sin(phi)),
                      static_cast<F32>(std::cos(theta))};
      positions.push_back({n.x * r, n.y * r, n.z * r});
      normals.push_back(n);
      uv.push_back({static_cast<F32>(j) / segments, static_cast<F32>(i) / rings});
    }
  }
  // Seam positions share the first column's position exactly.
  for (U32 i = 0; i <= rings; ++i) positions[i * (segments + 1) + segments] = positions[i * (segments + 1)];
  std::vector<Corners3> faces;
  const U32 stride = segments + 1;
  for (U32 i = 0; i < rings; ++i) {
    for (U32 j = 0; j < segments; ++j) {
      // With segments = 4 the stride is 5, so i = 1, j = 2 gives a = 7 and the triangles (7, 12,
      // 13) and (7, 13, 8), both wound to face outwards.
      const U32 a = i * stride + j;
      faces.push_back({a, a + stride, a + stride + 1});
      faces.push_back({a, a + stride + 1, a + 1});
    }
  }
  MRMMeshPtr mesh = MakeMesh(positions, faces);
  std::vector<Corners3> indices = faces;  // normals and texture coordinates indexed like positions
  AddFaceRecords(*mesh, {}, 1, indices, uv);
  AddNormals(*mesh, normals, indices);
  return mesh;
}

MRMAuthorParams ParamsWithMode(I32 mode, F32* errors) {
  MRMAuthorParams params;
  params.SetModeAndCreaseAngle(mode, 75.0f);
  // The caller keeps ownership of errors; null leaves the output flag as it was.
  if (errors != nullptr) {
    params.flags |= MRMAuthorParams::kErrorOutput;
    params.errorOutput = errors;
  }
  return params;
}

RecordDump DumpRecords(const ContractionRecordHeader& header) {
  RecordDump dump;
  dump.words = {static_cast<I32>(header.recordCount), static_cast<I32>(header.faceCount),
                static_cast<I32>(header.normalCount), static_cast<I32>(header.texCoordCount)};
  for (U32 k = 0; k < header.recordCount; ++k) {
    const ContractionRecord& r = header.records[k];
    // updateCount precedes the updates, so a list's length shows in the dump: one record with two
    // updates gives 4 + 6 + 8 = 18 words.
    for (I32 word : {r.addedPosition, r.parentPosition, static_cast<I32>(r.facesAdded), static_cast<I32>(r.normalsAdded),
                     static_cast<I32>(r.texCoordsAdded), static_cast<I32>(r.updateCount)}) {
      dump.words.push_back(word);
    }
    for (U32 u = 0; u < r.updateCount; ++u) {
      const ContractionUpdate& update = r.updates[u];
      for (I32 word : {update.face, update.kind, update.afterContraction, update.beforeContraction}) {
        dump.words.push_back(word);
      }
    }
  }
  return dump;
}
