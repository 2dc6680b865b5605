#include <gtest/gtest.h>

#include "ContractionTestKit.h"
#include "MRMSharedState.h"

namespace {

using Events = std::vector<ContractionEvent>;

class SequenceTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSharedMRMStateForTests(); }
};

// Right triangle 0 (0,0,0), 1 (1,0,0), 2 (0,1,0). Every vertex is on the
// border; with the border planes y = 0 (weight 3), x = 0 and x + y = 1:
// pair 0-1 costs 1.5 at vertex 0, pair 2-0 1.5 at vertex 0, pair 1-2 3 at
// either end. 0-1 goes first (queued first among the equal costs), the face
// collapses, 1-2 merges into 2-0, which then has no faces: vertex 2 is loose
// and goes at cost 0, and vertex 0 is the base.
TEST_F(SequenceTest, SingleTriangle) {
  MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  const GenerationLog log = Generate(*mesh);
  EXPECT_TRUE(log.setUp);
  EXPECT_TRUE(log.completed);
  EXPECT_EQ(log.misordered, 0u);
  EXPECT_EQ(log.events, (Events{{0, 1, {0}, {}}, {0, 2, {}, {}}, Base(0)}));
}

}  // namespace
