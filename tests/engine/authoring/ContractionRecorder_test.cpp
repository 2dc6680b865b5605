// Contraction records: what each record holds, the progressive order, and
// applying records in both directions.

#include <gtest/gtest.h>

#include "MRMSharedState.h"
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
