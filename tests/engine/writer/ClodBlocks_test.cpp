// The CLOD blocks of a model resource as the modifier encoder queues them:
// the declaration, the mesh index, the update records and the chunks, their
// bytes worked out by hand.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "BoundingSphere.h"
#include "ClodDeclaration.h"
#include "ClodGeometry.h"
#include "ClodIndexBlocks.h"
#include "ClodTestKit.h"
#include "ComponentRegistry.h"
#include "IFXDataBlockQueue.h"
#include "IFXMarker.h"
#include "IFXMesh.h"
#include "IFXModifierEncoder.h"
#include "MeshAdjacency.h"
#include "ResolutionUpdateBuilder.h"
#include "W3dFileReader.h"

namespace clod_blocks_test {

namespace {

using namespace clod_test;
using w3d_test::ExpectedBytes;
using writer_test::DrainedBlock;

using w3d_test::kClodDeclarationBlock;
using w3d_test::kClodMeshIndexBlock;
using w3d_test::kClodProgressiveBlock;
using w3d_test::kClodUpdateRecordBlock;

// The code and the blocks answer different questions: a refused model shows as a failing first
// take with no blocks, while a model that encodes shows its blocks in the order they were queued.
struct Encoded {
  IFXRESULT result = IFX_SUCCESS;  // of the first take
  std::vector<DrainedBlock> blocks;
};

// Every block the encoder hands out for the chain, at `quality`.
Encoded Encode(IFXModifier* head, U32 quality = 1000, const char* name = "Model") {
  IFXPtr<IFXModifierEncoder> encoder;
  // Checks in this helper are EXPECT, not ASSERT, because a gtest ASSERT returns without a value
  // and so cannot stand in a function that returns one.
  EXPECT_EQ(IFXCreateComponent(CID_CIFXModifierEncoder, encoder), IFX_SUCCESS);
  const KitString text(name);
  EXPECT_EQ(encoder->Initialize(head, &text), IFX_SUCCESS);
  encoder->SetQuality(quality);
  IFXPtr<IFXEncoder> blocks;
  EXPECT_EQ(encoder.Query(blocks), IFX_SUCCESS);
  Encoded encoded;
  // IFX_W_LAST_BLOCK counts as a success, so the loop takes the last block too and ends only when
  // a further take fails. Only the first take's code is kept, since every run ends in a failure.
  for (bool first = true;; first = false) {
    IFXPtr<IFXDataBlock> block;
    const IFXRESULT result = blocks->GetNextBlock(block.ReceiveTyped());
    if (first) encoded.result = result;
    if (IFXFAILURE(result)) return encoded;
    encoded.blocks.push_back(writer_test::Describe(*block));
  }
}

std::vector<U32> Types(const Encoded& encoded) {
  std::vector<U32> types;
  for (const DrainedBlock& block : encoded.blocks) types.push_back(block.type);
  return types;
}

// A power of two is exact in F32, so the tests can compare quanta with EXPECT_EQ rather than with
// a tolerance.
F32 Power2(int exponent) { return std::ldexp(1.0f, exponent); }

// One mesh of `changes` changes at thresholds 0, 1, ..., each adding one
// vertex (no faces).
HandMesh PointsMesh(U32 changes) {
  HandMesh mesh;
  // Threshold k puts the change in step k, so with a resolution count equal to `changes` each step
  // adds exactly one vertex. Zero changes give a mesh with no vertices.
  for (U32 k = 0; k < changes; ++k) {
    mesh.positions.insert(mesh.positions.end(), {static_cast<F32>(k), 0.0f, 0.0f});
    mesh.changes.push_back(HandChange{k, 1, 0, {}});
  }
  return mesh;
}

// ---------------------------------------------------------------------------
// Declaration

TEST(ClodDeclaration, OneMeshByHand) {
  HandMesh mesh = TwoTriangles();
  mesh.attributes |= kMeshDiffuse;
  auto model = MakeModel({mesh}, 2, true);
  ASSERT_EQ(model->resource->SetResolutionBias(0.5f), IFX_SUCCESS);
  // The model data last measured its sphere at the lowest resolution.
  ASSERT_EQ(model->resource->SetResolutionFactor(0.0f), IFX_SUCCESS);
  // Drops any sphere measured earlier, so that the next call measures at the lowest resolution
  // just set.
  model->data->InvalidateBounds();
  BoundingSphere low;
  ASSERT_EQ(model->data->GetBoundingSphere(&low), IFX_SUCCESS);
  // If the low sphere also had radius 1, the byte comparison below could not tell a sphere
  // measured at full resolution from this old one.
  ASSERT_NE(low.radius, 1.0f);
  ASSERT_EQ(model->resource->SetResolutionFactor(0.5f), IFX_SUCCESS);

  const Encoded encoded = Encode(model->Head());
  // The types are asserted before any block is indexed, so a missing or misplaced block stops the
  // test here instead of being read as another kind.
  ASSERT_EQ(Types(encoded), (std::vector<U32>{kClodDeclarationBlock, kClodMeshIndexBlock, kClodUpdateRecordBlock,
                                           kClodProgressiveBlock}));
  EXPECT_EQ(encoded.blocks[0].priority, 0u);
  // The position quantum is the radius over 2^18, here 1 / 262144 = 2^-18, so it also depends on
  // the sphere being the one at full resolution. The flag word is 4 plus 2 for the adjacency; a
  // model without one has just 4.
  const ExpectedBytes expected = ExpectedBytes()
                                     .String("Model")
                                     .U32(6)                  // adjacency, declaration option
                                     .U32(1)                  // meshes
                                     .U32(4).U32(2).U32(0).U32(2)  // vertices, faces, face updates, changes
                                     .F32(0.0f)               // no face at the lowest resolution
                                     .U32(0x13)               // the diffuse bit cleared
                                     .U32(1).String("Look").String("DefaultShader")
                                     .F32s({0.0f, 0.0f, 0.0f, 1.0f})  // at full resolution
                                     .F32(0.5f)
                                     .F32s({Power2(-18), Power2(-14), Power2(-14), Power2(-9), Power2(-14)})
                                     .U32(2);
  EXPECT_EQ(encoded.blocks[0].payload, expected.Get());

  // Measuring the full sphere and writing the chunks both move the live meshes, so the encoder has
  // to put back the factor and the meshes. Factor 0.5 of 2 steps is resolution 1, where one of the
  // two triangles exists.
  F32 factor = 0.0f;
  model->resource->GetResolutionFactor(&factor);
  EXPECT_EQ(factor, 0.5f);
  EXPECT_EQ(model->group->GetMesh(0)->GetNumFaces(), 1u);  // back at resolution 1 of 2
}

TEST(ClodDeclaration, WithoutAdjacencyFlagsAre4AndNoUpdateRecords) {
  auto model = MakeModel({TwoTriangles()}, 2, false);
  const Encoded encoded = Encode(model->Head());
  ASSERT_EQ(Types(encoded), (std::vector<U32>{kClodDeclarationBlock, kClodMeshIndexBlock, kClodProgressiveBlock}));
  ExpectedBytes start;
  start.String("Model").U32(4);
  const std::vector<U8>& payload = encoded.blocks[0].payload;
  // Only the name and the flags are compared; the rest of the payload is left to the test above.
  EXPECT_EQ(std::vector<U8>(payload.begin(), payload.begin() + start.Get().size()), start.Get());
}

TEST(ClodDeclaration, QuantaBelowTheTopQuality) {
  F32 quanta[ClodState::kQuantumCount];
  // The radius equals the expected number of steps per radius, so the quantum comes out as 1: 4096
  // / 2^12 at quality 999, and 64 / 2^6 at quality 1 below.
  clod::ComputeQuanta(999, 4096.0, clod::ModelExtent{}, quanta);
  EXPECT_NEAR(quanta[ClodState::kPosition], 1.0f, 1e-6f);  // P is 2^12 up to rounding
  EXPECT_NEAR(1.0 / quanta[ClodState::kTexCoord], 446.7046, 1e-3);
  EXPECT_EQ(quanta[ClodState::kNormal], quanta[ClodState::kTexCoord]);
  EXPECT_EQ(quanta[ClodState::kWeight], quanta[ClodState::kTexCoord]);
  // The bit pattern fixes the exact F32 step count. Its inverse is taken in F64 and rounded once
  // to F32, and the same angle quantum is expected at qualities 999 and 1.
  const F64 angleSteps = std::bit_cast<F32>(0x42415DB3u);
  EXPECT_EQ(angleSteps, 48.341503143310546875);
  EXPECT_EQ(quanta[ClodState::kAngle], static_cast<F32>(1.0 / angleSteps));
  clod::ComputeQuanta(1, 64.0, clod::ModelExtent{}, quanta);
  EXPECT_NEAR(quanta[ClodState::kPosition], 1.0f, 1e-5f);  // P is 2^6 at quality 1
  EXPECT_EQ(quanta[ClodState::kAngle], static_cast<F32>(1.0 / angleSteps));
  clod::ComputeQuanta(1000, 3.0, clod::ModelExtent{}, quanta);
  EXPECT_EQ(quanta[ClodState::kPosition], static_cast<F32>(3.0 / 262144.0));
}

// The quanta keep every quantised difference within 2^30; a model of one
// point at the origin gets the position quantum 1.
TEST(ClodDeclaration, QuantaCoverTheModelsExtent) {
  F32 quanta[ClodState::kQuantumCount];
  // The extent, not the quality, decides here. A position difference can reach 2 * 10^6, and over
  // 2^30 that is about 0.00186, far coarser than 2^-18. Texture coordinates get one unit more,
  // hence 2000001. Normals do not depend on the extent and keep 2^-14.
  clod::ComputeQuanta(1000, 1.0, clod::ModelExtent{1.0e6, 1.0e6}, quanta);
  EXPECT_EQ(quanta[ClodState::kPosition], static_cast<F32>(2.0e6 / 1073741824.0));
  EXPECT_EQ(quanta[ClodState::kTexCoord], static_cast<F32>(2000001.0 / 1073741824.0));
  EXPECT_EQ(quanta[ClodState::kNormal], Power2(-14));
  // With radius and extent both 0 the formula would give a quantum of 0, which has no finite
  // inverse.
  clod::ComputeQuanta(1000, 0.0, clod::ModelExtent{}, quanta);
  EXPECT_EQ(quanta[ClodState::kPosition], 1.0f);
  // Within 2048 radii and 32768 of texture space nothing changes.
  clod::ComputeQuanta(1000, 1.0, clod::ModelExtent{2048.0, 32767.0}, quanta);
  // This is the exact boundary: 2 * 2048 / 2^30 equals 2^-18, so both rules agree.
  EXPECT_EQ(quanta[ClodState::kPosition], Power2(-18));
  // The span is 2 * 32767 + 1 = 65535, just under the 65536 that 2^-14 * 2^30 allows. An extent of
  // 32768 would give 65537 and a coarser quantum.
  EXPECT_EQ(quanta[ClodState::kTexCoord], Power2(-14));
}

// A style whose shader names cannot be had still writes one (empty) name
// per mesh, so that every later field stays in place.
TEST(ClodDeclaration, AStyleWithoutNamesWritesEmptyNames) {
  auto model = MakeModel({TwoTriangles(), PointsMesh(1)}, 2, false);
  IFXPtr<IFXPalette> styles;
  ASSERT_EQ(model->data->GetStylePalette(styles.ReceiveTyped()), IFX_SUCCESS);
  U32 index = 0;
  ASSERT_EQ(styles->AddByText("Bare", &index), IFX_SUCCESS);  // no style behind it
  const Encoded encoded = Encode(model->Head());
  ASSERT_FALSE(encoded.blocks.empty());
  ExpectedBytes styleList;
  // Each style is its own name followed by one shader name per mesh, so with two meshes both
  // styles take three strings.
  styleList.U32(2).String("Look").String("DefaultShader").String("DefaultShader").String("Bare").String("").String("");
  const std::vector<U8>& payload = encoded.blocks[0].payload;
  // A string is a two-byte length and its characters, and a mesh entry is six four-byte fields,
  // which puts the style list at byte 63.
  const size_t at = 2 + 5 + 8 + 2 * 24;  // name, flags and count, two meshes
  ASSERT_GT(payload.size(), at + styleList.Get().size());
  EXPECT_EQ(std::vector<U8>(payload.begin() + at, payload.begin() + at + styleList.Get().size()), styleList.Get());
}

// ---------------------------------------------------------------------------
// Mesh index and update records

struct IndexCase {
  std::vector<std::vector<U32>> thresholds;  // per mesh
  // A threshold t is written as its resolution t + 1, less the previous one of the same mesh.
  // Thresholds {1, 4} are resolutions 2 and 5, written 2, 3; the next mesh starts again from 0, so
  // {0, 2} gives 1, 2.
  std::vector<U32> written;
};

TEST(ClodIndex, SyncValuesAreDeltaCoded) {
  const IndexCase cases[] = {
      {{{2, 2, 6}}, {3, 0, 4}},  // resolutions 3, 3, 7 (a table the sequence itself refuses)
      {{{2, 3, 6}}, {3, 1, 3}},
      {{{}, {0}, {}}, {1}},      // meshes without changes write nothing
      {{{1, 4}, {0, 2}}, {2, 3, 1, 2}},
  };
  for (const IndexCase& c : cases) {
    // The table is filled directly and handed to the writer alone, which is how thresholds that a
    // whole encode would refuse can reach it.
    UpdateRecordTable records;
    ASSERT_EQ(records.Allocate(static_cast<U32>(c.thresholds.size())), IFX_SUCCESS);
    for (U32 m = 0; m < c.thresholds.size(); ++m) {
      ASSERT_EQ(records.AllocateMesh(m, static_cast<U32>(c.thresholds[m].size()), 0), IFX_SUCCESS);
      for (U32 k = 0; k < c.thresholds[m].size(); ++k) records.GetThresholds(m)[k] = c.thresholds[m][k];
    }
    ClodState state;
    state.records = &records;
    state.meshCount = records.GetMeshCount();
    IFXPtr<IFXDataBlockQueue> queue;
    ASSERT_EQ(IFXCreateComponent(CID_CIFXDataBlockQueue, queue), IFX_SUCCESS);
    ASSERT_EQ(clod::WriteMeshIndex(state, KitString("I"), *queue), IFX_SUCCESS);
    FieldList expected;
    expected.Text("I");
    for (U32 value : c.written) expected.CU32(1, value);
    expected.Word(0);
    IFXPtr<IFXDataBlock> block;
    // IFX_W_LAST_BLOCK on the first take also shows that exactly one block was queued.
    ASSERT_EQ(queue->GetNextBlock(block.ReceiveTyped()), IFX_W_LAST_BLOCK);
    const DrainedBlock drained = writer_test::Describe(*block);
    EXPECT_EQ(drained.type, kClodMeshIndexBlock);
    EXPECT_EQ(drained.payload, expected.Bytes()) << c.written.size();
    // The writer also sets up one entry per mesh in the state, including meshes without changes.
    // The chunks keep their progress in these entries, so the index has to be written before them.
    EXPECT_EQ(state.meshes.Count(), c.thresholds.size());

    state.meshCount += 1;  // the declaration and the records disagree
    EXPECT_EQ(clod::WriteMeshIndex(state, KitString("I"), *queue), IFX_E_GENERAL);
  }
}

// Thresholds that do not rise strictly, or reach the resolution count, would
// put a change in the wrong step: the model is refused before any block.
TEST(ClodIndex, UnfitThresholdsAreRefusedBeforeAnyBlock) {
  // With 4 resolutions the valid thresholds are 0 to 3. The cases are a repeated value, a value
  // equal to the count, and a falling pair.
  const std::vector<std::vector<U32>> cases = {{0, 0, 1, 3}, {0, 4}, {2, 1}};
  for (const std::vector<U32>& thresholds : cases) {
    HandMesh mesh = PointsMesh(static_cast<U32>(thresholds.size()));
    for (U32 k = 0; k < thresholds.size(); ++k) mesh.changes[k].threshold = thresholds[k];
    auto model = MakeModel({mesh}, 4, false);
    const Encoded encoded = Encode(model->Head());
    // Initialize has already succeeded inside Encode, so the refusal surfaces at the first take.
    EXPECT_EQ(encoded.result, IFX_E_GENERAL) << thresholds.size();
    EXPECT_TRUE(encoded.blocks.empty());
  }
}

TEST(ClodUpdateRecords, StepsAndRecords) {
  auto model = MakeModel({TwoTriangles()}, 2, true);
  const Encoded built = Encode(model->Head(), 1000, "U");
  ASSERT_EQ(Types(built), (std::vector<U32>{kClodDeclarationBlock, kClodMeshIndexBlock, kClodUpdateRecordBlock,
                                           kClodProgressiveBlock}));
  // No step of the two triangles exchanges links: each list is empty.
  EXPECT_EQ(built.blocks[2].payload, FieldList().Text("U").Word(2).CU32(1, 0).CU32(1, 0).Word(0).Bytes());

  // Lists set by hand on a builder at resolution 0.
  MeshAdjacency* adjacency = model->group->GetMeshAdjacency();
  ResolutionUpdateBuilder* builder = CreateResolutionUpdateBuilder();
  ASSERT_EQ(builder->Initialize(adjacency, model->records), IFX_SUCCESS);
  // The assignments below replace the whole record, so each passes its own `owned` value back in.
  // The leading 9 and 8 appear nowhere in the expected bytes: only the two ends of a link are
  // written.
  AdjacencyUpdate* first = builder->NewUpdateRecord();
  AdjacencyUpdate* second = builder->NewUpdateRecord();
  *first = AdjacencyUpdate{9, {0, 5, 2}, {1, 7, 0}, second, first->owned};
  *second = AdjacencyUpdate{8, {3, 4, 1}, {0, 1, 2}, nullptr, second->owned};
  // Only step 1 gets a list. Step 0 stays empty and must still write its count of 0.
  ASSERT_EQ(builder->SetUpdateList(1, first), IFX_SUCCESS);
  ResolutionController* controller = nullptr;
  ASSERT_EQ(model->resource->GetResolutionController(&controller), IFX_SUCCESS);
  // The writer reaches the lists through the resource, so the builder has to be attached to it
  // first. The existing controller is passed back unchanged.
  ASSERT_EQ(model->resource->SetModelData(model->data.Get(), controller, builder), IFX_SUCCESS);
  ClodState state;
  state.meshGroup = model->group;
  state.records = model->records;
  IFXPtr<IFXDataBlockQueue> queue;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXDataBlockQueue, queue), IFX_SUCCESS);
  ASSERT_EQ(clod::WriteUpdateRecords(state, *model->resource, KitString("U"), *queue), IFX_SUCCESS);
  IFXPtr<IFXDataBlock> block;
  ASSERT_EQ(queue->GetNextBlock(block.ReceiveTyped()), IFX_W_LAST_BLOCK);
  // After the step count come the lists: step 0 with 0 records, step 1 with 2, in the order of
  // their links. A record is its first end and then its second: mesh and corner compressed, in
  // contexts 2 and 3 and then 4 and 5, with the face between them as a plain word.
  const FieldList expected = FieldList()
                                 .Text("U")
                                 .Word(2)
                                 .CU32(1, 0)
                                 .CU32(1, 2)
                                 .CU32(2, 0).Word(5).CU32(3, 2).CU32(4, 1).Word(7).CU32(5, 0)
                                 .CU32(2, 3).Word(4).CU32(3, 1).CU32(4, 0).Word(1).CU32(5, 2)
                                 .Word(0);
  EXPECT_EQ(writer_test::Describe(*block).payload, expected.Bytes());

  // No resolution steps: the count and the terminator.
  model->records->SetResolutionCount(0);
  ASSERT_EQ(clod::WriteUpdateRecords(state, *model->resource, KitString("U"), *queue), IFX_SUCCESS);
  ASSERT_EQ(queue->GetNextBlock(block.ReceiveTyped()), IFX_W_LAST_BLOCK);
  EXPECT_EQ(writer_test::Describe(*block).payload, ExpectedBytes().String("U").U32(0).U32(0).Get());
  // The table belongs to the model, so its count is restored before the model is torn down.
  model->records->SetResolutionCount(2);
}

// ---------------------------------------------------------------------------
// Chunks

// The step count of a chunk: the U32 after its name.
U32 StepsOf(const DrainedBlock& block, size_t nameLength) {
  U32 steps = 0;
  // The count sits after the two-byte length and the name, at byte 3 for "C", which is not aligned
  // for a U32; hence the copy. The payload must hold at least nameLength + 6 bytes.
  std::memcpy(&steps, block.payload.data() + 2 + nameLength, 4);
  return steps;
}

TEST(ClodChunks, StepLimitsAndPriorities) {
  struct Case {
    U32 steps;
    std::vector<U32> chunks;
  };
  // The first two chunks take up to 255 steps and the third up to 511: 1200 - 255 - 255 - 511
  // leaves 179. Exactly 255 steps leave no empty chunk behind, yet a model without steps still
  // gets one chunk, with count 0.
  for (const Case& c : {Case{300, {255, 45}}, Case{600, {255, 255, 90}}, Case{0, {0}}, Case{255, {255}},
                        Case{1200, {255, 255, 511, 179}}}) {
    auto model = MakeModel({PointsMesh(c.steps)}, c.steps, false);
    IFXPtr<IFXMarker> marker;
    ASSERT_EQ(model->resource.Query(marker), IFX_SUCCESS);
    marker->SetPriority(300, 0, 0);
    const Encoded encoded = Encode(model->Head(), 1000, "C");
    // The 2 stands for the declaration and the mesh index; without an adjacency there is no update
    // record block between them and the chunks.
    ASSERT_EQ(encoded.blocks.size(), 2 + c.chunks.size()) << c.steps;
    for (U32 k = 0; k < c.chunks.size(); ++k) {
      const DrainedBlock& chunk = encoded.blocks[2 + k];
      EXPECT_EQ(chunk.type, kClodProgressiveBlock);
      // Priorities climb by the marker's 300 per chunk, starting at 300 rather than 0, so the
      // fourth chunk has 1200.
      EXPECT_EQ(chunk.priority, 300 * (k + 1));
      EXPECT_EQ(StepsOf(chunk, 1), c.chunks[k]);
    }
  }
}

TEST(ClodChunks, EachChunkLeavesTheMeshesAtTheLowestResolution) {
  auto model = MakeModel({PointsMesh(300)}, 300, false);
  ClodState state;
  IFXPtr<IFXDataBlockQueue> queue;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXDataBlockQueue, queue), IFX_SUCCESS);
  const KitString name("C");
  // The writers run in the encoder's order and share one state: the declaration and the index
  // prepare what the chunks then advance.
  ASSERT_EQ(clod::WriteDeclaration(state, *model->resource, *model->data, name, 1000, clod::ModelExtent{}, *queue),
            IFX_SUCCESS);
  ASSERT_EQ(clod::WriteMeshIndex(state, name, *queue), IFX_SUCCESS);
  IFXMesh& mesh = *model->group->GetMesh(0);
  EXPECT_EQ(clod::WriteChunk(state, *model->resource, name, 7, 255, *queue), IFX_SUCCESS);
  // Progress lives in the state, not in the live mesh, which is back at no vertices. The next call
  // therefore resumes at step 255 and writes the other 45.
  EXPECT_EQ(state.resolution, 255u);
  EXPECT_EQ(mesh.GetNumVertices(), 0u);
  EXPECT_EQ(clod::WriteChunk(state, *model->resource, name, 7, 255, *queue), IFX_W_LAST_BLOCK);
  EXPECT_EQ(mesh.GetNumVertices(), 0u);
  // The state's vertex count covers both chunks, 255 + 45, although the live mesh is empty again.
  EXPECT_EQ(state.meshes[0].vertexCount, 300u);
  EXPECT_EQ(clod::WriteChunk(state, *model->resource, name, 7, 255, *queue), IFX_W_LAST_BLOCK);  // nothing left
}

}  // namespace

}  // namespace clod_blocks_test
