#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "BonesManager.h"
#include "BonesSettings.h"
#include "GLRecorder.h"
#include "IFXModel.h"
#include "RecordingRenderLayer.h"
#include "SharedSkeletonDrawer.h"
#include "SkeletonTestKit.h"

namespace skeleton_modifier_render_test {

namespace {

using namespace skeleton_test;

std::vector<std::string> g_glEvents;

std::unique_ptr<GLLoader> RecordingGL() { return WorkingGL(&g_glEvents); }
std::unique_ptr<GLLoader> NoGL() { return std::make_unique<FakeGLLoader>(&g_glEvents, std::set<std::string>{}); }

constexpr U32 kDrawBonesFlag = 0x4000;

// A skinned model resource, a placed model node with its skeleton parameter,
// and a recording layer; the shared drawer loads GL from `factory`.
class SkeletonRender : public ::testing::Test {
 protected:
  void Use(SharedSkeletonDrawer::LoaderFactory factory) {
    SharedSkeletonDrawer::SetLoaderFactory(factory);
    skinned = std::make_unique<SkinnedModel>(
        scene, std::vector<AuthorBone>{Bone("Hip", -1, 1.0f), Bone("Spine", 0, 2.0f)},
        std::vector<std::vector<HandVertex>>{{{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}}});
    model = fakes::Create<IFXModel>(CID_CIFXModel);
    ASSERT_TRUE(model);
    placement.SetColumn(3, {5.0f, 6.0f, 7.0f});
    ASSERT_EQ(model->SetMatrix(&placement), IFX_SUCCESS);
    param = NewParam(scene, model.Get());
    g_glEvents.clear();
    ClearGLCalls();
  }
  void TearDown() override { SharedSkeletonDrawer::SetLoaderFactory(nullptr); }

  IFXRESULT Render() {
    return skinned->modifier->Render(layer.Get(), model.Get(), param.Get(), 0, nullptr, nullptr);
  }
  BonesManager& ParamManager() { return *param->GetBonesManager(); }

  SkeletonScene scene;
  std::unique_ptr<SkinnedModel> skinned;
  IFXPtr<IFXModel> model;
  IFXPtr<IFXSkeletonModifierParam> param;
  IFXPtr<fakes::RecordingRenderLayer> layer = fakes::Make<fakes::RecordingRenderLayer>();
  Matrix4x4 placement;
};

// With the flag, the layer is set up for lines before the chain draws and put
// back after it; on a GL layer the parameter's bones are drawn.
TEST_F(SkeletonRender, TheFlagDrawsTheBonesOnAGLLayer) {
  Use(&RecordingGL);
  EXPECT_FALSE(SharedSkeletonDrawer::IsMade());  // a modifier alone loads nothing
  scene.sceneGraph->debugFlags = kDrawBonesFlag | 0x2;
  layer->openGL = true;
  const IFXRESULT chain = Render();
  EXPECT_TRUE(IFXSUCCESS(chain)) << chain;
  const std::vector<std::string> head(layer->calls.begin(), layer->calls.begin() + 4);
  EXPECT_EQ(head, (std::vector<std::string>{"SaveState()", "SetDrawMode(1)", "Disable(6,0)", "SetWorldTransform"}));
  EXPECT_EQ(layer->calls.back(), "RestoreState()");
  EXPECT_TRUE(layer->savedWorlds.empty());
  EXPECT_EQ(g_glEvents, (std::vector<std::string>{"load libGL.so.1"}));
  EXPECT_TRUE(SharedSkeletonDrawer::IsMade());
  EXPECT_GT(CountGLCalls("glBegin"), 0u);
  EXPECT_EQ(CountGLCalls("glBegin"), CountGLCalls("glEnd"));

  // The model matrix is the node's own one; the one before comes back.
  ASSERT_FALSE(layer->worlds.empty());
  EXPECT_EQ(layer->worlds[0], placement);
  EXPECT_EQ(layer->world, Matrix4x4{});
  // A second frame draws with the drawer already made.
  ClearGLCalls();
  Render();
  EXPECT_GT(CountGLCalls("glBegin"), 0u);
  EXPECT_EQ(g_glEvents, (std::vector<std::string>{"load libGL.so.1"}));

  // The last modifier's end deletes the shared drawer.
  param = nullptr;
  skinned.reset();
  EXPECT_FALSE(SharedSkeletonDrawer::IsMade());
  EXPECT_EQ(g_glEvents.back(), "release");
}

// Without the flag the layer sees nothing of the display and GL is never
// loaded; on a layer that does not draw through GL the state is set up but
// nothing is drawn and the manager is left without a drawer.
TEST_F(SkeletonRender, NothingIsDrawnWithoutTheFlagOrOffGL) {
  Use(&RecordingGL);
  EXPECT_TRUE(IFXSUCCESS(Render()));
  EXPECT_EQ(layer->Find("SaveState()"), -1);
  EXPECT_EQ(layer->Find("RestoreState()"), -1);
  EXPECT_TRUE(RecordedGLCalls().empty());
  EXPECT_FALSE(SharedSkeletonDrawer::IsMade());

  scene.sceneGraph->debugFlags = kDrawBonesFlag;
  EXPECT_TRUE(IFXSUCCESS(Render()));
  EXPECT_EQ(layer->Find("SaveState()"), 0);
  EXPECT_EQ(layer->calls.back(), "RestoreState()");
  EXPECT_TRUE(RecordedGLCalls().empty());
  EXPECT_FALSE(SharedSkeletonDrawer::IsMade());
  EXPECT_EQ(ParamManager().Draw(), IFX_E_BAD_INDEX);  // no drawer

  // A layer that cannot save its state is not touched.
  layer->saveResult = IFX_E_NOT_SUPPORTED;
  layer->openGL = true;
  layer->calls.clear();
  Render();
  ASSERT_FALSE(layer->calls.empty());
  EXPECT_EQ(layer->calls.front(), "SaveState()");
  EXPECT_EQ(layer->Find("SetDrawMode(1)"), -1);
  EXPECT_EQ(layer->Find("Disable(6,0)"), -1);
  EXPECT_EQ(layer->Find("RestoreState()"), -1);
  EXPECT_TRUE(RecordedGLCalls().empty());

  // A null layer draws nothing and the chain answers for it.
  EXPECT_EQ(skinned->modifier->Render(nullptr, model.Get(), param.Get(), 0, nullptr, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(skinned->modifier->Render(layer.Get(), nullptr, param.Get(), 0, nullptr, nullptr), IFX_E_NULL_ARGUMENT);
}

// Where GL cannot be loaded the frame is drawn as without the flag's bones:
// the same answer, no GL call, the load tried once.
TEST_F(SkeletonRender, WithoutGLTheRenderAnswersCleanly) {
  Use(&NoGL);
  const IFXRESULT plain = Render();
  scene.sceneGraph->debugFlags = kDrawBonesFlag;
  layer->openGL = true;
  EXPECT_EQ(Render(), plain);
  EXPECT_EQ(Render(), plain);
  EXPECT_EQ(g_glEvents, (std::vector<std::string>{"load libGL.so.1", "load libGL.so", "release"}));
  EXPECT_TRUE(RecordedGLCalls().empty());
  EXPECT_EQ(layer->calls.back(), "RestoreState()");
  EXPECT_EQ(ParamManager().Draw(), IFX_E_BAD_INDEX);
}

}  // namespace

}  // namespace skeleton_modifier_render_test
