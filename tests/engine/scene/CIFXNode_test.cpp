/*
 * Checks how scene nodes behave in a tree: parent links and sibling order, local and world
 * matrices, property lists, modifier parameters, scheduler entries, teardown, bounds and drawing
 * walks. Most tests create plain group nodes through the fixture, attach them to a fake scene
 * graph, act through the node interface and read the result back through it. Order matters
 * throughout, because a node must have a scene graph before it can take a parent, and both must
 * belong to the same one. Lifetime tests drop references in a chosen order and compare the count
 * of a shared reference registry before and after. Fakes stand in for the scheduler, core services
 * and modifier parameters, so calls that reach them can be read back.
 */
#include "CIFXNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CIFXGroup.h"
#include "IFXView.h"
#include "KitString.h"
#include "SceneFakes.h"
#include "TestAllocators.h"

namespace cifx_node_test {

namespace {

using namespace fakes;

// The first face of TwoFacedSceneGraph below.
class TestModelGroupFace : public fakes::ModelGroupStub {
 public:
  // Both overrides simply refuse. This base exists to take up the first place in an object, which
  // gives the scene graph base behind it a different address.
  IFXRESULT SetModels(IFXModel**, U32) override { return IFX_E_GENERAL; }
  IFXRESULT Collide(const SimulationStep*) override { return IFX_E_GENERAL; }
};

// The operand of decltype is not evaluated, so this checks the return type without advancing the
// counter.
static_assert(std::is_same_v<decltype(NodeWorldStamp::Advance()), U64>, "the change counter never wraps");

class NodeTest : public ::testing::Test {
 protected:
  // Without an argument the node stays outside any scene graph, the state the IFX_E_NOT_SET_UP
  // cases start from.
  IFXPtr<IFXNode> Group(IFXSceneGraph* sceneGraph = nullptr) {
    IFXPtr<IFXNode> node = Create<IFXNode>(CID_CIFXGroup);
    if (sceneGraph) node->SetSceneGraph(sceneGraph);
    return node;
  }
  IFXPtr<IFXNode> AttachedGroup() { return Group(m_scene.Get()); }

  // The children of `parent` in order, after checking every link between them.
  static std::vector<IFXNode*> Children(IFXNode* parent) {
    // The links are tested with EXPECT, so a broken one is reported and the walk still returns the
    // list for the caller to compare.
    std::vector<IFXNode*> children;
    IFXNode* child = nullptr;
    parent->GetFirstChild(&child);
    IFXNode* previous = nullptr;
    while (child) {
      IFXNode* link = nullptr;
      child->GetParent(&link);
      EXPECT_EQ(link, parent);
      // The variable still holds the parent here, so the first child passes only if the call
      // writes null over it.
      child->GetPreviousSibling(&link);
      EXPECT_EQ(link, previous);
      children.push_back(child);
      previous = child;
      // The node is read and its variable overwritten in one call. The last child must write null,
      // otherwise the loop would not end.
      child->GetNextSibling(&child);
    }
    return children;
  }

  // Starts from the default matrix, which is the identity, and fills only the fourth column.
  // Storage is by column, so x, y and z land in m[12], m[13] and m[14].
  static Matrix4x4 Translation(F32 x, F32 y, F32 z) {
    Matrix4x4 m;
    m.SetColumn(3, {x, y, z});
    return m;
  }

  // The test framework builds a new fixture object for each test, so marks and debug flags set on
  // this scene do not carry over.
  IFXPtr<FakeSceneGraph> m_scene = Make<FakeSceneGraph>();
};

// ---------------------------------------------------------------------------
// The tree

TEST_F(NodeTest, SetParentRefusals) {
  IFXPtr<IFXNode> node = Group();
  IFXPtr<IFXNode> parent = AttachedGroup();
  // Only the node lacks a scene graph here; the next step gives it one and uses a parent without,
  // so each side of the check is tried alone.
  EXPECT_EQ(node->SetParent(parent.Get()), IFX_E_NOT_SET_UP);  // the node has no scene graph

  node->SetSceneGraph(m_scene.Get());
  IFXPtr<IFXNode> loose = Group();
  EXPECT_EQ(node->SetParent(loose.Get()), IFX_E_NOT_SET_UP);  // the parent has none

  IFXPtr<FakeSceneGraph> otherScene = Make<FakeSceneGraph>();
  IFXPtr<IFXNode> stranger = Group(otherScene.Get());
  EXPECT_EQ(node->SetParent(stranger.Get()), IFX_E_NULL_ARGUMENT);  // the parent is of another scene
  // A refused call must not leave a half-made link in the would-be parent.
  EXPECT_TRUE(Children(stranger.Get()).empty());
}

// The node itself, or a node below it, as parent: refused without an error.
TEST_F(NodeTest, ACycleIsRefusedWithoutAnError) {
  IFXPtr<IFXNode> top = AttachedGroup();
  IFXPtr<IFXNode> middle = AttachedGroup();
  IFXPtr<IFXNode> bottom = AttachedGroup();
  middle->SetParent(top.Get());
  bottom->SetParent(middle.Get());
  // The result is success although nothing is linked, so a caller cannot learn of the refusal from
  // it. The parent and the child lists below are what show it.
  EXPECT_EQ(top->SetParent(bottom.Get()), IFX_SUCCESS);
  EXPECT_EQ(middle->SetParent(middle.Get()), IFX_SUCCESS);
  IFXNode* parent = nullptr;
  top->GetParent(&parent);
  EXPECT_EQ(parent, nullptr);
  EXPECT_EQ(Children(top.Get()), std::vector<IFXNode*>{middle.Get()});
  EXPECT_EQ(Children(middle.Get()), std::vector<IFXNode*>{bottom.Get()});
}

// Children stay in insertion order through appends, removals and moves.
TEST_F(NodeTest, ChildrenKeepTheirOrderThroughMovesAndRemovals) {
  IFXPtr<IFXNode> parent = AttachedGroup();
  IFXPtr<IFXNode> other = AttachedGroup();
  IFXPtr<IFXNode> a = AttachedGroup(), b = AttachedGroup(), c = AttachedGroup(), d = AttachedGroup();
  for (IFXNode* child : {a.Get(), b.Get(), c.Get()}) ASSERT_EQ(child->SetParent(parent.Get()), IFX_SUCCESS);
  EXPECT_EQ(Children(parent.Get()), (std::vector<IFXNode*>{a.Get(), b.Get(), c.Get()}));

  // With c gone, b is the last child. Appending d must link it after b; a stale end of list would
  // still point at c.
  c->SetParent(nullptr);  // the last child leaves
  d->SetParent(parent.Get());
  EXPECT_EQ(Children(parent.Get()), (std::vector<IFXNode*>{a.Get(), b.Get(), d.Get()}));

  // Taking b out must join its neighbours a and d. When c comes back it goes to the end, not to
  // its earlier place.
  b->SetParent(other.Get());  // a middle child moves away
  c->SetParent(parent.Get());
  EXPECT_EQ(Children(parent.Get()), (std::vector<IFXNode*>{a.Get(), d.Get(), c.Get()}));
  EXPECT_EQ(Children(other.Get()), std::vector<IFXNode*>{b.Get()});

  // The node is unlinked first and then appended, so naming the current parent again turns a, d, c
  // into d, c, a.
  a->SetParent(parent.Get());  // the same parent again: to the end
  EXPECT_EQ(Children(parent.Get()), (std::vector<IFXNode*>{d.Get(), c.Get(), a.Get()}));

  // Each pass removes the first child until none is left. The append after it shows that an
  // emptied list can be started again, with b moving straight over from the other parent.
  for (IFXNode* child : {d.Get(), c.Get(), a.Get()}) child->DetachFromParent();
  EXPECT_TRUE(Children(parent.Get()).empty());
  b->SetParent(parent.Get());
  EXPECT_EQ(Children(parent.Get()), std::vector<IFXNode*>{b.Get()});
}

// The first argument of GetChildCount chooses the depth: 0 counts direct children, 1 counts
// everything below. For top that is 1 against 4, the middle node plus three leaves; the node
// itself is not counted.
TEST_F(NodeTest, ARootKeepsItsChildrenAndCountsThem) {
  IFXPtr<IFXNode> top = AttachedGroup();
  IFXPtr<IFXNode> middle = AttachedGroup();
  IFXPtr<IFXNode> leaves[3] = {AttachedGroup(), AttachedGroup(), AttachedGroup()};
  middle->SetParent(top.Get());
  for (auto& leaf : leaves) leaf->SetParent(middle.Get());

  U32 count = 9;
  EXPECT_EQ(middle->GetChildCount(0, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(middle->GetChildCount(0, &count), IFX_SUCCESS);
  EXPECT_EQ(count, 3u);
  top->GetChildCount(0, &count);
  EXPECT_EQ(count, 1u);
  top->GetChildCount(1, &count);
  EXPECT_EQ(count, 4u);
  // The variable holds 4 from the call before, so a childless node must really write 0.
  leaves[0]->GetChildCount(0, &count);
  EXPECT_EQ(count, 0u);

  // A null parent is a valid request that makes the node a root and takes its subtree along.
  EXPECT_EQ(middle->SetParent(nullptr), IFX_SUCCESS);
  EXPECT_TRUE(Children(top.Get()).empty());
  EXPECT_EQ(Children(middle.Get()).size(), 3u);
}

// ---------------------------------------------------------------------------
// Matrices

TEST_F(NodeTest, TheFourthRowIsForcedAndTheTranslationKept) {
  IFXPtr<IFXNode> node = AttachedGroup();
  Matrix4x4 in;
  // The elements are 1 to 16 by column, so the fourth row is m[3], m[7], m[11] and m[15]. Their 4,
  // 8 and 12 must become 0 and the 16 must become 1, while the translation 13, 14, 15 stays.
  for (U32 i = 0; i < 16; ++i) in.m[i] = static_cast<F32>(i + 1);
  EXPECT_EQ(node->SetMatrix(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(node->SetMatrix(&in), IFX_SUCCESS);
  Matrix4x4 out;
  EXPECT_EQ(node->GetMatrix(nullptr), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(node->GetMatrix(&out), IFX_SUCCESS);
  const F32 expected[16] = {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 13, 14, 15, 1};
  for (U32 i = 0; i < 16; ++i) EXPECT_EQ(out.m[i], expected[i]) << i;

  // Written behind the node's back, the fourth row still reads (0, 0, 0, 1).
  Matrix4x4* local = nullptr;
  // The pointer leads to the node's own storage and bypasses SetMatrix, so the row has to be put
  // right on reading as well.
  node->GetMatrixPointer(&local);
  local->m[3] = 4.0f;
  local->m[15] = 2.0f;
  node->GetMatrix(&out);
  EXPECT_EQ(out.m[3], 0.0f);
  EXPECT_EQ(out.m[15], 1.0f);

  const Vector3 move{7.0f, 8.0f, 9.0f};
  EXPECT_EQ(node->SetTranslation(nullptr), IFX_E_NULL_ARGUMENT);
  node->SetTranslation(&move);
  const F32* translation = node->GetTranslationPointer();
  EXPECT_EQ((Vector3{translation[0], translation[1], translation[2]}), move);

  // The secondary matrix is separate from the local one: it is still the identity after the writes
  // above.
  EXPECT_EQ(node->GetSecondaryMatrix(&out), IFX_SUCCESS);
  EXPECT_EQ(out, Matrix4x4());
}

TEST_F(NodeTest, AWorldMatrixFollowsAMovedAncestor) {
  IFXPtr<IFXNode> top = AttachedGroup(), middle = AttachedGroup(), bottom = AttachedGroup();
  middle->SetParent(top.Get());
  bottom->SetParent(middle.Get());
  Matrix4x4 m = Translation(1, 0, 0);
  middle->SetMatrix(&m);
  m = Translation(0, 0, 3);
  bottom->SetMatrix(&m);

  Matrix4x4 world;
  bottom->GetWorldMatrix(&world);
  // The offsets of middle (1, 0, 0) and bottom (0, 0, 3) add up, and top is still the identity.
  EXPECT_EQ(world.GetColumn(3), (Vector3{1, 0, 3}));

  m.MakeIdentity();
  m.RotateZ(1.5707964f);
  m.SetColumn(3, {0, 10, 0});
  // The change to top must be noticed when bottom is next read, two levels down, because no
  // refresh is asked for.
  top->SetMatrix(&m);  // nothing is called on the others
  bottom->GetWorldMatrix(&world);
  Matrix4x4 expected;
  // The parent's matrix stands on the left. The two translations are folded into one first, so
  // rounding may differ from a product taken level by level, hence the tolerance.
  expected.Multiply(m, Translation(1, 0, 3));
  for (U32 i = 0; i < 16; ++i) EXPECT_NEAR(world.m[i], expected.m[i], 1e-6f) << i;

  const F32* translation = bottom->GetWorldTranslationPointer();
  // The translation pointer addresses the fourth column, so its element 1 is m[13] of the whole
  // matrix.
  EXPECT_EQ(translation[1], world.m[13]);
  Matrix4x4* pointer = nullptr;
  EXPECT_EQ(bottom->GetWorldMatrixPointer(nullptr), IFX_E_NULL_ARGUMENT);
  bottom->GetWorldMatrixPointer(&pointer);
  EXPECT_EQ(*pointer, world);

  // Without top above it, middle loses the rotation and the offset of 10, and bottom is back at
  // (1, 0, 3) exactly.
  middle->SetParent(nullptr);  // re-parenting counts as a change too
  bottom->GetWorldMatrix(&world);
  EXPECT_EQ(world, Translation(1, 0, 3));
}

// Refreshing a node below a parent cleans its local matrix of numerical
// noise (scale factors within 0.0001 of 1 snap); a singular local matrix is
// left as it is, and a root's is not touched.
TEST_F(NodeTest, TheRefreshCleansTheLocalMatrixOfAChild) {
  IFXPtr<IFXNode> parent = AttachedGroup(), child = AttachedGroup(), flat = AttachedGroup();
  child->SetParent(parent.Get());
  flat->SetParent(parent.Get());
  Matrix4x4 noisy;
  // These scale factors are off by 0.00005 and 0.00004, both inside the limit, so both must read
  // exactly 1 after the refresh.
  noisy.m[0] = 1.00005f;
  noisy.m[5] = 0.99996f;
  noisy.SetColumn(3, {2, 3, 4});
  child->SetMatrix(&noisy);
  parent->SetMatrix(&noisy);
  Matrix4x4 singular;
  // The second column becomes all zeros, so the determinant is 0 whatever the other columns hold.
  singular.m[5] = 0.0f;
  singular.m[1] = 0.5f;
  flat->SetMatrix(&singular);

  Matrix4x4 world, local;
  // Asking for the world matrix is what triggers the cleaning, so it has to come before the local
  // matrix is read.
  child->GetWorldMatrix(&world);
  child->GetMatrix(&local);
  EXPECT_EQ(local.m[0], 1.0f);
  EXPECT_EQ(local.m[5], 1.0f);
  EXPECT_EQ(local.GetColumn(3), (Vector3{2, 3, 4}));

  parent->GetMatrix(&local);
  EXPECT_EQ(local, noisy);  // a root is not cleaned

  flat->GetWorldMatrix(&world);
  flat->GetMatrix(&local);
  EXPECT_EQ(local, singular);
  Matrix4x4 expected;
  // The root enters the product with its noise, because neither of these two matrices is cleaned.
  expected.Multiply(noisy, singular);
  for (U32 i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(world.m[i], expected.m[i]) << i;
}

// ---------------------------------------------------------------------------
// What a node holds

TEST_F(NodeTest, AUserPropertyListIsMadeOnceWithOneBlank) {
  IFXPtr<IFXNode> node = Group();
  EXPECT_EQ(node->GetUserPropertyList(nullptr), IFX_E_NULL_ARGUMENT);
  IFXPtr<IFXUserPropertyList> first, second;
  // The first request makes the list and the node keeps it; the second request below must hand out
  // the same object.
  ASSERT_EQ(node->GetUserPropertyList(first.ReceiveTyped()), IFX_SUCCESS);
  KitString text;
  first->GetText(&text);
  EXPECT_EQ(text.View(), " ");
  node->GetUserPropertyList(second.ReceiveTyped());
  EXPECT_EQ(first.Get(), second.Get());

  // The node holds the only reference; setting the same list again keeps it.
  IFXUserPropertyList* raw = first.Get();
  first.Reset();
  second.Reset();
  // If the old reference were released before the new one is taken, the list would be destroyed
  // here. Reading its text afterwards shows that it survived.
  EXPECT_EQ(node->SetUserPropertyList(raw), IFX_SUCCESS);
  node->GetUserPropertyList(first.ReceiveTyped());
  EXPECT_EQ(first.Get(), raw);
  first->GetText(&text);
  EXPECT_EQ(text.View(), " ");
}

TEST_F(NodeTest, AUserPropertyListWithoutMemoryForItsTextIsNotMade) {
  IFXPtr<IFXNode> node = Group();
  IFXPtr<IFXUserPropertyList> list;
  {
    // The failure lasts only for this block. The same request succeeds after it, so the failed
    // attempt must leave nothing on the node that looks like a finished list.
    FailingAllocations none(0);
    EXPECT_EQ(node->GetUserPropertyList(list.ReceiveTyped()), IFX_E_NO_MEMORY);
  }
  EXPECT_FALSE(list);
  ASSERT_EQ(node->GetUserPropertyList(list.ReceiveTyped()), IFX_SUCCESS);
  KitString text;
  list->GetText(&text);
  EXPECT_EQ(text.View(), " ");
}

TEST_F(NodeTest, TheModifierParameterChainFollowsTheNode) {
  IFXPtr<IFXNode> node = Group();
  IFXPtr<FakeModifierParam> first = Make<FakeModifierParam>(), second = Make<FakeModifierParam>();
  EXPECT_EQ(node->AppendModifierParam(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(node->AppendModifierParam(first.Get()), IFX_SUCCESS);
  EXPECT_EQ(node->AppendModifierParam(second.Get()), IFX_SUCCESS);
  // The getter returns a counted reference that the caller owns. Adopt takes it over without
  // adding another; a plain construction would leave one too many and upset the counts below.
  IFXPtr<IFXModifierParam> head = IFXPtr<IFXModifierParam>::Adopt(node->GetFirstModifierParam());
  EXPECT_EQ(head.Get(), first.Get());
  IFXPtr<IFXModifierParam> next = IFXPtr<IFXModifierParam>::Adopt(head->GetNextParam());
  EXPECT_EQ(next.Get(), second.Get());
  head.Reset();
  next.Reset();

  // The parameters were appended while the node had no scene graph, so attaching the node has to
  // pass it along the whole chain.
  node->SetSceneGraph(m_scene.Get());
  EXPECT_EQ(first->SceneGraph(), m_scene.Get());
  EXPECT_EQ(second->SceneGraph(), m_scene.Get());

  FakeModifierParam* raw = first.Get();
  first.Reset();  // the node holds the only reference now
  // Setting the current head again must neither destroy it nor add a reference.
  node->SetFirstModifierParam(raw);
  EXPECT_EQ(raw->RefCount(), 1u);
  // Clearing the head releases first, which in turn lets go of second, so only the test's own
  // reference to second remains.
  node->SetFirstModifierParam(nullptr);
  EXPECT_EQ(node->GetFirstModifierParam(), nullptr);
  EXPECT_EQ(second->RefCount(), 1u);
}

TEST_F(NodeTest, MarksAndPrioritiesReachTheSubtree) {
  IFXPtr<IFXNode> top = AttachedGroup(), middle = AttachedGroup(), bottom = AttachedGroup();
  middle->SetParent(top.Get());
  bottom->SetParent(middle.Get());
  // Marking stamps the subtree with the scene's current mark. Advancing that mark makes the stamps
  // out of date at once, without a visit to the nodes.
  EXPECT_EQ(top->Mark(), IFX_SUCCESS);
  U32 marked = 0;
  bottom->Marked(&marked);
  EXPECT_EQ(marked, 1u);
  m_scene->AdvanceMark();
  bottom->Marked(&marked);
  EXPECT_EQ(marked, 0u);

  // With 0 as second argument only top changes, and middle keeps the 256 it reads when nothing has
  // been set. With 1 the value goes down the subtree.
  top->SetPriority(20, 0, 0);
  EXPECT_EQ(middle->GetPriority(), 256u);
  top->SetPriority(20, 1, 0);
  EXPECT_EQ(bottom->GetPriority(), 20u);
  // With 1 as third argument the 20 that bottom already has stays, although the call covers the
  // subtree.
  middle->SetPriority(30, 1, 1);
  EXPECT_EQ(bottom->GetPriority(), 20u);
  EXPECT_EQ(middle->SetNodeValue(6), 6u);
  EXPECT_EQ(middle->GetNodeValue(), 6u);
  EXPECT_EQ(middle->UnsupportedOperation(1, 2), IFX_E_GENERAL);
}

// ---------------------------------------------------------------------------
// Scheduler entries

class SchedulerEntryTest : public NodeTest {
 protected:
  // The node reaches the scheduler through its scene graph and the core services, so both links
  // are made first. Each pair is a handle and a key: key 1 covers 11, 13 and 14, key 2 only 12.
  void SetUp() override {
    m_services->scheduler = IFXPtr<IFXScheduler>(m_scheduler.Get());
    m_scene->coreServices = IFXPtr<IFXCoreServices>(m_services.Get());
    m_node = AttachedGroup();
    const U32 entries[][2] = {{11, 1}, {12, 2}, {13, 1}, {14, 1}};
    for (const auto& entry : entries) ASSERT_EQ(m_node->AddSchedulerEntry(entry[0], entry[1]), IFX_SUCCESS);
  }
  std::vector<U32>& Unregistered() { return m_scheduler->unregistered; }
  IFXPtr<FakeScheduler> m_scheduler = Make<FakeScheduler>();
  IFXPtr<FakeCoreServices> m_services = Make<FakeCoreServices>();
  IFXPtr<IFXNode> m_node;
};

TEST_F(SchedulerEntryTest, RemovingByKeyStopsAtTheFirstFailure) {
  m_scheduler->failingHandle = 13;
  EXPECT_EQ(m_node->RemoveSchedulerEntries(1), IFX_E_GENERAL);
  // Handle 11 is unregistered, 13 fails and ends the pass before 14 is tried. Entries not
  // unregistered stay with the node, so the call can be repeated.
  EXPECT_EQ(Unregistered(), std::vector<U32>{11});
  m_scheduler->failingHandle = 0;
  EXPECT_EQ(m_node->RemoveSchedulerEntries(1), IFX_SUCCESS);  // 13 and 14 were kept
  EXPECT_EQ(Unregistered(), (std::vector<U32>{11, 13, 14}));
  EXPECT_EQ(m_node->RemoveAllSchedulerEntries(), IFX_SUCCESS);
  EXPECT_EQ(Unregistered(), (std::vector<U32>{11, 13, 14, 12}));
}

TEST_F(SchedulerEntryTest, TheLastReleaseUnregistersEveryEntry) {
  // This is the only reference to the node. Teardown must reach the scheduler before the scene
  // link is dropped, and it goes in the order of adding, whatever the key.
  m_node.Reset();
  EXPECT_EQ(Unregistered(), (std::vector<U32>{11, 12, 13, 14}));
}

// Without a scene graph there is nobody to tell: removing by key does
// nothing, removing all only forgets.
TEST_F(SchedulerEntryTest, WithoutASceneGraphNothingIsUnregistered) {
  m_node->SetSceneGraph(nullptr);
  EXPECT_EQ(m_node->RemoveSchedulerEntries(1), IFX_SUCCESS);
  EXPECT_EQ(m_node->RemoveAllSchedulerEntries(), IFX_SUCCESS);
  m_node->SetSceneGraph(m_scene.Get());
  // The scene graph is back, so entries still held would now be reported. An empty record shows
  // that the call without a scene graph had dropped them.
  EXPECT_EQ(m_node->RemoveAllSchedulerEntries(), IFX_SUCCESS);
  EXPECT_TRUE(Unregistered().empty());
}

TEST_F(SchedulerEntryTest, AnEntryThatFindsNoRoomIsRefused) {
  // A new node has no entries yet, so its first one has to find memory.
  IFXPtr<IFXNode> node = AttachedGroup();
  FailingAllocations none(0);
  EXPECT_EQ(node->AddSchedulerEntry(1, 1), IFX_E_NO_MEMORY);
}

// ---------------------------------------------------------------------------
// Lifetime

// A node whose SetSceneGraph is overridden: it must still be reached while
// the node is torn down.
class WatchedNode final : public IFXComponent<WatchedNode, CIFXNode<IFXNode>> {
 public:
  using Answered = IFXInterfaceList<IFXNode, IFXMarker>;
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override {
    // The argument is recorded before the base class acts on it, so calls are listed in the order
    // they arrive.
    calls.push_back(sceneGraph);
    return CIFXNode<IFXNode>::SetSceneGraph(sceneGraph);
  }
  // Shared by the class because the last call arrives during teardown and is read after the node
  // is gone.
  static inline std::vector<IFXSceneGraph*> calls;
};

TEST_F(NodeTest, TeardownRunsWhileTheNodesOwnOperationsStillAnswer) {
  // The list outlives a single run of the test, so calls left from an earlier run are dropped.
  WatchedNode::calls.clear();
  IFXPtr<WatchedNode> node = Make<WatchedNode>();
  node->SetSceneGraph(m_scene.Get());
  const U32 registered = NodeReferenceRegistry::Count();
  node.Reset();
  // The null entry comes from teardown. Once destruction has reached the base class, a virtual
  // call no longer finds the override, so the detaching has to happen before that.
  EXPECT_EQ(WatchedNode::calls, (std::vector<IFXSceneGraph*>{m_scene.Get(), nullptr}));
  EXPECT_EQ(NodeReferenceRegistry::Count(), registered - 1);
}

TEST_F(NodeTest, AThreeLevelTreeGoesAwayInEitherOrder) {
  // Releasing the top first tests that children lose their parent link; releasing the bottom first
  // tests that parents lose their child links.
  for (bool topFirst : {true, false}) {
    const U32 registered = NodeReferenceRegistry::Count();
    IFXPtr<IFXNode> top = AttachedGroup(), middle = AttachedGroup(), bottom = AttachedGroup();
    middle->SetParent(top.Get());
    bottom->SetParent(middle.Get());
    IFXPtr<IFXUserPropertyList> properties;
    bottom->GetUserPropertyList(properties.ReceiveTyped());
    properties.Reset();
    if (topFirst) {
      top.Reset();
      // A value that is neither null nor a node shows that the call writes its answer. It is only
      // compared, not followed.
      IFXNode* parent = reinterpret_cast<IFXNode*>(1);
      middle->GetParent(&parent);
      EXPECT_EQ(parent, nullptr);
      middle.Reset();
      bottom.Reset();
    } else {
      bottom.Reset();
      middle.Reset();
      top.Reset();
    }
    // The count was taken before the three nodes existed, so a registration left behind by either
    // order shows up here.
    EXPECT_EQ(NodeReferenceRegistry::Count(), registered);
  }
}

TEST_F(NodeTest, DestroyingTheSceneGraphClearsEveryNodesLink) {
  // Uses the real scene graph, because its own destruction has to send the notice that clears the
  // links.
  IFXPtr<IFXSceneGraph> scene = Create<IFXSceneGraph>(CID_CIFXSceneGraph);
  ASSERT_TRUE(scene);
  IFXPtr<IFXNode> a = Group(scene.Get()), b = Group(scene.Get());
  b->SetParent(a.Get());
  IFXPtr<IFXSceneGraph> held;
  ASSERT_EQ(b->GetSceneGraph(held.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(held.Get(), scene.Get());
  // The getter handed out a counted reference. Kept, it would hold the scene graph alive past the
  // reset below.
  held.Reset();
  scene.Reset();
  for (IFXNode* node : {a.Get(), b.Get()}) {
    EXPECT_EQ(node->GetSceneGraph(held.ReceiveTyped()), IFX_E_NOT_SET_UP);
    EXPECT_EQ(node->Mark(), IFX_E_NOT_SET_UP);
  }
  // Losing the scene graph leaves the tree itself intact.
  EXPECT_EQ(Children(a.Get()), std::vector<IFXNode*>{b.Get()});
}

// A scene graph whose IFXBaseInterface is not its IFXSceneGraph pointer.
class TwoFacedSceneGraph final
    : public IFXComponent<TwoFacedSceneGraph, TestModelGroupFace, CIFXMarker<IFXSceneGraph>> {
 public:
  using Answered = IFXInterfaceList<IFXModelGroup, IFXSceneGraph, IFXMarker>;
  // The cast picks the scene graph base, and its identity is then looked up. Announcing the
  // address of that base instead would miss nodes registered under the identity.
  void OnFinalRelease() { NodeReferenceRegistry::NotifyDestroyed(IFXIdentityOf(static_cast<IFXSceneGraph*>(this))); }
  // The operations from here on only complete the interface and refuse; GetCurrentMark returns a
  // plain number because it has no result code.
  IFXRESULT GetPalette(ScenePalette, IFXPalette**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetDebugFlags(U32*) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT SetDebugFlags(U32) override { return IFX_E_NOT_SET_UP; }
  U32 GetCurrentMark() override { return 1; }
  IFXRESULT AdvanceMark() override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetMeshFactory(MeshFactory**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT Initialize(IFXCoreServices*) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetParticleShader(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetCoreServices(IFXCoreServices**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetTextureManager(IFXTextureManager**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetSceneOption(I32*) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT SetSceneOption(I32) override { return IFX_E_NOT_SET_UP; }
};

// Nodes register the scene graph under its identity, so that its
// destruction, announced under that identity, reaches them whichever
// pointer they were given.
TEST_F(NodeTest, RegistrationsUseTheSceneGraphsIdentity) {
  IFXPtr<TwoFacedSceneGraph> scene = Make<TwoFacedSceneGraph>();
  IFXSceneGraph* face = scene.Get();
  // If the two addresses were equal, the test would pass even for nodes that register the plain
  // pointer.
  ASSERT_NE(static_cast<void*>(face), static_cast<void*>(IFXIdentityOf(face)));
  IFXPtr<IFXNode> node = Group(face);
  IFXPtr<IFXNode> parent = Group(face);
  EXPECT_EQ(node->SetParent(parent.Get()), IFX_SUCCESS);
  scene.Reset();
  IFXPtr<IFXSceneGraph> held;
  EXPECT_EQ(node->GetSceneGraph(held.ReceiveTyped()), IFX_E_NOT_SET_UP);
}

// A scene graph the node cannot register with is not taken: its destruction
// could not reach the node.
TEST_F(NodeTest, AFailedRegistrationLeavesTheNodeDetached) {
  // Keeps the successful nodes alive. Letting them go would free their registrations, and the
  // registry might then never need to grow.
  std::vector<IFXPtr<IFXNode>> attached;
  FailingAllocations none(0);
  IFXRESULT result = IFX_SUCCESS;
  // Growth by ten pairs leaves at most ten free places, so one of eleven registrations must ask
  // for memory, however full the registry was at the start.
  for (U32 i = 0; i <= 10 && IFXSUCCESS(result); ++i) {  // the registry grows by ten pairs
    IFXPtr<IFXNode> node = Group();
    result = node->SetSceneGraph(m_scene.Get());
    if (IFXSUCCESS(result)) {
      attached.push_back(node);
      continue;
    }
    IFXPtr<IFXSceneGraph> held;
    EXPECT_EQ(node->GetSceneGraph(held.ReceiveTyped()), IFX_E_NOT_SET_UP);
  }
  EXPECT_EQ(result, IFX_E_NO_MEMORY);
}

// ---------------------------------------------------------------------------
// Bounds and walks

TEST(BoundingSphereTest, MergeCases) {
  struct Case {
    const char* what;
    BoundingSphere into, other, expected;
  };
  // A negative radius means empty. Spheres apart give half the span from edge to edge: radii 2 and
  // 1 at distance 6 make (2 + 6 + 1) / 2 = 4.5, and the centre moves 4.5 - 2 = 2.5 towards the
  // other. Touching inside is the limit case 3 + 2 = 5, where nothing changes. With the same
  // centre there is no direction to move in, so that case must not divide by the distance.
  const Case cases[] = {
      {"empty other", {{1, 1, 1}, 2}, {{9, 9, 9}, -1}, {{1, 1, 1}, 2}},
      {"into empty", {{0, 0, 0}, -1}, {{1, 2, 3}, 4}, {{1, 2, 3}, 4}},
      {"other inside", {{0, 0, 0}, 5}, {{1, 0, 0}, 2}, {{0, 0, 0}, 5}},
      {"other touching inside", {{0, 0, 0}, 5}, {{3, 0, 0}, 2}, {{0, 0, 0}, 5}},
      {"this inside", {{1, 0, 0}, 1}, {{0, 0, 0}, 5}, {{0, 0, 0}, 5}},
      {"same centre", {{0, 0, 0}, 1}, {{0, 0, 0}, 1}, {{0, 0, 0}, 1}},
      {"apart", {{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {{2, 0, 0}, 3}},
      {"apart, unequal", {{0, 0, 0}, 2}, {{0, 6, 0}, 1}, {{0, 2.5f, 0}, 4.5f}},
  };
  for (const Case& c : cases) {
    BoundingSphere sphere = c.into;
    sphere.Merge(&c.other);
    EXPECT_EQ(sphere.centre, c.expected.centre) << c.what;
    // Exact comparison works because the expected values, such as 2.5 and 4.5, have exact binary
    // forms.
    EXPECT_EQ(sphere.radius, c.expected.radius) << c.what;
  }
  BoundingSphere sphere{{1, 2, 3}, 4};
  sphere.Merge(nullptr);
  EXPECT_EQ(sphere.radius, 4.0f);
}

TEST_F(NodeTest, GroupsWithoutModelsHaveEmptySpheresAndPickNothing) {
  IFXPtr<IFXNode> top = AttachedGroup(), child = AttachedGroup();
  child->SetParent(top.Get());
  EXPECT_EQ(top->UpdateBoundingSphere(), IFX_SUCCESS);
  BoundingSphere sphere;
  EXPECT_EQ(top->GetBoundingSphere(nullptr), IFX_E_NULL_ARGUMENT);
  top->GetBoundingSphere(&sphere);
  EXPECT_LT(sphere.radius, 0.0f);

  const BoundingSphere given{{1, 2, 3}, 4};
  // The group's sphere is empty, so the merge takes over the given one; the null merge after it
  // changes nothing.
  top->MergeBoundingSphere(&given);
  top->MergeBoundingSphere(nullptr);
  top->GetBoundingSphere(&sphere);
  EXPECT_EQ(sphere.radius, 4.0f);

  const Vector3 origin, direction{0, 0, -1};
  // A made-up pointer that must not be followed. It reads back unchanged, so a pick that finds
  // nothing neither creates nor replaces the list.
  IFXSimpleList* list = reinterpret_cast<IFXSimpleList*>(8);
  EXPECT_EQ(top->Pick(&origin, &direction, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(child->Pick(&origin, &direction, &list), IFX_SUCCESS);
  EXPECT_EQ(list, reinterpret_cast<IFXSimpleList*>(8));
  IFXPtr<IFXNode> loose = Group();
  EXPECT_EQ(loose->Pick(&origin, &direction, &list), IFX_E_NOT_SET_UP);

  U32 total = 5;
  top->AccumulateStatistic(1, &total);
  // Without models there is nothing to add, and the caller's running total is kept rather than
  // reset.
  EXPECT_EQ(total, 5u);
}

TEST_F(NodeTest, DrawingWalksAnswerTheirNextSibling) {
  IFXPtr<IFXNode> top = AttachedGroup(), a = AttachedGroup(), b = AttachedGroup();
  a->SetParent(top.Get());
  b->SetParent(top.Get());
  IFXNode* next = nullptr;
  EXPECT_EQ(a->RenderTraverse(nullptr, 0, 0, nullptr, &next), IFX_SUCCESS);  // no debug marks asked for
  EXPECT_EQ(next, b.Get());
  // Preset to a node so that the null for the last sibling is seen to be written, even though this
  // call fails for want of a view.
  next = a.Get();
  EXPECT_EQ(b->RenderTraverseCulled(nullptr, 0, 0, nullptr, &next), IFX_E_NULL_ARGUMENT);  // no view
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(top->Draw(nullptr, 0, nullptr, nullptr), IFX_SUCCESS);
  // With this debug flag set the same call needs the view it was not given; with no flags it
  // succeeded without one.
  m_scene->debugFlags = 2;
  EXPECT_EQ(top->Draw(nullptr, 0, nullptr, nullptr), IFX_E_NULL_ARGUMENT);
}

}  // namespace

}  // namespace cifx_node_test
