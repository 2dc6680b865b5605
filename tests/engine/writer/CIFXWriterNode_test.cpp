/*
 * Feeds scene nodes built by hand to the node writer and compares the blocks it hands back, byte
 * for byte, with payloads assembled by ExpectedBytes. The fixture builds a scene, an initialized
 * writer and a default entry for the node palette; a test makes nodes with Node, passes them to
 * Add and empties the writer with Drain, so a block left over from one step would spoil the count
 * of a later one. FakeParameterWriter is registered in place of the modifier-parameter writer
 * while the fixture lives, and talks to the tests through static members that the fixture clears
 * first. Chimera poses as a node of several kinds, to pin down which kind wins.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ComponentRegistry.h"
#include "IFXIdentity.h"
#include "IFXLight.h"
#include "IFXLightResource.h"
#include "IFXModel.h"
#include "IFXUserPropertyList.h"
#include "IFXView.h"
#include "Matrix4x4.h"
#include "W3dFileReader.h"
#include "WriterTestKit.h"

namespace cifx_writer_node_test {

namespace {

using namespace writer_test;
using w3d_test::ExpectedBytes;
using Bytes = std::vector<U8>;

using w3d_test::kGroupNodeBlock;
using w3d_test::kLightNodeBlock;
using w3d_test::kModelNodeBlock;
using w3d_test::kSkeletonParamBlock;
using w3d_test::kViewNodeBlock;

// Stands in for the modifier-parameter writer: each parameter it takes
// becomes one block whose payload is the node's name, unless the parameter
// is in `refused`.
class FakeParameterWriter final : public IFXComponent<FakeParameterWriter, IFXWriter> {
 public:
  // Keeps the bare pointer without taking a reference; the tests only compare it with the scene's
  // own core services.
  IFXRESULT Initialize(IFXCoreServices* coreServices) override {
    initializedWith.push_back(coreServices);
    return IFX_SUCCESS;
  }
  IFXRESULT AddEntry(IFXBaseInterface* parameter, const KitString* name) override {
    // The refusal comes before a block is made, so a refused parameter queues nothing. Identities
    // are compared because the pointer received here may belong to another interface of the object
    // than the one the test put into `refused`.
    if (refused.count(IFXIdentityOf(parameter))) return IFX_E_NOT_SUPPORTED;
    IFXPtr<IFXDataBlock> block;
    IFXCreateComponent(CID_CIFXDataBlock, block);
    const Bytes payload = ExpectedBytes().String(std::string(name->View()));
    block->SetSize(static_cast<U32>(payload.size()));
    U8* data = nullptr;
    block->GetData(&data);
    std::copy(payload.begin(), payload.end(), data);
    block->SetBlockType(kSkeletonParamBlock);
    block->SetPriority(0);
    m_blocks.push_back(block);
    return IFX_SUCCESS;
  }
  // The last block travels together with IFX_W_NO_MORE_BLOCKS, so a caller has to take the block
  // before it acts on the warning. With two blocks queued the calls answer success with the first,
  // the warning with the second, and from then on the warning with null.
  IFXRESULT GetNextBlock(IFXDataBlock** block) override {
    *block = nullptr;
    if (m_next == m_blocks.size()) return IFX_W_NO_MORE_BLOCKS;
    *block = m_blocks[m_next++].Detach();
    return m_next == m_blocks.size() ? IFX_W_NO_MORE_BLOCKS : IFX_SUCCESS;
  }

  // Static because the instances are made through the factory while the writer under test runs, so
  // a test has no pointer to the one it wants to steer or inspect. The state therefore outlives an
  // instance and has to be cleared between tests.
  static inline std::set<IFXBaseInterface*> refused;
  static inline std::vector<IFXCoreServices*> initializedWith;

 private:
  std::vector<IFXPtr<IFXDataBlock>> m_blocks;
  // Index of the next block to hand out. Detach leaves an empty pointer in its slot and the vector
  // keeps its size, so this index alone tells how far the queue is drained.
  std::size_t m_next = 0;
};

// An object that answers each interface of its table with another object's
// answer: a node of several kinds at once.
class Chimera final : public IFXBaseInterface {
 public:
  U32 AddRef() override { return ++m_count; }
  // An owner must have added a reference before it releases one: at zero the unsigned count would
  // wrap round instead of reaching the delete.
  U32 Release() override {
    if (--m_count != 0) return m_count;
    delete this;
    return 0;
  }
  // IID_IFXBaseInterface is answered with this object, so the identity stays the Chimera's own.
  // Other interfaces are forwarded, and the pointer returned then belongs to the object in the
  // table, as does the reference taken on it.
  IFXRESULT QueryInterface(const IFXIID& iid, void** out) override {
    if (iid == IID_IFXBaseInterface) {
      AddRef();
      *out = this;
      return IFX_SUCCESS;
    }
    // The first row with a matching id answers, even if that object refuses; later rows with the
    // same id are not tried.
    for (const auto& [answered, object] : answers) {
      if (*answered == iid) return object->QueryInterface(iid, out);
    }
    *out = nullptr;
    return IFX_E_NOT_SUPPORTED;
  }
  std::vector<std::pair<const IFXIID*, IFXPtr<IFXBaseInterface>>> answers;

 private:
  U32 m_count = 0;
};

class NodeWriter : public ::testing::Test {
 protected:
  // The statics are cleared before the writer exists, so what they hold after a test's calls was
  // recorded in that test.
  NodeWriter() {
    FakeParameterWriter::refused.clear();
    FakeParameterWriter::initializedWith.clear();
    IFXCreateComponent(CID_CIFXWriterNode, m_writer);
    m_writer->Initialize(m_scene.coreServices.Get());
    // The node palette's default entry holds a group, as in a built scene.
    m_world = Node<IFXNode>(CID_CIFXGroup, nullptr);
    // Node puts nothing into the palette for a null name, so the scene graph and the default entry
    // are set by hand. A child of this node is then expected to name its parent "World".
    m_world->SetSceneGraph(m_scene.sceneGraph.Get());
    m_scene.Palette(kNodePalette)->SetDefaultResource(IFXIdentityOf(m_world.Get()));
  }

  // A node of the component `cid`, attached and named in the node palette
  // (unless `name` is null).
  template <class T>
  IFXPtr<T> Node(const IFXCID& cid, const char* name) {
    // EXPECT is used because googletest's ASSERT macros return without a value and do not compile
    // in a function that returns one. With a null name the node stays outside the palette, which
    // the tests of unnamed references need.
    IFXPtr<T> node;
    EXPECT_EQ(IFXCreateComponent(cid, node), IFX_SUCCESS);
    if (name) m_scene.Add(kNodePalette, name, node.Get());
    return node;
  }

  // The KitString lives for this one call, so the writer has to use or copy the name before
  // AddEntry returns; blocks are drained later.
  IFXRESULT Add(IFXBaseInterface* resource, const char* name) {
    const KitString text(name);
    return m_writer->AddEntry(resource, &text);
  }

  // The head every node block starts with: name, parent, user properties " "
  // and the identity matrix.
  static ExpectedBytes Head(const std::string& name, const std::string& parent) {
    // The chained calls yield an lvalue reference to the temporary; the move turns it into the
    // returned value without copying the bytes.
    return std::move(ExpectedBytes().String(name).String(parent).String(" ").Identity());
  }

  // Members are destroyed in reverse order, so the world node and the writer let go before the
  // factory is unregistered and the scene goes away. Keep new members that use the scene below it.
  WriterScene m_scene;
  fakes::ScopedFactory m_parameterWriter{CID_CIFXWriterModifierParam,
                                              fakes::MakeFactory<FakeParameterWriter>};
  IFXPtr<IFXWriter> m_writer;
  IFXPtr<IFXNode> m_world;
};

TEST_F(NodeWriter, GroupBlocksNameTheParentEvenWhenItIsTheDefaultEntry) {
  IFXPtr<IFXNode> box = Node<IFXNode>(CID_CIFXGroup, "Box");
  ASSERT_EQ(box->SetParent(m_world.Get()), IFX_SUCCESS);
  Matrix4x4 moved;
  moved.SetColumn(3, {1.0f, 2.0f, 3.0f});
  box->SetMatrix(&moved);
  // No parent is set here, which must give an empty parent name. It is the counterpart to the box,
  // whose parent is the default entry and is written by name.
  IFXPtr<IFXNode> root = Node<IFXNode>(CID_CIFXGroup, "Root");
  IFXPtr<IFXNode> tagged = Node<IFXNode>(CID_CIFXGroup, "Tagged");
  IFXPtr<IFXUserPropertyList> properties;
  tagged->GetUserPropertyList(properties.ReceiveTyped());
  const KitString text("key=value;");
  // The text replaces the single space that the other two nodes show for their user properties; it
  // is not appended to it.
  properties->SetText(&text);

  ASSERT_EQ(Add(box.Get(), "Box"), IFX_SUCCESS);
  ASSERT_EQ(Add(root.Get(), "Root"), IFX_SUCCESS);
  ASSERT_EQ(Add(tagged.Get(), "Tagged"), IFX_SUCCESS);
  const std::vector<DrainedBlock> blocks = Drain(*m_writer);
  // Fatal on purpose: the indexing below would run past the end of a shorter vector.
  ASSERT_EQ(blocks.size(), 3u);
  for (const DrainedBlock& block : blocks) {
    EXPECT_EQ(block.type, kGroupNodeBlock);
    EXPECT_EQ(block.priority, 0u);
  }
  // Column-major: the translation is the 13th to 15th value.
  EXPECT_EQ(blocks[0].payload, ExpectedBytes().String("Box").String("World").String(" ").F32s(
                                   {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}).Get());
  EXPECT_EQ(blocks[1].payload, Head("Root", "").Get());
  EXPECT_EQ(blocks[2].payload, ExpectedBytes().String("Tagged").String("").String("key=value;").Identity().Get());
}

TEST_F(NodeWriter, LightNodesNameTheirLightResource) {
  IFXPtr<IFXLightResource> sun;
  IFXCreateComponent(CID_CIFXLightResource, sun);
  // The palette hands out the index under which the name is stored. The light holds that number,
  // and the writer has to turn it back into "Sun".
  const U32 sunIndex = m_scene.Add(kLightPalette, "Sun", sun.Get());
  IFXPtr<IFXLight> lamp = Node<IFXLight>(CID_CIFXLight, "Lamp");
  ASSERT_EQ(lamp->SetLightResourceIndex(sunIndex), IFX_SUCCESS);
  ASSERT_EQ(Add(lamp.Get(), "Lamp"), IFX_SUCCESS);
  const std::vector<DrainedBlock> blocks = Drain(*m_writer);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].type, kLightNodeBlock);
  EXPECT_EQ(blocks[0].payload, Head("Lamp", "").String("Sun").Get());

  // A light index that names no entry ends the entry.
  ASSERT_EQ(lamp->SetLightResourceIndex(40), IFX_SUCCESS);
  EXPECT_EQ(Add(lamp.Get(), "Lamp"), IFX_E_OUT_OF_RANGE);
  // The failed entry leaves no partial block behind, although the name, parent and matrix that
  // precede the light's name were available.
  EXPECT_TRUE(Drain(*m_writer).empty());
}

TEST_F(NodeWriter, ModelNodesNameResourceStyleAndShader) {
  // Neither a resource nor a shader is bound, so this block shows the fallbacks: an empty resource
  // name and "DefaultShader".
  IFXPtr<IFXModel> unbound = Node<IFXModel>(CID_CIFXModel, "Box");
  unbound->SetVisibility(3);
  ASSERT_EQ(Add(unbound.Get(), "Box"), IFX_SUCCESS);

  IFXPtr<fakes::FakeModelResource> cube = fakes::Make<fakes::FakeModelResource>();
  const U32 cubeIndex = m_scene.Add(kModelPalette, "Cube", cube.Get());
  IFXPtr<fakes::FakeShader> shiny = fakes::Make<fakes::FakeShader>();
  const U32 shinyIndex = m_scene.Add(kShaderPalette, "Shiny", shiny.Get());
  IFXPtr<IFXModel> bound = Node<IFXModel>(CID_CIFXModel, "Crate");
  ASSERT_EQ(bound->SetResourceIndex(cubeIndex), IFX_SUCCESS);
  ASSERT_EQ(bound->SetShaderIndex(shinyIndex), IFX_SUCCESS);
  ASSERT_EQ(Add(bound.Get(), "Crate"), IFX_SUCCESS);

  const std::vector<DrainedBlock> blocks = Drain(*m_writer);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].type, kModelNodeBlock);
  // After the head come the resource name, the node's own name a second time, the visibility and
  // the shader name. The 3 is the visibility set above.
  EXPECT_EQ(blocks[0].payload, Head("Box", "").String("").String("Box").U32(3).String("DefaultShader").Get());
  // Visibility was not set on this model, so the 1 is the value a new model starts with.
  EXPECT_EQ(blocks[1].payload, Head("Crate", "").String("Cube").String("Crate").U32(1).String("Shiny").Get());
  // One parameter writer per model node, given the writer's core services.
  EXPECT_EQ(FakeParameterWriter::initializedWith,
            (std::vector<IFXCoreServices*>{m_scene.coreServices.Get(), m_scene.coreServices.Get()}));
}

TEST_F(NodeWriter, AModelNodeIsFollowedByTheBlocksOfItsParameters) {
  IFXPtr<IFXModel> model = Node<IFXModel>(CID_CIFXModel, "Walker");
  IFXPtr<fakes::FakeModifierParam> first = fakes::Make<fakes::FakeModifierParam>();
  IFXPtr<fakes::FakeModifierParam> second = fakes::Make<fakes::FakeModifierParam>();
  // `second` is appended further down; the first half of the test runs with one parameter in the
  // chain.
  ASSERT_EQ(model->AppendModifierParam(first.Get()), IFX_SUCCESS);
  IFXPtr<IFXNode> after = Node<IFXNode>(CID_CIFXGroup, "After");

  ASSERT_EQ(Add(model.Get(), "Walker"), IFX_SUCCESS);
  ASSERT_EQ(Add(after.Get(), "After"), IFX_SUCCESS);
  std::vector<DrainedBlock> blocks = Drain(*m_writer);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].type, kModelNodeBlock);
  EXPECT_EQ(blocks[1].type, kSkeletonParamBlock);
  // The fake's payload is the name it was given, so this shows that the model's entry name is
  // passed on to the parameter writer.
  EXPECT_EQ(blocks[1].payload, ExpectedBytes().String("Walker").Get());
  // The group was added after the model and comes out after the model's parameter block, so
  // parameter blocks are queued in place and not collected at the end.
  EXPECT_EQ(blocks[2].type, kGroupNodeBlock);

  // Two parameters give two blocks in chain order; a refused one ends the
  // entry after the model node's own block.
  ASSERT_EQ(model->AppendModifierParam(second.Get()), IFX_SUCCESS);
  ASSERT_EQ(Add(model.Get(), "Walker"), IFX_SUCCESS);
  // One block for the model node and one for each of its two parameters.
  EXPECT_EQ(Drain(*m_writer).size(), 3u);
  FakeParameterWriter::refused.insert(IFXIdentityOf(second.Get()));
  EXPECT_EQ(Add(model.Get(), "Walker"), IFX_E_NOT_SUPPORTED);
  blocks = Drain(*m_writer);
  // `first` was accepted before `second` was refused, yet its block is missing too. Parameter
  // blocks thus reach the output only when the whole chain has been accepted, while the model
  // node's block is already queued by then.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].type, kModelNodeBlock);

  // Without a parameter writer the model node's entry fails.
  fakes::ScopedFactory none(CID_CIFXWriterModifierParam, FailingFactory<IFX_E_NO_SUCH_COMPONENT>);
  // The inner registration takes precedence over the fixture's until the end of this test, so
  // creating the parameter writer fails and that result is passed up unchanged.
  EXPECT_EQ(Add(model.Get(), "Walker"), IFX_E_NO_SUCH_COMPONENT);
}

TEST_F(NodeWriter, ANodeOfSeveralKindsIsWrittenAsTheFirstOfLightModelViewGroup) {
  IFXPtr<IFXLight> light = Node<IFXLight>(CID_CIFXLight, "L");
  IFXPtr<IFXLightResource> resource;
  IFXCreateComponent(CID_CIFXLightResource, resource);
  // The light gets a resource with a name in the palette, so that its block can be completed and
  // the entry succeeds.
  light->SetLightResourceIndex(m_scene.Add(kLightPalette, "Sun", resource.Get()));
  IFXPtr<IFXModel> model = Node<IFXModel>(CID_CIFXModel, "M");
  IFXPtr<IFXView> view = Node<IFXView>(CID_CIFXView, "V");
  IFXPtr<IFXNode> group = Node<IFXNode>(CID_CIFXGroup, "G");
  // The pointers are borrowed from the IFXPtr variables above, which must outlive the table.
  struct Case {
    std::vector<std::pair<const IFXIID*, IFXBaseInterface*>> answers;
    U32 type;
  };
  const Case cases[] = {
      {{{&IID_IFXNode, group.Get()}, {&IID_IFXView, view.Get()}, {&IID_IFXModel, model.Get()},
        {&IID_IFXLight, light.Get()}},
       kLightNodeBlock},
      {{{&IID_IFXNode, group.Get()}, {&IID_IFXView, view.Get()}, {&IID_IFXModel, model.Get()}}, kModelNodeBlock},
      {{{&IID_IFXNode, group.Get()}, {&IID_IFXView, view.Get()}}, kViewNodeBlock},
      {{{&IID_IFXNode, group.Get()}}, kGroupNodeBlock},
  };
  // Each case drops the kind that won the one before: with all four the light wins, without the
  // light the model, then the view, and last the plain group.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    IFXPtr<Chimera> chimera(new Chimera);
    // Wrapping the borrowed pointer in an IFXPtr gives the Chimera its own hold on the object,
    // which it keeps after the loop's copy is gone.
    for (const auto& [iid, object] : c.answers) chimera->answers.emplace_back(iid, IFXPtr<IFXBaseInterface>(object));
    ASSERT_EQ(Add(chimera.Get(), "N"), IFX_SUCCESS);
    const std::vector<DrainedBlock> blocks = Drain(*m_writer);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks[0].type, c.type);
  }
  // With an empty table it answers nothing but IID_IFXBaseInterface, so it is of no kind the
  // writer looks for.
  IFXPtr<Chimera> nothing(new Chimera);
  EXPECT_EQ(Add(nothing.Get(), "N"), IFX_E_NOT_SUPPORTED);
}

TEST_F(NodeWriter, ViewBlocks) {
  IFXPtr<IFXView> view = Node<IFXView>(CID_CIFXView, "Camera");
  IFXPtr<IFXView> other = Node<IFXView>(CID_CIFXView, "Other");
  IFXPtr<IFXNode> root = Node<IFXNode>(CID_CIFXGroup, "Root");
  IFXPtr<IFXNode> second = Node<IFXNode>(CID_CIFXGroup, "Second");
  view->SetParent(root.Get());
  view->SetProjectionMode(kProjectionOrthographic);
  view->SetFogEnabled(1);
  view->SetFogMode(kFogExponentialSquared);
  view->SetNearClip(2.0f);
  view->SetFarClip(500.0f);
  ASSERT_EQ(view->SetFieldOfView(60.0f), IFX_SUCCESS);
  view->SetViewOffset(3.0f, 4.0f);
  view->SetViewSize(640.0f, 480.0f);
  // The fourth values, 0.5 here and 0 in the accumulator, differ from the 1 expected in the block,
  // so a writer that copied them through would fail the comparison.
  const F32 clearColor[4] = {0.5f, 0.25f, 1.0f, 0.5f};
  const F32 accumulator[4] = {0.25f, 0.5f, 0.75f, 0.0f};
  const F32 depth[4] = {0.5f, 0, 0, 0};
  // The stencil value is an integer that travels in a float array. Copying the bits keeps it 7; a
  // conversion to 7.0f would store 0x40E00000, and the block would hold that instead of the
  // expected I32(7).
  U32 stencilBits[4] = {7, 0, 0, 0};
  F32 stencil[4];
  std::memcpy(stencil, stencilBits, sizeof stencil);
  ASSERT_EQ(view->SetClearValue(kViewClearColor, clearColor), IFX_SUCCESS);
  ASSERT_EQ(view->SetClearValue(kViewClearAccumulator, accumulator), IFX_SUCCESS);
  ASSERT_EQ(view->SetClearValue(kViewClearDepth, depth), IFX_SUCCESS);
  ASSERT_EQ(view->SetClearValue(kViewClearStencil, stencil), IFX_SUCCESS);
  view->SetRootNode(root.Get());
  view->SetNextView(other.Get());
  view->SetSecondNode(second.Get());
  view->SetOrthoHeight(50.0f);
  view->SetFogColor({0.5f, 0.5f, 0.5f, 0.25f});
  view->SetFogNear(10.0f);
  view->SetFogFar(100.0f);

  ASSERT_EQ(Add(view.Get(), "Camera"), IFX_SUCCESS);
  // A fresh view: perspective, fog off in mode 1, colour and depth cleared,
  // no root, next view or second node.
  ASSERT_EQ(Add(other.Get(), "Other"), IFX_SUCCESS);
  const std::vector<DrainedBlock> blocks = Drain(*m_writer);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].type, kViewNodeBlock);
  // The flag word is 0x1 + 0x4 + 16 = 0x15: two bits for the orthographic projection and the
  // enabled fog, and fog mode 2 from bit 3 upwards. The word 0x4100 further down equals that of
  // the fresh view, so setting clear values does not change which buffers are cleared.
  const Bytes expected = Head("Camera", "Root")
                             .U32(0x1 | 0x4 | (2 << 3))
                             .F32s({2, 500, 60, 3, 4, 640, 480})
                             .U32(0x4000 | 0x100)
                             .F32s({0.5f, 0.25f, 1, 1})  // the fourth is always 1.0
                             .F32s({0.25f, 0.5f, 0.75f, 1})
                             .F32(0.5f)
                             .I32(7)
                             .String("Root")
                             .String("Other")
                             .String("Second")
                             .F32s({50, 0.5f, 0.5f, 0.5f, 0.25f, 10, 100});
  EXPECT_EQ(blocks[0].payload, expected);

  F32 fieldOfView = 0;
  // Field of view and far clip are read back from the view, so their defaults are not fixed here.
  // The other defaults are, for instance near clip 1, view size 1 by 1, orthographic height 200
  // and fog from 0 to 1000.
  other->GetFieldOfView(&fieldOfView);
  const Bytes fresh = Head("Other", "")
                          .U32(1 << 3)
                          .F32s({1, other->GetFarClip(), fieldOfView, 0, 0, 1, 1})
                          .U32(0x4000 | 0x100)
                          .F32s({0, 0, 0, 1, 0, 0, 0, 1, 1})
                          .I32(0)
                          .String("")
                          .String("")
                          .String("")
                          .F32s({200, 0, 0, 0, 0, 0, 1000});
  EXPECT_EQ(blocks[1].payload, fresh);
}

TEST_F(NodeWriter, UnnamedReferencesOfAView) {
  IFXPtr<IFXView> view = Node<IFXView>(CID_CIFXView, "Camera");
  // A null name keeps this view out of the palette. It still gets the scene graph, so the palette
  // entry is what it lacks.
  IFXPtr<IFXView> stray = Node<IFXView>(CID_CIFXView, nullptr);
  stray->SetSceneGraph(m_scene.sceneGraph.Get());
  IFXPtr<IFXNode> unnamed = Node<IFXNode>(CID_CIFXGroup, nullptr);
  unnamed->SetSceneGraph(m_scene.sceneGraph.Get());

  // A next view outside the palette is written without a name.
  view->SetNextView(stray.Get());
  ASSERT_EQ(Add(view.Get(), "Camera"), IFX_SUCCESS);
  std::vector<DrainedBlock> blocks = Drain(*m_writer);
  ASSERT_EQ(blocks.size(), 1u);
  w3d_test::PayloadReader payload(blocks[0].payload);
  // Skips the node's name, its parent's name and the user properties.
  for (int i = 0; i < 3; ++i) payload.String();
  // Skips 35 words of four bytes: 16 for the matrix, the flags, 7 for clipping, field of view,
  // offset and size, the clear mask, 8 for the two clear colours, then depth and stencil. Floats
  // are read as U32 because only their size matters here.
  for (int i = 0; i < 16 + 1 + 7 + 1 + 8 + 2; ++i) payload.U32();
  EXPECT_EQ(payload.String(), "");  // root
  EXPECT_EQ(payload.String(), "");  // next view
  EXPECT_EQ(payload.String(), "");  // second node
  payload.U32();
  // Asked after a word beyond the three names has been read, so the empty strings above cannot be
  // the result of a payload that ended early.
  EXPECT_FALSE(payload.Failed());

  // A root or second node outside the palette ends the entry.
  view->SetRootNode(unnamed.Get());
  EXPECT_EQ(Add(view.Get(), "Camera"), IFX_E_NOT_FOUND);
  // The root is taken back first; otherwise it could cause the failure that the next check
  // attributes to the second node.
  view->SetRootNode(nullptr);
  view->SetSecondNode(unnamed.Get());
  EXPECT_EQ(Add(view.Get(), "Camera"), IFX_E_NOT_FOUND);
  // So does a parent outside it, for every kind.
  IFXPtr<IFXNode> child = Node<IFXNode>(CID_CIFXGroup, "Child");
  child->SetParent(unnamed.Get());
  EXPECT_EQ(Add(child.Get(), "Child"), IFX_E_NOT_FOUND);
  // One drain covers all three failed entries: none of them may leave a block.
  EXPECT_TRUE(Drain(*m_writer).empty());
}

TEST_F(NodeWriter, RefusalsAnswerNotSupported) {
  IFXPtr<IFXNode> group = Node<IFXNode>(CID_CIFXGroup, "G");
  const KitString name("G");
  EXPECT_EQ(m_writer->AddEntry(nullptr, &name), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(m_writer->AddEntry(group.Get(), nullptr), IFX_E_NOT_SUPPORTED);
  // A real component, but one that is not a node, so the refusal depends on the interfaces it
  // answers and not on a null pointer.
  IFXPtr<IFXLightResource> notANode;
  IFXCreateComponent(CID_CIFXLightResource, notANode);
  EXPECT_EQ(m_writer->AddEntry(notANode.Get(), &name), IFX_E_NOT_SUPPORTED);
  // This writer was not initialized; it refuses even a group that the prepared writer accepts
  // below.
  IFXPtr<IFXWriter> fresh;
  IFXCreateComponent(CID_CIFXWriterNode, fresh);
  EXPECT_EQ(fresh->AddEntry(group.Get(), &name), IFX_E_NOT_SUPPORTED);

  // The write's scene graph names the resources; without it a light fails.
  IFXPtr<IFXLight> lamp = Node<IFXLight>(CID_CIFXLight, "Lamp");
  // From here on, asking the fake core services for the scene graph fails; the setting stays for
  // the rest of the test.
  m_scene.coreServices->sceneGraphResult = IFX_E_NOT_SET_UP;
  EXPECT_EQ(Add(lamp.Get(), "Lamp"), IFX_E_NOT_SET_UP);
  EXPECT_EQ(Add(group.Get(), "G"), IFX_SUCCESS);  // a group needs only its own scene graph
  // The one block is the group's; the lamp that failed before it left none.
  EXPECT_EQ(Drain(*m_writer).size(), 1u);
}

}  // namespace

}  // namespace cifx_writer_node_test
