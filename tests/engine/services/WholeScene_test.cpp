// The real core services bring up a real scene graph with every default
// entry made by the real components: once with a stand-in scheduler, once
// with nothing standing in.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CIFXScheduler.h"
#include "ComponentRegistry.h"
#include "IFXCoreServices.h"
#include "IFXGenerator.h"
#include "IFXImageSource.h"
#include "IFXLanguageTools.h"
#include "IFXLocalImageTools.h"
#include "IFXMaterialResource.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXPalette.h"
#include "IFXPlaneGenerator.h"
#include "IFXSceneGraph.h"
#include "IFXShaderParticle.h"
#include "IFXStyle.h"
#include "IFXTextureMap.h"
#include "KitString.h"
#include "SceneFakes.h"

namespace {

// Has the registry's factory signature, so SetFactoryOverride can install it for the scheduler's
// class identifier.
IFXRESULT StandInScheduler(const IFXIID& iid, void** out) { return IFXMakeComponent<fakes::FakeScheduler>(iid, out); }

// The parameter chooses the scheduler: true puts the fake in its place, false leaves the
// registered one. Everything else is made the same way in both runs, so one set of expectations
// serves both.
class WholeSceneTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (StandIn()) {
      // The override must be in place before the services are created and initialized, or they
      // would come up with the real scheduler.
      ASSERT_EQ(ComponentRegistry::SetFactoryOverride(CID_CIFXScheduler, StandInScheduler), IFX_SUCCESS);
    }
    ASSERT_EQ(IFXCreateComponent(CID_CIFXCoreServices, m_services), IFX_SUCCESS);
    ASSERT_EQ(m_services->Initialize(), IFX_SUCCESS);
    ASSERT_EQ(m_services->GetSceneGraph(IID_IFXSceneGraph, m_sceneGraph.Receive()), IFX_SUCCESS);
  }
  void TearDown() override {
    // The override lives in the registry, not in the fixture, so it is taken out here. Otherwise
    // the Real run and later tests in the same process would still get the fake.
    if (StandIn()) ComponentRegistry::SetFactoryOverride(CID_CIFXScheduler, nullptr);
  }

  bool StandIn() const { return GetParam(); }

  // Fetches entry 0 of a palette, where the default entry sits, as the interface asked for.
  // Failures are recorded with EXPECT, since ASSERT cannot be used in a function that returns a
  // value; the caller then gets a null pointer.
  template <class Interface>
  IFXPtr<Interface> Default(ScenePalette index) {
    IFXPtr<IFXPalette> palette;
    IFXPtr<Interface> resource;
    EXPECT_EQ(m_sceneGraph->GetPalette(index, palette.ReceiveTyped()), IFX_SUCCESS);
    if (palette) {
      EXPECT_EQ(palette->GetResourceInterface(0, Interface::kIID, resource.Receive()), IFX_SUCCESS);
    }
    return resource;
  }

  IFXPtr<IFXCoreServices> m_services;
  // Declared after the services, so this pointer is released before theirs.
  IFXPtr<IFXSceneGraph> m_sceneGraph;
};

TEST_P(WholeSceneTest, EveryPaletteHoldsItsDefaultEntryAlone) {
  for (U32 i = 0; i < kScenePaletteCount; ++i) {
    IFXPtr<IFXPalette> palette;
    ASSERT_EQ(m_sceneGraph->GetPalette(static_cast<ScenePalette>(i), palette.ReceiveTyped()), IFX_SUCCESS);
    U32 count = 0;
    EXPECT_EQ(palette->GetEntryCount(&count), IFX_SUCCESS);
    EXPECT_EQ(count, 1u) << i;
    IFXPtr<IFXMarker> resource;
    EXPECT_EQ(palette->GetResourceInterface(0, IID_IFXMarker, resource.Receive()), IFX_SUCCESS) << i;
  }
  IFXPtr<IFXPalette> nodes;
  ASSERT_EQ(m_sceneGraph->GetPalette(kNodePalette, nodes.ReceiveTyped()), IFX_SUCCESS);
  // Starts at 9 so that the 0 expected below can only come from FindByText.
  U32 index = 9;
  EXPECT_EQ(nodes->FindByText("world", &index), IFX_SUCCESS);
  EXPECT_EQ(index, 0u);

  IFXPtr<IFXMaterialResource> material = Default<IFXMaterialResource>(kMaterialPalette);
  U32 transparent = 0;
  F32 reflectivity = 0.0f;
  ASSERT_EQ(material->GetTransparent(&transparent), IFX_SUCCESS);
  ASSERT_EQ(material->GetReflectivity(&reflectivity), IFX_SUCCESS);
  EXPECT_EQ(transparent, 1u);
  EXPECT_EQ(reflectivity, 0.3f);

  IFXPtr<IFXShaderParticle> particle;
  EXPECT_EQ(m_sceneGraph->GetParticleShader(IID_IFXShaderParticle, particle.Receive()), IFX_SUCCESS);
  EXPECT_EQ(particle->IsTransparent(), 0u);
}

// The default model: a plane facing outside, built once more after the
// facing was set, so its model data holds one mesh and its style one shader.
TEST_P(WholeSceneTest, TheDefaultModelIsAOneMeshPlaneWithAOneMeshStyle) {
  IFXPtr<IFXPlaneGenerator> plane = Default<IFXPlaneGenerator>(kModelPalette);
  IFXPtr<IFXGenerator> generator;
  ASSERT_EQ(plane.Query(generator), IFX_SUCCESS);
  U32 facing = 9;
  ASSERT_EQ(generator->GetFacing(&facing), IFX_SUCCESS);
  EXPECT_EQ(facing, 0u);
  EXPECT_EQ(generator->GetOrientation(), 1u);  // the core services' mode value

  // This pointer holds the model data to the end of the test, which covers every use of the raw
  // group pointer taken from it below.
  IFXPtr<IFXModelData> data = IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(plane->GetDataSource()));
  ASSERT_TRUE(data);
  IFXMeshGroup* group = nullptr;
  ASSERT_EQ(data->GetMeshGroup(&group), IFX_SUCCESS);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetNumMeshes(), 1u);
  EXPECT_EQ(group->GetMesh(0)->GetNumVertices(), 4u);
  EXPECT_EQ(group->GetMesh(0)->GetNumFaces(), 2u);

  IFXPtr<IFXPalette> styles;
  ASSERT_EQ(data->GetStylePalette(styles.ReceiveTyped()), IFX_SUCCESS);
  U32 count = 0;
  ASSERT_EQ(styles->GetEntryCount(&count), IFX_SUCCESS);
  EXPECT_EQ(count, 1u);
  KitString name;
  ASSERT_EQ(styles->GetName(0, &name), IFX_SUCCESS);
  EXPECT_EQ(name.View(), "DefaultStyle");
  IFXPtr<IFXStyle> style;
  ASSERT_EQ(data->GetStyle(0, style.ReceiveTyped()), IFX_SUCCESS);
  U32 shader = 9;
  EXPECT_EQ(style->GetShaderIndex(0, &shader), IFX_SUCCESS);
  EXPECT_EQ(shader, 0u);
  // Index 0 is answered and index 1 refused, so the style is sized for the single mesh of the
  // group.
  EXPECT_EQ(style->GetShaderIndex(1, &shader), IFX_E_OUT_OF_RANGE);
}

TEST_P(WholeSceneTest, TheDefaultTextureIsTheTwoByTwoImage) {
  IFXPtr<IFXImageSource> texture = Default<IFXImageSource>(kTexturePalette);
  U32 width = 0, height = 0, format = 0;
  IFXPtr<IFXTextureMap> map;
  ASSERT_EQ(texture->PrepareImage(&width, &height, &format, map.ReceiveTyped(), nullptr), IFX_SUCCESS);
  EXPECT_EQ(width, 2u);
  EXPECT_EQ(height, 2u);
  EXPECT_EQ(format, 3u);
  U8* pixels = nullptr;
  ASSERT_EQ(map->GetPixels(&pixels), IFX_SUCCESS);
  // Twelve bytes for 2 by 2 pixels is three per pixel. Comparing them in one run also shows that
  // the rows follow each other with no padding.
  const U8 expected[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0xFF, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(pixels, expected, sizeof expected), 0);
}

TEST_P(WholeSceneTest, TheServicesAroundTheSceneAreTheRealOnes) {
  IFXPtr<IFXScheduler> scheduler;
  ASSERT_EQ(m_services->GetScheduler(IID_IFXScheduler, scheduler.Receive()), IFX_SUCCESS);
  // The cast gives null for the fake and non-null for the real class, so comparing that with
  // StandIn() checks both runs in one line.
  EXPECT_EQ(dynamic_cast<CIFXScheduler*>(scheduler.Get()) == nullptr, StandIn());
  I32 mode = 0;
  ASSERT_EQ(m_services->GetModeValue(&mode), IFX_SUCCESS);
  EXPECT_EQ(mode, 1);
  IFXPtr<IFXLocalImageTools> imageTools;
  EXPECT_EQ(m_services->GetImageTools(IID_IFXLocalImageTools, imageTools.Receive()), IFX_SUCCESS);
  IFXPtr<IFXLanguageTools> languageTools;
  EXPECT_EQ(m_services->GetLanguageTools(IID_IFXLanguageTools, languageTools.Receive()), IFX_SUCCESS);
  IFXPtr<IFXCoreServices> held;
  // Goes from the graph to its services and back to the graph. The same pointer at the end shows
  // that the services hand out the one scene graph they hold and do not make a new one per call.
  ASSERT_EQ(m_sceneGraph->GetCoreServices(held.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXSceneGraph> again;
  EXPECT_EQ(held->GetSceneGraph(IID_IFXSceneGraph, again.Receive()), IFX_SUCCESS);
  EXPECT_EQ(again.Get(), m_sceneGraph.Get());
}

INSTANTIATE_TEST_SUITE_P(Scheduler, WholeSceneTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // The test names end in StandIn or Real instead of the parameter's
                           // index.
                           return info.param ? std::string("StandIn") : std::string("Real");
                         });

}  // namespace
