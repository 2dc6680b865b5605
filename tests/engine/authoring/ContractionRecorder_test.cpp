// Contraction records: what each record holds, the progressive order, and
// applying records in both directions.

#include <gtest/gtest.h>

#include "MRMSharedState.h"
#include "Pi.h"
#include "RecorderTestKit.h"

namespace {

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSharedMRMStateForTests(); }
};

// The single triangle contracts as (0 <- 1, the face collapses), (0 <- 2),
// base 0 (see the generator's sequences). Made last, the base is record 0;
// vertex 2 (faceless) is record 1 and vertex 1 (with the face) record 2. The
// face (0, 1, 2) reads (0, 2, 1) in progressive indices.
TEST_F(RecorderTest, SingleTriangle) {
  MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  RecordedGeneration run = RunRecorded(*mesh);
  ASSERT_TRUE(run.completed);
  const ContractionRecordHeader& header = run.instance->header;
  ASSERT_EQ(header.recordCount, 3u);
  EXPECT_EQ(header.faceCount, 1u);
  struct Expected {
    I32 added, parent;
    U32 faces;
  };
  const Expected expected[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}};
  for (U32 k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const ContractionRecord& record = header.records[k];
    EXPECT_EQ(record.addedPosition, expected[k].added);
    EXPECT_EQ(record.parentPosition, expected[k].parent);
    EXPECT_EQ(record.facesAdded, expected[k].faces);
    EXPECT_EQ(record.updateCount, 0u);
    EXPECT_EQ(record.updates, nullptr);
  }
  const MRMMesh& out = *run.instance->mesh;
  EXPECT_EQ(run.instance->vertexMap[0], 0);
  EXPECT_EQ(run.instance->vertexMap[1], 2);
  EXPECT_EQ(run.instance->vertexMap[2], 1);
  EXPECT_EQ(run.instance->faceMap[0], 0);
  EXPECT_EQ(out.positions[1], (Vector3{0, 1, 0}));
  EXPECT_EQ(out.positions[2], (Vector3{1, 0, 0}));

  const MeshState full = StateOf(out);
  EXPECT_EQ(full.corners, (std::vector<U32>{0, 2, 1}));
  MRMMesh& replay = *run.instance->mesh;
  ContractionRecorder::ApplyRecords(header, replay, 0);
  EXPECT_EQ(StateOf(replay), MeshState{});
  ContractionRecorder::ApplyRecords(header, replay, 3);
  EXPECT_EQ(StateOf(replay), full);
}

}  // namespace

namespace {

struct RoundTripCase {
  const char* name;
  U32 rings, segments;
  I32 mode;
};

// Down to k and back up restores the mesh; forward from nothing to k and
// backward from full to k meet in the same state.
TEST_F(RecorderTest, ApplyRecordsRoundTrip) {
  for (const RoundTripCase& c : {RoundTripCase{"sphere mode 1", 9, 14, 1}, RoundTripCase{"sphere mode 0", 7, 11, 0},
                                 RoundTripCase{"sphere mode 2", 6, 10, 2}}) {
    SCOPED_TRACE(c.name);
    MRMMeshPtr mesh = MakeSphere(c.rings, c.segments, c.rings * 31 + c.segments);
    MRMAuthorParams params = ParamsWithMode(c.mode);
    RecordedGeneration run = RunRecorded(*mesh, &params);
    ASSERT_TRUE(run.completed);
    MRMMesh& out = *run.instance->mesh;
    const ContractionRecordHeader& header = run.instance->header;
    EXPECT_EQ(out.positionCount, header.recordCount);
    EXPECT_EQ(out.faceCount, header.faceCount);
    EXPECT_EQ(out.normalCount, header.normalCount);
    EXPECT_EQ(out.texCoordCount, header.texCoordCount);
    const MeshState full = StateOf(out);
    for (U32 k : {0u, 1u, header.recordCount / 3, header.recordCount - 1}) {
      SCOPED_TRACE(k);
      ContractionRecorder::ApplyRecords(header, out, k);
      const MeshState backward = StateOf(out);
      EXPECT_EQ(backward.positions, k);
      ContractionRecorder::ApplyRecords(header, out, 0);
      ContractionRecorder::ApplyRecords(header, out, k);
      EXPECT_EQ(StateOf(out), backward);
      ContractionRecorder::ApplyRecords(header, out, header.recordCount + 5);
      EXPECT_EQ(StateOf(out), full);
    }
    // In progressive order every face of the first k positions uses only
    // positions below k.
    ContractionRecorder::ApplyRecords(header, out, header.recordCount / 2);
    for (U32 f = 0; f < out.faceCount; ++f) {
      for (U32 corner : out.faces[f].position) EXPECT_LT(corner, out.positionCount);
    }
    ContractionRecorder::ApplyRecords(header, out, header.recordCount);
  }
}

// Normal mode 1 numbers normals by first use; one that no face uses is
// dropped. A mesh without texture coordinates (every corner 9999999) keeps
// them as they are.
TEST_F(RecorderTest, ReorderDropsUnusedNormalsAndSkipsMissingTexCoords) {
  MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
  AddNormals(*mesh, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 1, 1}, {1, 1, 1}});
  RecordedGeneration run = RunRecorded(*mesh);
  ASSERT_TRUE(run.completed);
  const MRMMesh& out = *run.instance->mesh;
  EXPECT_EQ(out.normalCount, 1u);
  EXPECT_EQ(run.instance->header.normalCount, 1u);
  EXPECT_EQ(out.normals[0], (Vector3{0, 0, 1}));
  U32 normalsAdded = 0, texAdded = 0;
  for (U32 k = 0; k < run.instance->header.recordCount; ++k) {
    normalsAdded += run.instance->header.records[k].normalsAdded;
    texAdded += run.instance->header.records[k].texCoordsAdded;
  }
  EXPECT_EQ(normalsAdded, 1u);
  EXPECT_EQ(texAdded, 0u);
  EXPECT_EQ(out.texCoordCount, 0u);
  for (U32 f = 0; f < out.faceCount; ++f) {
    for (U32 c = 0; c < 3; ++c) {
      EXPECT_EQ(out.faceAttributes[f].normal[c], 0u);
      EXPECT_EQ(out.faceAttributes[f].texCoord[c], MRMFaceAttributes::kNoTexCoord);
    }
  }
}

// One error value per record in the order records are made: a contraction
// with no moved face writes the distance between its two positions, a base
// record 0; entries past the records are not touched.
TEST_F(RecorderTest, ErrorOutput) {
  MRMMeshPtr mesh =
      MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {9, 9, 9}}, {{0, 1, 2}, {3, 4, 5}});
  std::vector<F32> errors(7, -7.0f);
  MRMAuthorParams params = ParamsWithMode(1, errors.data());
  RecordedGeneration run = RunRecorded(*mesh, &params);
  ASSERT_TRUE(run.completed);
  EXPECT_EQ(errors, (std::vector<F32>{1, 1, 0, 4, 4, 0, -7}));
}

// Normal mode 0: one unit normal per output position, averaged from the
// faces around it, and flag 0x100. Mode 2 keeps the normals and the faces'
// normal indices.
TEST_F(RecorderTest, NormalModes) {
  MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}});
  AddNormals(*mesh, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 2}, {2, 1, 0}, {1, 1, 1}});
  {
    MRMAuthorParams params = ParamsWithMode(0);
    RecordedGeneration run = RunRecorded(*mesh, &params);
    ASSERT_TRUE(run.completed);
    const MRMMesh& out = *run.instance->mesh;
    EXPECT_EQ(out.positionCount, 5u);  // position 5 is in no face
    EXPECT_EQ(out.normalCount, 5u);
    EXPECT_EQ(run.instance->header.normalCount, 5u);
    EXPECT_TRUE(out.flags & MRMMesh::kNormalPerPosition);
    const I32 apex = run.instance->vertexMap[4];  // only in face 2, in the plane x = 0
    EXPECT_EQ(out.normals[static_cast<U32>(apex)], (Vector3{1, 0, 0}));
    const I32 corner = run.instance->vertexMap[1];  // only in face 0, in z = 0
    EXPECT_EQ(out.normals[static_cast<U32>(corner)], (Vector3{0, 0, 1}));
  }
  {
    MRMAuthorParams params = ParamsWithMode(2);
    RecordedGeneration run = RunRecorded(*mesh, &params);
    ASSERT_TRUE(run.completed);
    const MRMMesh& out = *run.instance->mesh;
    EXPECT_FALSE(out.flags & MRMMesh::kNormalPerPosition);
    EXPECT_EQ(out.normalCount, 3u);
    EXPECT_EQ(out.normals[2], (Vector3{0, 1, 0}));
    for (U32 input = 0; input < 3; ++input) {
      const U32 face = static_cast<U32>(run.instance->faceMap[input]);
      for (U32 c = 0; c < 3; ++c) {
        EXPECT_EQ(out.faceAttributes[face].normal[c], mesh->faceAttributes[input].normal[c]);
      }
    }
  }
}

// The quad contracts first as (1 <- 0): face 0 (0, 1, 2) collapses and face 1
// (0, 2, 3) moves its corner 0 to vertex 1. Face 1's coordinate there (index
// 3) has the (u, v) of face 0's at vertex 0 (index 0), so it takes face 0's
// coordinate at vertex 1: update (face 1, 7, after, 3). With face 0's
// coordinate at vertex 1 set to 9999999, that value is kept through the
// re-order; with different materials nothing is borrowed.
TEST_F(RecorderTest, TexCoordBorrowing) {
  struct Case {
    const char* name;
    U32 face0AtVertex1;
    U32 material1;
    bool borrows;
  };
  for (const Case& c : {Case{"borrowed", 1, 0, true}, Case{"no coordinate kept", MRMFaceAttributes::kNoTexCoord, 0, true},
                        Case{"other material", 1, 1, false}}) {
    SCOPED_TRACE(c.name);
    ResetSharedMRMStateForTests();
    MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    AddFaceRecords(*mesh, {0, c.material1}, 2, {{0, c.face0AtVertex1, 2}, {3, 2, 4}},
                   {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {0, 1}});
    RecordedGeneration run = RunRecorded(*mesh);
    ASSERT_TRUE(run.completed);
    const ContractionRecordHeader& header = run.instance->header;
    const ContractionRecord& first = header.records[run.instance->vertexMap[0]];
    ASSERT_EQ(first.parentPosition, run.instance->vertexMap[1]);
    std::vector<ContractionUpdate> tex;
    for (U32 u = 0; u < first.updateCount; ++u) {
      if (first.updates[u].kind >= 7) tex.push_back(first.updates[u]);
    }
    ASSERT_EQ(tex.size(), c.borrows ? 1u : 0u);
    if (!c.borrows) continue;
    EXPECT_EQ(tex[0].face, run.instance->faceMap[1]);
    EXPECT_EQ(tex[0].kind, 7);
    const MRMMesh& out = *run.instance->mesh;
    if (c.face0AtVertex1 == MRMFaceAttributes::kNoTexCoord) {
      EXPECT_EQ(tex[0].afterContraction, static_cast<I32>(MRMFaceAttributes::kNoTexCoord));
    } else {
      // Both indices are renumbered; their (u, v) are what they were.
      EXPECT_EQ(out.texCoords[static_cast<U32>(tex[0].afterContraction)].u, 1.0f);
      EXPECT_EQ(out.texCoords[static_cast<U32>(tex[0].beforeContraction)].v, 0.0f);
    }
    EXPECT_LT(static_cast<U32>(tex[0].beforeContraction), out.texCoordCount);
  }
}

}  // namespace

namespace {

// A cone of 70,000 faces around apex 0 (0, 0, 1) with position 1 half way
// down its seam. Every other position is protected, so the first
// contraction moves the apex into position 1 and takes 69,999 faces along:
// one record of more than 65535 updates, all kept, that undoes and redoes
// the move.
TEST_F(RecorderTest, RecordWithMoreThan65535Updates) {
  constexpr U32 kRim = 70000;
  std::vector<Vector3> positions{{0, 0, 1}, {0.5f, 0, 0.5f}};
  for (U32 i = 0; i < kRim; ++i) {
    const F64 angle = 2.0 * kPi64 * (i + 1) / (kRim + 1);
    positions.push_back({static_cast<F32>(std::cos(angle)), static_cast<F32>(std::sin(angle)), 0});
  }
  std::vector<Corners3> faces;
  for (U32 i = 0; i + 1 < kRim; ++i) faces.push_back({0, 2 + i, 3 + i});
  faces.push_back({0, 1 + kRim, 1});
  faces.push_back({0, 1, 2});
  faces.push_back({1, 1 + kRim, 2});
  MRMMeshPtr mesh = MakeMesh(positions, faces);
  std::vector<U32> protect;
  for (U32 i = 1; i < positions.size(); ++i) protect.push_back(i);
  MRMAuthorParams params;
  params.flags |= MRMAuthorParams::kProtectedVertices;
  params.protectedVertexCount = static_cast<U32>(protect.size());
  params.protectedVertices = protect.data();

  const RecordedGeneration run = RunRecorded(*mesh, &params);
  ASSERT_TRUE(run.completed);
  const I32* vertexMap = run.instance->vertexMap.Data();
  const ContractionRecord& record = run.instance->header.records[vertexMap[0]];
  EXPECT_EQ(record.addedPosition, vertexMap[0]);
  EXPECT_EQ(record.parentPosition, vertexMap[1]);
  EXPECT_EQ(record.facesAdded, 2u);
  ASSERT_EQ(record.updateCount, kRim - 1);
  EXPECT_EQ(run.capacity, 3u * (kRim - 1) + 200);
  MRMMesh& copy = *run.instance->mesh;
  auto apex = [&](U32 face) { return static_cast<I32>(copy.faces[run.instance->faceMap[face]].position[0]); };
  for (U32 f = 0; f < kRim - 1; ++f) ASSERT_EQ(apex(f), vertexMap[0]);
  ContractionRecorder::ApplyRecord(copy, record, ContractionRecorder::kCoarsen);
  for (U32 f = 0; f < kRim - 1; ++f) ASSERT_EQ(apex(f), vertexMap[1]);
  ContractionRecorder::ApplyRecord(copy, record, ContractionRecorder::kRefine);
  for (U32 f = 0; f < kRim - 1; ++f) ASSERT_EQ(apex(f), vertexMap[0]);
}

}  // namespace
