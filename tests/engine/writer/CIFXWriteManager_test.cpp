/*
 * Runs the write manager against real core services and a real scene graph and checks the bytes it
 * puts in a memory buffer: block order, selection by flag and mark, qualities, rounding mode and
 * what a failure leaves. Fakes stand in where a test has to choose the blocks: FakeModel carries a
 * recipe, FakeEncoder turns it into blocks, and FakeTexture holds an image that encodes itself.
 * The fixture puts resources into the palettes, and they have to be marked before Write, or they
 * are left out. What was written is then read back as blocks or compared byte by byte.
 */
#include "CIFXWriteManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "CIFXBlockPriorityQueue.h"
#include "CIFXMarker.h"
#include "CIFXModifier.h"
#include "ComponentRegistry.h"
#include "IFXCoreServices.h"
#include "IFXEncoder.h"
#include "IFXLight.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXModel.h"
#include "IFXModifierEncoder.h"
#include "IFXMotionResource.h"
#include "IFXShaderLitTexture.h"
#include "MotionBlockDecoder.h"
#include "SceneFakes.h"
#include "W3dFileReader.h"
#include "WriterTestKit.h"

namespace cifx_write_manager_test {

namespace {

using fakes::TextureImageStub;
using fakes::TextureObjectStub;

using namespace writer_test;
using Types = std::vector<U32>;

using w3d_test::kFileHeaderBlock;
using w3d_test::kFileLanguageBlock;
using w3d_test::kPriorityUpdateBlock;

struct Recipe {
  U32 type;
  U32 priority;
};

// A model resource whose encoder gives blocks of the recipe's types and
// priorities, each holding the model's name.
class FakeModel final : public IFXComponent<FakeModel, CIFXModifier<IFXModifier>> {
 public:
  using Answered = IFXInterfaceList<IFXModifier, IFXMarker>;
  std::vector<Recipe> recipe;
};

// A data block of the type and priority holding `text`.
IFXPtr<IFXDataBlock> Block(U32 type, U32 priority, const std::string& text) {
  IFXPtr<IFXDataBlock> block;
  IFXCreateComponent(CID_CIFXDataBlock, block);
  const std::vector<U8> payload = w3d_test::ExpectedBytes().String(text);
  block->SetSize(static_cast<U32>(payload.size()));
  U8* data = nullptr;
  block->GetData(&data);
  std::copy(payload.begin(), payload.end(), data);
  block->SetBlockType(type);
  block->SetPriority(priority);
  return block;
}

class FakeEncoder final : public IFXComponent<FakeEncoder, IFXModifierEncoder> {
 public:
  using Answered = IFXInterfaceList<IFXModifierEncoder, IFXEncoder>;
  // The cast holds only because the fixture puts FakeModel resources behind this encoder; with
  // another modifier it would be undefined behaviour. The blocks are built here at once, so Encode
  // has nothing left to do.
  IFXRESULT Initialize(IFXModifier* head, const KitString* name) override {
    for (const Recipe& r : static_cast<FakeModel*>(head)->recipe) m_blocks.push_back(Block(r.type, r.priority, name->Data()));
    return IFX_SUCCESS;
  }
  IFXRESULT SetQuality(U32 quality) override {
    qualities.push_back(quality);
    return IFX_SUCCESS;
  }
  IFXRESULT GetQuality(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Encode() override { return IFX_SUCCESS; }
  // Hands the queue's reference over to the caller. The last block comes with IFX_W_LAST_BLOCK, so
  // a recipe of three gives success twice and then the warning; a further call gives
  // IFX_E_QUEUE_EMPTY and leaves the pointer alone.
  IFXRESULT GetNextBlock(IFXDataBlock** block) override {
    if (m_blocks.empty()) return IFX_E_QUEUE_EMPTY;
    *block = m_blocks.front().Detach();
    m_blocks.pop_front();
    m_done = m_blocks.empty();
    return m_done ? IFX_W_LAST_BLOCK : IFX_SUCCESS;
  }
  IFXRESULT IsDone(U32* done) override {
    *done = m_done;
    return IFX_SUCCESS;
  }
  // Static because the factory makes the encoders out of a test's reach. The fixture's constructor
  // clears it, or qualities from an earlier test would still be in it.
  static inline std::vector<U32> qualities;

 private:
  std::deque<IFXPtr<IFXDataBlock>> m_blocks;
  U32 m_done = 0;
};

// A texture image that encodes itself into a declaration and a
// continuation block.
class EncodingImage final : public IFXComponent<EncodingImage, TextureImageStub, IFXEncoder> {
 public:
  using Answered = IFXInterfaceList<IFXTextureImage, IFXEncoder>;
  IFXRESULT Encode() override {
    // Assigning the list starts the image over, so a later write that encodes it gets both blocks
    // again.
    m_blocks = {Block(0xFFFFFF20, 0, "Wood"), Block(0xFFFFFF21, 0, "Wood")};
    return IFX_SUCCESS;
  }
  IFXRESULT GetNextBlock(IFXDataBlock** block) override {
    if (m_blocks.empty()) return IFX_E_QUEUE_EMPTY;
    *block = m_blocks.front().Detach();
    m_blocks.pop_front();
    return m_blocks.empty() ? IFX_W_LAST_BLOCK : IFX_SUCCESS;
  }
  IFXRESULT IsDone(U32* done) override {
    *done = m_blocks.empty();
    return IFX_SUCCESS;
  }

 private:
  std::deque<IFXPtr<IFXDataBlock>> m_blocks;
};

// A texture with one self-encoding image. It records the rounding mode in
// force whenever the write asks whether it is marked.
class FakeTexture final : public IFXComponent<FakeTexture, TextureObjectStub, CIFXMarker<IFXMarker>> {
 public:
  using Answered = IFXInterfaceList<IFXTextureObject, IFXMarker>;
  IFXRESULT HasImage(U32* count) override {
    *count = 1;
    return IFX_SUCCESS;
  }
  IFXRESULT GetImage(U32, IFXTextureImage** out) override {
    *out = m_image.Get();
    // The caller gets a reference of its own to release; m_image keeps the texture's.
    m_image->AddRef();
    return IFX_SUCCESS;
  }
  IFXRESULT Marked(U32* marked) override {
    roundingModes.push_back(std::fegetround());
    return CIFXMarker<IFXMarker>::Marked(marked);
  }
  std::vector<int> roundingModes;

 private:
  IFXPtr<EncodingImage> m_image = fakes::Make<EncodingImage>();
};

// A block priority queue whose append number `failing` (from 1) fails.
class FailingQueue final : public IFXComponent<FailingQueue, IFXDataBlockQueue> {
 public:
  IFXRESULT Clear() override { return m_queue->Clear(); }
  IFXRESULT GetNextBlock(IFXDataBlock** block) override { return m_queue->GetNextBlock(block); }
  IFXRESULT AppendBlock(IFXDataBlock* block) override {
    // Counts before comparing, so the first append is number 1, and with failing at 0 the appends
    // go through. The count belongs to the instance, so a new queue starts again.
    return ++m_appends == failing ? IFX_E_NO_MEMORY : m_queue->AppendBlock(block);
  }
  IFXRESULT Clone(IFXDataBlockQueue** clone) override { return m_queue->Clone(clone); }
  static inline U32 failing = 0;

 private:
  IFXPtr<IFXDataBlockQueue> m_queue = IFXPtr<IFXDataBlockQueue>(new CIFXBlockPriorityQueue);
  U32 m_appends = 0;
};

// The real core services and scene graph, a write manager initialised with
// them, and what the tests put in the palettes.
class WriteManager : public ::testing::Test {
 protected:
  // The encoder factory is already in place here, since members are initialised before this body
  // runs. The services are initialised before they are asked for the scene graph, and the manager
  // gets them last.
  WriteManager() {
    FakeEncoder::qualities.clear();
    IFXCreateComponent(CID_CIFXCoreServices, m_services);
    m_services->Initialize();
    m_services->GetSceneGraph(IID_IFXSceneGraph, m_sceneGraph.Receive());
    IFXCreateComponent(CID_CIFXWriteManager, m_manager);
    m_manager->Initialize(m_services.Get());
  }

  // Attaches the resource to the scene graph and names it in the palette.
  template <class T>
  IFXPtr<T> Put(ScenePalette palette, const char* name, IFXPtr<T> resource) {
    IFXPtr<IFXMarker> marker;
    // Resources that are no markers are let in as they are; the rest get the scene graph before
    // they go into the palette.
    if (IFXSUCCESS(IFXQuery(resource.Get(), marker))) marker->SetSceneGraph(m_sceneGraph.Get());
    IFXPtr<IFXPalette> entries;
    m_sceneGraph->GetPalette(palette, entries.ReceiveTyped());
    U32 index = 0;
    EXPECT_EQ(entries->AddByText(name, &index), IFX_SUCCESS);
    IFXPtr<IFXBaseInterface> identity;
    EXPECT_EQ(resource->QueryInterface(IID_IFXBaseInterface, identity.Receive()), IFX_SUCCESS);
    EXPECT_EQ(entries->SetResource(index, identity.Get()), IFX_SUCCESS);
    return resource;
  }
  template <class T>
  IFXPtr<T> Put(ScenePalette palette, const char* name, const IFXCID& cid) {
    IFXPtr<T> resource;
    EXPECT_EQ(IFXCreateComponent(cid, resource), IFX_SUCCESS);
    return Put(palette, name, resource);
  }
  IFXPtr<FakeModel> PutModel(const char* name, std::vector<Recipe> recipe) {
    IFXPtr<FakeModel> model = fakes::Make<FakeModel>();
    model->recipe = std::move(recipe);
    // Marking a model marks the shaders of its model data's styles.
    model->SetDataSource(static_cast<IFXModelData*>(fakes::Make<fakes::FakeModelData>().Get()));
    return Put(kModelPalette, name, model);
  }
  IFXPtr<IFXMotionResource> PutMotion() {
    IFXPtr<IFXMotionResource> motion = Put<IFXMotionResource>(kMotionPalette, "Walk", CID_CIFXMotionResource);
    const KitString track("Hips");
    U32 index = 0;
    motion->AddTrack(&track, &index);
    MotionKeyFrame keys[3];
    keys[1].time = 0.5f;
    keys[2].time = 1.0f;
    motion->InsertKeyFrames(index, 3, keys);
    return motion;
  }

  // One of each kind of entry: three nodes (a group, a light, a model), a
  // light, a material, a shader, two models (3 blocks, one of them a chunk
  // at priority 256, and 1 block), a texture of two blocks and a motion.
  void BuildScene() {
    IFXPtr<IFXLightResource> sun = Put<IFXLightResource>(kLightPalette, "Sun", CID_CIFXLightResource);
    Put<IFXMaterialResource>(kMaterialPalette, "Red", CID_CIFXMaterialResource);
    Put<IFXShaderLitTexture>(kShaderPalette, "Shiny", CID_CIFXShaderLitTexture);
    PutModel("A", {{0xFFFFFF45, 0}, {0xFFFFFF47, 0}, {0xFFFFFF49, 256}});
    PutModel("B", {{0xFFFFFF45, 0}});
    m_texture = Put(kTexturePalette, "Wood", fakes::Make<FakeTexture>());
    PutMotion();
    Put<IFXNode>(kNodePalette, "Group", CID_CIFXGroup);
    IFXPtr<IFXLight> lamp = Put<IFXLight>(kNodePalette, "Lamp", CID_CIFXLight);
    // Sun is the only light resource put in; index 1 places it after the default entry, as it does
    // for model A and Crate below.
    lamp->SetLightResourceIndex(1);
    IFXPtr<IFXModel> crate = Put<IFXModel>(kNodePalette, "Crate", CID_CIFXModel);
    crate->SetResourceIndex(1);
    // Marks what has been put in so far. A resource added after BuildScene has to be marked by its
    // test, as Odd and C are below.
    ASSERT_EQ(m_sceneGraph->Mark(), IFX_SUCCESS);
  }

  // The blocks of the file, which must be well formed.
  std::vector<w3d_test::W3dBlock> Blocks(const MemoryWriteBuffer& buffer) {
    std::vector<w3d_test::W3dBlock> blocks;
    EXPECT_EQ(w3d_test::ReadW3dBlocks(buffer.bytes, blocks), "");
    return blocks;
  }
  static Types TypesOf(const std::vector<w3d_test::W3dBlock>& blocks) {
    Types types;
    for (const w3d_test::W3dBlock& block : blocks) types.push_back(block.type);
    return types;
  }
  IFXRESULT Write(MemoryWriteBuffer& buffer, U32 flags = kWriteEverything) { return m_manager->Write(&buffer, flags); }

  // Declared first, so it is set up before the services and the manager and undone after they have
  // been released.
  fakes::ScopedFactory m_encoders{CID_CIFXModifierEncoder, fakes::MakeFactory<FakeEncoder>};
  IFXPtr<IFXCoreServices> m_services;
  IFXPtr<IFXSceneGraph> m_sceneGraph;
  IFXPtr<IFXWriteManager> m_manager;
  IFXPtr<FakeTexture> m_texture;
};

// Header, priority update 0, file language 0x0409 on platform 0 (8 bytes,
// 3 payload bytes, 1 padding byte).
const std::vector<U8> kEmptyFile = {0x49, 0x46, 0x58, 0x00, 0x08, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00,
                                    0x28, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00,
                                    0x00, 0x09, 0x04, 0x00};

// A scene holding only the default entries writes the same 40 bytes under
// any flags; so does one whose entries are not marked.
TEST_F(WriteManager, WithNothingToWriteTheFileHoldsTheHeaderAndTheLanguage) {
  // The same manager writes again and again, so this also shows that nothing is carried over from
  // one write to the next.
  for (U32 flags : {0u, 0xFFu, 0xFFFFu, 0xFFFFFF00u}) {
    SCOPED_TRACE(flags);
    IFXPtr<MemoryWriteBuffer> buffer = fakes::Make<MemoryWriteBuffer>();
    ASSERT_EQ(Write(*buffer, flags), IFX_SUCCESS);
    // A block is its type and payload size, four bytes each, then the payload padded to a multiple
    // of four. The last word of the header is the file size: 16 bytes of header, 12 of priority
    // update and 12 of language make 40, or 0x28.
    EXPECT_EQ(buffer->bytes, kEmptyFile);
  }
  IFXPtr<IFXMaterialResource> red = Put<IFXMaterialResource>(kMaterialPalette, "Red", CID_CIFXMaterialResource);
  IFXPtr<MemoryWriteBuffer> unmarked = fakes::Make<MemoryWriteBuffer>();
  ASSERT_EQ(Write(*unmarked), IFX_SUCCESS);
  EXPECT_EQ(unmarked->bytes, kEmptyFile);

  ASSERT_EQ(red->Mark(), IFX_SUCCESS);
  IFXPtr<MemoryWriteBuffer> marked = fakes::Make<MemoryWriteBuffer>();
  ASSERT_EQ(Write(*marked), IFX_SUCCESS);
  EXPECT_EQ(TypesOf(Blocks(*marked)), (Types{kFileHeaderBlock, kPriorityUpdateBlock, kFileLanguageBlock, 0xFFFFFF10}));
  IFXPtr<MemoryWriteBuffer> unselected = fakes::Make<MemoryWriteBuffer>();
  // Red is still marked, so here the cleared flag alone keeps it out.
  ASSERT_EQ(Write(*unselected, 0xFF & ~kWriteMaterials), IFX_SUCCESS);
  EXPECT_EQ(unselected->bytes, kEmptyFile);
}

// Nodes, lights, materials and shaders first; then the models, textures and
// motions a block each in turn; the chunk of priority 256 last.
TEST_F(WriteManager, BlocksComeInTheirFixedOrder) {
  BuildScene();
  IFXPtr<MemoryWriteBuffer> buffer = fakes::Make<MemoryWriteBuffer>();
  ASSERT_EQ(Write(*buffer), IFX_SUCCESS);
  const std::vector<w3d_test::W3dBlock> blocks = Blocks(*buffer);
  // The models take turns among themselves too: A1 comes in the first round, B1 in the second, and
  // A2 in the third, after B has run out. The motion has a single block and the texture two, so
  // the third round is down to the models. A3 has a higher priority number, which moves it behind
  // a second priority update.
  EXPECT_EQ(TypesOf(blocks), (Types{kFileHeaderBlock, kPriorityUpdateBlock, kFileLanguageBlock,
                                    0xFFFFFF70, 0xFFFFFF71, 0xFFFFFF72,  // group, light and model nodes
                                    0xFFFFFF50, 0xFFFFFF10, 0xFFFFFF36,  // light, material, shader
                                    0xFFFFFF45, 0xFFFFFF20, 0xFFFFFF67,  // A1, texture 1, the motion
                                    0xFFFFFF45, 0xFFFFFF21,              // B1, texture 2
                                    0xFFFFFF47,                          // A2
                                    kPriorityUpdateBlock, 0xFFFFFF49}));      // A3 at 256
  // An ASSERT, because the checks below index up to blocks[15] and the EXPECT above would let a
  // short list through.
  ASSERT_EQ(blocks.size(), 17u);
  EXPECT_EQ(blocks[1].payload, w3d_test::ExpectedBytes().U32(0).Get());
  EXPECT_EQ(blocks[15].payload, w3d_test::ExpectedBytes().U32(256).Get());
  // A1 and B1 have the same type, so only the name in the payload tells which model came first.
  EXPECT_EQ(w3d_test::PayloadReader(blocks[9].payload).String(), "A");
  EXPECT_EQ(w3d_test::PayloadReader(blocks[12].payload).String(), "B");
  EXPECT_EQ(w3d_test::PayloadReader(blocks[3].payload).String(), "Group");
  // The write asks in round-to-nearest and gives the caller's mode back.
  EXPECT_FALSE(m_texture->roundingModes.empty());
  for (int mode : m_texture->roundingModes) EXPECT_EQ(mode, FE_TONEAREST);
}

TEST_F(WriteManager, TheRoundingModeIsRestoredOnEveryPath) {
  BuildScene();
  // The default mode is to nearest already, so the test needs another one to see the write change
  // it and put it back.
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  IFXPtr<MemoryWriteBuffer> written = fakes::Make<MemoryWriteBuffer>();
  const IFXRESULT result = Write(*written);
  IFXPtr<MemoryWriteBuffer> failing = fakes::Make<MemoryWriteBuffer>();
  // Write 5 is the payload of the priority update: the header takes the first three writes and the
  // update's frame is the fourth.
  failing->failingWrite = 5;
  const IFXRESULT failed = Write(*failing);
  const IFXRESULT refused = m_manager->Write(nullptr, 0);
  // One reading serves all three calls: each restores the mode it found, so a call that lost
  // FE_UPWARD would show here too. The mode goes back to nearest before the checks, so that
  // neither they nor later tests run under FE_UPWARD.
  const int after = std::fegetround();
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(result, IFX_SUCCESS);
  EXPECT_EQ(failed, IFX_E_WRITE_ERROR);
  EXPECT_EQ(refused, IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(after, FE_UPWARD);
  for (int mode : m_texture->roundingModes) EXPECT_EQ(mode, FE_TONEAREST);
}

// Qualities: 0x01 reaches the motion writer, 0x02 the model writer, 0x40
// nothing.
TEST_F(WriteManager, QualitiesReachTheMotionAndModelWriters) {
  EXPECT_EQ(m_manager->SetQuality(1000, kTextureQuality), IFX_SUCCESS);
  EXPECT_EQ(m_manager->SetQuality(1000, 0), IFX_SUCCESS);
  PutMotion()->Mark();
  IFXPtr<MemoryWriteBuffer> before = fakes::Make<MemoryWriteBuffer>();
  ASSERT_EQ(Write(*before, kWriteMotions), IFX_SUCCESS);
  motion_test::DecodedMotion decoded;
  ASSERT_EQ(motion_test::DecodeMotionBlock(Blocks(*before).back().payload, decoded), "");
  EXPECT_NEAR(decoded.rotationStep, 1.0 / 337.04, 1e-6);  // still quality 100

  EXPECT_EQ(m_manager->SetQuality(1000, kMotionQuality | kModelQuality), IFX_SUCCESS);
  PutModel("A", {{0xFFFFFF45, 0}})->Mark();
  IFXPtr<MemoryWriteBuffer> after = fakes::Make<MemoryWriteBuffer>();
  ASSERT_EQ(Write(*after, kWriteMotions | kWriteModels), IFX_SUCCESS);
  const std::vector<w3d_test::W3dBlock> blocks = Blocks(*after);
  ASSERT_EQ(TypesOf(blocks),
            (Types{kFileHeaderBlock, kPriorityUpdateBlock, kFileLanguageBlock, 0xFFFFFF45, 0xFFFFFF67}));
  // Cleared, so that values from the first file cannot pass for those of the second.
  decoded = {};
  ASSERT_EQ(motion_test::DecodeMotionBlock(blocks.back().payload, decoded), "");
  EXPECT_EQ(decoded.rotationStep, 1.0f / 65536.0f);
  // One entry: a single encoder was used, for A, and it was told the quality once.
  EXPECT_EQ(FakeEncoder::qualities, (std::vector<U32>{1000}));
}

TEST_F(WriteManager, InitializeAndTheRefusals) {
  EXPECT_EQ(m_manager->Initialize(m_services.Get()), IFX_E_ALREADY_SET_UP);
  IFXPtr<IFXWriteManager> fresh;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXWriteManager, fresh), IFX_SUCCESS);
  IFXPtr<MemoryWriteBuffer> buffer = fakes::Make<MemoryWriteBuffer>();
  EXPECT_EQ(fresh->Write(buffer.Get(), kWriteEverything), IFX_E_NOT_SET_UP);
  EXPECT_EQ(fresh->SetQuality(1000, kMotionQuality), IFX_E_NOT_SET_UP);
  EXPECT_EQ(fresh->Initialize(nullptr), IFX_E_NULL_ARGUMENT);
  // A null buffer is reported ahead of the missing set-up: this manager is still not initialised,
  // yet the answer is not IFX_E_NOT_SET_UP.
  EXPECT_EQ(fresh->Write(nullptr, kWriteEverything), IFX_E_NULL_ARGUMENT);
  EXPECT_TRUE(buffer->bytes.empty());
  IFXPtr<IFXWriter> other;
  EXPECT_EQ(fresh->QueryInterface(IID_IFXWriter, other.Receive()), IFX_E_NOT_SUPPORTED);
}

// A write that fails part of the way: the result, and what the file then
// holds.
TEST_F(WriteManager, FailuresAndWhatTheyLeave) {
  BuildScene();
  {
    SCOPED_TRACE("a writer that cannot be made leaves the manager without it");
    // In place before Initialize, where the writers are made; a manager that is already set up, as
    // the fixture's is, would not notice it.
    fakes::ScopedFactory noShaders(CID_CIFXWriterShader, FailingFactory<IFX_E_NO_MEMORY>);
    IFXPtr<IFXWriteManager> manager;
    ASSERT_EQ(IFXCreateComponent(CID_CIFXWriteManager, manager), IFX_SUCCESS);
    EXPECT_EQ(manager->Initialize(m_services.Get()), IFX_E_NO_MEMORY);
    // A failed Initialize still counts as the one allowed, so it cannot be tried again; Write and
    // SetQuality go on refusing.
    EXPECT_EQ(manager->Initialize(m_services.Get()), IFX_E_ALREADY_SET_UP);
    IFXPtr<MemoryWriteBuffer> buffer = fakes::Make<MemoryWriteBuffer>();
    EXPECT_EQ(manager->Write(buffer.Get(), kWriteEverything), IFX_E_NOT_SET_UP);
    EXPECT_EQ(manager->SetQuality(1000, kMotionQuality), IFX_E_NOT_SET_UP);
    EXPECT_TRUE(buffer->bytes.empty());
  }
  {
    SCOPED_TRACE("a model resource that is no modifier is left out");
    IFXPtr<IFXWriteManager> manager;
    ASSERT_EQ(IFXCreateComponent(CID_CIFXWriteManager, manager), IFX_SUCCESS);
    ASSERT_EQ(manager->Initialize(m_services.Get()), IFX_SUCCESS);
    // Odd can be marked but is no modifier, so the write selects it and then cannot encode it.
    auto odd = Put(kModelPalette, "Odd", fakes::Make<fakes::FakeMarker<IFXMarker>>());
    ASSERT_EQ(odd->Mark(), IFX_SUCCESS);
    PutModel("C", {{0xFFFFFF45, 0}})->Mark();
    IFXPtr<MemoryWriteBuffer> buffer = fakes::Make<MemoryWriteBuffer>();
    // The error is kept while the rest is written: C comes after Odd in the palette and still gets
    // its block.
    EXPECT_EQ(manager->Write(buffer.Get(), kWriteEverything), IFX_E_NOT_SUPPORTED);
    const Types types = TypesOf(Blocks(*buffer));
    EXPECT_EQ(std::count(types.begin(), types.end(), 0xFFFFFF45u), 3);  // A, B and C
    EXPECT_EQ(std::count(types.begin(), types.end(), 0xFFFFFF72u), 1);  // the model node
    // The 17 blocks of the built scene and one for C; Odd adds none.
    EXPECT_EQ(types.size(), 18u);
  }
  {
    SCOPED_TRACE("a failing append ends the write before anything but the header is written");
    // Three appends succeed before the fourth fails, yet none of their blocks reach the file:
    // blocks are collected in the queue before anything after the header is written.
    FailingQueue::failing = 4;
    fakes::ScopedFactory queue(CID_CIFXBlockPriorityQueue, fakes::MakeFactory<FailingQueue>);
    IFXPtr<IFXWriteManager> manager;
    ASSERT_EQ(IFXCreateComponent(CID_CIFXWriteManager, manager), IFX_SUCCESS);
    ASSERT_EQ(manager->Initialize(m_services.Get()), IFX_SUCCESS);
    IFXPtr<MemoryWriteBuffer> buffer = fakes::Make<MemoryWriteBuffer>();
    EXPECT_EQ(manager->Write(buffer.Get(), kWriteEverything), IFX_E_NO_MEMORY);
    EXPECT_EQ(TypesOf(Blocks(*buffer)), (Types{kFileHeaderBlock}));
  }
  {
    // Header: 3 writes (frame, payload, size word); priority update: 3; the
    // language block's frame is write 7, its payload write 8.
    SCOPED_TRACE("a failing block write leaves the size word of the last whole block");
    IFXPtr<MemoryWriteBuffer> buffer = fakes::Make<MemoryWriteBuffer>();
    buffer->failingWrite = 8;
    // Odd is still in the palette and marked, but the write error is the one returned.
    EXPECT_EQ(Write(*buffer), IFX_E_WRITE_ERROR);
    // Write 8 fails after 16 bytes of header, 12 of priority update and the 8 bytes of the
    // language frame, which makes 36. The size word is rewritten only once a block is complete, so
    // it still says 16 + 12 = 28.
    ASSERT_EQ(buffer->bytes.size(), 36u);
    EXPECT_EQ(w3d_test::PayloadReader(buffer->bytes).U32(), kFileHeaderBlock);
    EXPECT_EQ(std::vector<U8>(buffer->bytes.begin() + 12, buffer->bytes.begin() + 16), (std::vector<U8>{28, 0, 0, 0}));
  }
}

}  // namespace

}  // namespace cifx_write_manager_test
