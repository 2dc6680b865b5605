// A skinned model's chunks: the chain's skeleton poses the meshes once,
// before the first chunk, and a reader rebuilds every vertex the encoder
// sent, step after step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ClodDecoder.h"
#include "ClodDeclaration.h"
#include "ClodGeometry.h"
#include "ClodIndexBlocks.h"
#include "ClodSequence.h"
#include "ClodTestKit.h"
#include "ComponentRegistry.h"
#include "IFXDataBlockQueue.h"
#include "IFXMesh.h"
#include "IFXSkeletonModifier.h"

namespace clod_posing_test {

namespace {

using namespace clod_test;

using Payloads = std::vector<std::vector<U8>>;

Payloads Drain(IFXDataBlockQueue& queue) {
  Payloads payloads;
  for (IFXRESULT result = IFX_SUCCESS; result == IFX_SUCCESS;) {
    IFXPtr<IFXDataBlock> block;
    result = queue.GetNextBlock(block.ReceiveTyped());
    if (IFXSUCCESS(result)) payloads.push_back(writer_test::Describe(*block).payload);
  }
  return payloads;
}

// The resource's blocks as the encoder writes them.
Payloads EncodeResource(ClodModel& model, IFXRESULT& result) {
  IFXPtr<IFXDataBlockQueue> queue;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXDataBlockQueue, queue), IFX_SUCCESS);
  ClodState state;
  result = clod::EncodeModelResource(state, *model.Head(), KitString("Round"), 1000, *queue);
  return Drain(*queue);
}

// The control: the same blocks written chunk by chunk, the skeleton asked to
// pose the meshes before every chunk.
Payloads EncodePosingEveryChunk(ClodModel& model, IFXModifier& skeleton, IFXRESULT& result) {
  IFXPtr<IFXDataBlockQueue> queue;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXDataBlockQueue, queue), IFX_SUCCESS);
  IFXPtr<IFXSkeletonModifier> modifier;
  EXPECT_EQ(IFXQuery(&skeleton, modifier), IFX_SUCCESS);
  const KitString name("Round");
  ClodState state;
  clod::ModelExtent extent;
  result = clod::CheckModel(model.group, model.records, extent);
  if (IFXSUCCESS(result)) {
    result = clod::WriteDeclaration(state, *model.resource, *model.data, name, 1000, extent, *queue);
  }
  if (IFXSUCCESS(result)) result = clod::WriteMeshIndex(state, name, *queue);
  if (IFXSUCCESS(result)) result = clod::WriteUpdateRecords(state, *model.resource, name, *queue);
  for (U32 k = 0; result == IFX_SUCCESS; ++k) {
    modifier->DeformMeshes(model.group);
    result = clod::WriteChunk(state, *model.resource, name, k + 1, clod::kChunkLimits[std::min(k, 4u)], *queue);
  }
  if (result == IFX_W_LAST_BLOCK) result = IFX_SUCCESS;
  return Drain(*queue);
}

// Decodes the blocks; with `check`, after every step each vertex rebuilt so
// far must hold the position the encoder left in `sent` (the value it
// predicted from). `vertices` receives the vertex count after each step.
// "" or the first fault.
std::string Decode(const Payloads& blocks, ClodModel& sent, bool check, DecodedModel& out,
                   std::vector<size_t>& vertices) {
  ClodDecoder decoder;
  decoder.afterStep = [&](U32 resolution) -> std::string {
    const DecodedMesh& mesh = decoder.model.meshes[0];
    vertices.push_back(mesh.positions.size() / 3);
    MeshIterator it;
    sent.group->GetMesh(0)->GetPositionIterator(it);
    for (U32 v = 0; check && v < mesh.positions.size() / 3; ++v) {
      if (std::memcmp(static_cast<U8*>(it.GetPointer()) + v * it.GetStride(), &mesh.positions[3 * v], 12) != 0) {
        return "position " + std::to_string(v) + " differs at " + std::to_string(resolution);
      }
    }
    return "";
  };
  const std::string fault = decoder.Decode(blocks);
  out = decoder.model;
  return fault;
}

// Posing again before a later chunk would put back the vertices already
// sent in place of the values a reader rebuilt, and the steps after the
// first chunk would be predicted from values no reader has: the control,
// posed before every chunk, rebuilds the first chunk's vertices and then
// another mesh. Over 255 steps, so that a second chunk follows the first.
TEST(ClodPosing, TheSkeletonPosesTheMeshesBeforeTheFirstChunkOnly) {
  auto make = [] { return MakeModel(MakeGridFixture(20, 20, 1, 5), true, true); };
  DecodedModel decoded[2];
  std::vector<size_t> vertices[2];
  for (bool everyChunk : {false, true}) {
    std::unique_ptr<ClodModel> sent = make();
    IFXPtr<IFXModifier> skeleton = MakePosingSkeleton(*sent->group);
    ASSERT_EQ(sent->resource->AppendModifier(skeleton.Get()), IFX_SUCCESS);
    IFXRESULT result = IFX_SUCCESS;
    const Payloads blocks =
        everyChunk ? EncodePosingEveryChunk(*sent, *skeleton, result) : EncodeResource(*sent, result);
    ASSERT_EQ(result, IFX_SUCCESS) << everyChunk;
    EXPECT_EQ(Decode(blocks, *sent, !everyChunk, decoded[everyChunk], vertices[everyChunk]), "");
    EXPECT_EQ(DeformedGroups(skeleton.Get()).size(), everyChunk ? decoded[1].chunkSteps.size() + 1 : 1u);
  }
  ASSERT_GT(decoded[0].resolutions, 255u);
  ASSERT_GT(decoded[0].chunkSteps.size(), 1u);
  EXPECT_EQ(decoded[0].chunkSteps, decoded[1].chunkSteps);
  for (const auto& weights : decoded[0].meshes[0].weights) {
    EXPECT_EQ(weights, (std::vector<std::pair<U32, U32>>{{0, 0}}));
  }
  // Equal through the first chunk, apart after it.
  const std::vector<F32>& mended = decoded[0].meshes[0].positions;
  const std::vector<F32>& control = decoded[1].meshes[0].positions;
  ASSERT_EQ(mended.size(), control.size());
  const size_t firstChunk = 3 * vertices[0][254];
  EXPECT_TRUE(std::equal(mended.begin(), mended.begin() + firstChunk, control.begin()));
  EXPECT_FALSE(std::equal(mended.begin() + firstChunk, mended.end(), control.begin() + firstChunk));
}

// A model without resolution steps still has its meshes posed, once.
TEST(ClodPosing, AModelWithoutStepsIsPosedOnce) {
  HandMesh mesh = TwoTriangles();
  mesh.changes.clear();
  auto model = MakeModel({mesh}, 0, false);
  IFXPtr<IFXModifier> skeleton = MakePosingSkeleton(*model->group);
  ASSERT_EQ(model->resource->AppendModifier(skeleton.Get()), IFX_SUCCESS);
  IFXRESULT result = IFX_SUCCESS;
  EXPECT_FALSE(EncodeResource(*model, result).empty());
  EXPECT_EQ(result, IFX_SUCCESS);
  EXPECT_EQ(DeformedGroups(skeleton.Get()).size(), 1u);
}

}  // namespace

}  // namespace clod_posing_test
