/*
 * Exercises a texture image that keeps one picture in two forms, as pixels in a map and as encoded
 * data blocks, with stale flags telling which form must be rebuilt. Setting an image makes the
 * pixels current; compressing turns them into blocks and shrinks the map; reading or preparing the
 * image decodes the blocks again when the pixels are stale. The fixture reaches one image through
 * several interfaces, so a change made through one shows through the others. Codec work needs
 * Initialize first, and some tests leave it out to see calls refused or current pixels served
 * without it.
 */
#include "CIFXTextureImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ComponentRegistry.h"
#include "IFXMarker.h"
#include "IFXSceneGraph.h"
#include "IFXTextureManager.h"
#include "IFXTextureObject.h"
#include "MemoryHooks.h"
#include "RecordingRenderLayer.h"
#include "SceneFakes.h"
#include "TextureBlocks.h"
#include "TextureTestKit.h"

namespace cifx_texture_image_test {

using namespace texture_kit;

namespace {

using Staleness = CIFXTextureImage::Staleness;

// The constructor makes the manager, a texture object and its image, but leaves the image without
// services, so a test that needs encoding or decoding must call SetUpBlocks itself. The checks
// there are EXPECT because a fatal ASSERT returns from its function, which GoogleTest does not
// allow in a constructor.
class TextureImageTest : public ::testing::Test {
 public:
  TextureImageTest() {
    EXPECT_EQ(IFXCreateComponent(CID_CIFXTextureManager, m_manager), IFX_SUCCESS);
    EXPECT_EQ(m_manager->CreateTextureObject(m_object.ReceiveTyped()), IFX_SUCCESS);
    EXPECT_EQ(m_manager->CreateTextureImage(m_object.Get(), 5, m_image.ReceiveTyped()), IFX_SUCCESS);
    m_image.Query(m_blocks);
    m_image.Query(m_encoder);
    m_image.Query(m_source);
    m_image.Query(m_parameters);
  }

  // Gives access to GetStaleness on the concrete class. The cast is not checked at run time, so it
  // relies on the manager making a CIFXTextureImage for kind 5.
  CIFXTextureImage& Image() { return *static_cast<CIFXTextureImage*>(m_image.Get()); }

  // Call this at most once in a test, since a second Initialize answers IFX_E_ALREADY_SET_UP. A
  // fatal failure here leaves this helper, not the test that called it.
  void SetUpBlocks() { ASSERT_EQ(m_blocks->Initialize(WeakReferenceTo(m_services.Get()).Get()), IFX_SUCCESS); }

  // The vector's length is not passed on: SetImage learns how much to read from the description,
  // so the two must agree unless the test expects a refusal.
  IFXRESULT Set(const TextureImageDesc& desc, const std::vector<U8>& pixels) {
    return m_image->SetImage(&desc, pixels.data());
  }

  // GetImage hands out a buffer that the caller owns. It is copied into the vector, with the
  // length taken from the description just filled in, and then given back through
  // MemoryHooks::Free. On failure there is nothing to free and the vector keeps its old contents.
  IFXRESULT Get(TextureImageDesc& desc, std::vector<U8>& pixels) {
    U8* bytes = nullptr;
    const IFXRESULT result = m_image->GetImage(&desc, &bytes);
    if (IFXSUCCESS(result)) {
      pixels.assign(bytes, bytes + desc.byteSize);
      MemoryHooks::Free(bytes);
    }
    return result;
  }

  // Zero sizes ask for the image's own, and the null device means no fitting to powers of two. The
  // map returned is the one the image works on, not a copy, so tests can watch it change or alter
  // it behind the image's back. Calling this also brings stale pixels up to date.
  IFXPtr<IFXTextureMap> Map() {
    IFXPtr<IFXTextureMap> map;
    U32 w = 0, h = 0, f = 0;
    EXPECT_EQ(m_source->PrepareImage(&w, &h, &f, map.ReceiveTyped(), nullptr), IFX_SUCCESS);
    return map;
  }

  // Drains the encoder: every block and the last result.
  std::vector<BlockCopy> Drain(IFXRESULT* last = nullptr) {
    std::vector<BlockCopy> copies;
    for (;;) {
      IFXPtr<IFXDataBlock> block;
      const IFXRESULT result = m_encoder->GetNextBlock(block.ReceiveTyped());
      if (last) *last = result;
      // A failure ends the drain without an error of its own: the blocks gathered so far are
      // returned, so a caller that cares must look at the count or at last.
      if (IFXFAILURE(result)) break;
      IFXPtr<IFXDataBlockQueue> one = MakeQueue({block});
      // The block is stored before the result is compared with IFX_W_LAST_BLOCK, because that code
      // is a success that arrives together with a block. Testing it first would lose the final
      // part.
      copies.push_back(BlocksOf(*one)[0]);
      if (result == IFX_W_LAST_BLOCK) break;
    }
    return copies;
  }

  // Reads a four-byte parameter of the image: key 1 is the width, 2 the height, 4 and 5 the
  // original width and height, 6 keepcompressed. Key 3, the format, is a single byte and is read
  // separately.
  U32 ImageWord(U32 key) {
    U32 value = 0;
    EXPECT_EQ(m_parameters->GetValue(key, 4, &value), IFX_SUCCESS);
    return value;
  }

  // Declared first, so the services exist before the constructor body runs and are released after
  // the image pointers, which are destroyed in reverse order. The image is given a weak reference,
  // so this pointer is what keeps them alive.
  IFXPtr<TextureServices> m_services = MakeServices();
  IFXPtr<IFXTextureManager> m_manager;
  IFXPtr<IFXTextureObject> m_object;
  IFXPtr<IFXTextureImage> m_image;
  IFXPtr<IFXTextureImageBlocks> m_blocks;
  IFXPtr<IFXEncoder> m_encoder;
  IFXPtr<IFXImageSource> m_source;
  IFXPtr<IFXParameterTable> m_parameters;
};

// The scene builder's road: the blocks the writer drains decode back to the
// image that was set.
TEST_F(TextureImageTest, TheSceneBuildersPathDrainsBlocksThatDecodeBackToTheImage) {
  IFXPtr<IFXSceneGraph> sceneGraph;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXSceneGraph, sceneGraph), IFX_SUCCESS);
  IFXPtr<IFXTextureObject> object;
  IFXPtr<IFXMarker> marker;
  IFXPtr<IFXTextureImage> image;
  ASSERT_EQ(m_manager->CreateTextureObject(object.ReceiveTyped()), IFX_SUCCESS);
  ASSERT_EQ(object.Query(marker), IFX_SUCCESS);
  ASSERT_EQ(marker->SetSceneGraph(sceneGraph.Get()), IFX_SUCCESS);
  ASSERT_EQ(m_manager->CreateTextureImage(object.Get(), 5, image.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXTextureImageBlocks> blocks;
  ASSERT_EQ(image.Query(blocks), IFX_SUCCESS);
  ASSERT_EQ(blocks->Initialize(WeakReferenceTo(m_services.Get()).Get()), IFX_SUCCESS);
  // 7 x 5 pixels at 4 bytes each make 140 bytes. Neither side is a power of two, so any rounding
  // of the size on the way through the blocks would show in the checks below.
  const TextureImageDesc desc = Describe("brick", 7, 5, 4, 100);
  const std::vector<U8> pixels = Pattern(7, 5, 4);
  ASSERT_EQ(image->SetImage(&desc, pixels.data()), IFX_SUCCESS);
  ASSERT_EQ(image->SetCompressed(1), IFX_SUCCESS);

  // The writer's side: the object holds one image, whose encoder hands out
  // the declaration and two parts, the last with IFX_W_LAST_BLOCK.
  U32 count = 0;
  ASSERT_EQ(object->HasImage(&count), IFX_SUCCESS);
  ASSERT_EQ(count, 1u);
  IFXPtr<IFXTextureImage> held;
  ASSERT_EQ(object->GetImage(0, held.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXEncoder> encoder;
  ASSERT_EQ(held.Query(encoder), IFX_SUCCESS);
  std::vector<BlockCopy> drained;
  IFXRESULT result = IFX_SUCCESS;
  while (result != IFX_W_LAST_BLOCK) {
    IFXPtr<IFXDataBlock> block;
    result = encoder->GetNextBlock(block.ReceiveTyped());
    // This check also guards the loop: a failure never equals IFX_W_LAST_BLOCK, so without it a
    // failing encoder would be asked again for ever.
    ASSERT_TRUE(IFXSUCCESS(result));
    drained.push_back(BlocksOf(*MakeQueue({block}))[0]);
  }
  ASSERT_EQ(drained.size(), 3u);
  EXPECT_EQ(drained[0].type, kTextureDeclarationBlock);
  EXPECT_EQ(drained[0].priority, 0u);
  EXPECT_EQ(drained[1].priority, 256u);  // the image's marker priority
  EXPECT_EQ(drained[2].priority, 256u);

  TextureImageDesc decodedDesc;
  std::vector<U8> decoded;
  ASSERT_EQ(texture_kit::Decode(*m_services->imageTools, *QueueOf(drained), decodedDesc, decoded), IFX_SUCCESS);
  TextureImageDesc gotDesc;
  std::vector<U8> got;
  // The fixture's Get helper works on m_image, while this test has its own image, so the buffer is
  // fetched, copied and freed by hand.
  U8* bytes = nullptr;
  ASSERT_EQ(image->GetImage(&gotDesc, &bytes), IFX_SUCCESS);
  got.assign(bytes, bytes + gotDesc.byteSize);
  MemoryHooks::Free(bytes);
  // The separately decoded blocks are compared with what the image decodes for itself, not with
  // the input, because JPEG need not give colour bytes back exactly. Only the alpha bytes, at
  // index i * 4 + 3 of the 35 pixels, are held to the input further down.
  EXPECT_EQ(decoded, got);
  EXPECT_EQ(gotDesc.name.View(), "brick");
  EXPECT_EQ(gotDesc.width, 7u);
  EXPECT_EQ(gotDesc.height, 5u);
  EXPECT_EQ(gotDesc.format, 4);
  EXPECT_EQ(gotDesc.quality, 100);
  for (size_t i = 0; i < 35; ++i) ASSERT_EQ(got[i * 4 + 3], pixels[i * 4 + 3]);  // alpha exact

  // The scene dump reads the size through the object.
  IFXPtr<IFXParameterTable> parameters;
  ASSERT_EQ(object.Query(parameters), IFX_SUCCESS);
  U32 width = 0;
  EXPECT_EQ(parameters->GetValue(1, 4, &width), IFX_SUCCESS);
  EXPECT_EQ(width, 7u);
  IFXSceneGraph* link = nullptr;
  EXPECT_EQ(object->GetSceneGraph(&link), IFX_SUCCESS);
  EXPECT_EQ(link, sceneGraph.Get());
}

TEST_F(TextureImageTest, CompressingShrinksTheMapAndGetImageBringsItBack) {
  SetUpBlocks();
  ASSERT_EQ(Set(Describe("rgb", 2, 2, 3), Pattern(2, 2, 3)), IFX_SUCCESS);
  // The pointer is taken before compressing and stays valid across it. It sees the same map drop
  // to 1 x 1 at one byte per pixel, then grow back to 2 x 2 x 3 = 12 bytes when GetImage decodes.
  IFXPtr<IFXTextureMap> map = Map();
  ASSERT_EQ(m_image->SetCompressed(1), IFX_SUCCESS);
  U32 value = 0;
  EXPECT_EQ(map->GetWidth(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(map->GetFormat(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 1u);
  // The description keeps the full image's values.
  EXPECT_EQ(ImageWord(1), 2u);
  EXPECT_EQ(ImageWord(2), 2u);
  U8 format = 0;
  EXPECT_EQ(m_parameters->GetValue(3, 1, &format), IFX_SUCCESS);
  EXPECT_EQ(format, 3);

  TextureImageDesc desc;
  std::vector<U8> pixels;
  ASSERT_EQ(Get(desc, pixels), IFX_SUCCESS);
  EXPECT_EQ(desc.width, 2u);
  EXPECT_EQ(desc.height, 2u);
  EXPECT_EQ(desc.format, 3);
  EXPECT_EQ(pixels.size(), 12u);
  EXPECT_EQ(map->IsSize(2, 2, 3), 1);
}

TEST_F(TextureImageTest, SetCompressedAndGetCompressed) {
  U32 compressed = 0;
  EXPECT_EQ(m_image->GetCompressed(&compressed), IFX_SUCCESS);
  // A new image already counts as compressed, although it has neither blocks nor services yet.
  EXPECT_EQ(compressed, 1u);
  EXPECT_EQ(m_image->GetCompressed(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_image->SetCompressed(1), IFX_E_NOT_SET_UP);
  // The missing set-up is reported before the value is judged: 2 gives IFX_E_NOT_SET_UP here and
  // IFX_E_NOT_SUPPORTED once the services are there.
  EXPECT_EQ(m_image->SetCompressed(2), IFX_E_NOT_SET_UP);
  SetUpBlocks();
  EXPECT_EQ(m_image->SetCompressed(2), IFX_E_NOT_SUPPORTED);

  ASSERT_EQ(Set(Describe("c", 3, 1, 1), {1, 2, 3}), IFX_SUCCESS);
  ASSERT_EQ(m_image->SetCompressed(1), IFX_SUCCESS);
  ASSERT_EQ(m_image->SetCompressed(0), IFX_SUCCESS);  // decodes
  EXPECT_EQ(m_image->GetCompressed(&compressed), IFX_SUCCESS);
  EXPECT_EQ(compressed, 0u);
  EXPECT_EQ(ImageWord(6), 0u);  // keepcompressed
  // After decompressing, both the pixels and the blocks are current, as decoding does not throw
  // the blocks away. The third flag stays 1 because no encoder pass has been started.
  EXPECT_EQ(Image().GetStaleness(), (Staleness{0, 0, 1}));
  TextureImageDesc desc;
  std::vector<U8> pixels;
  ASSERT_EQ(Get(desc, pixels), IFX_SUCCESS);
  EXPECT_EQ(pixels, (std::vector<U8>{1, 2, 3}));
}

// The steps run in order on one image, and each expected state builds on the step before. Moving
// or removing a row changes what the later rows start from.
TEST_F(TextureImageTest, TheStaleFlagsFollowEachEvent) {
  const auto declaration = MakeBlock(kTextureDeclarationBlock, Declaration("d", 1, 1, 1));
  const struct {
    const char* name;
    std::function<IFXRESULT(TextureImageTest&)> event;
    // The flags are, in order, the pixels, the blocks and the encoder's pass. Compressing {0, 1,
    // 1} gives {1, 0, 1}, since the blocks are now current but the map has been shrunk. Encode
    // clears the third flag, and draining to the last block sets it again, so the next pass starts
    // over.
    Staleness after;
  } steps[] = {
      {"set image", [](TextureImageTest& t) { return t.Set(Describe("s", 2, 1, 1), {4, 5}); }, {0, 1, 1}},
      {"compress", [](TextureImageTest& t) { return t.m_image->SetCompressed(1); }, {1, 0, 1}},
      {"encode", [](TextureImageTest& t) { return t.m_encoder->Encode(); }, {1, 0, 0}},
      {"drain", [](TextureImageTest& t) { return t.Drain().size() == 2 ? IFX_SUCCESS : IFX_E_GENERAL; }, {1, 0, 1}},
      {"decode", [](TextureImageTest& t) { return t.m_image->SetCompressed(0); }, {0, 0, 1}},
      {"set width", [](TextureImageTest& t) {
         // This is the width the image already has, yet the pixels still become stale: storing the
         // size is what marks them, not a change of value. The prepare step then decodes the
         // blocks again and clears the flag.
         const U32 width = 2;
         return t.m_parameters->SetValue(1, 4, &width);
       }, {1, 0, 1}},
      {"prepare", [](TextureImageTest& t) {
         U32 w, h, f;
         return t.m_source->PrepareImage(&w, &h, &f, nullptr, nullptr);
       }, {0, 0, 1}},
      {"set image again", [](TextureImageTest& t) { return t.Set(Describe("s", 1, 1, 1), {9}); }, {0, 1, 1}},
      {"add a block", [&](TextureImageTest& t) { return t.m_blocks->AddBlock(declaration.Get()); }, {1, 0, 1}},
  };
  SetUpBlocks();
  // Before anything is set, neither form can be used, so all three flags start at 1.
  EXPECT_EQ(Image().GetStaleness(), (Staleness{1, 1, 1}));
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.event(*this), IFX_SUCCESS);
    EXPECT_EQ(Image().GetStaleness(), step.after);
  }
}

TEST_F(TextureImageTest, TheEncoderHandsOutTheSameBlocksOnEveryPass) {
  EXPECT_EQ(m_encoder->Encode(), IFX_E_NOT_SET_UP);
  IFXDataBlock* none = nullptr;
  EXPECT_EQ(m_encoder->GetNextBlock(&none), IFX_E_NOT_SET_UP);
  U32 done = 0;
  EXPECT_EQ(m_encoder->IsDone(&done), IFX_E_NOT_SET_UP);
  SetUpBlocks();
  EXPECT_EQ(m_encoder->GetNextBlock(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_encoder->IsDone(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_encoder->IsDone(&done), IFX_SUCCESS);
  // With set-up done but no image and no pass under way, the encoder reports itself done instead
  // of failing.
  EXPECT_EQ(done, 1u);

  ASSERT_EQ(Set(Describe("e", 3, 2, 4), Pattern(3, 2, 4)), IFX_SUCCESS);
  ASSERT_EQ(m_image->SetCompressed(1), IFX_SUCCESS);
  IFXRESULT last = IFX_SUCCESS;
  const std::vector<BlockCopy> first = Drain(&last);
  EXPECT_EQ(last, IFX_W_LAST_BLOCK);
  ASSERT_EQ(first.size(), 3u);
  // No reset is needed between passes: handing out the last block ends the first pass, and the
  // next GetNextBlock begins again at the declaration.
  const std::vector<BlockCopy> second = Drain(&last);
  EXPECT_EQ(last, IFX_W_LAST_BLOCK);
  ASSERT_EQ(second.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(second[i].bytes, first[i].bytes);

  // Without compressing first, the encoder compresses the pixels itself.
  ASSERT_EQ(Set(Describe("e", 3, 2, 4), Pattern(3, 2, 4)), IFX_SUCCESS);
  const std::vector<BlockCopy> fresh = Drain(&last);
  ASSERT_EQ(fresh.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(fresh[i].bytes, first[i].bytes);
}

TEST_F(TextureImageTest, AddBlockStartsAfreshAtADeclaration) {
  const auto a = MakeBlock(kTextureDeclarationBlock, Declaration("a", 1, 1, 1));
  const auto b = MakeBlock(kTextureContinuationBlock, {1, 0, 'b', 9});
  const auto c = MakeBlock(kTextureDeclarationBlock, Declaration("c", 2, 1, 1));
  const auto d = MakeBlock(kTextureContinuationBlock, {1, 0, 'd', 9});
  EXPECT_EQ(m_blocks->AddBlock(a.Get()), IFX_E_NOT_SET_UP);
  SetUpBlocks();
  EXPECT_EQ(m_blocks->AddBlock(nullptr), IFX_E_NULL_ARGUMENT);
  // The declaration c discards a and b, which were queued earlier, so four accepted blocks leave
  // two to drain. A continuation such as d is appended to whatever declaration came last.
  for (const auto& block : {a, b, c, d}) ASSERT_EQ(m_blocks->AddBlock(block.Get()), IFX_SUCCESS);
  const std::vector<BlockCopy> drained = Drain();
  ASSERT_EQ(drained.size(), 2u);
  EXPECT_EQ(drained[0].bytes, Declaration("c", 2, 1, 1));
  EXPECT_EQ(drained[1].bytes, (std::vector<U8>{1, 0, 'd', 9}));

  // The blocks decode on demand: a declaration alone gives its placeholder.
  TextureImageDesc desc;
  std::vector<U8> pixels;
  ASSERT_EQ(Get(desc, pixels), IFX_SUCCESS);
  EXPECT_EQ(desc.name.View(), "c");
  // The declaration of c sizes the result: 2 x 1 at one byte per pixel gives two bytes, both the
  // placeholder value 0x75, even with d queued behind it.
  EXPECT_EQ(pixels, (std::vector<U8>{0x75, 0x75}));
}

// An image set up the way the scene graph sets up its default texture
// answers without blocks, because its pixels are current.
TEST_F(TextureImageTest, PixelsSetWithoutBlocksAreHandedOut) {
  const std::vector<U8> pixels = Pattern(2, 2, 3);
  ASSERT_EQ(Set(Describe("", 2, 2, 3), pixels), IFX_SUCCESS);
  const U32 keep = 0;
  EXPECT_EQ(m_parameters->SetValue(6, 4, &keep), IFX_SUCCESS);
  TextureImageDesc desc;
  std::vector<U8> got;
  ASSERT_EQ(Get(desc, got), IFX_SUCCESS);
  EXPECT_EQ(got, pixels);
  EXPECT_EQ(m_image->GetImage(nullptr, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_image->SetImage(nullptr, pixels.data()), IFX_E_NULL_ARGUMENT);

  // Stale pixels without blocks cannot be decoded.
  const U32 width = 3;
  ASSERT_EQ(m_parameters->SetValue(1, 4, &width), IFX_SUCCESS);
  // Storing the width marked the pixels stale, so this read has to decode where the earlier one
  // could copy, and decoding needs the services that this test never supplied.
  EXPECT_EQ(Get(desc, got), IFX_E_NOT_SET_UP);
}

// Copy in takes exactly width x height x bytes per pixel; copy out never
// reads past a map smaller than the description.
TEST_F(TextureImageTest, CopiesInAndOutAreSizedByTheDescription) {
  SetUpBlocks();
  const std::vector<U8> pixels = Pattern(2, 2, 3);
  ASSERT_EQ(Set(Describe("k", 2, 2, 3), pixels), IFX_SUCCESS);

  TextureImageDesc wrong = Describe("w", 2, 2, 3);
  // 2 x 2 x 3 is 12 bytes, so 11 and 13 test one byte on either side. The second call passes a
  // vector of 13 so that its buffer really has the length the description claims.
  wrong.byteSize = 11;
  EXPECT_EQ(Set(wrong, pixels), IFX_E_OUT_OF_RANGE);
  wrong.byteSize = 13;
  EXPECT_EQ(Set(wrong, std::vector<U8>(13)), IFX_E_OUT_OF_RANGE);
  // 0x10000 x 0x10000 is 2^32 bytes, which would wrap to 0 in 32 bits. The size has to be refused
  // before copying, because the vector holds just 12 bytes.
  const TextureImageDesc huge = Describe("h", 0x10000, 0x10000, 1);
  EXPECT_EQ(Set(huge, pixels), IFX_E_TEXTURE_BAD_FORMAT);
  TextureImageDesc desc;
  std::vector<U8> got;
  ASSERT_EQ(Get(desc, got), IFX_SUCCESS);  // the image is as it was
  EXPECT_EQ(desc.name.View(), "k");
  EXPECT_EQ(got, pixels);

  // A size stored through the parameters that no 32-bit buffer holds.
  {
    // A second object and image are used because an object takes one image, and because the
    // oversized description would spoil the fixture's image for the checks that follow.
    IFXPtr<IFXTextureObject> object;
    IFXPtr<IFXTextureImage> image;
    IFXPtr<IFXParameterTable> parameters;
    IFXPtr<IFXTextureImageBlocks> blocks;
    IFXPtr<IFXEncoder> encoder;
    ASSERT_EQ(m_manager->CreateTextureObject(object.ReceiveTyped()), IFX_SUCCESS);
    ASSERT_EQ(m_manager->CreateTextureImage(object.Get(), 5, image.ReceiveTyped()), IFX_SUCCESS);
    image.Query(parameters);
    image.Query(blocks);
    image.Query(encoder);
    ASSERT_EQ(blocks->Initialize(m_services.Get()), IFX_SUCCESS);
    ASSERT_EQ(image->SetImage(&desc, got.data()), IFX_SUCCESS);
    const U32 side = 0x10000;
    // Width 65536 by height 2 at 3 bytes is 393,216 bytes and still fits. Only when the height
    // becomes 65536 as well does the byte count pass 32 bits, so the second call is the one that
    // fails.
    EXPECT_EQ(parameters->SetValue(1, 4, &side), IFX_SUCCESS);
    EXPECT_EQ(parameters->SetValue(2, 4, &side), IFX_E_TEXTURE_BAD_FORMAT);  // stored; the map cannot follow
    IFXDataBlock* block = nullptr;
    EXPECT_EQ(encoder->GetNextBlock(&block), IFX_E_TEXTURE_BAD_FORMAT);
    EXPECT_EQ(block, nullptr);
  }

  // Someone shrinks the map behind the description.
  ASSERT_EQ(Map()->Allocate(1, 1, 1), IFX_SUCCESS);
  EXPECT_EQ(Get(desc, got), IFX_E_OUT_OF_RANGE);
  IFXDataBlock* block = nullptr;
  EXPECT_EQ(m_encoder->GetNextBlock(&block), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(block, nullptr);
}

// A compression that fails part-way leaves no declaration behind to be
// written, and keeps the pixels.
TEST_F(TextureImageTest, AFailedCompressionLeavesNoPartialBlocks) {
  SetUpBlocks();
  // JPEG stores each side in 16 bits, so 65535 is the limit. The image is still small in bytes,
  // 70000 x 1 x 3 = 210,000, so SetImage accepts it and the failure comes from the codec.
  const U32 wide = 70000;  // beyond what JPEG can hold
  const std::vector<U8> pixels = Pattern(wide, 1, 3);
  ASSERT_EQ(Set(Describe("wide", wide, 1, 3), pixels), IFX_SUCCESS);
  EXPECT_EQ(m_image->SetCompressed(1), IFX_E_IMAGE_CODEC);
  // These are the flags SetImage left: the pixels are still current and the blocks still stale.
  // That is why the encoder below tries to compress again and returns the codec's error rather
  // than handing out a lone declaration.
  EXPECT_EQ(Image().GetStaleness(), (Staleness{0, 1, 1}));
  IFXDataBlock* block = nullptr;
  EXPECT_EQ(m_encoder->GetNextBlock(&block), IFX_E_IMAGE_CODEC);
  TextureImageDesc desc;
  std::vector<U8> got;
  ASSERT_EQ(Get(desc, got), IFX_SUCCESS);
  EXPECT_EQ(got, pixels);
}

TEST_F(TextureImageTest, CodecFailuresAreReturned) {
  SetUpBlocks();
  ASSERT_EQ(Set(Describe("f", 2, 1, 1), {1, 2}), IFX_SUCCESS);
  // The services are told to fail from here until the field is set back to IFX_SUCCESS. The failed
  // compression keeps the pixels, so the retry two lines on can succeed with no new SetImage.
  m_services->imageToolsFailure = IFX_E_MISSING_DATA;
  EXPECT_EQ(m_image->SetCompressed(1), IFX_E_MISSING_DATA);
  m_services->imageToolsFailure = IFX_SUCCESS;
  ASSERT_EQ(m_image->SetCompressed(1), IFX_SUCCESS);
  m_services->imageToolsFailure = IFX_E_MISSING_DATA;
  TextureImageDesc desc;
  std::vector<U8> got;
  // Compressing left the pixels stale, so the read must decode and meets the failure. Had they
  // been current, they would have been copied without the codec.
  EXPECT_EQ(Get(desc, got), IFX_E_MISSING_DATA);
  U32 w = 0, h = 0, f = 0;
  EXPECT_EQ(m_source->PrepareImage(&w, &h, &f, nullptr, nullptr), IFX_E_MISSING_DATA);
  // A failed prepare must not clear the stale mark, or a later caller would take the shrunken map
  // for the real image.
  EXPECT_EQ(m_source->IsDirty(nullptr), 1u);
}

TEST_F(TextureImageTest, PrepareImage) {
  SetUpBlocks();
  ASSERT_EQ(Set(Describe("p", 4, 3, 4), Pattern(4, 3, 4)), IFX_SUCCESS);
  ASSERT_EQ(m_image->SetCompressed(1), IFX_SUCCESS);
  EXPECT_EQ(m_source->IsDirty(nullptr), 1u);
  U32 w = 0, h = 0, f = 0;
  IFXPtr<IFXTextureMap> map;
  ASSERT_EQ(m_source->PrepareImage(&w, &h, &f, map.ReceiveTyped(), nullptr), IFX_SUCCESS);
  // The zeros passed in were replaced by the image's own size. Without a device the height stays
  // 3, where fitting would have made it 2.
  EXPECT_EQ(w, 4u);
  EXPECT_EQ(h, 3u);
  EXPECT_EQ(f, 4u);
  EXPECT_EQ(map->IsSize(4, 3, 4), 1);
  EXPECT_EQ(m_source->IsDirty(nullptr), 0u);
}

// With a device each size is clamped to the device's largest and becomes
// the nearest power of two, a tie going to the smaller.
TEST_F(TextureImageTest, PrepareImageFitsTheDevice) {
  ASSERT_EQ(Set(Describe("d", 4, 3, 3), Pattern(4, 3, 3)), IFX_SUCCESS);
  IFXPtr<fakes::RecordingRenderLayer> device = fakes::Make<fakes::RecordingRenderLayer>();
  device->maxTextureWidth = 1024;
  device->maxTextureHeight = 128;
  const struct {
    // The rows run in order on one image. 383 is 127 from 256 and 129 from 512, so it goes down;
    // 384 is 128 from both, and the tie goes down; 385 goes up. 4000 and 1000 are first clamped to
    // 1024 and 128. The last row asks for 0 x 0 and gets 4 x 8, the size the row before it left.
    U32 width, height, fittedWidth, fittedHeight;
  } cases[] = {
      {383, 3, 256, 2}, {384, 1, 256, 1}, {385, 2, 512, 2}, {4000, 1000, 1024, 128}, {5, 7, 4, 8}, {0, 0, 4, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    U32 w = c.width, h = c.height, f = 0;
    IFXPtr<IFXTextureMap> map;
    ASSERT_EQ(m_source->PrepareImage(&w, &h, &f, map.ReceiveTyped(), device.Get()), IFX_SUCCESS);
    EXPECT_EQ(w, c.fittedWidth);
    EXPECT_EQ(h, c.fittedHeight);
    EXPECT_EQ(f, 3u);
    EXPECT_EQ(map->IsSize(c.fittedWidth, c.fittedHeight, 3), 1);
  }
  // 2^32 is nearer to this value, but no U32 can hold it, so the largest 32-bit power of two is
  // the answer.
  EXPECT_EQ(CIFXTextureImage::NearestPowerOfTwo(0xC0000001u), 0x80000000u);
}

// The stored size is the image's from then on: the map follows it at once,
// and the pixels count as stale.
TEST_F(TextureImageTest, SettingTheSizeResizesTheMap) {
  ASSERT_EQ(Set(Describe("r", 4, 1, 4), {0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0}), IFX_SUCCESS);
  IFXPtr<IFXTextureMap> map = Map();
  const U32 width = 2;
  ASSERT_EQ(m_parameters->SetValue(1, 4, &width), IFX_SUCCESS);
  const U8 format = 1;
  ASSERT_EQ(m_parameters->SetValue(3, 1, &format), IFX_SUCCESS);
  EXPECT_EQ(map->IsSize(2, 1, 1), 1);
  U8* pixels = nullptr;
  ASSERT_EQ(map->GetPixels(&pixels), IFX_SUCCESS);
  // Halving the width averages neighbours in the second byte: (10 + 20) / 2 = 15 and (30 + 40) / 2
  // = 35. Going from four bytes to one then keeps that second byte.
  EXPECT_EQ(pixels[0], 15);
  EXPECT_EQ(pixels[1], 35);
  EXPECT_EQ(Image().GetStaleness().pixels, 1u);
  // The original size is kept apart from the current one: the width is now 2, but this still tells
  // the 4 given to SetImage.
  EXPECT_EQ(ImageWord(4), 4u);  // originalwidth
  U32 key = 0;
  const char* name = "originalheight";
  ASSERT_EQ(m_parameters->FindKeys(&name, 1, &key), IFX_SUCCESS);
  EXPECT_EQ(key, 5u);
  EXPECT_EQ(ImageWord(5), 1u);
  // The width is a four-byte value, so a stated buffer of 2 bytes is refused.
  EXPECT_EQ(m_parameters->SetValue(1, 2, &width), IFX_E_PARAMETER_BUFFER_SMALL);
}

TEST_F(TextureImageTest, InitializeOnce) {
  EXPECT_EQ(m_blocks->Initialize(nullptr), IFX_E_NULL_ARGUMENT);
  SetUpBlocks();
  EXPECT_EQ(m_blocks->Initialize(m_services.Get()), IFX_E_ALREADY_SET_UP);
  // Once set up, the state is checked before the argument, so null no longer gives
  // IFX_E_NULL_ARGUMENT.
  EXPECT_EQ(m_blocks->Initialize(nullptr), IFX_E_ALREADY_SET_UP);
}

TEST_F(TextureImageTest, QueryInterface) {
  const struct {
    const IFXIID* iid;
    bool answered;
  } cases[] = {
      {&IID_IFXBaseInterface, true},    {&IID_IFXTextureImage, true}, {&IID_IFXTextureImageAlias, true},
      {&IID_IFXTextureResource, true},  {&IID_IFXImageSource, true},  {&IID_IFXMarker, true},
      {&IID_IFXParameterTable, true},   {&IID_IFXEncoder, true},      {&IID_IFXTextureImageBlocks, true},
      {&IID_IFXTextureObject, false},   {&IID_IFXTextureMap, false},
  };
  for (const auto& c : cases) {
    // A non-null start value makes it visible that an unanswered query leaves the pointer alone.
    // The map is among the refused interfaces: it is reached through PrepareImage, not by a query.
    void* out = &m_image;
    const IFXRESULT result = m_image->QueryInterface(*c.iid, &out);
    if (c.answered) {
      EXPECT_EQ(result, IFX_SUCCESS);
      // An answered query hands out a counted reference, which is given back here so that the loop
      // does not keep the image alive.
      static_cast<IFXBaseInterface*>(out)->Release();
    } else {
      EXPECT_EQ(result, IFX_E_NOT_SUPPORTED);
      EXPECT_EQ(out, &m_image);
    }
  }
  EXPECT_EQ(m_image->QueryInterface(IID_IFXEncoder, nullptr), IFX_E_NULL_ARGUMENT);
  IFXPtr<IFXMarker> marker;
  ASSERT_EQ(m_image.Query(marker), IFX_SUCCESS);
  EXPECT_EQ(marker->GetPriority(), 256u);
}

}  // namespace

}  // namespace cifx_texture_image_test
