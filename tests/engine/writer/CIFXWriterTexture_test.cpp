/*
 * Checks that the texture writer encodes a texture's image when it is added and then hands out the
 * blocks of all its textures in turn, one from each per round. Most tests use a FakeTexture around
 * an EncodingImage, whose blocks carry names such as A1 and A2, so the order of the blocks can be
 * read as a list of names. Calls pulls blocks until the writer stops answering success and records
 * that list. The last test puts a real texture image with a real codec through the same path.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ComponentRegistry.h"
#include "IFXCoreServicesRef.h"
#include "IFXEncoder.h"
#include "IFXLocalImageTools.h"
#include "IFXOutValue.h"
#include "IFXTextureImageBlocks.h"
#include "IFXTextureManager.h"
#include "TextureBlocks.h"
#include "TextureImageDesc.h"
#include "SceneFakes.h"
#include "W3dFileReader.h"
#include "WriterTestKit.h"

namespace cifx_writer_texture_test {

namespace {

using fakes::TextureImageStub;
using fakes::TextureObjectStub;

using namespace writer_test;
using Names = std::vector<std::string>;

// An image that encodes itself into `count` blocks named <label>1, <label>2, ...
class EncodingImage final : public IFXComponent<EncodingImage, TextureImageStub, IFXEncoder> {
 public:
  using Answered = IFXInterfaceList<IFXTextureImage, IFXEncoder>;
  // Counts the attempt before it can fail, so `encodes` includes failed ones. A repeated call
  // clears the queue and starts again with block 1.
  IFXRESULT Encode() override {
    ++encodes;
    if (IFXFAILURE(encodeResult)) return encodeResult;
    m_queue.clear();
    for (U32 i = 1; i <= count; ++i) m_queue.push_back(label + std::to_string(i));
    return IFX_SUCCESS;
  }
  IFXRESULT GetNextBlock(IFXDataBlock** block) override {
    *block = nullptr;
    // Asking an empty queue is an error here and not a warning; the last block was already
    // announced with IFX_W_LAST_BLOCK.
    if (m_queue.empty()) return IFX_E_QUEUE_EMPTY;
    IFXPtr<IFXDataBlock> made;
    IFXCreateComponent(CID_CIFXDataBlock, made);
    const std::vector<U8> payload = w3d_test::ExpectedBytes().String(m_queue.front());
    made->SetSize(static_cast<U32>(payload.size()));
    U8* data = nullptr;
    made->GetData(&data);
    std::copy(payload.begin(), payload.end(), data);
    // The queue has its full length only before the first block leaves it, so with count 3 the
    // sizes 3, 2 and 1 give one declaration and two continuations. The comparison must therefore
    // stay ahead of pop_front.
    made->SetBlockType(m_queue.size() == count ? kTextureDeclarationBlock : kTextureContinuationBlock);
    m_queue.pop_front();
    *block = made.Detach();
    return m_queue.empty() ? IFX_W_LAST_BLOCK : IFX_SUCCESS;
  }
  // True straight after Encode when `count` is 0, which is how the tests make a texture that
  // finishes without a block.
  IFXRESULT IsDone(U32* done) override {
    *done = m_queue.empty();
    return IFX_SUCCESS;
  }

  std::string label;
  U32 count = 0;
  U32 encodes = 0;
  IFXRESULT encodeResult = IFX_SUCCESS;

 private:
  std::deque<std::string> m_queue;
};

// An image that does not encode itself.
class SilentImage final : public IFXComponent<SilentImage, TextureImageStub> {};

class FakeTexture final : public IFXComponent<FakeTexture, TextureObjectStub> {
 public:
  IFXRESULT HasImage(U32* count) override {
    *count = image ? 1 : 0;
    return IFX_SUCCESS;
  }
  // The held object is asked for its image interface, so `image` can be stored as a plain base
  // pointer. An empty texture answers with an error for index 0 as well.
  IFXRESULT GetImage(U32 index, IFXTextureImage** out) override {
    if (index != 0 || !image) return IFX_E_TEXTURE_NO_IMAGE;
    return IFXReceiveAs(out, [this](void** slot) { return image->QueryInterface(IID_IFXTextureImage, slot); });
  }
  IFXPtr<IFXBaseInterface> image;
};

IFXPtr<EncodingImage> Encoding(const std::string& label, U32 count) {
  IFXPtr<EncodingImage> image = fakes::Make<EncodingImage>();
  image->label = label;
  image->count = count;
  return image;
}

// A null image is allowed and gives a texture that reports no image.
IFXPtr<FakeTexture> Texture(IFXBaseInterface* image) {
  IFXPtr<FakeTexture> texture = fakes::Make<FakeTexture>();
  texture->image = IFXPtr<IFXBaseInterface>(image);
  return texture;
}
// EncodingImage inherits from an image and from an encoder interface, so the cast states through
// which of the two the pointer becomes a base pointer.
IFXPtr<FakeTexture> Texture(EncodingImage* image) { return Texture(static_cast<IFXTextureImage*>(image)); }

class TextureWriter : public ::testing::Test {
 protected:
  TextureWriter() {
    IFXCreateComponent(CID_CIFXWriterTexture, m_writer);
    m_writer->Initialize(m_scene.coreServices.Get());
  }

  IFXRESULT Add(IFXBaseInterface* texture, const char* name) {
    const KitString text(name);
    return m_writer->AddEntry(texture, &text);
  }
  // The texture and its image are temporaries that lose these pointers at the end of the
  // statement. Blocks drawn later depend on the references the writer took in AddEntry.
  IFXRESULT AddEncoding(const char* name, U32 count) { return Add(Texture(Encoding(name, count).Get()).Get(), name); }

  // The name of the block each call hands out, "-" for a call without one;
  // ends at the first call that answers anything but IFX_SUCCESS, with that
  // answer ("no more" for IFX_W_NO_MORE_BLOCKS).
  Names Calls() {
    Names calls;
    for (;;) {
      // A new pointer for each round, so the block of the last call is released and a call that
      // gives none is seen as null.
      IFXPtr<IFXDataBlock> block;
      const IFXRESULT result = m_writer->GetNextBlock(block.ReceiveTyped());
      // The block is recorded before the result is looked at, so one that came together with a
      // warning would still appear in the list.
      calls.push_back(block ? w3d_test::PayloadReader(Describe(*block).payload).String() : "-");
      if (result != IFX_SUCCESS) {
        calls.push_back(result == IFX_W_NO_MORE_BLOCKS ? "no more" : std::to_string(result));
        return calls;
      }
    }
  }

  WriterScene m_scene;
  IFXPtr<IFXWriter> m_writer;
};

// With A of two blocks, B of one and C of two, the first round gives A1, B1, C1. B is then
// finished and drops out, so the second round is A2, C2. The end is reported by a separate call
// without a block.
TEST_F(TextureWriter, TexturesTakeTurnsBlockByBlock) {
  struct Case {
    std::vector<std::pair<const char*, U32>> textures;
    Names calls;
  };
  const Case cases[] = {
      {{{"A", 3}, {"B", 3}}, {"A1", "B1", "A2", "B2", "A3", "B3", "-", "no more"}},
      {{{"A", 2}, {"B", 1}, {"C", 2}}, {"A1", "B1", "C1", "A2", "C2", "-", "no more"}},
      {{{"A", 1}}, {"A1", "-", "no more"}},
      {{}, {"-", "no more"}},
      // A texture that finishes without a block gives way to the next one in
      // the same call: "-" there would end the writer's turn for good.
      {{{"A", 1}, {"E", 0}, {"C", 1}}, {"A1", "C1", "-", "no more"}},
      {{{"E", 0}, {"F", 0}}, {"-", "no more"}},
  };
  for (const Case& c : cases) {
    IFXPtr<IFXWriter> writer;
    IFXCreateComponent(CID_CIFXWriterTexture, writer);
    writer->Initialize(m_scene.coreServices.Get());
    // Replaces the fixture's writer, because AddEncoding and Calls both work on that member; each
    // case thus starts with an empty writer.
    m_writer = writer;
    std::string trace;
    for (const auto& [name, count] : c.textures) {
      ASSERT_EQ(AddEncoding(name, count), IFX_SUCCESS);
      trace += std::string(name) + std::to_string(count) + " ";
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(Calls(), c.calls);
    // Asking again after the end gives the same answer, with no block repeated.
    EXPECT_EQ(Calls(), (Names{"-", "no more"}));  // the private palette is empty again
  }
}

TEST_F(TextureWriter, TheLaterOfTwoEntriesOfOneNameIsKept) {
  IFXPtr<EncodingImage> first = Encoding("first", 2);
  IFXPtr<EncodingImage> second = Encoding("second", 1);
  ASSERT_EQ(Add(Texture(first.Get()).Get(), "T"), IFX_SUCCESS);
  ASSERT_EQ(Add(Texture(second.Get()).Get(), "t"), IFX_SUCCESS);  // names match without regard to case
  // The first image was encoded when it was added, before the second entry displaced it. Its two
  // blocks are dropped and do not appear below.
  EXPECT_EQ(first->encodes, 1u);
  EXPECT_EQ(Calls(), (Names{"second1", "-", "no more"}));
}

TEST_F(TextureWriter, TexturesWithoutAnEncodableImageAddNothing) {
  // The image exists but has no encoder interface. That counts as nothing to write, not as a
  // failure, so the entry still succeeds.
  IFXPtr<SilentImage> silent = fakes::Make<SilentImage>();
  EXPECT_EQ(Add(Texture(silent.Get()).Get(), "Silent"), IFX_SUCCESS);
  // The cast picks the overload that takes a base pointer; a bare nullptr would fit both versions
  // of Texture.
  EXPECT_EQ(Add(Texture(static_cast<IFXBaseInterface*>(nullptr)).Get(), "Empty"), IFX_SUCCESS);
  EXPECT_EQ(Calls(), (Names{"-", "no more"}));
}

TEST_F(TextureWriter, Refusals) {
  IFXPtr<EncodingImage> failing = Encoding("X", 1);
  failing->encodeResult = IFX_E_IMAGE_CODEC;
  // The encoder's own result is passed up unchanged, and the last check on this writer shows that
  // the texture was not kept.
  EXPECT_EQ(Add(Texture(failing.Get()).Get(), "X"), IFX_E_IMAGE_CODEC);
  EXPECT_EQ(Add(static_cast<IFXEncoder*>(Encoding("A", 1).Get()), "A"), IFX_E_NOT_SUPPORTED);  // an image is no texture
  IFXPtr<FakeTexture> texture = Texture(Encoding("A", 1).Get());
  EXPECT_EQ(Add(nullptr, "A"), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_writer->AddEntry(texture.Get(), nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_writer->GetNextBlock(nullptr), IFX_E_NULL_ARGUMENT);
  // None of the refused entries left anything to hand out.
  EXPECT_EQ(Calls(), (Names{"-", "no more"}));

  IFXPtr<IFXWriter> fresh;
  IFXCreateComponent(CID_CIFXWriterTexture, fresh);
  const KitString name("A");
  EXPECT_EQ(fresh->AddEntry(texture.Get(), &name), IFX_E_NOT_SET_UP);
  EXPECT_EQ(fresh->GetNextBlock(nullptr), IFX_E_NOT_SET_UP);  // tested before the out
}

// Core services with a real codec, for the real texture image.
class CodecServices final : public IFXComponent<CodecServices, IFXCoreServices> {
 public:
  IFXRESULT Initialize() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetScheduler(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetSceneGraph(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetDataBlockQueue(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  // The one service that works; the other getters answer with an error, so the test would notice
  // if encoding came to depend on them.
  IFXRESULT GetImageTools(const IFXIID& iid, void** out) override { return imageTools->QueryInterface(iid, out); }
  IFXRESULT GetWeakReference(IFXCoreServices**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetLanguageTools(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetModeValue(I32*) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT SetModeValue(I32) override { return IFX_E_NOT_SET_UP; }
  // Must be set before GetImageTools is called, since it is used there without a test for null.
  IFXPtr<IFXLocalImageTools> imageTools;
};

TEST_F(TextureWriter, ARealTextureGivesItsDeclarationThenItsParts) {
  IFXPtr<CodecServices> services = fakes::Make<CodecServices>();
  ASSERT_EQ(IFXCreateComponent(CID_CIFXLocalImageTools, services->imageTools), IFX_SUCCESS);
  ASSERT_EQ(services->imageTools->Initialize(0, services.Get()), IFX_SUCCESS);
  IFXPtr<IFXCoreServicesRef> reference;
  IFXPtr<IFXCoreServices> weak;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXCoreServicesRef, reference), IFX_SUCCESS);
  // The image is given the reference object's interface and not the services themselves, so the
  // link to the services can be cut in one place at the end.
  reference->SetReference(services.Get());
  reference.Query(weak);

  IFXPtr<IFXTextureManager> manager;
  IFXPtr<IFXTextureObject> texture;
  IFXPtr<IFXTextureImage> image;
  IFXPtr<IFXTextureImageBlocks> blocks;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXTextureManager, manager), IFX_SUCCESS);
  ASSERT_EQ(manager->CreateTextureObject(texture.ReceiveTyped()), IFX_SUCCESS);
  ASSERT_EQ(manager->CreateTextureImage(texture.Get(), 5, image.ReceiveTyped()), IFX_SUCCESS);
  // The second interface of the same image object. Initializing it gives the image the core
  // services, through which the codec is reached.
  ASSERT_EQ(image.Query(blocks), IFX_SUCCESS);
  ASSERT_EQ(blocks->Initialize(weak.Get()), IFX_SUCCESS);
  TextureImageDesc desc;
  desc.name.Assign("brick");
  desc.width = 2;
  desc.height = 2;
  desc.format = 4;
  // Two by two pixels of four bytes each make 16, which must match the size of `pixels` below.
  desc.byteSize = 16;
  desc.quality = 100;
  const std::vector<U8> pixels(16, 0x80);
  ASSERT_EQ(image->SetImage(&desc, pixels.data()), IFX_SUCCESS);
  ASSERT_EQ(image->SetCompressed(1), IFX_SUCCESS);

  // The entry has the same name as the image's description, so the check on the payloads holds
  // whichever of the two the blocks take it from.
  ASSERT_EQ(Add(texture.Get(), "brick"), IFX_SUCCESS);
  IFXRESULT last = IFX_SUCCESS;
  const std::vector<DrainedBlock> drained = Drain(*m_writer, &last);
  EXPECT_EQ(last, IFX_W_NO_MORE_BLOCKS);
  // The number of parts depends on the size of the encoded image, so the test asks for a
  // declaration and at least one continuation instead of an exact count.
  ASSERT_GE(drained.size(), 2u);
  EXPECT_EQ(drained[0].type, kTextureDeclarationBlock);
  for (std::size_t i = 1; i < drained.size(); ++i) EXPECT_EQ(drained[i].type, kTextureContinuationBlock);
  for (const DrainedBlock& block : drained) {
    // The name is the first field of both kinds of block, so reading one string is enough.
    EXPECT_EQ(w3d_test::PayloadReader(block.payload).String(), "brick");
  }
  // Cuts the link before the locals are destroyed, so whatever still holds the reference object no
  // longer reaches the services through it.
  reference->SetReference(nullptr);
}

}  // namespace

}  // namespace cifx_writer_texture_test
