/*
 * Drives a scene graph through Initialize, its accessors, marking, priorities and destruction,
 * with real components and logging fakes mixed behind the component registry. The fixture installs
 * factories that log what they make and can be told to fail at a named point, so a test can
 * compare event order or stop Initialize halfway. g_palettes is the shared state: the recording
 * factory fills it, and the tests read palettes from it because GetPalette refuses until
 * Initialize has succeeded. Overrides and failures must be in place before Initialize, since the
 * default entries are made there.
 */
#include "CIFXSceneGraph.h"

#include <gtest/gtest.h>

#include <utility>

#include "CIFXStyle.h"
#include "ComponentFactories.h"
#include "ComponentTestKit.h"
#include "IFXCoreServicesRef.h"
#include "IFXGenerator.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXMixerConstruct.h"
#include "IFXMotion.h"
#include "IFXMotionResource.h"
#include "MemoryHooks.h"
#include "MeshFactory.h"
#include "NodeReferenceRegistry.h"
#include "SceneFakes.h"

namespace {

using fakes::EventsStartingWith;
using Events = std::vector<std::string>;

// Every palette the registry makes, in order: the scene graph's eight first.
std::vector<IFXPtr<IFXPalette>> g_palettes;

// A palette is recorded only after the real factory succeeds, so g_palettes holds no entry for a
// failed call. Its position is its creation order, which lets the tests use a ScenePalette value
// as an index: 0 to 7 are the scene graph's own and 8 is the style palette of the default model.
IFXRESULT RecordingPaletteFactory(const IFXIID& iid, void** out) {
  const IFXRESULT result = CIFXPalette_Factory(iid, out);
  if (IFXSUCCESS(result)) g_palettes.emplace_back(static_cast<IFXPalette*>(*out));
  return result;
}

// The real default components, made through a factory that logs "make:" and
// fails at "create:" as the fakes' factories do.
template <ComponentFactory kFactory, const char* kName>
IFXRESULT LoggedFactory(const IFXIID& iid, void** out) {
  // The failure point is asked before the real factory runs, so an injected "create:" failure
  // makes no component and logs no "make:" event. The failure tests rely on this when they compare
  // the last component made.
  const IFXRESULT failure = fakes::FailureAt(std::string("create:") + kName);
  if (IFXFAILURE(failure)) return failure;
  const IFXRESULT result = kFactory(iid, out);
  if (IFXSUCCESS(result)) fakes::Record(std::string("make:") + kName);
  return result;
}

// The names are arrays at namespace scope because they are template arguments of LoggedFactory: a
// const char* template parameter accepts the address of such an array but not a string literal.
constexpr char kLightResource[] = "LightResource";
constexpr char kMaterialResource[] = "MaterialResource";
constexpr char kPlaneGenerator[] = "PlaneGenerator";
constexpr char kShaderLitTexture[] = "ShaderLitTexture";
constexpr char kMotionResource[] = "MotionResource";
constexpr char kMixerConstruct[] = "MixerConstruct";
constexpr char kShaderParticle[] = "ShaderParticle";

// One table serves both installing and removing the overrides, so a component added here is also
// reset in TearDown. The default style has no row, so it does not appear in the expected "make:"
// lists although Initialize makes one.
const std::pair<IFXCID, ComponentFactory> kRealDefaults[] = {
    {CID_CIFXLightResource, LoggedFactory<CIFXLightResource_Factory, kLightResource>},
    {CID_CIFXMaterialResource, LoggedFactory<CIFXMaterialResource_Factory, kMaterialResource>},
    {CID_CIFXPlaneGenerator, LoggedFactory<CIFXPlaneGenerator_Factory, kPlaneGenerator>},
    {CID_CIFXShaderLitTexture, LoggedFactory<CIFXShaderLitTexture_Factory, kShaderLitTexture>},
    {CID_CIFXMotionResource, LoggedFactory<CIFXMotionResource_Factory, kMotionResource>},
    {CID_CIFXMixerConstruct, LoggedFactory<CIFXMixerConstruct_Factory, kMixerConstruct>},
    {CID_CIFXShaderParticle, LoggedFactory<CIFXShaderParticle_Factory, kShaderParticle>},
};

// The real default components through their logging factories; fakes of
// the injection set replace some of them until they go.
void InstallRealDefaults() {
  // A later override for the same CID replaces the earlier one, so the order of calls decides
  // which factory is used. The loops below call this before they construct a ScopedFakes, so that
  // the fakes of the injection set end up on top; the other way round the real components would
  // hide them.
  for (const auto& [cid, factory] : kRealDefaults) ComponentRegistry::SetFactoryOverride(cid, factory);
}

// References held on an object, this call's own excluded.
class SceneGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_palettes.clear();
    ComponentRegistry::SetFactoryOverride(CID_CIFXPalette, RecordingPaletteFactory);
    InstallRealDefaults();
    // The scene graph is only created here. Each test calls Initialize itself, after it has set
    // the overrides or failures it wants.
    ASSERT_EQ(IFXCreateComponent(CID_CIFXSceneGraph, m_sceneGraph), IFX_SUCCESS);
  }
  void TearDown() override {
    // A null override gives the CID back to the registry's own factory. TearDown runs before the
    // fixture's members are destroyed, so emptying g_palettes here drops the extra references
    // first and carries no recorded palette into the next test.
    ComponentRegistry::SetFactoryOverride(CID_CIFXPalette, nullptr);
    for (const auto& [cid, factory] : kRealDefaults) ComponentRegistry::SetFactoryOverride(cid, nullptr);
    g_palettes.clear();
  }

  // The cast holds because SetUp creates the object from CID_CIFXSceneGraph. The tests need the
  // concrete class to reach SetCurrentMark and put the counter next to its wrap.
  CIFXSceneGraph& Scene() { return *static_cast<CIFXSceneGraph*>(m_sceneGraph.Get()); }

  // Goes through the public GetPalette, so it is only usable after a successful Initialize; the
  // failure tests index g_palettes instead.
  IFXPtr<IFXPalette> Palette(ScenePalette index) {
    IFXPtr<IFXPalette> palette;
    EXPECT_EQ(m_sceneGraph->GetPalette(index, palette.ReceiveTyped()), IFX_SUCCESS);
    return palette;
  }

  // The default resource of a palette as the fake behind it.
  template <class Fake, class Interface>
  Fake* Default(ScenePalette index) {
    // The downcast below is unchecked, so Fake must be the class that the installed factory really
    // makes for this palette. With the fixture's own set that holds for the texture and node
    // defaults; the real components are read through DefaultAs.
    IFXPtr<Interface> resource;
    EXPECT_EQ(g_palettes.at(index)->GetResourceInterface(0, Interface::kIID, resource.Receive()), IFX_SUCCESS);
    return static_cast<Fake*>(resource.Get());  // the palette keeps it alive
  }

  // The default resource of a palette, held.
  template <class Interface>
  IFXPtr<Interface> DefaultAs(ScenePalette index) {
    IFXPtr<Interface> resource;
    EXPECT_EQ(g_palettes.at(index)->GetResourceInterface(0, Interface::kIID, resource.Receive()), IFX_SUCCESS);
    return resource;
  }

  std::string DefaultName(ScenePalette index) {
    KitString name;
    const IFXRESULT result = g_palettes.at(index)->GetName(0, &name);
    return IFXSUCCESS(result) ? std::string(name.View()) : "<none>";
  }

  // Declared before m_sceneGraph, so the fakes are installed before SetUp creates anything and are
  // taken away only after the scene graph has been destroyed.
  fakes::ScopedFakes m_fakes{fakes::ScopedFakes::kSceneDefaults};
  IFXPtr<IFXSceneGraph> m_sceneGraph;
};

TEST_F(SceneGraphTest, InitializeMakesEveryDefaultEntryInPaletteOrder) {
  ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
  // EventsStartingWith returns the names without the prefix. The particle shader comes last and
  // has no entry in the eight palettes; it is reached through GetParticleShader.
  const Events made = {"LightResource",  "MaterialResource", "PlaneGenerator", "ShaderLitTexture",
                       "MotionResource", "MixerConstruct",   "TextureManager", "TextureObject",
                       "TextureImage",   "Group",            "ShaderParticle"};
  EXPECT_EQ(EventsStartingWith("make:"), made);
  EXPECT_EQ(EventsStartingWith("attach:"), (Events{"TextureObject", "Group"}));  // the fakes'

  // Indexed by ScenePalette value, which is not the order of creation: DefaultTexture stands at
  // index 4, yet its components are made after the motion resource and the mixer.
  const char* const names[] = {"DefaultLight",   "DefaultMaterial",  "DefaultModel", "DefaultShader",
                               "DefaultTexture", "DefaultIFXMotion", "World",        "DefaultMotion"};
  ASSERT_EQ(g_palettes.size(), 9u);  // eight, and the default model's style palette
  for (U32 i = 0; i < kScenePaletteCount; ++i) {
    IFXPtr<IFXPalette> palette = Palette(static_cast<ScenePalette>(i));
    EXPECT_EQ(palette.Get(), g_palettes[i].Get());
    U32 count = 0;
    EXPECT_EQ(palette->GetEntryCount(&count), IFX_SUCCESS);
    EXPECT_EQ(count, 1u) << i;
    EXPECT_EQ(DefaultName(static_cast<ScenePalette>(i)), names[i]);
    // Every default resource is attached to this scene graph.
    IFXPtr<IFXMarker> marker;
    ASSERT_EQ(palette->GetResourceInterface(0, IID_IFXMarker, marker.Receive()), IFX_SUCCESS) << i;
    U32 marked = 0;
    EXPECT_EQ(marker->Marked(&marked), IFX_SUCCESS) << i;
  }
  // Out values start at 9, which is no right answer here, so a call that succeeds without writing
  // is caught. The entry is named "World", so finding it as "world" also shows that the lookup
  // ignores case.
  U32 index = 9;
  EXPECT_EQ(Palette(kNodePalette)->FindByText("world", &index), IFX_SUCCESS);
  EXPECT_EQ(index, 0u);

  IFXPtr<IFXGenerator> plane = DefaultAs<IFXGenerator>(kModelPalette);
  U32 facing = 9;
  ASSERT_EQ(plane->GetFacing(&facing), IFX_SUCCESS);
  EXPECT_EQ(facing, 0u);
}

// The light, material, motion and mixer defaults are the real components
// with their construction values.
TEST_F(SceneGraphTest, TheRealDefaultResourcesKeepTheirConstructionValues) {
  ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
  IFXPtr<IFXLightResource> light = DefaultAs<IFXLightResource>(kLightPalette);
  EXPECT_EQ(light->GetType(), 2u);
  EXPECT_EQ(light->GetRange(), 1.0e9f);

  IFXPtr<IFXMaterialResource> material = DefaultAs<IFXMaterialResource>(kMaterialPalette);
  U32 transparent = 0;
  F32 reflectivity = 0;
  ASSERT_EQ(material->GetTransparent(&transparent), IFX_SUCCESS);
  ASSERT_EQ(material->GetReflectivity(&reflectivity), IFX_SUCCESS);
  EXPECT_EQ(transparent, 1u);
  EXPECT_EQ(reflectivity, 0.3f);

  IFXPtr<IFXMotionResource> motion = DefaultAs<IFXMotionResource>(kMotionPalette);
  ASSERT_NE(motion->GetMotion(), nullptr);
  SharedString motionName = motion->GetMotion()->GetName();
  EXPECT_STREQ(motionName.GetNarrow(), "DefaultMotion");
  U32 tracks = 9;
  ASSERT_EQ(motion->GetTrackCount(&tracks), IFX_SUCCESS);
  EXPECT_EQ(tracks, 0u);
  // The link back to the scene graph is a raw pointer that the test compares and does not release;
  // the mixer below answers in the same way.
  IFXSceneGraph* link = nullptr;
  ASSERT_EQ(motion->GetSceneGraphPointer(&link), IFX_SUCCESS);
  EXPECT_EQ(link, m_sceneGraph.Get());

  IFXPtr<IFXMixerConstruct> mixer = DefaultAs<IFXMixerConstruct>(kMixerPalette);
  EXPECT_EQ(mixer->GetMode(), 0u);
  EXPECT_EQ(mixer->GetDuration(), 0.0f);
  // Adopt takes over the reference that GetMotion hands out, so a motion returned here
  // unexpectedly would still be released when the temporary goes.
  EXPECT_EQ(IFXPtr<IFXMotionResource>::Adopt(mixer->GetMotion()), nullptr);
  ASSERT_EQ(mixer->GetSceneGraph(&link), IFX_SUCCESS);
  EXPECT_EQ(link, m_sceneGraph.Get());
}

TEST_F(SceneGraphTest, TheDefaultModelsStylePaletteHoldsAOneMeshStyle) {
  ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
  IFXPtr<IFXPalette> styles = g_palettes.at(8);
  KitString name;
  ASSERT_EQ(styles->GetName(0, &name), IFX_SUCCESS);
  EXPECT_EQ(name.View(), "DefaultStyle");
  IFXPtr<IFXStyle> style;
  ASSERT_EQ(styles->GetResourceInterface(0, IID_IFXStyle, style.Receive()), IFX_SUCCESS);
  U32 shader = 9;
  // Index 0 is answered and index 1 is refused, which together pin the style's size to exactly one
  // mesh.
  EXPECT_EQ(style->GetShaderIndex(0, &shader), IFX_SUCCESS);
  EXPECT_EQ(shader, 0u);
  EXPECT_EQ(style->GetShaderIndex(1, &shader), IFX_E_OUT_OF_RANGE);
  // The style stores only a number. Its index 0 is looked up in the shader palette, whose entry 0
  // is "DefaultShader", so this also proves that the style was given the scene graph.
  ASSERT_EQ(style->GetShaderName(0, &name), IFX_SUCCESS);  // through this scene graph
  EXPECT_EQ(name.View(), "DefaultShader");
}

TEST_F(SceneGraphTest, TheDefaultTextureIsATwoByTwoImage) {
  ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
  auto* texture = Default<fakes::FakeTextureObject, IFXTextureObject>(kTexturePalette);
  EXPECT_EQ(texture->sceneGraph_, m_sceneGraph.Get());
  EXPECT_EQ(texture->Value("animated"), 1);
  EXPECT_EQ(texture->Value("mipmode"), 1);
  EXPECT_EQ(texture->Value("minmode"), 0);
  EXPECT_EQ(texture->Value("magmode"), 0);
  // The fake answers -1 for a word that nobody set: Initialize writes the filtering words to the
  // texture but leaves its size to the image.
  EXPECT_EQ(texture->Value("width"), -1);  // untouched

  IFXPtr<IFXTextureManager> manager;
  ASSERT_EQ(m_sceneGraph->GetTextureManager(manager.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(static_cast<fakes::FakeTextureManager*>(manager.Get())->lastKind, 5u);

  auto* image = static_cast<fakes::FakeTextureImage*>(texture->image.Get());
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->description.name.HasBuffer());
  EXPECT_EQ(image->description.name.View(), "");
  EXPECT_EQ(image->description.width, 2u);
  EXPECT_EQ(image->description.height, 2u);
  // Two by two pixels of three bytes each make 12. The rows follow each other without padding:
  // bytes 0 to 5 are the first row, 6 to 11 the second.
  EXPECT_EQ(image->description.byteSize, 12u);
  EXPECT_EQ(image->description.format, 3u);
  // Row by row: white, pale red / pale red, white.
  EXPECT_EQ(image->pixels,
            (std::vector<U8>{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0xFF, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(image->Value("keepcompressed"), 0);
}

// The same default texture made by the real texture components: its
// filtering words are set before the image has pixels, and its size comes
// from the image.
TEST_F(SceneGraphTest, TheRealTextureComponentsMakeTheDefaultTexture) {
  // This has to come before Initialize, which makes the manager. The null override brings back the
  // registry's own manager in place of the fake one.
  ComponentRegistry::SetFactoryOverride(CID_CIFXTextureManager, nullptr);
  ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
  IFXPtr<IFXTextureObject> texture = DefaultAs<IFXTextureObject>(kTexturePalette);
  IFXSceneGraph* link = nullptr;
  ASSERT_EQ(texture->GetSceneGraph(&link), IFX_SUCCESS);
  EXPECT_EQ(link, m_sceneGraph.Get());

  IFXPtr<IFXParameterTable> parameters;
  ASSERT_EQ(texture.Query(parameters), IFX_SUCCESS);
  const char* const names[] = {"animated", "mipmode", "minmode", "magmode", "width", "height", "format"};
  const U32 expected[] = {1, 1, 0, 0, 2, 2, 3};
  U32 keys[7] = {};
  // The names are turned into keys in one call, and keys[i] belongs to names[i], so names, keys
  // and expected must keep the same order and length.
  ASSERT_EQ(parameters->FindKeys(names, 7, keys), IFX_SUCCESS);
  for (int i = 0; i < 7; ++i) {
    U32 value = 99;
    EXPECT_EQ(parameters->GetValue(keys[i], 4, &value), IFX_SUCCESS) << names[i];
    EXPECT_EQ(value, expected[i]) << names[i];
  }

  IFXPtr<IFXTextureImage> image;
  ASSERT_EQ(texture->GetImage(0, image.ReceiveTyped()), IFX_SUCCESS);
  TextureImageDesc desc;
  U8* pixels = nullptr;
  ASSERT_EQ(image->GetImage(&desc, &pixels), IFX_SUCCESS);
  EXPECT_EQ(std::vector<U8>(pixels, pixels + desc.byteSize),
            (std::vector<U8>{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0xFF, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF}));
  // GetImage hands the caller a pixel buffer of its own, which has to go back through MemoryHooks
  // rather than delete or free.
  MemoryHooks::Free(pixels);
  IFXPtr<IFXParameterTable> imageParameters;
  ASSERT_EQ(image.Query(imageParameters), IFX_SUCCESS);
  const char* const keepName = "keepcompressed";
  U32 keep = 0, keepValue = 9;
  ASSERT_EQ(imageParameters->FindKeys(&keepName, 1, &keep), IFX_SUCCESS);
  EXPECT_EQ(imageParameters->GetValue(keep, 4, &keepValue), IFX_SUCCESS);
  EXPECT_EQ(keepValue, 0u);
}

// A default entry that cannot be made ends Initialize with its failure and
// leaves its palette without entry 0; nothing after it is made.
TEST_F(SceneGraphTest, AFailedDefaultEntryFailsInitializeAndLeavesNoHalfEntry) {
  struct Case {
    const char* point;
    ScenePalette palette;
    // The last "make:" event expected before the failure, or null when nothing was made. An
    // "attach:" failure comes after the component exists, so there it names the failing component
    // itself, while a "create:" failure names the one before it.
    const char* lastMade;
    // By default Initialize must return the injected code unchanged. Only the "get:DataSource"
    // case differs: IFX_E_MISSING_DATA is injected, but a model without data is reported as
    // IFX_E_NOT_SET_UP.
    IFXRESULT expected = IFX_E_MISSING_DATA;
    fakes::ScopedFakes::Set fakeSet = fakes::ScopedFakes::kSceneDefaults;
  };
  // LoggedFactory knows only the "create:" points, so a real component cannot be made to fail at
  // "attach:" or "get:". The cases that need this for the plane or the shader swap in the fakes of
  // the injection set; the texture object and the group are fakes in the default set already.
  constexpr auto kInjection = fakes::ScopedFakes::kSceneDefaultsForInjection;
  const Case cases[] = {
      {"create:LightResource", kLightPalette, nullptr},
      {"create:MaterialResource", kMaterialPalette, "LightResource"},
      {"create:PlaneGenerator", kModelPalette, "MaterialResource"},
      {"attach:PlaneGenerator", kModelPalette, "PlaneGenerator", IFX_E_MISSING_DATA, kInjection},
      {"get:DataSource", kModelPalette, "PlaneGenerator", IFX_E_NOT_SET_UP, kInjection},  // no model data
      {"create:ShaderLitTexture", kShaderPalette, "PlaneGenerator"},
      {"attach:ShaderLitTexture", kShaderPalette, "ShaderLitTexture", IFX_E_MISSING_DATA, kInjection},
      {"create:MotionResource", kMotionPalette, "ShaderLitTexture"},
      {"create:MixerConstruct", kMixerPalette, "MotionResource"},
      {"create:TextureManager", kTexturePalette, "MixerConstruct"},
      {"create:TextureObject", kTexturePalette, "TextureManager"},
      {"attach:TextureObject", kTexturePalette, "TextureObject"},
      {"create:TextureImage", kTexturePalette, "TextureObject"},
      {"setimage:TextureImage", kTexturePalette, "TextureImage"},
      {"create:Group", kNodePalette, "TextureImage"},
      {"attach:Group", kNodePalette, "Group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    // Each round needs its own start: without the clear, at(c.palette) would find a palette of an
    // earlier round, and without reinstalling, the overrides would be whatever the previous
    // round's fakes left when they went.
    g_palettes.clear();
    InstallRealDefaults();
    fakes::ScopedFakes fresh(c.fakeSet);
    IFXPtr<IFXSceneGraph> sceneGraph;
    ASSERT_EQ(IFXCreateComponent(CID_CIFXSceneGraph, sceneGraph), IFX_SUCCESS);
    fakes::FailAt(c.point, IFX_E_MISSING_DATA);
    EXPECT_EQ(sceneGraph->Initialize(nullptr), c.expected);

    U32 count = 9;
    // Read from g_palettes because the scene graph answers no palette after a failed Initialize.
    // The palette exists, but its default entry must have been taken out again.
    EXPECT_EQ(g_palettes.at(c.palette)->GetEntryCount(&count), IFX_SUCCESS);
    EXPECT_EQ(count, 0u);
    const Events made = EventsStartingWith("make:");
    EXPECT_EQ(made.empty() ? "" : made.back(), c.lastMade ? c.lastMade : "");
    // What the failed entry made is gone again; the entries before it stay.
    const Events freed = EventsStartingWith("free:");
    if (c.palette == kLightPalette) {
      // The only light case fails at "create:", so nothing has been made and both lists must be
      // empty.
      EXPECT_EQ(freed, made);
    } else {
      // Initialize does not roll back finished palettes: the light entry remains although a later
      // default failed.
      EXPECT_EQ(g_palettes.at(kLightPalette)->GetEntryCount(&count), IFX_SUCCESS);
      EXPECT_EQ(count, 1u);
    }
    IFXPtr<IFXPalette> palette;
    // The accessors depend on the whole Initialize, not on one palette, so even a light palette
    // that has its entry is refused.
    EXPECT_EQ(sceneGraph->GetPalette(kLightPalette, palette.ReceiveTyped()), IFX_E_NOT_SET_UP);
    void* particle = nullptr;
    EXPECT_EQ(sceneGraph->GetParticleShader(IID_IFXShader, &particle), IFX_E_NOT_SET_UP);
  }
}

// A failure in the default model's style chain is remembered; the remaining
// default entries are still made, but no particle shader, so the scene graph
// is not initialised.
TEST_F(SceneGraphTest, AStyleChainFailureIsRememberedWhileTheRestIsMade) {
  fakes::ScopedFakes injection(fakes::ScopedFakes::kSceneDefaultsForInjection);
  // Unlike a missing data source, which ends Initialize at the model entry, a failure at the style
  // palette lets it carry on and is returned at the end.
  fakes::FailAt("get:StylePalette", IFX_E_MISSING_DATA);
  EXPECT_EQ(m_sceneGraph->Initialize(nullptr), IFX_E_MISSING_DATA);
  const Events made = EventsStartingWith("make:");
  // In a complete run "ShaderParticle" would follow "Group", so ending here shows that the
  // particle shader was skipped because of the remembered failure.
  EXPECT_EQ(made.back(), "Group");
  for (U32 i = 0; i < kScenePaletteCount; ++i) {
    U32 count = 0;
    g_palettes.at(i)->GetEntryCount(&count);
    EXPECT_EQ(count, 1u) << i;
  }
  IFXPtr<IFXPalette> palette;
  EXPECT_EQ(m_sceneGraph->GetPalette(kLightPalette, palette.ReceiveTyped()), IFX_E_NOT_SET_UP);

  // Setting a point to IFX_SUCCESS lifts the injected failure. The same scene graph is then
  // initialised again, so the remembered code must not survive into the second attempt.
  fakes::FailAt("get:StylePalette", IFX_SUCCESS);
  EXPECT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);  // a new attempt starts afresh
}

TEST_F(SceneGraphTest, AParticleShaderThatCannotBeMadeLeavesTheSceneNotInitialised) {
  for (const char* point : {"create:ShaderParticle", "attach:ShaderParticle"}) {
    SCOPED_TRACE(point);
    InstallRealDefaults();
    // Only the fake particle shader has an "attach:" point, so the first letter of the point
    // chooses the fake set. Both rounds use the fixture's scene graph, and each Initialize is a
    // new attempt on it.
    fakes::ScopedFakes fresh(point[0] == 'a' ? fakes::ScopedFakes::kSceneDefaultsForInjection
                                             : fakes::ScopedFakes::kSceneDefaults);
    fakes::FailAt(point, IFX_E_MISSING_DATA);
    EXPECT_EQ(m_sceneGraph->Initialize(nullptr), IFX_E_MISSING_DATA);
    IFXPtr<IFXPalette> palette;
    // The particle shader is made after every default entry, so the node palette is complete by
    // now and is refused only because Initialize failed as a whole.
    EXPECT_EQ(m_sceneGraph->GetPalette(kNodePalette, palette.ReceiveTyped()), IFX_E_NOT_SET_UP);
    void* particle = nullptr;
    EXPECT_EQ(m_sceneGraph->GetParticleShader(IID_IFXShader, &particle), IFX_E_NOT_SET_UP);
    fakes::FailAt(point, IFX_SUCCESS);
  }
}

TEST_F(SceneGraphTest, GetParticleShaderAnswersTheShaderInterfacesOnly) {
  ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
  struct Case {
    const IFXIID* iid;
    IFXRESULT result;
  };
  const Case cases[] = {
      {&IID_IFXBaseInterface, IFX_SUCCESS}, {&IID_IFXShaderParticle, IFX_SUCCESS},
      {&IID_IFXShader, IFX_SUCCESS},        {&IID_IFXMarker, IFX_SUCCESS},
      {&IID_IFXSceneGraph, IFX_E_NOT_SUPPORTED}, {&IID_IFXShaderLitTexture, IFX_E_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    // The pointer starts as its own address, which is not null, so the null check in the refused
    // cases proves that the call cleared it.
    void* out = &out;
    EXPECT_EQ(m_sceneGraph->GetParticleShader(*c.iid, &out), c.result);
    if (c.result == IFX_SUCCESS) {
      ASSERT_NE(out, nullptr);
      // A successful call hands over a reference, which must be given back or the shader would
      // outlive the scene graph.
      static_cast<IFXBaseInterface*>(out)->Release();
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
  EXPECT_EQ(m_sceneGraph->GetParticleShader(IID_IFXShader, nullptr), IFX_E_NULL_ARGUMENT);
}

TEST_F(SceneGraphTest, MarkReachesEveryResourceAndReportsTheFirstRealFailure) {
  fakes::ScopedFakes injection(fakes::ScopedFakes::kSceneDefaultsForInjection);
  ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
  U32 bare = 0;
  ASSERT_EQ(g_palettes[kLightPalette]->AddByText("bare", &bare), IFX_SUCCESS);  // no resource: skipped
  // The counter moves from 1 to 2. An object counts as marked when its own mark equals the
  // counter, so advancing it unmarks the scene graph and its resources at once without touching
  // them.
  ASSERT_EQ(m_sceneGraph->AdvanceMark(), IFX_SUCCESS);
  ASSERT_EQ(m_sceneGraph->GetCurrentMark(), 2u);
  U32 marked = 9;
  ASSERT_EQ(m_sceneGraph->Marked(&marked), IFX_SUCCESS);
  EXPECT_EQ(marked, 0u);

  ASSERT_EQ(m_sceneGraph->Mark(), IFX_SUCCESS);
  ASSERT_EQ(m_sceneGraph->Marked(&marked), IFX_SUCCESS);
  EXPECT_EQ(marked, 1u);
  IFXPtr<IFXLightResource> light = DefaultAs<IFXLightResource>(kLightPalette);
  IFXPtr<IFXMixerConstruct> mixer = DefaultAs<IFXMixerConstruct>(kMixerPalette);
  for (IFXMarker* resource : {static_cast<IFXMarker*>(light.Get()), static_cast<IFXMarker*>(mixer.Get())}) {
    ASSERT_EQ(resource->Marked(&marked), IFX_SUCCESS);
    EXPECT_EQ(marked, 1u);
  }

  // A failing resource does not keep the later palettes from being marked.
  fakes::FailAt("mark:ShaderLitTexture", IFX_E_MISSING_DATA);
  fakes::FailAt("mark:Group", IFX_E_CANCELLED);
  // Without this step the resources would still carry the mark of the earlier Mark call, and the
  // checks below would pass even if the second Mark had never reached them.
  ASSERT_EQ(m_sceneGraph->AdvanceMark(), IFX_SUCCESS);
  // Two palettes fail with different codes, and the shader's IFX_E_MISSING_DATA is the one
  // returned.
  EXPECT_EQ(m_sceneGraph->Mark(), IFX_E_MISSING_DATA);
  // The light lies before the failing shader palette and the mixer after it, so both being marked
  // shows that the walk went on past the failure.
  for (IFXMarker* resource : {static_cast<IFXMarker*>(light.Get()), static_cast<IFXMarker*>(mixer.Get())}) {
    ASSERT_EQ(resource->Marked(&marked), IFX_SUCCESS);
    EXPECT_EQ(marked, 1u);
  }
  EXPECT_EQ(m_sceneGraph->Marked(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST_F(SceneGraphTest, MarkCounterWrapsPastZeroAfterMarkingEverything) {
  ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
  IFXPtr<IFXLightResource> light = DefaultAs<IFXLightResource>(kLightPalette);
  auto* group = Default<fakes::FakeGroup, IFXNode>(kNodePalette);
  // Two steps before the wrap. The first advance is an ordinary one, so the group's count of Mark
  // calls has to stay at 0.
  Scene().SetCurrentMark(0xFFFFFFFEu);
  ASSERT_EQ(m_sceneGraph->AdvanceMark(), IFX_SUCCESS);  // to 0xFFFFFFFF: nothing marked
  EXPECT_EQ(group->marks, 0u);

  // The counter goes from 0xFFFFFFFF to 0, everything is marked with 0, and it then moves on to 1.
  // Old marks are thereby overwritten; otherwise a resource last marked with 1 before the wrap
  // would wrongly count as marked now.
  ASSERT_EQ(m_sceneGraph->AdvanceMark(), IFX_SUCCESS);
  EXPECT_EQ(m_sceneGraph->GetCurrentMark(), 1u);
  EXPECT_EQ(group->marks, 1u);
  EXPECT_EQ(group->mark, 0u);  // marked while the counter stood at 0
  U32 marked = 9;
  for (IFXMarker* resource : {static_cast<IFXMarker*>(light.Get()), static_cast<IFXMarker*>(group)}) {
    ASSERT_EQ(resource->Marked(&marked), IFX_SUCCESS);
    EXPECT_EQ(marked, 0u);
  }
  ASSERT_EQ(m_sceneGraph->Marked(&marked), IFX_SUCCESS);
  EXPECT_EQ(marked, 0u);

  // The wrap passes Mark's failure on.
  fakes::FailAt("mark:Group", IFX_E_MISSING_DATA);
  Scene().SetCurrentMark(0xFFFFFFFFu);
  // The counter still ends at 1 when marking fails, so it does not get stuck at 0.
  EXPECT_EQ(m_sceneGraph->AdvanceMark(), IFX_E_MISSING_DATA);
  EXPECT_EQ(m_sceneGraph->GetCurrentMark(), 1u);
}

TEST_F(SceneGraphTest, PriorityIsPromotedOnlyDownwardsAndPassedToEveryResource) {
  ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
  EXPECT_EQ(m_sceneGraph->GetPriority(), 256u);
  // With the third argument set, the priority can only go down: 256 becomes 100, and the 300 that
  // follows is ignored. With it clear, 300 is stored as given.
  m_sceneGraph->SetPriority(100, 0, 1);
  EXPECT_EQ(m_sceneGraph->GetPriority(), 100u);
  m_sceneGraph->SetPriority(300, 0, 1);
  EXPECT_EQ(m_sceneGraph->GetPriority(), 100u);
  m_sceneGraph->SetPriority(300, 0, 0);
  EXPECT_EQ(m_sceneGraph->GetPriority(), 300u);
  IFXPtr<IFXLightResource> light = DefaultAs<IFXLightResource>(kLightPalette);
  EXPECT_EQ(light->GetPriority(), 256u);  // not recursive so far

  // The second argument passes the call on to the resources. The light still had 256 while the
  // scene graph went through 100 and 300, so its 50 can only come from this call.
  m_sceneGraph->SetPriority(50, 1, 1);
  EXPECT_EQ(m_sceneGraph->GetPriority(), 50u);
  EXPECT_EQ(light->GetPriority(), 50u);
  EXPECT_EQ(DefaultAs<IFXMixerConstruct>(kMixerPalette)->GetPriority(), 50u);
  auto* group = Default<fakes::FakeGroup, IFXNode>(kNodePalette);
  EXPECT_EQ(group->priority, 50u);
  EXPECT_EQ(group->lastRecursive, 1u);

  EXPECT_EQ(m_sceneGraph->SetMarkerFlag(7), 7u);
  EXPECT_EQ(m_sceneGraph->GetMarkerFlag(), 7u);
  EXPECT_EQ(m_sceneGraph->SetSceneGraph(nullptr), IFX_SUCCESS);
}

TEST_F(SceneGraphTest, AccessorsAnswerOnlyWhenSetUp) {
  IFXPtr<IFXPalette> palette;
  EXPECT_EQ(m_sceneGraph->GetPalette(kLightPalette, palette.ReceiveTyped()), IFX_E_NOT_SET_UP);
  IFXPtr<IFXTextureManager> manager;
  EXPECT_EQ(m_sceneGraph->GetTextureManager(manager.ReceiveTyped()), IFX_E_NOT_SET_UP);
  MeshFactory* factory = nullptr;
  // The factory arrives as a plain pointer, which the test uses but does not release.
  ASSERT_EQ(m_sceneGraph->GetMeshFactory(&factory), IFX_SUCCESS);  // made with the scene graph
  EXPECT_EQ(factory->GetLayoutKind(), 0u);
  EXPECT_EQ(m_sceneGraph->GetMeshFactory(nullptr), IFX_E_NULL_ARGUMENT);

  ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
  // The valid palettes are 0 to 7, so 8 is the first index past them.
  EXPECT_EQ(m_sceneGraph->GetPalette(static_cast<ScenePalette>(8), palette.ReceiveTyped()), IFX_E_BAD_INDEX);
  EXPECT_EQ(m_sceneGraph->GetPalette(kLightPalette, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_sceneGraph->GetTextureManager(nullptr), IFX_E_NULL_ARGUMENT);

  U32 flags = 9;
  ASSERT_EQ(m_sceneGraph->GetDebugFlags(&flags), IFX_SUCCESS);
  EXPECT_EQ(flags, 0u);
  ASSERT_EQ(m_sceneGraph->SetDebugFlags(0x4000), IFX_SUCCESS);
  ASSERT_EQ(m_sceneGraph->GetDebugFlags(&flags), IFX_SUCCESS);
  EXPECT_EQ(flags, 0x4000u);
  EXPECT_EQ(m_sceneGraph->GetDebugFlags(nullptr), IFX_E_NULL_ARGUMENT);

  // Without core services there is no scene option.
  I32 option = 0;
  IFXPtr<IFXCoreServices> services;
  EXPECT_EQ(m_sceneGraph->GetSceneOption(&option), IFX_E_NOT_SET_UP);
  EXPECT_EQ(m_sceneGraph->SetSceneOption(0), IFX_E_NOT_SET_UP);
  EXPECT_EQ(m_sceneGraph->GetCoreServices(services.ReceiveTyped()), IFX_E_NOT_SET_UP);
  // There are no core services at this point either, so a null argument is evidently tested before
  // the missing services are reported.
  EXPECT_EQ(m_sceneGraph->GetCoreServices(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST_F(SceneGraphTest, KeepsTheCoreServicesItIsGiven) {
  IFXPtr<IFXCoreServicesRef> reference;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXCoreServicesRef, reference), IFX_SUCCESS);
  IFXPtr<IFXCoreServices> weak;
  ASSERT_EQ(reference.Query(weak), IFX_SUCCESS);
  ASSERT_EQ(m_sceneGraph->Initialize(weak.Get()), IFX_SUCCESS);
  IFXPtr<IFXCoreServices> held;
  ASSERT_EQ(m_sceneGraph->GetCoreServices(held.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(held.Get(), weak.Get());
  I32 option = 0;
  // With core services the option is answered, where a scene graph without them reports
  // IFX_E_NOT_SET_UP. It starts at 1, so writing 0 shows a real change.
  ASSERT_EQ(m_sceneGraph->GetSceneOption(&option), IFX_SUCCESS);
  EXPECT_EQ(option, 1);
  ASSERT_EQ(m_sceneGraph->SetSceneOption(0), IFX_SUCCESS);
  ASSERT_EQ(m_sceneGraph->GetSceneOption(&option), IFX_SUCCESS);
  EXPECT_EQ(option, 0);
  EXPECT_EQ(m_sceneGraph->GetSceneOption(nullptr), IFX_E_NULL_ARGUMENT);

  // A later Initialize without core services keeps them.
  ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
  ASSERT_EQ(m_sceneGraph->GetCoreServices(held.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(held.Get(), weak.Get());
}

TEST_F(SceneGraphTest, DestructionReleasesEverythingAndTellsTheNodesReferringToIt) {
  ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
  IFXPtr<IFXNode> outsider;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXGroup, outsider), IFX_SUCCESS);
  // The outsider is in no palette; only the registry connects it with the scene graph, so its
  // notification can only come through there.
  NodeReferenceRegistry::Add(outsider.Get(), static_cast<IFXSceneGraph*>(m_sceneGraph.Get()));
  // Held here, the real defaults outlive the scene graph: their palettes'
  // references are gone.
  IFXPtr<IFXMarker> particle;
  ASSERT_EQ(m_sceneGraph->GetParticleShader(IID_IFXMarker, particle.Receive()), IFX_SUCCESS);
  // Each of the seven real components gets exactly one reference here. The particle shader is
  // moved in, because a copy would leave a second reference in the local and the count below would
  // be 2.
  const IFXPtr<IFXMarker> real[] = {DefaultAs<IFXMarker>(kLightPalette),  DefaultAs<IFXMarker>(kMaterialPalette),
                                    DefaultAs<IFXMarker>(kModelPalette),  DefaultAs<IFXMarker>(kShaderPalette),
                                    DefaultAs<IFXMarker>(kMotionPalette), DefaultAs<IFXMarker>(kMixerPalette),
                                    std::move(particle)};
  // Clearing the log limits the events below to the destruction itself. g_palettes has to go next:
  // its references would keep the palettes, and with them their resources, alive past Reset.
  fakes::Log().clear();
  g_palettes.clear();
  m_sceneGraph.Reset();
  for (const IFXPtr<IFXMarker>& resource : real) EXPECT_EQ(References(resource.Get()), 1u) << &resource - real;

  EXPECT_EQ(EventsStartingWith("notified:"), Events{"Group"});
  // The notified node's registration is gone as well, so the registry keeps no entry for the
  // destroyed scene graph.
  EXPECT_EQ(NodeReferenceRegistry::Count(), 0u);
  const Events freed = EventsStartingWith("free:");
  // The single Group is the world node, since this test still holds the outsider. The texture
  // manager goes last, after the objects from the palettes.
  EXPECT_EQ(freed, (Events{"TextureImage", "TextureObject", "Group", "TextureManager"}));
}

}  // namespace
