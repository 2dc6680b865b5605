/*
 * Checks block by block what the modifier encoder makes of a modifier chain, using small fakes
 * with fixed answers next to a few real components. The fixture links elements into a chain and
 * gives model data to its head, passes head and name to Initialize, then drains GetNextBlock until
 * it fails. The walk over the chain happens on the first GetNextBlock, not in Initialize, so
 * errors of an element surface while draining. Each expected payload starts with the name and the
 * element's chain index, then its settings; the generator and glyph payloads end with the
 * shader-name list of the model data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CIFXModifier.h"
#include "ComponentRegistry.h"
#include "IFXAuthorMesh.h"
#include "IFXBoxGenerator.h"
#include "IFXCoreServices.h"
#include "IFXCylinderGenerator.h"
#include "IFXGenerator.h"
#include "IFXIdentity.h"
#include "IFXMeshGenerator.h"
#include "IFXModelResource.h"
#include "IFXModifier3DGlyphGen.h"
#include "IFXModifierEncoder.h"
#include "IFXModifierInker.h"
#include "IFXModifierUVGenerator.h"
#include "IFXParticleGenerator.h"
#include "IFXPhysicsModifier.h"
#include "IFXPlaneGenerator.h"
#include "IFXSphereGenerator.h"
#include "IFXStyle.h"
#include "IFXSubdivModifier.h"
#include "Matrix4x4.h"
#include "W3dFileReader.h"
#include "WriterTestKit.h"

namespace cifx_modifier_encoder_test {

namespace {

using namespace writer_test;
using w3d_test::ExpectedBytes;

// ---------------------------------------------------------------------------
// Chain elements

// A link of no kind, or one that claims the interface `claimed` (only asked
// for, never used).
class Link final : public IFXComponent<Link, CIFXModifier<IFXModifier>> {
 public:
  using Answered = IFXInterfaceList<IFXModifier, IFXMarker>;
  // The claimed id is answered with the IFXModifier pointer, which is not an object of that
  // interface, so a caller may test the answer for null but must not call through it.
  void* QueryOther(const IFXIID& iid) {
    return claimed != nullptr && iid == *claimed ? static_cast<IFXModifier*>(this) : nullptr;
  }
  // Null claims nothing extra. The id is held by address, so it has to outlive the link.
  const IFXIID* claimed = nullptr;
};

// Mixed into the box and sphere fakes to make them answer IFXGenerator as well. A fake that
// inherits it must also list IFXGenerator in its Answered types.
class FacingStub : public IFXGenerator {
 public:
  IFXRESULT SetFacing(U8) override { return IFX_SUCCESS; }
  // The 1 reappears as the U32 right after the chain index in the box and sphere payloads. It
  // differs from the 0 of the cylinder and the 2 of the plane, so a facing that is not read from
  // the generator shows up.
  IFXRESULT GetFacing(U32* out) override {
    *out = 1;
    return IFX_SUCCESS;
  }
  U32 GetOrientation() override { return 0; }
  IFXRESULT SetOrientation(U32) override { return IFX_SUCCESS; }
};

// The mesh has to be set before the chain is encoded, because GetAuthorMesh dereferences it
// without a check.
class FakeMeshGenerator final : public IFXComponent<FakeMeshGenerator, CIFXModifier<IFXMeshGenerator>> {
 public:
  using Answered = IFXInterfaceList<IFXMeshGenerator, IFXModifier, IFXMarker>;
  IFXRESULT GetAuthorMesh(IFXAuthorMesh** out) override {
    *out = mesh.Get();
    // The caller receives a reference of its own; without this its release would use up the one
    // held by the member.
    mesh->AddRef();
    return IFX_SUCCESS;
  }
  IFXPtr<IFXAuthorMesh> mesh;
};

// Answers are computed from the index, so a payload with sides, sizes or segments in the wrong
// order cannot match.
class FakeBox final : public IFXComponent<FakeBox, CIFXModifier<IFXBoxGenerator>, FacingStub> {
 public:
  using Answered = IFXInterfaceList<IFXBoxGenerator, IFXModifier, IFXMarker, IFXGenerator>;
  // Even indices are on: sides 0 to 5 give 1, 0, 1, 0, 1, 0 in the payload.
  IFXRESULT GetSide(U32 index, U8* on) override {
    *on = index % 2 == 0 ? 1 : 0;
    return IFX_SUCCESS;
  }
  // Indices 0, 1, 2 give 10, 20, 30.
  IFXRESULT GetSize(U32 index, F32* size) override {
    *size = static_cast<F32>(index + 1) * 10.0f;
    return IFX_SUCCESS;
  }
  // Indices 0, 1, 2 give 2, 3, 4.
  IFXRESULT GetSegments(U32 index, U32* segments) override {
    *segments = index + 2;
    return IFX_SUCCESS;
  }
};

class FakeSphere final : public IFXComponent<FakeSphere, CIFXModifier<IFXSphereGenerator>, FacingStub> {
 public:
  using Answered = IFXInterfaceList<IFXSphereGenerator, IFXModifier, IFXMarker, IFXGenerator>;
  F32 GetRadius() override { return 5.0f; }
  F32 GetStartAngle() override { return 0.0f; }
  F32 GetEndAngle() override { return 180.0f; }
  U32 GetSegments() override { return 12; }
};

// The settings are set in the order in which the block writes them. The path points are the
// exception: their count and coordinates come between pathSpeed and startSize, followed by the
// emitter points.
class FakeParticles final : public IFXComponent<FakeParticles, CIFXModifier<IFXParticleGenerator>> {
 public:
  using Answered = IFXInterfaceList<IFXParticleGenerator, IFXModifier, IFXMarker>;
  IFXRESULT GetSettings(ParticleGeneratorSettings* s) override {
    s->position = {1, 2, 3};
    s->positionSpread = 4;
    s->direction = {0, 1, 0};
    s->angle = 5;
    s->speed = 6;
    s->gravity = {0, -9, 0};
    s->drag = 7;
    s->lifetime = 8;
    s->maximumParticles = 100;
    // With this shape the expected block carries two emitter points, indices 0 and 1, and no count
    // in front of them.
    s->emitterShape = kParticleLineEmitter;
    s->emissionRate = 9;
    s->speedSpread = 10;
    s->wind = {1, 0, 0};
    s->loop = 1;
    s->pathSpeed = 11;
    s->startSize = 12;
    s->endSize = 13;
    s->startColor.Set(1, 0, 0, 1);
    s->endColor.Set(0, 0, 1, 0);
    s->blendMode = 2;
    s->textureIndex = 3;
    s->framesAcross = 4;
    s->framesDown = 5;
    s->fadeIn = 1;
    s->fadeOut = 0;
    s->spin = {0, 0, 1};
    s->orientToPath = 1;
    return IFX_SUCCESS;
  }
  // The count is written before the points, so a single path point gives U32 1 and then 20, 21,
  // 22.
  U32 GetPathPointCount() override { return 1; }
  IFXRESULT GetPathPoint(U32, Vector3* point) override {
    *point = {20, 21, 22};
    return IFX_SUCCESS;
  }
  // The index moves x, so the two points of the line read 30, 0, 0 and 31, 0, 0; asking for the
  // same point twice would show.
  IFXRESULT GetEmitterPoint(U32 index, Vector3* point) override {
    *point = {30.0f + static_cast<F32>(index), 0, 0};
    return IFX_SUCCESS;
  }
};

// With listed true the block ends in the command list, with listed false the list and its count
// are both left out.
class FakeGlyph final : public IFXComponent<FakeGlyph, CIFXModifier<IFXModifier3DGlyphGen>> {
 public:
  using Answered = IFXInterfaceList<IFXModifier3DGlyphGen, IFXModifier, IFXMarker>;
  // One command for each way of writing it. The curve gives its type, two coordinates and the
  // trailing 9; the line gives two coordinates, the bezier six, and neither writes its last field.
  // Type 6 writes its type alone, type 9 not even that, yet the count in front of the list is
  // still 5.
  FakeGlyph() {
    commands.resize(5);
    commands[0] = {GlyphCommand::kCurveTo, {1, 2}, 9};
    commands[1] = {GlyphCommand::kLineTo, {3, 4}, 0};
    commands[2] = {GlyphCommand::kBezierTo, {1, 2, 3, 4, 5, 6}, 0};
    commands[3] = {6, {7, 7}, 7};  // a type without data
    commands[4] = {9, {8, 8}, 8};  // past the last type: nothing at all
  }
  // The eight switches are packed into one word with switch i at bit i. Indices 0, 2 and 7 hold 1,
  // so the word is 1 + 4 + 128 = 0x85; if the 2 at index 3 counted as on, it would be 0x8D. The
  // table covers indices 0 to 7 only.
  IFXRESULT GetSwitch(U32 index, U32* value) override {
    static const U32 kValues[8] = {1, 0, 1, 2, 0, 0, 0, 1};  // only 1 counts as on
    *value = kValues[index];
    return IFX_SUCCESS;
  }
  // Numbers and words are interleaved in the block: 1.5, word 1, 2.5, then words 2, 3, 4, 5.
  // Different values for each index keep the two sequences apart.
  IFXRESULT GetNumber(U32 index, F32* value) override {
    *value = 1.5f + static_cast<F32>(index);
    return IFX_SUCCESS;
  }
  IFXRESULT GetWord(U32 index, U32* value) override {
    *value = index + 1;
    return IFX_SUCCESS;
  }
  // Lends a pointer into the vector, so commands must not be resized while a caller still reads
  // from it. On failure neither output is touched.
  IFXRESULT GetCommands(const GlyphCommand** out, U32* count) override {
    if (!listed) return IFX_E_NOT_FOUND;
    *out = commands.data();
    *count = static_cast<U32>(commands.size());
    return IFX_SUCCESS;
  }
  std::vector<GlyphCommand> commands;
  bool listed = true;
};

// The smallest fake with a setting of its own; several tests use it as an element that is sure to
// add one block, of type 0xFFFFFFA3.
class FakeInker final : public IFXComponent<FakeInker, CIFXModifier<IFXModifierInker>> {
 public:
  using Answered = IFXInterfaceList<IFXModifierInker, IFXModifier, IFXMarker>;
  IFXRESULT GetLineWidth(F32* width) override {
    *width = 0.75f;
    return IFX_SUCCESS;
  }
};

class FakeSubdivision final : public IFXComponent<FakeSubdivision, CIFXModifier<IFXSubdivModifier>> {
 public:
  using Answered = IFXInterfaceList<IFXSubdivModifier, IFXModifier, IFXMarker>;
  // The value is written as U8{1} because Give deduces T from both arguments: a plain 1 would be
  // an int, conflict with the U8 pointer and not compile.
  IFXRESULT GetEnabled(U8* on) override { return Give(on, U8{1}); }
  IFXRESULT GetDepth(U32* depth) override { return Give(depth, U32{3}); }
  IFXRESULT GetTension(F32* tension) override { return Give(tension, 0.5f); }
  IFXRESULT GetError(F32* error) override { return Give(error, 0.25f); }
  IFXRESULT GetAdaptive(U8* on) override { return Give(on, U8{0}); }

 private:
  template <class T>
  static IFXRESULT Give(T* out, T value) {
    *out = value;
    return IFX_SUCCESS;
  }
};

// Has no settings to read, so its block holds just the name and the chain index.
class FakePhysics final : public IFXComponent<FakePhysics, CIFXModifier<IFXPhysicsModifier>> {
 public:
  using Answered = IFXInterfaceList<IFXPhysicsModifier, IFXModifier, IFXMarker>;
};

class FakeDeform final : public IFXComponent<FakeDeform, CIFXModifier<IFXDeformModifier>> {
 public:
  using Answered = IFXInterfaceList<IFXDeformModifier, IFXModifier, IFXMarker>;
};

// A UV generator whose settings cannot be read.
class BrokenUVGenerator final : public IFXComponent<BrokenUVGenerator, CIFXModifier<IFXModifierUVGenerator>> {
 public:
  using Answered = IFXInterfaceList<IFXModifierUVGenerator, IFXModifier, IFXMarker>;
  // Failing getters make the encoder fail on this element, while the setters succeed so that only
  // reading is broken.
  IFXRESULT GetSource(U32*) override { return IFX_E_GENERAL; }
  IFXRESULT GetMapperMode(U32*) override { return IFX_E_GENERAL; }
  IFXRESULT GetTextureTransform(Matrix4x4*) override { return IFX_E_GENERAL; }
  IFXRESULT GetTextureLayer(U32*) override { return IFX_E_GENERAL; }
  IFXRESULT SetSource(U32) override { return IFX_SUCCESS; }
  IFXRESULT SetMapperMode(U32) override { return IFX_SUCCESS; }
  IFXRESULT SetTextureTransform(const Matrix4x4*) override { return IFX_SUCCESS; }
  IFXRESULT SetTextureLayer(U32) override { return IFX_SUCCESS; }
};

// ---------------------------------------------------------------------------

struct Taken {
  // Kept beside the block because the warning IFX_W_LAST_BLOCK comes together with a block, while
  // a failure comes with none.
  IFXRESULT result;
  // Left default constructed when the call handed out no block.
  DrainedBlock block;
};

class ModifierEncoder : public ::testing::Test {
 protected:
  // One mesh and one style with shader 0 are what Styles() spells out; a change to either has to
  // be made there too, or the generator payloads no longer match.
  ModifierEncoder() {
    IFXCreateComponent(CID_CIFXModifierEncoder, m_encoder);
    m_data->SetMeshes({2});
    m_data->AddStyle("Look", {0}, m_scene.sceneGraph.Get());
  }

  // A chain of the elements, the first the head holding the test model data.
  static IFXPtr<IFXModifier> Chain(const std::vector<IFXModifier*>& elements, IFXBaseInterface* data) {
    // The list must not be empty, since front() of an empty vector is undefined. Only the head is
    // given the data source; the others are appended behind it in list order, which fixes their
    // chain indices.
    IFXPtr<IFXModifier> head(elements.front());
    head->SetDataSource(data);
    for (std::size_t i = 1; i < elements.size(); ++i) head->AppendModifier(elements[i]);
    return head;
  }
  IFXPtr<IFXModifier> Chain(const std::vector<IFXModifier*>& elements) {
    // The cast settles through which of its bases the fake becomes an IFXBaseInterface.
    return Chain(elements, static_cast<IFXModelData*>(m_data.Get()));
  }

  // The text is a local that ends with this call, while the name is read out of blocks drained
  // later. Initialize therefore cannot rely on the pointer once it has returned.
  IFXRESULT Start(IFXModifier* head, const char* name = "Thing") {
    const KitString text(name);
    return m_encoder->Initialize(head, &text);
  }

  // Every answer of GetNextBlock up to the first failure.
  std::vector<Taken> TakeAll() {
    IFXPtr<IFXEncoder> encoder;
    // The blocks are drawn through IFXEncoder, another interface of the same object that Start has
    // initialized.
    EXPECT_EQ(m_encoder.Query(encoder), IFX_SUCCESS);
    std::vector<Taken> taken;
    for (;;) {
      IFXPtr<IFXDataBlock> block;
      const IFXRESULT result = encoder->GetNextBlock(block.ReceiveTyped());
      // The failing answer is recorded too, so a chain with n blocks gives n + 1 entries and the
      // result is never empty.
      taken.push_back({result, block ? Describe(*block) : DrainedBlock{}});
      // IFX_W_LAST_BLOCK is a warning and not a failure, so the loop asks once more after the last
      // block and also sees how the encoder answers when it has run dry.
      if (IFXFAILURE(result)) return taken;
    }
  }

  U32 Done() {
    // Starts at 9, which is neither of the expected answers 0 and 1, so an output that was not
    // written is noticed.
    U32 done = 9;
    EXPECT_EQ(m_encoder->IsDone(&done), IFX_SUCCESS);
    return done;
  }

  // The shader-name list of the test model data: one style over one mesh.
  static ExpectedBytes& Styles(ExpectedBytes& bytes) { return bytes.U32(1).U32(1).String("Look").String("DefaultShader"); }

  // Members are destroyed in reverse order: the encoder goes first, then the model data, and the
  // scene last.
  WriterScene m_scene;
  IFXPtr<fakes::FakeModelData> m_data = fakes::Make<fakes::FakeModelData>();
  IFXPtr<IFXModifierEncoder> m_encoder;
};

// Every element gets its place in the chain as its index, also the ones that
// add no block: elements of no kind.
TEST_F(ModifierEncoder, ChainIndicesCountEveryElement) {
  IFXPtr<Link> resource = fakes::Make<Link>();
  IFXPtr<Link> plain = fakes::Make<Link>();
  IFXPtr<FakeInker> inker = fakes::Make<FakeInker>();
  IFXPtr<Link> other = fakes::Make<Link>();
  IFXPtr<FakeDeform> deform = fakes::Make<FakeDeform>();
  // The inker stands at 2 and the deform at 4, with links of no kind around them. Counting blocks
  // instead of elements would number them 0 and 1.
  IFXPtr<IFXModifier> head = Chain({resource.Get(), plain.Get(), inker.Get(), other.Get(), deform.Get()});
  ASSERT_EQ(Start(head.Get()), IFX_SUCCESS);
  EXPECT_EQ(Done(), 0u);

  const std::vector<Taken> taken = TakeAll();
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].result, IFX_SUCCESS);
  EXPECT_EQ(taken[0].block.type, 0xFFFFFFA3u);
  EXPECT_EQ(taken[0].block.priority, 0u);
  EXPECT_EQ(taken[0].block.payload, ExpectedBytes().String("Thing").U32(2).F32(0.75f).Get());
  // The warning arrives with the last block itself, not after it.
  EXPECT_EQ(taken[1].result, IFX_W_LAST_BLOCK);
  EXPECT_EQ(taken[1].block.type, 0xFFFFFFA5u);
  EXPECT_EQ(taken[1].block.payload, ExpectedBytes().String("Thing").U32(4).Get());
  EXPECT_EQ(taken[2].result, IFX_E_QUEUE_EMPTY);
  EXPECT_EQ(Done(), 1u);
  // The silent links hold places 0, 1 and 3, so the numbering is stored in the elements and not
  // just in the blocks.
  U32 index = 9;
  resource->GetIndex(&index);
  EXPECT_EQ(index, 0u);
  plain->GetIndex(&index);
  EXPECT_EQ(index, 1u);
  other->GetIndex(&index);
  EXPECT_EQ(index, 3u);
}

TEST_F(ModifierEncoder, TheLifeOfAnEncoder) {
  // Without a chain the encoder counts as done, although asking it for a block is an error.
  EXPECT_EQ(Done(), 1u);
  IFXPtr<IFXEncoder> encoder;
  ASSERT_EQ(m_encoder.Query(encoder), IFX_SUCCESS);
  EXPECT_EQ(encoder->Encode(), IFX_E_NULL_ARGUMENT);
  IFXPtr<IFXDataBlock> block;
  EXPECT_EQ(encoder->GetNextBlock(block.ReceiveTyped()), IFX_E_NULL_ARGUMENT);  // no head to encode
  EXPECT_EQ(encoder->GetNextBlock(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(encoder->IsDone(nullptr), IFX_E_NULL_ARGUMENT);

  IFXPtr<FakeInker> inker = fakes::Make<FakeInker>();
  IFXPtr<IFXModifier> first = Chain({inker.Get()});
  const KitString name("Thing");
  // Both arguments are required, and the refused calls do not keep the following Start from
  // working.
  EXPECT_EQ(m_encoder->Initialize(nullptr, &name), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_encoder->Initialize(first.Get(), nullptr), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(Start(first.Get()), IFX_SUCCESS);

  // A second Initialize forgets the first chain, encoded or not.
  IFXPtr<FakePhysics> physics = fakes::Make<FakePhysics>();
  // The new chain starts again at index 0 and under its own name; the inker's block must not
  // appear in it.
  IFXPtr<IFXModifier> second = Chain({physics.Get()});
  ASSERT_EQ(Start(second.Get(), "Other"), IFX_SUCCESS);
  std::vector<Taken> taken = TakeAll();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].result, IFX_W_LAST_BLOCK);
  EXPECT_EQ(taken[0].block.type, 0xFFFFFFA4u);
  EXPECT_EQ(taken[0].block.payload, ExpectedBytes().String("Other").U32(0).Get());
  EXPECT_EQ(taken[1].result, IFX_E_QUEUE_EMPTY);
  EXPECT_EQ(Done(), 1u);

  // The first chain was replaced before it was encoded. It can be given again and yields its inker
  // block as usual.
  ASSERT_EQ(Start(first.Get()), IFX_SUCCESS);
  EXPECT_EQ(Done(), 0u);
  taken = TakeAll();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].block.type, 0xFFFFFFA3u);

  // A chain that adds no block answers IFX_E_QUEUE_EMPTY at once and is not
  // done.
  IFXPtr<Link> plain = fakes::Make<Link>();
  IFXPtr<IFXModifier> silent = Chain({plain.Get()});
  ASSERT_EQ(Start(silent.Get()), IFX_SUCCESS);
  taken = TakeAll();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].result, IFX_E_QUEUE_EMPTY);
  EXPECT_EQ(Done(), 0u);
}

// A new encoder starts at 100. Larger values are cut to 1000 without an error, so 5000 succeeds
// and reads back as 1000, while 0 and 999 are kept.
TEST_F(ModifierEncoder, QualityIsLimitedTo1000) {
  U32 quality = 0;
  EXPECT_EQ(m_encoder->GetQuality(&quality), IFX_SUCCESS);
  EXPECT_EQ(quality, 100u);
  for (const auto& [given, kept] : {std::pair{5000u, 1000u}, std::pair{0u, 0u}, std::pair{999u, 999u}}) {
    EXPECT_EQ(m_encoder->SetQuality(given), IFX_SUCCESS);
    EXPECT_EQ(m_encoder->GetQuality(&quality), IFX_SUCCESS);
    EXPECT_EQ(quality, kept);
  }
  EXPECT_EQ(m_encoder->GetQuality(nullptr), IFX_E_NULL_ARGUMENT);
}

// The walk stops at the element that fails; what was queued before it is
// still handed out and the chain is not encoded again.
TEST_F(ModifierEncoder, AFailingElementEndsTheWalk) {
  IFXPtr<FakeInker> inker = fakes::Make<FakeInker>();
  IFXPtr<BrokenUVGenerator> broken = fakes::Make<BrokenUVGenerator>();
  IFXPtr<FakeDeform> deform = fakes::Make<FakeDeform>();
  IFXPtr<IFXModifier> head = Chain({inker.Get(), broken.Get(), deform.Get()});
  ASSERT_EQ(Start(head.Get()), IFX_SUCCESS);
  // The first drain consists of the failure alone: the inker's block is already queued, but the
  // call that walks the chain reports the error instead of handing it out.
  const std::vector<Taken> taken = TakeAll();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].result, IFX_E_GENERAL);
  // The second drain finds the inker's block still queued, and as the last one. The deform behind
  // the broken element has none, because the walk did not get that far.
  const std::vector<Taken> after = TakeAll();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].result, IFX_W_LAST_BLOCK);
  EXPECT_EQ(after[0].block.type, 0xFFFFFFA3u);
  EXPECT_EQ(after[1].result, IFX_E_QUEUE_EMPTY);
}

// Generators read their settings from the chain's head: a box further down
// a chain whose head is no box adds nothing.
TEST_F(ModifierEncoder, GeneratorSettingsComeFromTheHead) {
  IFXPtr<FakeSphere> sphere = fakes::Make<FakeSphere>();
  IFXPtr<FakeBox> box = fakes::Make<FakeBox>();
  // The box sits at index 1 and asks the sphere at the head for box settings. That it finds none
  // is not an error: the drain ends with IFX_E_QUEUE_EMPTY.
  IFXPtr<IFXModifier> head = Chain({sphere.Get(), box.Get()});
  ASSERT_EQ(Start(head.Get()), IFX_SUCCESS);
  const std::vector<Taken> taken = TakeAll();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].block.type, 0xFFFFFF83u);
  EXPECT_EQ(taken[1].result, IFX_E_QUEUE_EMPTY);
}

// The payload of every generator and modifier kind, each alone in its
// chain.
TEST_F(ModifierEncoder, GeneratorAndModifierBlocks) {
  // The UV generator and the cylinder are real components, so their blocks also depend on the
  // defaults those bring along.
  IFXPtr<IFXModifierUVGenerator> uv;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXModifierUVGenerator, uv), IFX_SUCCESS);
  uv->SetSource(1);
  uv->SetMapperMode(2);
  Matrix4x4 moved;
  // Only the last column changes. In the payload 7, 8, 9 stand at places 12 to 14, so the matrix
  // is written column by column, and the rest shows that it starts as the identity.
  moved.SetColumn(3, {7.0f, 8.0f, 9.0f});
  uv->SetTextureTransform(&moved);
  uv->SetTextureLayer(3);
  IFXPtr<IFXCylinderGenerator> cylinder;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXCylinderGenerator, cylinder), IFX_SUCCESS);
  // Turning off one cap tells the two apart: the payload has 1 and then 0, so the bottom cap is
  // written second. The radii, height, angles and segments are the generator's defaults.
  cylinder->SetBottomCap(0);
  IFXPtr<FakeGlyph> unlisted = fakes::Make<FakeGlyph>();
  unlisted->listed = false;

  ExpectedBytes box, sphere, cyl, particles, glyph, bare, uvBytes, subdivision;
  // Name, chain index, facing, six sides, three sizes, three segment counts. The shader-name list
  // is appended later, in the table of cases.
  box.String("Thing").U32(0).U32(1).U8(1).U8(0).U8(1).U8(0).U8(1).U8(0).F32s({10, 20, 30}).U32(2).U32(3).U32(4);
  sphere.String("Thing").U32(0).U32(1).F32s({5, 0, 180}).U32(12);
  // Facing 0 (outside), the caps, radii, height, angles, the segments around.
  cyl.String("Thing").U32(0).U32(0).U8(1).U8(0).F32s({25, 25, 50, 0, 360}).U32(20);
  // The last two values of this line are the particle limit of 100 and the emitter shape.
  particles.String("Thing").U32(0).F32s({1, 2, 3, 4, 0, 1, 0, 5, 6, 0, -9, 0, 7, 8}).U32(100).U32(1);
  particles.F32s({9, 10, 1, 0, 0}).U8(1).F32(11).U32(1).F32s({20, 21, 22}).F32s({30, 0, 0, 31, 0, 0});
  particles.F32s({12, 13, 1, 0, 0, 1, 0, 0, 1, 0}).U32(2).U32(3).U32(4).U32(5).U8(1).U8(0).F32s({0, 0, 1}).U8(1);
  glyph.String("Thing").U32(0).U32(0x85).F32(1.5f).U32(1).F32(2.5f).U32(2).U32(3).U32(4).U32(5);
  // The 5 counts all commands, though only four of them leave data behind; the 9 after 1, 2
  // belongs to the curve.
  glyph.U32(5).U32(3).F32s({1, 2}).U32(9).U32(4).F32s({3, 4}).U32(5).F32s({1, 2, 3, 4, 5, 6}).U32(6);
  bare.String("Thing").U32(0).U32(0x85).F32(1.5f).U32(1).F32(2.5f).U32(2).U32(3).U32(4).U32(5);
  uvBytes.String("Thing").U32(0).U32(1).U32(2).F32s({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1}).U32(3);
  subdivision.String("Thing").U32(0).U8(1).U32(3).F32(0.5f).F32(0.25f).U8(0);

  struct Case {
    const char* what;
    // Carries one reference, released from its smart pointer by Detach, until the loop takes it
    // over. The entries built from an existing pointer add a reference first, so cylinder,
    // unlisted and uv keep theirs.
    IFXModifier* element;
    U32 type;
    const std::vector<U8>& payload;
  };
  // Styles() appends to the builder it is given, so each builder may pass through it once only.
  // The UV generator and subdivision payloads go without it, as their blocks carry no shader
  // names.
  const Case cases[] = {
      {"box", fakes::Make<FakeBox>().Detach(), 0xFFFFFF82, Styles(box).Get()},
      {"sphere", fakes::Make<FakeSphere>().Detach(), 0xFFFFFF83, Styles(sphere).Get()},
      {"cylinder", IFXPtr<IFXModifier>(cylinder.Get()).Detach(), 0xFFFFFF84, Styles(cyl).Get()},
      {"particles", fakes::Make<FakeParticles>().Detach(), 0xFFFFFF87, Styles(particles).Get()},
      {"glyph", fakes::Make<FakeGlyph>().Detach(), 0xFFFFFF86, Styles(glyph).Get()},
      {"glyph without commands", IFXPtr<IFXModifier>(unlisted.Get()).Detach(), 0xFFFFFF86, Styles(bare).Get()},
      {"UV generator", IFXPtr<IFXModifier>(uv.Get()).Detach(), 0xFFFFFFA0, uvBytes.Get()},
      {"subdivision", fakes::Make<FakeSubdivision>().Detach(), 0xFFFFFFA1, subdivision.Get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Adopt takes over the reference from the table without adding one, so the element is released
    // at the end of its turn.
    IFXPtr<IFXModifier> element = IFXPtr<IFXModifier>::Adopt(c.element);
    IFXPtr<IFXModifier> head = Chain({element.Get()});
    // All cases share the fixture's encoder, so each Start also has to clear away the previous
    // chain. Every element is alone in its chain and thus has index 0.
    ASSERT_EQ(Start(head.Get()), IFX_SUCCESS);
    const std::vector<Taken> taken = TakeAll();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].result, IFX_W_LAST_BLOCK);
    EXPECT_EQ(taken[0].block.type, c.type);
    EXPECT_EQ(taken[0].block.payload, c.payload);
  }
}

// A mesh generator writes its author mesh: the counts, the faces' indices
// group by group, the vertex data, whether its model data has meshes.
TEST_F(ModifierEncoder, AMeshGeneratorBlock) {
  IFXPtr<IFXAuthorMesh> mesh;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXAuthorMesh, mesh), IFX_SUCCESS);
  // The counts must be complete before Allocate, which makes room for the data filled in below.
  // Three positions against one normal and one colour give counts that can be told apart.
  AuthorMeshDesc desc;
  desc.faceCount = 1;
  desc.positionCount = 3;
  desc.normalCount = 1;
  desc.colorLayerCount = 1;
  desc.colorCounts[0] = 1;
  desc.texCoordLayerCount = 1;
  desc.texCoordCounts[0] = 3;
  ASSERT_EQ(mesh->Allocate(&desc), IFX_SUCCESS);
  const F32 positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const F32 coordinates[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (U32 i = 0; i < 3; ++i) {
    std::copy(positions[i], positions[i] + 3, mesh->GetPosition(i));
    std::copy(coordinates[i], coordinates[i] + 2, mesh->GetTexCoord(i, 0));
  }
  // Only z is set; the expected 0, 0, 1 relies on x and y being zero after Allocate.
  mesh->GetNormal(0)[2] = 1.0f;
  // The alpha of 0.75 does not appear in the payload: three floats are written for each colour.
  const F32 color[4] = {0.5f, 0.25f, 1.0f, 0.75f};
  std::copy(color, color + 4, mesh->GetColor(0, 0));
  AuthorFaceRef face;
  ASSERT_EQ(mesh->GetFace(0, &face), IFX_SUCCESS);
  // The coordinate indices run backwards, 2, 1, 0, so they cannot be mistaken for the position
  // indices 0, 1, 2. The normal and colour indices are not set and are expected as zeros.
  for (U32 corner = 0; corner < 3; ++corner) {
    face.PositionIndex(corner) = corner;
    face.TexCoordIndex(corner, 0) = 2 - corner;
  }
  face.MaterialIndex() = 5;

  IFXPtr<FakeMeshGenerator> generator = fakes::Make<FakeMeshGenerator>();
  generator->mesh = mesh;
  IFXPtr<IFXModifier> head = Chain({generator.Get()});
  ASSERT_EQ(Start(head.Get(), "Mesh"), IFX_SUCCESS);
  const std::vector<Taken> taken = TakeAll();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].block.type, 0xFFFFFF80u);
  ExpectedBytes expected;
  expected.String("Mesh").U32(0);
  expected.U32(1).U32(3).U32(1).U32(1).U32(3).U8(1);                   // counts
  expected.U32(0).U32(1).U32(2).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);  // positions, normals, colours
  expected.U32(2).U32(1).U32(0).U32(5);                                 // coordinates, material
  // Vertex data follow in the same order as the index groups: positions, normals, colours,
  // coordinates.
  expected.F32s({0, 0, 0, 1, 0, 0, 0, 1, 0}).F32s({0, 0, 1}).F32s({0.5f, 0.25f, 1.0f});
  // The closing U8 is 1 because the fixture's model data has a mesh.
  expected.F32s({0, 0, 1, 0, 0, 1}).U8(1);
  EXPECT_EQ(taken[0].block.payload, Styles(expected).Get());
}

// The plane generator of the scene graph, with the style list of its own
// model data: a style without resource, and a shader no palette entry
// names, write empty names and keep the layout.
TEST_F(ModifierEncoder, APlaneGeneratorBlockWithItsShaderNames) {
  IFXPtr<IFXCoreServices> services;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXCoreServices, services), IFX_SUCCESS);
  // The services have to be initialized before the scene graph is asked for.
  ASSERT_EQ(services->Initialize(), IFX_SUCCESS);
  IFXPtr<IFXSceneGraph> sceneGraph;
  ASSERT_EQ(services->GetSceneGraph(IID_IFXSceneGraph, sceneGraph.Receive()), IFX_SUCCESS);
  IFXPtr<IFXPalette> shaders;
  ASSERT_EQ(sceneGraph->GetPalette(kShaderPalette, shaders.ReceiveTyped()), IFX_SUCCESS);
  // The palette chooses the index at which the shader lands, and the style below has to refer to
  // it by that number.
  U32 shiny = 0;
  ASSERT_EQ(shaders->AddByText("Shiny", &shiny), IFX_SUCCESS);

  IFXPtr<IFXPlaneGenerator> plane;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXPlaneGenerator, plane), IFX_SUCCESS);
  plane->SetWidth(2.0f);
  plane->SetLengthVertices(3);
  ASSERT_EQ(plane->SetSceneGraph(sceneGraph.Get()), IFX_SUCCESS);
  // GetDataSource hands over a reference, which Adopt takes without adding another.
  auto data = IFXPtr<IFXBaseInterface>::Adopt(plane->GetDataSource());
  IFXPtr<IFXModelData> modelData;
  ASSERT_EQ(IFXQuery(data.Get(), modelData), IFX_SUCCESS);
  IFXPtr<IFXPalette> styles;
  ASSERT_EQ(modelData->GetStylePalette(styles.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXStyle> look;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXStyle, look), IFX_SUCCESS);
  // Two shaders, one for each of the plane's two meshes. Shader 0 is left as it is and comes out
  // as DefaultShader, shader 1 becomes Shiny.
  ASSERT_EQ(look->SetSize(2, sceneGraph.Get()), IFX_SUCCESS);
  ASSERT_EQ(look->SetShaderIndex(1, shiny), IFX_SUCCESS);
  U32 index = 0;
  ASSERT_EQ(styles->AddByText("Look", &index), IFX_SUCCESS);
  ASSERT_EQ(styles->SetResource(index, IFXIdentityOf(look.Get())), IFX_SUCCESS);
  // No resource is set for this one, so its name is followed by two empty strings, one per mesh.
  ASSERT_EQ(styles->AddByText("Bare", &index), IFX_SUCCESS);
  IFXPtr<IFXStyle> lost;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXStyle, lost), IFX_SUCCESS);
  ASSERT_EQ(lost->SetSize(2, sceneGraph.Get()), IFX_SUCCESS);
  // Only the first shader points at a missing entry. The second still gives DefaultShader, so one
  // empty name does not shift the ones after it.
  ASSERT_EQ(lost->SetShaderIndex(0, 77), IFX_SUCCESS);
  ASSERT_EQ(styles->AddByText("Lost", &index), IFX_SUCCESS);
  ASSERT_EQ(styles->SetResource(index, IFXIdentityOf(lost.Get())), IFX_SUCCESS);

  // The list begins with 3 styles and 2 meshes, then holds for each style its name and two shader
  // names, nine strings in all. The length of 1 and the width count of 2 were not set and are
  // defaults.
  ASSERT_EQ(Start(plane.Get(), "Plane"), IFX_SUCCESS);
  const std::vector<Taken> taken = TakeAll();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].block.type, 0xFFFFFF81u);
  // Facing 2 (both sides: two meshes), width, length, the vertex counts.
  EXPECT_EQ(taken[0].block.payload, ExpectedBytes()
                                        .String("Plane")
                                        .U32(0)
                                        .U32(2)
                                        .F32(2.0f)
                                        .F32(1.0f)
                                        .U32(2)
                                        .U32(3)
                                        .U32(3)
                                        .U32(2)
                                        .String("Look").String("DefaultShader").String("Shiny")
                                        .String("Bare").String("").String("")
                                        .String("Lost").String("").String("DefaultShader")
                                        .Get());
}

}  // namespace

}  // namespace cifx_modifier_encoder_test
