/*
 * Builds small scenes, renders them through real views and checks the calls that reach a recording
 * render layer: the order of passes, windings, light numbers, fog, depth range and debug marks.
 * The fixture starts the core services with a fake scheduler and takes the scene graph and World
 * from them; its helpers name resources and nodes in palettes, and objects refer to resources by
 * palette index. A test then renders a view, or draws a node directly, and reads what was
 * recorded. The layer tests work on a view's two stacks of textured planes and read the results
 * back from the view and the palettes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "IFXCoreServices.h"
#include "IFXGenerator.h"
#include "IFXLight.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXShaderLitTexture.h"
#include "IFXStyle.h"
#include "IFXView.h"
#include "MeshTestKit.h"
#include "RecordingRenderLayer.h"
#include "SceneFakes.h"

namespace view_render_test {

namespace {

using namespace fakes;

// Relies on a default Matrix4x4 being the identity, so that the result is a pure translation.
// Elements are stored column by column: column 3 starts at m[12], which the layer test reads back
// as the x translation.
Matrix4x4 At(F32 x, F32 y, F32 z) {
  Matrix4x4 m;
  m.SetColumn(3, {x, y, z});
  return m;
}

// A whole scene (real core services, a stand-in scheduler) that models,
// lights and views are added to under World.
class RenderScene : public ::testing::Test {
 protected:
  // Each step needs the one before: Initialize creates the scene graph, entry 0 of its node
  // palette is World, and the square's resource takes the scene graph. ASSERT leaves the set-up at
  // the first failure, before an empty pointer would be used.
  void SetUp() override {
    ASSERT_EQ(IFXCreateComponent(CID_CIFXCoreServices, m_services), IFX_SUCCESS);
    ASSERT_EQ(m_services->Initialize(), IFX_SUCCESS);
    ASSERT_EQ(m_services->GetSceneGraph(IID_IFXSceneGraph, m_sceneGraph.Receive()), IFX_SUCCESS);
    m_world = Entry<IFXNode>(kNodePalette, 0);
    m_square = AddSquare();
  }

  // Callers go straight through the result, so index has to be a palette that the scene graph has.
  IFXPtr<IFXPalette> Palette(ScenePalette index) {
    IFXPtr<IFXPalette> palette;
    EXPECT_EQ(m_sceneGraph->GetPalette(index, palette.ReceiveTyped()), IFX_SUCCESS);
    return palette;
  }

  // Asks by the interface's own kIID, so an entry can be read as whatever its object answers:
  // entry 0 of the model palette as an IFXGenerator, entry 1 of the node palette as an IFXModel.
  template <class Interface>
  IFXPtr<Interface> Entry(ScenePalette palette, U32 index) {
    IFXPtr<Interface> entry;
    EXPECT_EQ(Palette(palette)->GetResourceInterface(index, Interface::kIID, entry.Receive()), IFX_SUCCESS);
    return entry;
  }

  // AddByText makes the entry and gives its index; SetResource then puts the object's identity
  // pointer in it. The index holds for that palette alone: a material index and a shader index may
  // be equal and mean different objects.
  U32 Name(ScenePalette palette, const std::string& name, IFXBaseInterface* resource) {
    U32 index = 0;
    EXPECT_EQ(Palette(palette)->AddByText(name.c_str(), &index), IFX_SUCCESS);
    EXPECT_EQ(Palette(palette)->SetResource(index, IFXIdentityOf(resource)), IFX_SUCCESS);
    return index;
  }

  // A model resource of one square [-1, 1]^2 facing +z.
  U32 AddSquare() {
    IFXPtr<IFXModelResource> resource = Create<IFXModelResource>(CID_CIFXModelResource);
    EXPECT_EQ(resource->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
    IFXPtr<IFXModelData> data = IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(resource->GetDataSource()));
    auto* group = new IFXMeshGroup();
    // Four corners and two triangles, 0 1 2 and 0 2 3, counter-clockwise seen from +z. That order
    // makes +z the front and is what the winding checks build on; the corners lie sqrt 2 from the
    // centre, the radius used for the depth range.
    FillGroup(*group, {HandMesh{{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, {0, 1, 2, 0, 2, 3}}});
    EXPECT_EQ(data->SetMeshGroup(group, m_sceneGraph.Get()), IFX_SUCCESS);
    return Name(kModelPalette, "Square", resource.Get());
  }

  // A lit-texture shader of a material of that opacity (transparent below
  // 1), without textures.
  U32 AddShader(const std::string& name, F32 opacity) {
    // The material is named first, because the shader refers to it by palette index. Both can have
    // the same name, as they live in different palettes. Transparency is a flag of its own beside
    // the opacity: 0.5 sets it to 1, 1.0 to 0.
    IFXPtr<IFXMaterialResource> material = Create<IFXMaterialResource>(CID_CIFXMaterialResource);
    material->SetSceneGraph(m_sceneGraph.Get());
    material->SetOpacity(opacity);
    material->SetTransparent(opacity < 1.0f ? 1 : 0);
    const U32 materialIndex = Name(kMaterialPalette, name, material.Get());
    IFXPtr<IFXShaderLitTexture> shader = Create<IFXShaderLitTexture>(CID_CIFXShaderLitTexture);
    shader->SetSceneGraph(m_sceneGraph.Get());
    shader->SetMaterialID(materialIndex);
    shader->SetChannels(kChannelMaterial);
    return Name(kShaderPalette, name, shader.Get());
  }

  // All models share the one square resource and differ in placement, shader and visibility.
  // Visibility 1 draws the front faces; 3 draws both sides, which takes two passes and so gives
  // two meshes.
  IFXPtr<IFXModel> AddModel(const std::string& name, const Matrix4x4& placement, U32 shader, U32 visibility = 1) {
    IFXPtr<IFXModel> model = Create<IFXModel>(CID_CIFXModel);
    model->SetSceneGraph(m_sceneGraph.Get());
    model->SetParent(m_world.Get());
    Name(kNodePalette, name, model.Get());
    model->SetMatrix(&placement);
    model->SetResourceIndex(m_square);
    model->SetVisibility(visibility);
    // The model holds a style index, while the style itself is kept by the model resource. The
    // shader is therefore set in two hops, and after SetResourceIndex has tied the model to that
    // resource.
    U32 style = 0;
    IFXPtr<IFXStyle> styleObject;
    EXPECT_EQ(model->GetStyleIndex(&style), IFX_SUCCESS);
    EXPECT_EQ(Entry<IFXModelResource>(kModelPalette, m_square)->GetStyle(style, styleObject.ReceiveTyped()), IFX_SUCCESS);
    styleObject->SetShaderIndex(0, shader);
    return model;
  }

  // Makes two objects: a resource in the light palette with type, colour and attenuation, and a
  // node under World with the placement. The node finds its resource by the index that Name
  // returns.
  IFXPtr<IFXLight> AddLight(const std::string& name, U32 type, const Matrix4x4& placement, Vector4 color) {
    IFXPtr<IFXLightResource> resource = Create<IFXLightResource>(CID_CIFXLightResource);
    resource->SetSceneGraph(m_sceneGraph.Get());
    resource->SetType(type);
    resource->SetColor(color);
    const F32 attenuation[3] = {1, 0, 0};
    resource->SetAttenuation(attenuation);  // range 1e9 x the colour
    IFXPtr<IFXLight> light = Create<IFXLight>(CID_CIFXLight);
    light->SetSceneGraph(m_sceneGraph.Get());
    light->SetParent(m_world.Get());
    light->SetLightResourceIndex(Name(kLightPalette, name, resource.Get()));
    light->SetMatrix(&placement);
    Name(kNodePalette, name, light.Get());
    return light;
  }

  // The view is neither named in a palette nor given a parent; World is merely the root it renders
  // from. With no matrix set it stays at the origin looking down -z, so visible models need a
  // negative z.
  IFXPtr<IFXView> AddView() {
    IFXPtr<IFXView> view = Create<IFXView>(CID_CIFXView);
    view->SetSceneGraph(m_sceneGraph.Get());
    view->SetRootNode(m_world.Get());
    view->SetViewSize(200, 100);
    return view;
  }

  // The translation of what a drawn mesh was drawn at.
  static Vector3 Where(const RecordingRenderLayer::DrawnMesh& mesh) { return mesh.world.GetColumn(3); }

  // Members are destroyed in reverse order, so the world and the scene graph are released before
  // the core services that created the graph.
  IFXPtr<IFXCoreServices> m_services;
  IFXPtr<IFXSceneGraph> m_sceneGraph;
  IFXPtr<IFXNode> m_world;
  U32 m_square = 0;
  // In force from the fixture's construction, which comes before SetUp calls Initialize, the call
  // that creates the scheduler.
  ScopedFactory m_scheduler{CID_CIFXScheduler, MakeFactory<FakeScheduler>};
};

// ---------------------------------------------------------------------------
// One frame

TEST_F(RenderScene, AFrameDrawsBackdropSceneAndOverlayInOrder) {
  const U32 opaque = AddShader("Opaque", 1.0f);
  const U32 glass = AddShader("Glass", 0.5f);
  IFXPtr<IFXModel> near = AddModel("Near", At(0, 0, -20), opaque);
  Matrix4x4 mirror = At(5, 0, -20);
  // m[0] is the x scale. At -1 the determinant turns negative, and the triangles run the other way
  // round on screen.
  mirror.m[0] = -1;
  IFXPtr<IFXModel> mirrored = AddModel("Mirrored", mirror, opaque);
  IFXPtr<IFXModel> both = AddModel("Both", At(-5, 0, -20), opaque, 3);
  IFXPtr<IFXModel> farGlass = AddModel("FarGlass", At(0, 2, -30), glass);
  IFXPtr<IFXModel> nearGlass = AddModel("NearGlass", At(0, -2, -25), glass);
  // The view looks down -z from the origin, so z = 20 is behind it and this model must give no
  // mesh.
  IFXPtr<IFXModel> behind = AddModel("Behind", At(0, 0, 20), opaque);
  // Four lights meet a layer that offers two numbers. For the near model at z = -20 the point
  // light is 1 away and the spot light 120; the sun has no position, and the ambient light needs
  // no number.
  IFXPtr<IFXLight> point = AddLight("Point", kLightPoint, At(0, 0, -19), {1, 1, 1, 1});
  IFXPtr<IFXLight> spot = AddLight("Spot", kLightSpot, At(0, 0, 100), {1, 1, 1, 1});
  IFXPtr<IFXLight> ambient = AddLight("Ambient", kLightAmbient, At(0, 0, 0), {0.1f, 0.2f, 0.3f, 1});
  IFXPtr<IFXLight> sun = AddLight("Sun", kLightDirectional, At(0, 0, 0), {1, 1, 1, 1});

  IFXPtr<IFXView> view = AddView();
  const F32 grey[4] = {0.25f, 0.5f, 0.75f, 1};
  view->SetClearValue(kViewClearColor, grey);
  // Stack 1 is the backdrop, drawn before the scene, and stack 0 the overlay, drawn after it.
  // Positions within a stack count from 1, and the blend is a percentage.
  ASSERT_EQ(view->AppendLayer(1, 0, 0, 0, 0), IFX_SUCCESS);
  ASSERT_EQ(view->AppendLayer(0, 0, 0, 0, 0), IFX_SUCCESS);
  ASSERT_EQ(view->SetLayerBlend(0, 1, 40), IFX_SUCCESS);

  // The recorder keeps the calls as text in calls, and the details of meshes, lights and materials
  // in members of their own. Its light numbers here are 0 and 1.
  IFXPtr<RecordingRenderLayer> layer = Make<RecordingRenderLayer>();
  layer->maxLights = 2;
  ASSERT_EQ(view->Render(layer.Get(), 3, 4), IFX_SUCCESS);
  const std::vector<std::string>& calls = layer->calls;
  // Asserted first, since the four indexed reads below would run past the end of a shorter list.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], "SetViewport(3,4,200,100)");
  EXPECT_EQ(calls[1], "SetClearValue(16384,0.25,0.5,0.75)");
  EXPECT_EQ(calls[2], "SetClearValue(256,1)");
  // 16640 is 16384 + 256: one call clears both the colour and the depth whose values were just
  // set.
  EXPECT_EQ(calls[3], "Clear(16640)");

  // The backdrop, then lighting on, the scene, the overlay.
  const std::vector<RecordingRenderLayer::DrawnMesh>& meshes = layer->meshes;
  // The six scene meshes come from five models: 1 for "Near", 1 for "Mirrored", 2 for "Both" and 1
  // for each glass model.
  ASSERT_EQ(meshes.size(), 1u + 6u + 1u);  // "Both" twice, "Behind" culled
  const long lightingOn = layer->Find("Enable(5,0)");
  long firstMesh = layer->Find("DrawMesh");
  ASSERT_GE(lightingOn, 0);
  EXPECT_LT(firstMesh, lightingOn);  // the backdrop's plane
  // The flat projection of the backdrop must not reach the scene, so the perspective one is set
  // right after lighting goes on.
  EXPECT_EQ(layer->Find("SetPerspective(30)"), lightingOn + 1);
  const Vector3 scene[] = {{0, 0, -20}, {5, 0, -20}, {-5, 0, -20}, {-5, 0, -20}, {0, 2, -30}, {0, -2, -25}};
  // Entry 0 is the backdrop, hence the offset of 1. Opaque models come first, then the glass ones
  // from far to near, -30 before -25, so that the nearer blends over the farther.
  for (U32 i = 0; i < 6; ++i) EXPECT_EQ(Where(meshes[1 + i]), scene[i]) << i;
  // Front faces counter-clockwise; the mirrored model's flipped; two passes.
  const U32 windings[] = {0x901, 0x900, 0x901, 0x900, 0x901, 0x901};
  // 0x901 is counter-clockwise and 0x900 clockwise. "Both" fills entries 2 and 3: the front pass,
  // then the back pass with the winding turned.
  for (U32 i = 0; i < 6; ++i) EXPECT_EQ(meshes[1 + i].winding, windings[i]) << i;

  // Lights, for the near model: the ambient light adds its colour, the sun
  // (first in order) takes number 0, the nearer point light number 1; the
  // spot light finds no number left.
  const RecordingRenderLayer::DrawnMesh& first = meshes[1];
  EXPECT_EQ(first.ambient, (Vector4{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_TRUE(first.lights.at(0));
  EXPECT_TRUE(first.lights.at(1));
  EXPECT_EQ(layer->lights.at(0).position.w, 0.0f);            // directional
  EXPECT_EQ(layer->lights.at(1).spotCutoff, 180.0f);          // point
  EXPECT_EQ(layer->CallsStartingWith("SetLight(2").size(), 0u);
  // Five and not six: the lights are reset once for each drawn model, so both passes of "Both"
  // share one set, and the culled model adds nothing.
  EXPECT_EQ(layer->CallsStartingWith("Disable(1,1)").size(), 5u);  // all off before each model

  // The overlay last: flat again after the scene, through the layer
  // material at 40 %.
  std::vector<long> drawn;
  // Where the eight meshes stand in the call list: drawn[0] is the backdrop, drawn[1] to drawn[6]
  // the scene, drawn[7] the overlay.
  for (long at = layer->Find("DrawMesh"); at >= 0; at = layer->Find("DrawMesh", at + 1)) drawn.push_back(at);
  ASSERT_EQ(drawn.size(), 8u);
  // The search starts at the last scene mesh, so that a flat projection set earlier for the
  // backdrop is not taken for this one.
  const long flatAgain = layer->Find("SetOrthographic(100)", static_cast<std::size_t>(drawn[6]));
  EXPECT_GT(flatAgain, drawn[6]);
  EXPECT_LT(flatAgain, drawn[7]);
  EXPECT_EQ(Where(meshes.back()), Where(meshes[0]));  // the same layout in both stacks
  EXPECT_NEAR(layer->materials.back().diffuse.w, 0.4f, 1e-6f);
}

// Each view keeps its own lists: a view renders after another died, and
// lights added between frames take part in the next.
TEST_F(RenderScene, ViewsKeepTheirOwnFrames) {
  const U32 opaque = AddShader("Opaque", 1.0f);
  IFXPtr<IFXModel> model = AddModel("Model", At(0, 0, -10), opaque);
  IFXPtr<IFXView> first = AddView();
  // A new recorder for each frame keeps the counts to a single Render call.
  IFXPtr<RecordingRenderLayer> layer = Make<RecordingRenderLayer>();
  ASSERT_EQ(first->Render(layer.Get(), 0, 0), IFX_SUCCESS);
  EXPECT_EQ(layer->meshes.size(), 1u);
  first.Reset();

  IFXPtr<IFXView> second = AddView();
  // Added after the view got its root, so it is found only if the tree is walked at Render. It
  // takes number 0, being the sole light.
  IFXPtr<IFXLight> lamp = AddLight("Lamp", kLightPoint, At(0, 0, -5), {1, 1, 1, 1});
  IFXPtr<RecordingRenderLayer> again = Make<RecordingRenderLayer>();
  ASSERT_EQ(second->Render(again.Get(), 0, 0), IFX_SUCCESS);
  ASSERT_EQ(again->meshes.size(), 1u);
  EXPECT_TRUE(again->meshes[0].lights.at(0));
  // Once detached, the lamp can't be reached from World. The same view listed it one frame
  // earlier, so a list carried over would still set a light here.
  lamp->DetachFromParent();
  lamp.Reset();  // gone before the next frame
  IFXPtr<RecordingRenderLayer> third = Make<RecordingRenderLayer>();
  ASSERT_EQ(second->Render(third.Get(), 0, 0), IFX_SUCCESS);
  ASSERT_EQ(third->meshes.size(), 1u);
  EXPECT_TRUE(third->lights.empty());
}

TEST_F(RenderScene, FogProjectionAndDepthRange) {
  const U32 opaque = AddShader("Opaque", 1.0f);
  IFXPtr<IFXModel> model = AddModel("Model", At(0, 0, -10), opaque);
  IFXPtr<IFXView> view = AddView();
  view->SetFogEnabled(1);
  view->SetFogMode(kFogExponentialSquared);
  view->SetFogFar(100);
  view->SetProjectionMode(kProjectionOrthographic);
  // The view is 100 pixels high, so one unit covers one pixel. In this case the view transform
  // carries a shift of -0.1 in x and y, checked below.
  view->SetOrthoHeight(100);  // the view's own height: half a step off
  IFXPtr<RecordingRenderLayer> layer = Make<RecordingRenderLayer>();
  ASSERT_EQ(view->Render(layer.Get(), 0, 0), IFX_SUCCESS);
  EXPECT_GE(layer->Find("SetOrthographic(100)"), 0);
  EXPECT_GE(layer->Find("SetFog(2)"), 0);
  EXPECT_GE(layer->Find("Enable(4,0)"), 0);
  // The density is inversely proportional to the far distance: 0.02145966 for 100.
  EXPECT_FLOAT_EQ(layer->fog.density, 2.145966f / 100);
  ASSERT_FALSE(layer->viewTransforms.empty());
  EXPECT_EQ(layer->viewTransforms.back().GetColumn(3), (Vector3{-0.1f, -0.1f, 0}));
  // The sphere of the model (radius sqrt 2) 10 away: near 10 - r - 0.1 span,
  // far 10 + r + 0.5 span.
  const F32 r = std::sqrt(2.0f), span = 2 * r;
  // The wide range 1 to 100000 is set first; the very next call narrows it to what the scene
  // fills.
  const long set = layer->Find("SetDepthRange(1,100000)");
  ASSERT_GE(set, 0);
  const std::string fitted = layer->calls[set + 1];
  EXPECT_EQ(fitted.rfind("SetDepthRange(", 0), 0u);
  // Near is kept from falling below 1, which 8.3029 doesn't reach. Number has to write a value
  // just as the recorder does, because the two are compared as text.
  EXPECT_EQ(fitted, "SetDepthRange(" + Number(std::max(10 - r - 0.1f * span, 1.0f)) + "," +
                        Number(10 + r + 0.5f * span) + ")");
  EXPECT_EQ(view->Render(nullptr, 0, 0), IFX_E_NULL_ARGUMENT);
}

// ---------------------------------------------------------------------------
// Lights

TEST_F(RenderScene, ApplyLightPerType) {
  IFXPtr<RecordingRenderLayer> layer = Make<RecordingRenderLayer>();
  const Vector4 color{0.5f, 0.25f, 1, 1};
  const Matrix4x4 placement = At(1, 2, 3);
  // Positions are in the light's own space, as the world transform carries the placement: w = 1
  // puts point and spot lights at its origin, and w = 0 makes +z a direction. A cutoff of 180
  // means no cone.
  const struct {
    U32 type;
    Vector4 position;
    F32 cutoff;
  } cases[] = {{kLightDirectional, {0, 0, 1, 0}, 180},
               {kLightPoint, {0, 0, 0, 1}, 180},
               {kLightSpot, {0, 0, 0, 1}, 35}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    IFXPtr<IFXLight> light = AddLight("Light" + std::to_string(c.type), c.type, placement, color);
    IFXPtr<IFXLightResource> resource;
    ASSERT_EQ(light->GetLightResource(resource.ReceiveTyped()), IFX_SUCCESS);
    // Every type gets the spot angle, the decay flag and the attenuation. Values that don't apply
    // to a type must then come out neutral: a cutoff of 180, and 0 for the exponent, direction and
    // attenuation.
    resource->SetSpotAngle(35);
    resource->SetAttributes(kLightEnabled | kLightSpotDecay);  // no specular
    const F32 attenuation[3] = {1, 0.5f, 0.25f};
    resource->SetAttenuation(attenuation);
    layer->calls.clear();
    light->ApplyLight(layer.Get(), 3);
    // The transform must come before SetLight, because the position given there is relative to it.
    // The light is switched on last, with its values in place.
    EXPECT_EQ(layer->calls, (std::vector<std::string>{"SetWorldTransform", "SetLight(3)", "Enable(1,3)"}));
    EXPECT_EQ(layer->world, placement);
    const RenderLight& set = layer->lights.at(3);
    EXPECT_EQ(set.position, c.position);
    EXPECT_EQ(set.diffuse, color);
    EXPECT_EQ(set.ambient, (Vector4{0, 0, 0, 1}));
    EXPECT_EQ(set.specular, (Vector4{0, 0, 0, 1}));
    EXPECT_EQ(set.spotCutoff, c.cutoff);
    EXPECT_EQ(set.intensity, 1.0f);
    const bool attenuated = c.type != kLightDirectional;
    EXPECT_EQ(set.attenuation[2], attenuated ? 0.25f : 0.0f);
    EXPECT_EQ(set.spotExponent, c.type == kLightSpot ? 4.0f : 0.0f);
    EXPECT_EQ(set.spotDirection, (c.type == kLightSpot ? Vector3{0, 0, -1} : Vector3{}));
    // With the specular flag the light's own colour is used; without it, the check above expects
    // black.
    resource->SetAttributes(kLightEnabled | kLightSpecular);
    light->ApplyLight(layer.Get(), 3);
    EXPECT_EQ(layer->lights.at(3).specular, color);
    EXPECT_EQ(light->DisableLight(layer.Get(), 3), IFX_SUCCESS);
    EXPECT_EQ(layer->calls.back(), "Disable(1,3)");
  }
  // Ambient light adds to the layer's ambient colour and takes no number.
  IFXPtr<IFXLight> ambient = AddLight("Ambient", kLightAmbient, placement, color);
  // Component by component: 0.25 + 0.5 = 0.75, 0.25 + 0.25 = 0.5 and 0.25 + 1 = 1.25. The sum
  // isn't clamped to 1.
  layer->ambient = {0.25f, 0.25f, 0.25f, 0};
  layer->calls.clear();
  ambient->ApplyLight(layer.Get(), 0);
  EXPECT_EQ(layer->ambient, (Vector4{0.75f, 0.5f, 1.25f, 1}));
  EXPECT_EQ(layer->calls, std::vector<std::string>{"SetGlobalAmbient(0.75,0.5,1.25,1)"});
  // Without a resource or a layer: nothing.
  IFXPtr<IFXLight> bare = Create<IFXLight>(CID_CIFXLight);
  layer->calls.clear();
  bare->ApplyLight(layer.Get(), 0);
  ambient->ApplyLight(nullptr, 0);
  EXPECT_TRUE(layer->calls.empty());
}

TEST_F(RenderScene, DebugMarksOfNodesLightsAndViews) {
  IFXPtr<IFXModel> model = AddModel("Model", At(0, 0, -10), AddShader("Opaque", 1.0f));
  IFXPtr<IFXLight> lamp = AddLight("Lamp", kLightPoint, At(1, 0, 0), {1, 0.5f, 0, 1});
  IFXPtr<IFXLightResource> resource;
  lamp->GetLightResource(resource.ReceiveTyped());
  const F32 attenuation[3] = {1, 0.1f, 0};
  resource->SetAttenuation(attenuation);  // range 90
  IFXPtr<IFXView> view = AddView();
  IFXPtr<RecordingRenderLayer> layer = Make<RecordingRenderLayer>();
  // The mark flags and the calls each must cause. Axes are drawn in red, green and blue, and both
  // they and the view's mark stand between a Disable and an Enable of states 2 and 3. The lamp's
  // sphere takes the light's colour, a bounding sphere is grey, and 0x1 draws nothing.
  const struct {
    U32 flags;
    IFXNode* node;
    std::vector<std::string> calls;
  } cases[] = {
      {0x2, m_world.Get(),
       {"Disable(2,0)", "Disable(3,0)", "SetWorldTransform", "SetLineColor(1,0,0,1)", "DrawLines(2)",
        "SetLineColor(0,1,0,1)", "DrawLines(2)", "SetLineColor(0,0,1,1)", "DrawLines(2)", "Enable(2,0)",
        "Enable(3,0)"}},
      {0x4 | 0x8, lamp.Get(), {"SetWorldTransform", "SetLineColor(1,0.5,0,1)", "DrawLines(380)"}},
      {0x100, m_world.Get(), {"SetWorldTransform", "SetLineColor(0.5,0.5,0.5,1)", "DrawLines(380)"}},
      {0x100, lamp.Get(), {}},  // a light's own sphere is empty
      {0x400, view.Get(), {"Disable(2,0)", "Disable(3,0)", "SetWorldTransform", "DrawLines(16)", "Enable(2,0)", "Enable(3,0)"}},
      {0x1, m_world.Get(), {}},
  };
  // No frame is rendered in this test, so World's sphere is brought up to date by hand for the
  // 0x100 case; an empty sphere draws no lines, as the lamp's row shows.
  m_world->UpdateBoundingSphere();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    m_sceneGraph->SetDebugFlags(c.flags);
    layer->calls.clear();
    // The nodes are drawn directly, without a view's frame, so the recorded calls are those of the
    // marks alone.
    ASSERT_EQ(c.node->Draw(layer.Get(), 0, nullptr, nullptr), IFX_SUCCESS);
    EXPECT_EQ(layer->calls, c.calls);
  }
  // The range sphere is the light's range about it.
  m_sceneGraph->SetDebugFlags(0x8);
  layer->lines.clear();
  lamp->Draw(layer.Get(), 0, nullptr, nullptr);
  ASSERT_EQ(layer->lines.size(), 1u);
  F32 farthest = 0;
  // The points are relative to the lamp, so their length is the distance from it. The lamp's place
  // at x = 1 shows up in the world transform instead.
  for (const Vector3& p : layer->lines[0]) farthest = std::max(farthest, std::sqrt(p.DotProduct(p)));
  EXPECT_NEAR(farthest, 90.0f, 1e-3f);
  EXPECT_EQ(layer->world.GetColumn(3), (Vector3{1, 0, 0}));
  m_sceneGraph->SetDebugFlags(0);
}

// ---------------------------------------------------------------------------
// Layers

TEST_F(RenderScene, LayerEdgeCases) {
  IFXPtr<IFXView> view = AddView();
  // Starts at 9 so that a count of 0 proves the call wrote it.
  U32 count = 9;
  for (U32 stack : {0u, 1u}) {
    ASSERT_EQ(view->GetLayerCount(stack, &count), IFX_SUCCESS);
    EXPECT_EQ(count, 0u);
  }
  // There are two stacks, 0 and 1. A stack out of range answers the null-argument code, whereas a
  // bad position within a stack has a code of its own.
  EXPECT_EQ(view->GetLayerCount(2, &count), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(view->InsertLayer(1, 0, 0, 0, 0, 0), IFX_E_VIEW_LAYER_INDEX);

  ASSERT_EQ(view->AppendLayer(1, 0, 10, 20, 0), IFX_SUCCESS);
  ASSERT_EQ(view->AppendLayer(1, 0, 30, 40, 0), IFX_SUCCESS);
  ASSERT_EQ(view->GetLayerCount(1, &count), IFX_SUCCESS);
  EXPECT_EQ(count, 2u);
  U32 index = 0;
  // Each layer adds one entry to the node palette and one to the shader palette. Names must differ
  // within a palette, so the second layer gets the suffix -copy1.
  EXPECT_EQ(Palette(kNodePalette)->FindByText("Backdrop", &index), IFX_SUCCESS);
  EXPECT_EQ(Palette(kShaderPalette)->FindByText("BackdropShader", &index), IFX_SUCCESS);
  EXPECT_EQ(Palette(kNodePalette)->FindByText("Backdrop-copy1", &index), IFX_SUCCESS);
  EXPECT_EQ(Palette(kShaderPalette)->FindByText("BackdropShader-copy1", &index), IFX_SUCCESS);

  F32 value = 0, x = 0, y = 0;
  // Defaults of a new layer: blend 100 percent, scale 1, registration point 0, 0.
  ASSERT_EQ(view->GetLayerBlend(1, 1, &value), IFX_SUCCESS);
  EXPECT_EQ(value, 100.0f);
  ASSERT_EQ(view->GetLayerScale(1, 1, &value), IFX_SUCCESS);
  EXPECT_EQ(value, 1.0f);
  ASSERT_EQ(view->GetLayerRegPoint(1, 2, &x, &y), IFX_SUCCESS);
  EXPECT_EQ(x + y, 0.0f);
  ASSERT_EQ(view->GetLayerLocation(1, 2, &x, &y), IFX_SUCCESS);
  EXPECT_EQ(x, 30.0f);
  EXPECT_EQ(view->SetLayerBlend(1, 3, 50), IFX_E_VIEW_LAYER_INDEX);
  EXPECT_EQ(view->GetLayerLocation(1, 1, nullptr, &y), IFX_E_NULL_ARGUMENT);
  U32 option = 0;
  EXPECT_EQ(view->SetLayerOption(1, 2, 7), IFX_SUCCESS);
  EXPECT_EQ(view->GetLayerOption(1, 3, &option), IFX_E_VIEW_LAYER_INDEX);

  // The texture of the layer's shader's first channel.
  U32 texture = 9;
  // Each layer has a shader of its own: texture 4 on the second layer leaves the first at 0, the
  // value it was appended with.
  ASSERT_EQ(view->SetLayerTexture(1, 2, 4), IFX_SUCCESS);
  ASSERT_EQ(view->GetLayerTexture(1, 2, &texture), IFX_SUCCESS);
  EXPECT_EQ(texture, 4u);
  ASSERT_EQ(view->GetLayerTexture(1, 1, &texture), IFX_SUCCESS);
  EXPECT_EQ(texture, 0u);

  // Inserted at 1, before the others; removed again with its entries.
  ASSERT_EQ(view->InsertLayer(1, 1, 0, 50, 60, 0), IFX_SUCCESS);
  ASSERT_EQ(view->GetLayerLocation(1, 1, &x, &y), IFX_SUCCESS);
  EXPECT_EQ(x, 50.0f);
  ASSERT_EQ(view->RemoveLayer(1, 1), IFX_SUCCESS);
  ASSERT_EQ(view->GetLayerCount(1, &count), IFX_SUCCESS);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(Palette(kNodePalette)->FindByText("Backdrop-copy2", &index), IFX_E_NOT_FOUND);
  EXPECT_EQ(Palette(kShaderPalette)->FindByText("BackdropShader-copy2", &index), IFX_E_NOT_FOUND);
  // The layer that moved to position 2 during the insertion is back at 1, with its x of 10.
  ASSERT_EQ(view->GetLayerLocation(1, 1, &x, &y), IFX_SUCCESS);
  EXPECT_EQ(x, 10.0f);

  EXPECT_EQ(view->Render(Make<RecordingRenderLayer>().Get(), 0, 0), IFX_SUCCESS);
  // Has a scene graph but no root node, which Render refuses even with a valid layer.
  IFXPtr<IFXView> rootless = Create<IFXView>(CID_CIFXView);
  rootless->SetSceneGraph(m_sceneGraph.Get());
  EXPECT_EQ(rootless->Render(Make<RecordingRenderLayer>().Get(), 0, 0), IFX_E_NULL_ARGUMENT);
}

// The plane shows the 2 x 2 default texture in render pixels: placed by the
// registration point, turned clockwise on screen, and turned round for a
// plane facing 1.
TEST_F(RenderScene, ALayersMatrixPlacesItsTexture) {
  // Entry 0 of the model palette is the plane that the layers are drawn with. Its facing is set
  // before the layer is added, so the layer's first matrix already takes it into account.
  IFXPtr<IFXGenerator> plane = Entry<IFXGenerator>(kModelPalette, 0);
  ASSERT_EQ(plane->SetFacing(1), IFX_SUCCESS);
  IFXPtr<IFXView> view = AddView();  // 200 x 100
  ASSERT_EQ(view->AppendLayer(0, 0, 30, 20, 90), IFX_SUCCESS);
  ASSERT_EQ(view->SetLayerRegPoint(0, 1, 1, 0.5f), IFX_SUCCESS);
  ASSERT_EQ(view->SetLayerScale(0, 1, 2), IFX_SUCCESS);
  // World is entry 0, and no other node is named in this test, so the layer's model gets entry 1.
  IFXPtr<IFXModel> layerModel = Entry<IFXModel>(kNodePalette, 1);
  ASSERT_TRUE(layerModel);
  Matrix4x4 m;
  ASSERT_EQ(layerModel->GetMatrix(&m), IFX_SUCCESS);
  // T (tx, ty, 0) Rz(-90) S(4, 4, 1) Ry(180): tx = 30 - 100 + 2 - 1,
  // ty = 50 - 20 - 2 + 0.5.
  const F32 expected[16] = {0, 4, 0, 0, 4, 0, 0, 0, 0, 0, -1, 0, -69, 28.5f, 0, 1};
  // The 2 x 2 texture at scale 2 gives the factor 4. 100 and 50 are half the view size, because
  // the layer is given from the top left corner but placed from the centre with y up. This makes
  // tx -69 and ty 28.5. The registration point, 1 and 0.5, isn't scaled.
  for (U32 e = 0; e < 16; ++e) EXPECT_NEAR(m.m[e], expected[e], 1e-5f) << e;

  // A new render size lays the layer out again: half the render size, the
  // view's pixels count twice.
  ASSERT_EQ(view->SetRenderSize(100, 50), IFX_SUCCESS);
  ASSERT_EQ(layerModel->GetMatrix(&m), IFX_SUCCESS);
  EXPECT_NEAR(m.m[12], (30 - 50 + 2 - 1) * 2.0f, 1e-5f);
  EXPECT_NEAR(m.m[1], 8.0f, 1e-5f);
  plane->SetFacing(0);
}

// A layer that cannot be finished takes out everything it added.
TEST_F(RenderScene, AFailedInsertionLeavesNothingBehind) {
  IFXPtr<IFXView> view = AddView();
  ASSERT_EQ(view->AppendLayer(0, 0, 0, 0, 0), IFX_SUCCESS);
  U32 nodes = 0, shaders = 0;
  Palette(kNodePalette)->GetEntryCount(&nodes);
  Palette(kShaderPalette)->GetEntryCount(&shaders);
  {
    // Makes the creation of the layer's shader fail. The override ends with the block, so the
    // append at the end of the test can succeed again.
    ScopedFactory refuse(CID_CIFXShaderLitTexture, ReturnUnsupported);
    EXPECT_EQ(view->InsertLayer(0, 1, 0, 0, 0, 0), IFX_E_NOT_SUPPORTED);
  }
  U32 count = 0, after = 0;
  ASSERT_EQ(view->GetLayerCount(0, &count), IFX_SUCCESS);
  EXPECT_EQ(count, 1u);
  Palette(kNodePalette)->GetEntryCount(&after);
  EXPECT_EQ(after, nodes);
  Palette(kShaderPalette)->GetEntryCount(&after);
  EXPECT_EQ(after, shaders);
  // The remaining layer is still the group's only child, with no sibling.
  F32 x = 9, y = 9;
  ASSERT_EQ(view->GetLayerLocation(0, 1, &x, &y), IFX_SUCCESS);
  IFXPtr<IFXModel> layerModel = Entry<IFXModel>(kNodePalette, 1);
  IFXNode *previous = nullptr, *next = nullptr;
  // The failed layer was to go in front of this one. A node left linked would show up here as a
  // sibling, even with the palette counts back to what they were.
  layerModel->GetPreviousSibling(&previous);
  layerModel->GetNextSibling(&next);
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(next, nullptr);
  // The stack must still be usable after the failure.
  ASSERT_EQ(view->AppendLayer(0, 0, 0, 0, 0), IFX_SUCCESS);
  ASSERT_EQ(view->GetLayerCount(0, &count), IFX_SUCCESS);
  EXPECT_EQ(count, 2u);
}

}  // namespace

}  // namespace view_render_test
