/*
 * Drives a process-wide list of (node, object) pairs through its static functions, with fake nodes
 * that log the notices they get. NotifyDestroyed leads to NotifyReferenceDestroyed on the matching
 * nodes, and a node normally removes its own pair from inside that call. The list outlives a test,
 * so the fixture clears the pairs and asserts a count of zero before the next test starts.
 */
#include "NodeReferenceRegistry.h"

#include <gtest/gtest.h>

#include <vector>

#include "IFXComponent.h"
#include "IFXNode.h"
#include "TestAllocators.h"

namespace {

// Bare addresses with no object behind them: they serve as keys to compare, and a call through one
// would crash.
IFXBaseInterface* const kSceneA = reinterpret_cast<IFXBaseInterface*>(0x1000);
IFXBaseInterface* const kSceneB = reinterpret_cast<IFXBaseInterface*>(0x2000);

// A node that records the notices it gets and, like a real node, drops its
// pair (unless told to be forgetful).
class FakeNode final : public IFXComponent<FakeNode, IFXNode> {
 public:
  IFXRESULT SetSceneGraph(IFXSceneGraph*) override { return IFX_SUCCESS; }
  IFXRESULT Mark() override { return IFX_SUCCESS; }
  IFXRESULT Marked(U32*) override { return IFX_SUCCESS; }
  U32 GetPriority() override { return 0; }
  void SetPriority(U32, U32, U32) override {}
  U32 GetMarkerFlag() override { return 0; }
  U32 SetMarkerFlag(U32 flag) override { return flag; }
  IFXRESULT NotifyReferenceDestroyed(IFXBaseInterface* object) override {
    notices.push_back(object);
    // This re-enters the registry while NotifyDestroyed is still walking it, so the walk must cope
    // with entries vanishing under it.
    if (!forgetful) NodeReferenceRegistry::Remove(this, object);
    return IFX_SUCCESS;
  }

  std::vector<IFXBaseInterface*> notices;
  bool forgetful = false;
};

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& node : m_nodes) node = new FakeNode;
  }
  void TearDown() override {
    for (FakeNode* node : m_nodes) {
      // Removing a pair that is not there is harmless, so both scenes are tried whatever the test
      // added. It must come before the node is freed, or the registry would keep a dangling
      // pointer.
      NodeReferenceRegistry::Remove(node, kSceneA);
      NodeReferenceRegistry::Remove(node, kSceneB);
      // SetUp took no reference, so one is taken here for Release to drop, which frees the node.
      node->AddRef();
      node->Release();
    }
    ASSERT_EQ(NodeReferenceRegistry::Count(), 0u);
  }
  FakeNode* m_nodes[4] = {};
};

TEST_F(RegistryTest, NotifyReachesEveryReferrerOfTheDestroyedObjectOnly) {
  EXPECT_EQ(NodeReferenceRegistry::Add(m_nodes[0], kSceneA), 1u);
  // Add returns the total over all objects, hence 2 here although this is the first pair for
  // kSceneB.
  EXPECT_EQ(NodeReferenceRegistry::Add(m_nodes[1], kSceneB), 2u);
  EXPECT_EQ(NodeReferenceRegistry::Add(m_nodes[2], kSceneA), 3u);
  EXPECT_EQ(NodeReferenceRegistry::Add(m_nodes[3], kSceneA), 4u);

  NodeReferenceRegistry::NotifyDestroyed(kSceneA);
  EXPECT_EQ(m_nodes[0]->notices, std::vector<IFXBaseInterface*>{kSceneA});
  EXPECT_TRUE(m_nodes[1]->notices.empty());
  EXPECT_EQ(m_nodes[2]->notices, std::vector<IFXBaseInterface*>{kSceneA});
  EXPECT_EQ(m_nodes[3]->notices, std::vector<IFXBaseInterface*>{kSceneA});
  // Three of the four pairs were for kSceneA; node 1's pair with kSceneB stays.
  EXPECT_EQ(NodeReferenceRegistry::Count(), 1u);
}

TEST_F(RegistryTest, RemoveOfAnUnknownPairChangesNothing) {
  NodeReferenceRegistry::Add(m_nodes[0], kSceneA);
  NodeReferenceRegistry::Remove(m_nodes[0], kSceneB);
  NodeReferenceRegistry::Remove(m_nodes[1], kSceneA);
  EXPECT_EQ(NodeReferenceRegistry::Count(), 1u);
  NodeReferenceRegistry::Remove(m_nodes[0], kSceneA);
  EXPECT_EQ(NodeReferenceRegistry::Count(), 0u);
}

// A referrer that keeps its pair is told once; the walk does not hang on it.
TEST_F(RegistryTest, AReferrerThatKeepsItsPairIsToldOnce) {
  m_nodes[0]->forgetful = true;
  NodeReferenceRegistry::Add(m_nodes[0], kSceneA);
  NodeReferenceRegistry::Add(m_nodes[1], kSceneA);
  NodeReferenceRegistry::NotifyDestroyed(kSceneA);
  EXPECT_EQ(m_nodes[0]->notices.size(), 1u);
  EXPECT_EQ(m_nodes[1]->notices.size(), 1u);
  EXPECT_EQ(NodeReferenceRegistry::Count(), 1u);
}

TEST_F(RegistryTest, GrowsByTenAndEmptiesItselfWhenItCannotGrow) {
  // Pairs repeat: (node 0, kSceneB) goes in at i = 0, 4 and 8. Duplicates must take entries of
  // their own for the ten adds to fill the first block and the eleventh to need memory.
  for (U32 i = 0; i < 10; ++i) NodeReferenceRegistry::Add(m_nodes[i % 4], kSceneB);
  {
    FailingAllocations none(0);
    EXPECT_EQ(NodeReferenceRegistry::Add(m_nodes[0], kSceneA), 0u);
  }
  EXPECT_EQ(NodeReferenceRegistry::Count(), 0u);
  // The ten older pairs went too, so nobody is left to tell.
  NodeReferenceRegistry::NotifyDestroyed(kSceneB);
  EXPECT_TRUE(m_nodes[0]->notices.empty());
}

}  // namespace
