#include "NodeReferenceRegistry.h"

#include <gtest/gtest.h>

#include <vector>

#include "CIFXNode.h"
#include "IFXComponent.h"
#include "TestAllocators.h"

namespace {

IFXBaseInterface* const kSceneA = reinterpret_cast<IFXBaseInterface*>(0x1000);
IFXBaseInterface* const kSceneB = reinterpret_cast<IFXBaseInterface*>(0x2000);

// A node that records the notices it gets and, like a real node, drops its
// pair (unless told to be forgetful).
class FakeNode final : public IFXComponent<FakeNode, CIFXNode<IFXNode>> {
 public:
  IFXRESULT NotifyReferenceDestroyed(IFXBaseInterface* object) override {
    notices.push_back(object);
    if (!forgetful) NodeReferenceRegistry::Remove(this, object);
    if (alsoDrop) NodeReferenceRegistry::Remove(this, alsoDrop);
    return IFX_SUCCESS;
  }

  std::vector<IFXBaseInterface*> notices;
  bool forgetful = false;
  IFXBaseInterface* alsoDrop = nullptr;
};

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& node : m_nodes) node = new FakeNode;
  }
  void TearDown() override {
    for (FakeNode* node : m_nodes) {
      NodeReferenceRegistry::Remove(node, kSceneA);
      NodeReferenceRegistry::Remove(node, kSceneB);
      node->AddRef();
      node->Release();
    }
    ASSERT_EQ(NodeReferenceRegistry::Count(), 0u);
  }
  FakeNode* m_nodes[4] = {};
};

TEST_F(RegistryTest, NotifyReachesEveryReferrerOfTheDestroyedObjectOnly) {
  EXPECT_EQ(NodeReferenceRegistry::Add(m_nodes[0], kSceneA), IFX_SUCCESS);
  EXPECT_EQ(NodeReferenceRegistry::Add(m_nodes[1], kSceneB), IFX_SUCCESS);
  EXPECT_EQ(NodeReferenceRegistry::Add(m_nodes[2], kSceneA), IFX_SUCCESS);
  EXPECT_EQ(NodeReferenceRegistry::Add(m_nodes[3], kSceneA), IFX_SUCCESS);
  EXPECT_EQ(NodeReferenceRegistry::Count(), 4u);

  NodeReferenceRegistry::NotifyDestroyed(kSceneA);
  EXPECT_EQ(m_nodes[0]->notices, std::vector<IFXBaseInterface*>{kSceneA});
  EXPECT_TRUE(m_nodes[1]->notices.empty());
  EXPECT_EQ(m_nodes[2]->notices, std::vector<IFXBaseInterface*>{kSceneA});
  EXPECT_EQ(m_nodes[3]->notices, std::vector<IFXBaseInterface*>{kSceneA});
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

// A failed growth keeps every pair: later notices still reach their nodes.
TEST_F(RegistryTest, AFailedGrowthKeepsThePairsHeld) {
  for (U32 i = 0; i < 10; ++i) EXPECT_EQ(NodeReferenceRegistry::Add(m_nodes[i % 4], kSceneB), IFX_SUCCESS);
  {
    FailingAllocations none(0);
    EXPECT_EQ(NodeReferenceRegistry::Add(m_nodes[0], kSceneA), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(NodeReferenceRegistry::Count(), 10u);
  NodeReferenceRegistry::NotifyDestroyed(kSceneA);
  EXPECT_TRUE(m_nodes[0]->notices.empty());
  NodeReferenceRegistry::NotifyDestroyed(kSceneB);
  for (FakeNode* node : m_nodes) EXPECT_FALSE(node->notices.empty());
  EXPECT_EQ(NodeReferenceRegistry::Count(), 0u);
}

// A pair held twice is told twice, once per pair, and the walk ends.
TEST_F(RegistryTest, APairHeldTwiceIsToldOncePerPair) {
  NodeReferenceRegistry::Add(m_nodes[0], kSceneA);
  NodeReferenceRegistry::Add(m_nodes[0], kSceneA);
  NodeReferenceRegistry::NotifyDestroyed(kSceneA);
  EXPECT_EQ(m_nodes[0]->notices.size(), 2u);
  EXPECT_EQ(NodeReferenceRegistry::Count(), 0u);
}

// A referrer that drops more pairs than its own during the notice (as a view
// drops its root and next view with its scene graph) moves later pairs of
// the destroyed object around; every one of them is still told.
TEST_F(RegistryTest, ReferrersThatDropSeveralPairsDoNotHideOthers) {
  m_nodes[0]->alsoDrop = kSceneB;
  NodeReferenceRegistry::Add(m_nodes[0], kSceneB);
  NodeReferenceRegistry::Add(m_nodes[0], kSceneA);
  NodeReferenceRegistry::Add(m_nodes[1], kSceneA);
  NodeReferenceRegistry::Add(m_nodes[2], kSceneA);
  NodeReferenceRegistry::NotifyDestroyed(kSceneA);
  for (U32 i = 0; i < 3; ++i) EXPECT_EQ(m_nodes[i]->notices, std::vector<IFXBaseInterface*>{kSceneA});
  EXPECT_EQ(NodeReferenceRegistry::Count(), 0u);
}

}  // namespace
