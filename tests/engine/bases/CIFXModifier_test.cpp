/*
 * Exercises the base behaviour of markers, modifiers and modifier parameters through fakes:
 * priorities, the mark counter, and the linked chains with the data source or scene graph handed
 * along them. The marker fixture supplies a fake scene graph, and the modifier fixture inherits it
 * and adds helpers that walk a chain and read a data source. Marking works once a scene graph is
 * set, and it reaches shaders through the styles of the data source. Ownership is checked through
 * reference counts, so a raw new appears just where a chain must hold the sole reference.
 */
#include "CIFXModifier.h"

#include <gtest/gtest.h>

#include "CIFXModifierParam.h"
#include "SceneFakes.h"

namespace cifx_modifier_test {

namespace {

using namespace fakes;

using TestModifier = FakeModelResource;

class MarkerTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so a mark advanced in one test does not carry
  // over to the next.
  IFXPtr<FakeSceneGraph> m_scene = Make<FakeSceneGraph>();
};

TEST_F(MarkerTest, PromotionOnlyNeverRaisesThePriority) {
  struct Step {
    U32 priority, promotionOnly, expected;
  };
  // The priority carries over from row to row. From 256, 100 is lower and is taken, 200 is refused
  // and leaves 100, and 50 is taken. With 0 the raise to 200 goes through, and so does 300 with 2:
  // a nonzero flag other than 1 does not restrict the change here.
  const Step steps[] = {{100, 1, 100}, {200, 1, 100}, {50, 1, 50}, {200, 0, 200}, {300, 2, 300}};
  IFXPtr<FakeShader> marker = Make<FakeShader>();
  EXPECT_EQ(marker->GetPriority(), 256u);
  for (const Step& step : steps) {
    marker->SetPriority(step.priority, 0, step.promotionOnly);
    EXPECT_EQ(marker->GetPriority(), step.expected) << step.priority << "/" << step.promotionOnly;
  }
}

TEST_F(MarkerTest, MarkedFollowsTheSceneGraphsMarkCounter) {
  IFXPtr<FakeShader> marker = Make<FakeShader>();
  EXPECT_EQ(marker->Marked(nullptr), IFX_E_NOT_SET_UP);  // tested before the out argument
  EXPECT_EQ(marker->Mark(), IFX_E_NOT_SET_UP);
  marker->SetSceneGraph(m_scene.Get());
  EXPECT_EQ(marker->Marked(nullptr), IFX_E_NULL_ARGUMENT);
  // Starts at a value that is neither 0 nor 1, so the 0 checked below must have been written by
  // the call.
  U32 marked = 7;
  EXPECT_EQ(marker->Marked(&marked), IFX_SUCCESS);
  EXPECT_EQ(marked, 0u);
  EXPECT_EQ(marker->Mark(), IFX_SUCCESS);
  marker->Marked(&marked);
  EXPECT_EQ(marked, 1u);
  // Moving the scene graph's mark on is enough to make the marker unmarked again; nothing is reset
  // on the marker itself.
  m_scene->AdvanceMark();
  marker->Marked(&marked);
  EXPECT_EQ(marked, 0u);
  EXPECT_EQ(marker->SetMarkerFlag(5), 5u);
  EXPECT_EQ(marker->GetMarkerFlag(), 5u);
}

// ---------------------------------------------------------------------------

class ModifierTest : public MarkerTest {
 protected:
  // The links of the chain that starts at `head`.
  static std::vector<IFXModifier*> Chain(IFXModifier* head) {
    std::vector<IFXModifier*> links;
    // Adopt takes over the reference that GetNextModifier returns, and the pointer drops it again
    // when the loop moves on. Without it each step would leave one reference too many and upset
    // the counts that the tests check.
    for (IFXPtr<IFXModifier> link(head); link; link = IFXPtr<IFXModifier>::Adopt(link->GetNextModifier())) {
      // The collected pointers hold no references, so they stay valid only while the caller keeps
      // the chain alive.
      links.push_back(link.Get());
    }
    return links;
  }
  static IFXBaseInterface* DataSourceOf(IFXModifier* modifier) {
    // The reference is given back on return. The result is usable only while something else, such
    // as the modifier, still holds the source.
    IFXPtr<IFXBaseInterface> source = IFXPtr<IFXBaseInterface>::Adopt(modifier->GetDataSource());
    return source.Get();
  }
};

TEST_F(ModifierTest, AppendedLinksJoinTheEndAndShareTheHeadsDataSource) {
  IFXPtr<TestModifier> head = Make<TestModifier>();
  IFXPtr<TestModifier> links[3] = {Make<TestModifier>(), Make<TestModifier>(), Make<TestModifier>()};
  EXPECT_EQ(head->AppendModifier(nullptr), IFX_E_NULL_ARGUMENT);
  for (auto& link : links) EXPECT_EQ(head->AppendModifier(link.Get()), IFX_SUCCESS);
  EXPECT_EQ(Chain(head.Get()), (std::vector<IFXModifier*>{head.Get(), links[0].Get(), links[1].Get(), links[2].Get()}));
  // Each link was made with data of its own, so finding the head's data here shows that appending
  // replaced the link's source.
  for (auto& link : links) EXPECT_EQ(DataSourceOf(link.Get()), &head->Data());
}

TEST_F(ModifierTest, SetNextModifierWithNullEndsTheChainAndReleasesTheLink) {
  IFXPtr<TestModifier> head = Make<TestModifier>();
  IFXPtr<TestModifier> link = Make<TestModifier>();
  head->AppendModifier(link.Get());
  // One reference belongs to the local pointer and one to the chain.
  EXPECT_EQ(link->RefCount(), 2u);
  EXPECT_EQ(head->SetNextModifier(nullptr), IFX_SUCCESS);
  EXPECT_EQ(link->RefCount(), 1u);
  EXPECT_EQ(Chain(head.Get()).size(), 1u);
}

// The chain holds the only reference to its link: setting that very link
// again must not free it on the way.
TEST_F(ModifierTest, SettingTheSameObjectAgainIsSafe) {
  IFXPtr<TestModifier> head = Make<TestModifier>();
  // The new object has no reference yet, so the count of 1 below is the chain's. A setter that
  // released the old link before taking the new one would bring it to 0 and lose the object.
  TestModifier* link = new TestModifier;
  head->SetNextModifier(link);
  EXPECT_EQ(link->RefCount(), 1u);
  EXPECT_EQ(head->SetNextModifier(link), IFX_SUCCESS);
  EXPECT_EQ(link->RefCount(), 1u);

  IFXPtr<TestModifier> other = Make<TestModifier>();
  IFXBaseInterface* source = DataSourceOf(head.Get());
  // Has to come before the head is reset, because source is a bare pointer and does not keep the
  // object alive.
  other->SetDataSource(source);
  head.Reset();  // the other modifier now holds the only reference to the source
  EXPECT_EQ(other->SetDataSource(source), IFX_SUCCESS);
  EXPECT_EQ(DataSourceOf(other.Get()), source);
}

TEST_F(ModifierTest, IndexSceneGraphAndWords) {
  IFXPtr<TestModifier> modifier = Make<TestModifier>();
  U32 index = 0;
  EXPECT_EQ(modifier->GetIndex(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(modifier->GetIndex(&index), IFX_SUCCESS);
  // GetIndex succeeds even before SetIndex, so a caller has to compare with 0xFFFFFFFF to learn
  // that no index was set.
  EXPECT_EQ(index, 0xFFFFFFFFu);
  modifier->SetIndex(3);
  modifier->GetIndex(&index);
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(modifier->GetModifierFlag(), 0u);
  EXPECT_EQ(modifier->GetModifierWord(), 0u);
  EXPECT_EQ(modifier->SetModifierWord(9), 9u);

  // Not a real object and never dereferenced; it differs from null and from the scene graph, so an
  // unwritten out argument would show.
  IFXSceneGraph* sceneGraph = reinterpret_cast<IFXSceneGraph*>(1);
  EXPECT_EQ(modifier->GetSceneGraphPointer(nullptr), IFX_E_NULL_ARGUMENT);
  modifier->SetSceneGraph(m_scene.Get());
  EXPECT_EQ(modifier->GetSceneGraphPointer(&sceneGraph), IFX_SUCCESS);
  EXPECT_EQ(sceneGraph, m_scene.Get());
}

// Update hands the data source down the chain; the last link clears the
// model data's change flags.
TEST_F(ModifierTest, UpdateEndsWithTheChangeFlagsCleared) {
  IFXPtr<TestModifier> head = Make<TestModifier>();
  IFXPtr<TestModifier> link = Make<TestModifier>();
  head->AppendModifier(link.Get());
  // Undoes the sharing that AppendModifier set up, so the source found on the link afterwards must
  // have come through Update.
  link->SetDataSource(nullptr);
  EXPECT_EQ(head->Update(nullptr, nullptr), IFX_SUCCESS);
  EXPECT_EQ(DataSourceOf(link.Get()), &head->Data());
  EXPECT_EQ(head->Data().changeFlags, 0u);
  // Two links share this data, yet it is cleared once, by the last of them. The link's own data is
  // no longer attached and sees no call.
  EXPECT_EQ(head->Data().changeFlagCalls, 1u);
  EXPECT_EQ(link->Data().changeFlagCalls, 0u);
  EXPECT_EQ(link->InvalidateDataSource(), IFX_SUCCESS);

  link->SetDataSource(nullptr);
  EXPECT_EQ(link->InvalidateDataSource(), IFX_E_NOT_SET_UP);
}

// Mark and SetPriority reach the shaders that the data source's styles name,
// mesh by mesh; a style naming a missing shader is no failure.
TEST_F(ModifierTest, MarkAndPriorityReachTheShadersOfEveryStyle) {
  IFXPtr<FakeShader> shaders[3] = {Make<FakeShader>(), Make<FakeShader>(), Make<FakeShader>()};
  U32 index[3];
  for (U32 i = 0; i < 3; ++i) {
    shaders[i]->SetSceneGraph(m_scene.Get());
    index[i] = m_scene->Add(kShaderPalette, ("s" + std::to_string(i)).c_str(), shaders[i].Get());
  }
  IFXPtr<TestModifier> modifier = Make<TestModifier>();
  modifier->Data().SetMeshes({1, 1});
  // One index for each of the two meshes. Style b names a missing shader first, so shader 2 is
  // reached only if the walk goes on past the gap.
  modifier->Data().AddStyle("a", {index[0], index[1]}, m_scene.Get());
  modifier->Data().AddStyle("b", {99, index[2]}, m_scene.Get());  // 99: no such shader

  EXPECT_EQ(modifier->Mark(), IFX_E_NOT_SET_UP);
  modifier->SetSceneGraph(m_scene.Get());
  EXPECT_EQ(modifier->Mark(), IFX_SUCCESS);
  for (U32 i = 0; i < 3; ++i) EXPECT_EQ(shaders[i]->marks, 1u) << i;

  modifier->SetPriority(40, 0, 0);
  EXPECT_EQ(shaders[0]->GetPriority(), 256u);  // not recursive
  modifier->SetPriority(40, 1, 0);
  for (auto& shader : shaders) EXPECT_EQ(shader->GetPriority(), 40u);
  // 60 would be a raise from 40, so with promotion only, both the shaders and the modifier keep
  // 40.
  modifier->SetPriority(60, 1, 1);
  EXPECT_EQ(shaders[0]->GetPriority(), 40u);
  EXPECT_EQ(modifier->GetPriority(), 40u);
}

// A shader that fails to mark ends the walk over its own style only.
TEST_F(ModifierTest, AFailingShaderEndsOnlyItsOwnStyle) {
  IFXPtr<FakeShader> shaders[3] = {Make<FakeShader>(), Make<FakeShader>(), Make<FakeShader>()};
  U32 index[3];
  for (U32 i = 0; i < 3; ++i) {
    if (i != 0) shaders[i]->SetSceneGraph(m_scene.Get());  // shader 0 cannot be marked
    index[i] = m_scene->Add(kShaderPalette, ("s" + std::to_string(i)).c_str(), shaders[i].Get());
  }
  IFXPtr<TestModifier> modifier = Make<TestModifier>();
  modifier->SetSceneGraph(m_scene.Get());
  modifier->Data().SetMeshes({1, 1});
  modifier->Data().AddStyle("a", {index[0], index[1]}, m_scene.Get());
  // Both meshes use the same shader, and repeats are not filtered out, so it is marked twice.
  modifier->Data().AddStyle("b", {index[2], index[2]}, m_scene.Get());
  EXPECT_EQ(modifier->Mark(), IFX_SUCCESS);
  // The fake counts the attempt even though it failed. The 0 for shader 1 shows that style a
  // stopped there, while Mark as a whole still reported success.
  EXPECT_EQ(shaders[0]->marks, 1u);
  EXPECT_EQ(shaders[1]->marks, 0u);
  EXPECT_EQ(shaders[2]->marks, 2u);
}

TEST_F(ModifierTest, MarkWithoutDataSourceOrMeshes) {
  IFXPtr<TestModifier> modifier = Make<TestModifier>();
  modifier->SetSceneGraph(m_scene.Get());
  EXPECT_EQ(modifier->Mark(), IFX_SUCCESS);  // no mesh group: nothing to reach
  // A data source without meshes is fine, but having no data source at all is an error.
  modifier->SetDataSource(nullptr);
  EXPECT_EQ(modifier->Mark(), IFX_E_NOT_SET_UP);
  U32 marked = 0;
  modifier->Marked(&marked);
  EXPECT_EQ(marked, 1u);  // the modifier itself was marked first
}

// ---------------------------------------------------------------------------

TEST(ModifierParamTest, ChainAppendSceneGraphAndAttachedObject) {
  IFXPtr<FakeModifierParam> params[4] = {Make<FakeModifierParam>(), Make<FakeModifierParam>(),
                                         Make<FakeModifierParam>(), Make<FakeModifierParam>()};
  EXPECT_EQ(params[0]->AppendParam(nullptr), IFX_E_NULL_ARGUMENT);
  for (U32 i = 1; i < 4; ++i) EXPECT_EQ(params[0]->AppendParam(params[i].Get()), IFX_SUCCESS);
  IFXModifierParam* walk = params[0].Get();
  for (U32 i = 1; i < 4; ++i) {
    IFXPtr<IFXModifierParam> next = IFXPtr<IFXModifierParam>::Adopt(walk->GetNextParam());
    ASSERT_EQ(next.Get(), params[i].Get());
    // The reference in next ends with this pass; walk stays valid because params holds each
    // parameter.
    walk = next.Get();
  }

  IFXPtr<FakeSceneGraph> scene = Make<FakeSceneGraph>();
  EXPECT_EQ(params[0]->SetSceneGraph(scene.Get()), IFX_SUCCESS);
  // Set on the first parameter, the scene graph is passed along the chain to all four.
  for (auto& param : params) EXPECT_EQ(param->SceneGraph(), scene.Get());

  IFXPtr<FakeShader> object = Make<FakeShader>();
  EXPECT_EQ(params[1]->SetAttachedObject(object.Get()), IFX_SUCCESS);
  EXPECT_EQ(object->RefCount(), 2u);
  EXPECT_EQ(params[1]->SetAttachedObject(object.Get()), IFX_SUCCESS);
  EXPECT_EQ(object->RefCount(), 2u);
  EXPECT_EQ(params[1]->GetAttachedObject(), static_cast<IFXBaseInterface*>(object.Get()));
  params[1]->SetAttachedObject(nullptr);
  EXPECT_EQ(object->RefCount(), 1u);

  // Address 8 is no node, so SetModel may only store it: a call through the pointer, even to count
  // a reference, would crash.
  EXPECT_EQ(params[2]->SetModel(reinterpret_cast<IFXNode*>(8)), IFX_SUCCESS);
  EXPECT_EQ(params[2]->GetModel(), reinterpret_cast<IFXNode*>(8));
  EXPECT_EQ(params[2]->SetParamWord(4), 4u);
  EXPECT_EQ(params[2]->GetParamWord(), 4u);
}

TEST(ModifierParamTest, SettingTheSameNextParameterAgainIsSafe) {
  IFXPtr<FakeModifierParam> head = Make<FakeModifierParam>();
  FakeModifierParam* next = new FakeModifierParam;
  head->SetNextParam(next);
  head->SetNextParam(next);
  EXPECT_EQ(next->RefCount(), 1u);
  // The chain held the sole reference, so next is gone after this call and must not be used again.
  head->SetNextParam(nullptr);
  IFXPtr<IFXModifierParam> none = IFXPtr<IFXModifierParam>::Adopt(head->GetNextParam());
  EXPECT_FALSE(none);
}

}  // namespace

}  // namespace cifx_modifier_test
