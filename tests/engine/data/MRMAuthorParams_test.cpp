#include "MRMAuthorParams.h"

#include <gtest/gtest.h>

#include "MemoryHooks.h"

namespace {

U32* NewList(U32 count) { return static_cast<U32*>(MemoryHooks::Allocate(count * sizeof(U32))); }

TEST(MRMAuthorParamsTest, Defaults) {
  MRMAuthorParams params;
  EXPECT_EQ(params.size, sizeof(MRMAuthorParams));
  EXPECT_EQ(params.flags, 0x180u);
  EXPECT_EQ(params.normalMode, 1);
  EXPECT_EQ(params.creaseAngle, 75.0f);
  EXPECT_EQ(params.virtualPairThreshold, 0.0f);
  EXPECT_EQ(params.virtualPairMode, 0);
  EXPECT_EQ(params.progressCallback, nullptr);
  EXPECT_EQ(params.callbackPeriod, 0);
  EXPECT_EQ(params.protectedVertexCount, 0u);
  EXPECT_EQ(params.protectedVertices, nullptr);
  EXPECT_EQ(params.metricSwitchCount, 0);
  EXPECT_EQ(params.errorOutput, nullptr);

  params.flags = 0x3FF;
  params.creaseAngle = 10.0f;
  params.SetModeAndCreaseAngle(0, 30.0f);
  EXPECT_EQ(params.normalMode, 0);
  EXPECT_EQ(params.creaseAngle, 30.0f);
  params.Reset();
  EXPECT_EQ(params.flags, 0x180u);
  EXPECT_EQ(params.creaseAngle, 75.0f);
}

// Lists handed over belong to the record; copies only refer to them, and a
// caller's list is never freed. ASan sees any double or missing free.
TEST(MRMAuthorParamsTest, OwnsOnlyWhatIsHandedOver) {
  U32 callers[2] = {4, 5};
  MRMAuthorParams params;
  params.protectedVertices = callers;
  params.protectedVertexCount = 2;
  params.Reset();  // a caller's list is left alone

  params.AdoptProtectedVertices(NewList(3), 3);
  EXPECT_EQ(params.flags & MRMAuthorParams::kProtectedVertices, MRMAuthorParams::kProtectedVertices);
  EXPECT_EQ(params.protectedVertexCount, 3u);
  params.AdoptProtectedVertices(NewList(1), 1);  // frees the first list
  params.AdoptErrorOutput(static_cast<F32*>(MemoryHooks::Allocate(8)));
  EXPECT_EQ(params.flags & MRMAuthorParams::kErrorOutput, MRMAuthorParams::kErrorOutput);
  {
    MRMAuthorParams copy(params);
    EXPECT_EQ(copy.protectedVertices, params.protectedVertices);
    EXPECT_EQ(copy.errorOutput, params.errorOutput);
    MRMAuthorParams assigned;
    assigned = copy;
    EXPECT_EQ(assigned.protectedVertexCount, 1u);
  }
  params.protectedVertices[0] = 9;  // still alive after the copies went
  params.Reset();
  EXPECT_EQ(params.protectedVertices, nullptr);
}

}  // namespace
