/*
 * Drives a SceneBuilder as a converter would: initialise it, add resources and nodes by name,
 * attach motions, write the scene, and read the state back through the palettes or the written
 * blocks. The base fixture gives each test a freshly initialised builder; derived fixtures add a
 * model with modifiers or a small scene to write. Name rules run through most of the tests:
 * lookups ignore case, a doubled name gets a number, and the builder's lookup finds the entry
 * added last. Failures are produced with replaced components, which the registry hands to the
 * builder in place of the real ones, so those replacements must be in place before the builder
 * asks for them and be lifted afterwards.
 */
#include "ComponentTestKit.h"
#include "SceneBuilder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>

#include "BoundingSphere.h"
#include "ComponentRegistry.h"
#include "FileTestKit.h"
#include "IFXAuthorMesh.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXComponent.h"
#include "IFXLight.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXMixerConstruct.h"
#include "IFXModel.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXMotionResource.h"
#include "IFXNode.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXShaderLitTexture.h"
#include "IFXSkeletonModifierParam.h"
#include "IFXSkeletonModifier.h"
#include "IFXSkeletonMixer.h"
#include "IFXStyle.h"
#include "IFXTextureImage.h"
#include "IFXTextureObject.h"
#include "IFXView.h"
#include "IFXWriteBuffer.h"
#include "IFXWriteManager.h"
#include "KitString.h"
#include "MemoryHooks.h"
#include "ProblemLineCatcher.h"
#include "ProgressiveFixture.h"
#include "ResolutionController.h"
#include "SceneFakes.h"
#include "TestPaths.h"
#include "TextureImageDesc.h"
#include "W3dFileReader.h"
#include "WorkingFolders.h"

namespace {

std::string NameAt(IFXPalette& palette, U32 index) {
  KitString name;
  if (IFXFAILURE(palette.GetName(index, &name))) return "<none>";
  return name.CStr();
}

// The raw pointer is wrapped by the constructor, which takes a reference of its own. Adopt, used
// elsewhere in these tests, takes over a reference the call has already handed out.
IFXPtr<IFXNode> ParentOf(IFXNode& node) {
  IFXNode* parent = nullptr;
  node.GetParent(&parent);
  return IFXPtr<IFXNode>(parent);
}

U32 ChildCount(IFXNode& node) {
  U32 count = 0;
  node.GetChildCount(0, &count);
  return count;
}

// The matrix is left at its start value, the identity; a test that needs another one changes the
// description afterwards.
NodeDesc Desc(const std::string& name, const std::string& parent) {
  NodeDesc desc;
  desc.name = name;
  desc.parentName = parent;
  return desc;
}

// Members are destroyed in reverse order, so the builder and its scene go before m_box.
class SceneBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(m_builder.Initialize(), IFX_SUCCESS); }

  // Goes through the builder's lookup, so for a shared name this is the node added last. An
  // unknown name records a failure and returns a null pointer.
  IFXPtr<IFXNode> Node(const std::string& name) {
    IFXPtr<IFXNode> node;
    EXPECT_EQ(m_builder.FindNodeByName(name, &node), IFX_SUCCESS) << name;
    return node;
  }

  // A model resource of two meshes named "Box" in the model palette.
  U32 AddBoxResource() {
    m_box = MakeGridFixture(3, 3, 2, 7);
    IFXPtr<IFXModelResource> resource;
    IFXPtr<IFXModelData> data;
    EXPECT_EQ(IFXCreateComponent(CID_CIFXModelResource, resource), IFX_SUCCESS);
    EXPECT_EQ(IFXCreateComponent(CID_CIFXModelData, data), IFX_SUCCESS);
    EXPECT_EQ(resource->SetSceneGraph(m_builder.sceneGraph.Get()), IFX_SUCCESS);
    ResolutionController* controller = CreateResolutionController();
    // The controller is initialised while m_box still owns the group and the records. The
    // release() calls below empty those pointers, so get() would give null after them.
    EXPECT_EQ(controller->Initialize(m_box->group.get(), m_box->records.get()), IFX_SUCCESS);
    // release() gives up ownership without deleting: from here the model data is responsible for
    // the records, and after the next line for the group too.
    EXPECT_EQ(data->SetUpdateRecordGroup(m_box->records.release()), IFX_SUCCESS);
    EXPECT_EQ(data->SetMeshGroup(m_box->group.release(), m_builder.sceneGraph.Get()), IFX_SUCCESS);
    EXPECT_EQ(resource->SetModelData(data.Get(), controller, nullptr), IFX_SUCCESS);
    U32 index = 0;
    // A palette entry is made in two steps: the name first, which yields the index, then the
    // resource set at that index.
    EXPECT_EQ(m_builder.modelPalette->AddByText("Box", &index), IFX_SUCCESS);
    EXPECT_EQ(m_builder.modelPalette->SetResource(index, IFXIdentityOf(resource.Get())), IFX_SUCCESS);
    return index;
  }

  // Styles belong to a model resource, not to a palette of the scene: the way leads from the model
  // palette to the resource, from there to its own style palette, and then to the style by its
  // name.
  IFXPtr<IFXStyle> StyleOf(U32 resourceIndex, const std::string& name) {
    IFXPtr<IFXModelResource> resource;
    IFXPtr<IFXPalette> styles;
    IFXPtr<IFXStyle> style;
    U32 index = 0;
    EXPECT_EQ(m_builder.modelPalette->GetResourceInterface(resourceIndex, IID_IFXModelResource, resource.Receive()),
              IFX_SUCCESS);
    EXPECT_EQ(resource->GetStylePalette(styles.ReceiveTyped()), IFX_SUCCESS);
    EXPECT_EQ(styles->FindByText(name.c_str(), &index), IFX_SUCCESS) << name;
    EXPECT_EQ(styles->GetResourceInterface(index, IID_IFXStyle, style.Receive()), IFX_SUCCESS);
    return style;
  }

  std::unique_ptr<ProgressiveFixture> m_box;
  SceneBuilder m_builder;
};

TEST(NodeDesc, StartsWithTheIdentityAndNoNames) {
  const NodeDesc desc;
  EXPECT_TRUE(desc.name.empty());
  EXPECT_TRUE(desc.parentName.empty());
  for (U32 r = 0; r < 4; ++r) {
    for (U32 c = 0; c < 4; ++c) EXPECT_EQ(desc.matrix.At(r, c), r == c ? 1.0f : 0.0f);
  }
}

// This builder is never initialised: the options have their values from construction, while the
// services and palettes are still null.
TEST(SceneBuilderOptions, StartValuesAndClampedQuality) {
  const SceneBuilder builder;
  EXPECT_EQ(builder.quality, 100.0);
  EXPECT_FALSE(builder.debugDump);
  EXPECT_FALSE(builder.yUp);
  EXPECT_EQ(builder.unitScale, 1.0);
  EXPECT_EQ(builder.latitude, 0.0);
  EXPECT_EQ(builder.longitude, 0.0);
  EXPECT_FALSE(builder.coreServices || builder.sceneGraph || builder.nodePalette);
  // The fraction is cut off, not rounded: 75.9 gives 75 and 99.99 gives 99. Values outside 0 to
  // 100 take the nearer end and NaN gives 0. The limits have to be applied before the conversion,
  // because converting an out-of-range double to an unsigned integer is undefined in C++.
  const std::pair<double, U32> cases[] = {
      {80.0, 80},  {75.9, 75},   {250.0, 100}, {300.0, 100}, {-5.0, 0},   {100.0, 100},
      {0.0, 0},    {99.99, 99},  {0.5, 0},     {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 100}, {-std::numeric_limits<double>::infinity(), 0},
  };
  for (const auto& [value, quality] : cases) EXPECT_EQ(SceneBuilder::ClampedQuality(value), quality) << value;
}

// The cases fit one rule: the first letter after the last dot of the file name is a k of either
// case. So "city.k" and "city.kml" count as well, "c.w3d.kmz" goes by its last extension, and the
// dot in the folder "a.k" has no say.
TEST(SceneBuilderOptions, OnlyTheFileNameDecidesOnTheKmzRoad) {
  const std::pair<const char*, bool> cases[] = {
      {"city.kmz", true},     {"city.KMZ", true},        {"city.k", true},         {"city.kml", true},
      {"/out/city.kmz", true}, {"city.w3d", false},      {"city", false},          {"city.", false},
      {"a.k/city", false},    {"/home/k.kate/out", false}, {"a.k/city.w3d", false}, {"c.w3d.kmz", true},
  };
  for (const auto& [path, kmz] : cases) EXPECT_EQ(SceneBuilder::IsKmzOutput(path), kmz) << path;
}

TEST_F(SceneBuilderTest, InitializeKeepsTheSceneGraphAndSevenPalettes) {
  // ASSERT rather than EXPECT, because the lines after the loop dereference these pointers.
  for (IFXPalette* palette :
       {m_builder.lightPalette.Get(), m_builder.materialPalette.Get(), m_builder.modelPalette.Get(),
        m_builder.motionPalette.Get(), m_builder.nodePalette.Get(), m_builder.shaderPalette.Get(),
        m_builder.texturePalette.Get()}) {
    ASSERT_NE(palette, nullptr);
  }
  // Index 0 of each palette is taken by a default entry, so what a test adds starts at index 1.
  EXPECT_EQ(NameAt(*m_builder.nodePalette, 0), "World");
  EXPECT_EQ(NameAt(*m_builder.lightPalette, 0), "DefaultLight");
  EXPECT_EQ(NameAt(*m_builder.materialPalette, 0), "DefaultMaterial");
  EXPECT_EQ(NameAt(*m_builder.modelPalette, 0), "DefaultModel");
  EXPECT_EQ(NameAt(*m_builder.shaderPalette, 0), "DefaultShader");
  EXPECT_EQ(NameAt(*m_builder.texturePalette, 0), "DefaultTexture");
  EXPECT_EQ(NameAt(*m_builder.motionPalette, 0), "DefaultIFXMotion");
}

TEST_F(SceneBuilderTest, ClearDefaultReflectivity) {
  IFXPtr<IFXMaterialResource> material;
  ASSERT_EQ(m_builder.materialPalette->GetResourceInterface(0, IID_IFXMaterialResource, material.Receive()),
            IFX_SUCCESS);
  F32 reflectivity = 0;
  ASSERT_EQ(material->GetReflectivity(&reflectivity), IFX_SUCCESS);
  EXPECT_FLOAT_EQ(reflectivity, 0.3f);
  EXPECT_EQ(m_builder.ClearDefaultReflectivity(), IFX_SUCCESS);
  // Read again through the pointer fetched before the call, which shows that the existing material
  // was changed and not replaced by another.
  ASSERT_EQ(material->GetReflectivity(&reflectivity), IFX_SUCCESS);
  EXPECT_EQ(reflectivity, 0.0f);
}

TEST_F(SceneBuilderTest, NodesAreParentedByNameAndTheRootMarkerIsExact) {
  // The two matrix entries below are in opposite corners: 5 at row 0, column 3 must survive, while
  // 9 at row 3, column 0 must come back as 0.
  NodeDesc group = Desc("G", "<NULL>");
  group.matrix.At(0, 3) = 5.0f;
  group.matrix.At(3, 0) = 9.0f;  // the bottom row is forced back
  ASSERT_EQ(m_builder.AddGroup(group), IFX_SUCCESS);
  ASSERT_EQ(m_builder.AddGroup(Desc("Child", "g")), IFX_SUCCESS);  // lookups ignore case
  IFXPtr<IFXNode> world = Node("<NULL>");
  IFXPtr<IFXNode> g = Node("G");
  EXPECT_EQ(ParentOf(*g), world);
  EXPECT_EQ(ParentOf(*Node("child")), g);
  Matrix4x4 matrix;
  ASSERT_EQ(g->GetMatrix(&matrix), IFX_SUCCESS);
  EXPECT_EQ(matrix.At(0, 3), 5.0f);
  EXPECT_EQ(matrix.At(3, 0), 0.0f);
  // The root is reached by the marker and by its own name, which ignores case like other names;
  // the marker itself does not, as "<null>" shows below.
  EXPECT_EQ(Node("world"), world);

  // Children and palette entries are counted before the refusals and compared after them, so that
  // a node left half-added, in the tree or in the palette alone, would be noticed.
  const U32 children = ChildCount(*world);
  U32 entries = 0;
  ASSERT_EQ(m_builder.nodePalette->GetEntryCount(&entries), IFX_SUCCESS);
  EXPECT_EQ(m_builder.AddGroup(Desc("Lost", "<null>")), IFX_E_NOT_FOUND);  // not the marker
  EXPECT_EQ(m_builder.AddGroup(Desc("Lost", "Nobody")), IFX_E_NOT_FOUND);
  // A name held by a default entry is refused, not numbered: there is no "World-2".
  EXPECT_EQ(m_builder.AddGroup(Desc("World", "<NULL>")), IFX_E_REFUSED);  // the default entry
  EXPECT_EQ(ChildCount(*world), children);
  U32 after = 0;
  ASSERT_EQ(m_builder.nodePalette->GetEntryCount(&after), IFX_SUCCESS);
  EXPECT_EQ(after, entries);
}

// Nodes that share a name (without regard to case) or have none all stay in
// the palette under new names, one line each; a lookup by the shared name
// finds the node added last, so children and shaders find their own node.
TEST_F(SceneBuilderTest, NodesThatShareANameOrHaveNoneAllStay) {
  // Has to exist before the first node is added, since the whole list of lines is compared at the
  // end.
  const ProblemLineCatcher lines;
  ASSERT_EQ(m_builder.AddGroup(Desc("Twin", "<NULL>")), IFX_SUCCESS);
  IFXPtr<IFXNode> first = Node("Twin");
  // At this point "twin" can only mean the first node. The same parent name three lines further
  // down leads to the second one.
  ASSERT_EQ(m_builder.AddGroup(Desc("Child", "twin")), IFX_SUCCESS);
  ASSERT_EQ(m_builder.AddGroup(Desc("twin", "<NULL>")), IFX_SUCCESS);
  IFXPtr<IFXNode> second = Node("Twin");
  ASSERT_EQ(m_builder.AddGroup(Desc("Child", "Twin")), IFX_SUCCESS);
  EXPECT_NE(first, second);
  EXPECT_EQ(Node("Twin-2"), second);
  // "child" now means the node added last, which is "Child-2", so this and the next line look at
  // the same node. That the older Child stayed with the first twin is shown by the child count
  // after them.
  EXPECT_EQ(ParentOf(*Node("child")), second);
  EXPECT_EQ(ParentOf(*Node("Child-2")), second);
  EXPECT_EQ(ChildCount(*first), 1u);
  // "Node" twice takes "Node-2"; the nameless take the free "Node-1", then
  // pass it by.
  ASSERT_EQ(m_builder.AddGroup(Desc("Node", "<NULL>")), IFX_SUCCESS);
  ASSERT_EQ(m_builder.AddGroup(Desc("Node", "<NULL>")), IFX_SUCCESS);
  ASSERT_EQ(m_builder.AddGroup(Desc("", "<NULL>")), IFX_SUCCESS);
  ASSERT_EQ(m_builder.AddGroup(Desc("", "")), IFX_SUCCESS);  // under the last one without a name
  EXPECT_EQ(ParentOf(*Node("Node-3")), Node("Node-1"));
  EXPECT_EQ(ParentOf(*Node("Node-1")), Node("<NULL>"));

  // Names are kept up to a zero byte, so these two share "Cut".
  ASSERT_EQ(m_builder.AddGroup(Desc(std::string("Cut\0one", 7), "<NULL>")), IFX_SUCCESS);
  // The explicit length of 7 keeps the bytes after the zero. Without it std::string would stop at
  // the zero, and both names would be equal before the builder saw them.
  ASSERT_EQ(m_builder.AddGroup(Desc(std::string("Cut\0two", 7), "<NULL>")), IFX_SUCCESS);

  std::vector<std::string> names;
  // Starts at 1 because index 0 is "World". Entries stand in the order of adding, and the number
  // is put after the spelling that was asked for: "twin" becomes "twin-2", not "Twin-2".
  for (U32 i = 1; i <= 10; ++i) names.push_back(NameAt(*m_builder.nodePalette, i));
  EXPECT_EQ(names, (std::vector<std::string>{"Twin", "Child", "twin-2", "Child-2", "Node", "Node-2", "Node-1",
                                             "Node-3", "Cut", "Cut-2"}));
  EXPECT_EQ(lines.Lines(), (std::vector<std::string>{
                               "a second node named \"twin\" is named \"twin-2\"",
                               "a second node named \"Child\" is named \"Child-2\"",
                               "a second node named \"Node\" is named \"Node-2\"",
                               "a node without a name is named \"Node-1\"",
                               "a node without a name is named \"Node-3\"",
                               "a second node named \"Cut\" is named \"Cut-2\"",
                           }));
}

// A second light of a name is its own light with its own resource; so are
// the model resources, motions, shaders, materials and textures that share
// a name. Lookups find the one added last.
TEST_F(SceneBuilderTest, ResourcesThatShareANameAllStay) {
  const ProblemLineCatcher lines;
  IFXPtr<IFXLightResource> lamps[2];
  for (IFXPtr<IFXLightResource>& lamp : lamps) ASSERT_EQ(m_builder.AddLight(Desc("Lamp", "<NULL>"), &lamp), IFX_SUCCESS);
  // These lookups ask the palettes directly and go by the stored name, so "Lamp" is the first
  // light. The builder's own lookup would give the second. The node and the light resource of a
  // pair carry the same name, and the node must be bound to that resource's index.
  for (const char* name : {"Lamp", "Lamp-2"}) {
    U32 index = 0;
    ASSERT_EQ(m_builder.lightPalette->FindByText(name, &index), IFX_SUCCESS) << name;
    U32 node = 0;
    ASSERT_EQ(m_builder.nodePalette->FindByText(name, &node), IFX_SUCCESS) << name;
    IFXPtr<IFXLight> light;
    ASSERT_EQ(m_builder.nodePalette->GetResourceInterface(node, IID_IFXLight, light.Receive()), IFX_SUCCESS);
    U32 bound = 0;
    ASSERT_EQ(light->GetLightResourceIndex(&bound), IFX_SUCCESS);
    EXPECT_EQ(bound, index) << name;
    IFXPtr<IFXLightResource> held;
    ASSERT_EQ(m_builder.lightPalette->GetResourceInterface(index, IID_IFXLightResource, held.Receive()), IFX_SUCCESS);
    EXPECT_EQ(held, lamps[std::string(name) == "Lamp" ? 0 : 1]);
  }

  U32 shaders[2] = {0, 0};
  for (U32& shader : shaders) ASSERT_EQ(m_builder.AddShader("Wood", &shader, nullptr, nullptr), IFX_SUCCESS);
  EXPECT_NE(shaders[0], shaders[1]);
  EXPECT_EQ(NameAt(*m_builder.shaderPalette, shaders[1]), "Wood-2");
  U32 found = 0;
  ASSERT_EQ(m_builder.FindShader("WOOD", &found), IFX_SUCCESS);
  EXPECT_EQ(found, shaders[1]);
  IFXPtr<IFXShaderLitTexture> second;
  ASSERT_EQ(m_builder.shaderPalette->GetResourceInterface(found, IID_IFXShaderLitTexture, second.Receive()),
            IFX_SUCCESS);
  // The material takes the shader's final name plus "mat", giving "Wood-2mat". Built from the name
  // asked for, it would have been "Woodmat-2".
  EXPECT_EQ(NameAt(*m_builder.materialPalette, second->GetMaterialID()), "Wood-2mat");

  // Two by two pixels of three bytes each, 12 bytes in all.
  const std::vector<U8> pixels(2 * 2 * 3, 0x80);
  U32 textures[2] = {0, 0};
  for (U32& texture : textures) ASSERT_EQ(m_builder.AddTexture("Planks", 2, 2, 3, pixels, &texture), IFX_SUCCESS);
  EXPECT_EQ(NameAt(*m_builder.texturePalette, textures[1]), "Planks-2");
  ASSERT_EQ(m_builder.FindTexture("planks", &found), IFX_SUCCESS);
  EXPECT_EQ(found, textures[1]);

  U32 motions[2] = {0, 0};
  for (U32& motion : motions) ASSERT_EQ(m_builder.AddMotion("Walk", &motion, nullptr), IFX_SUCCESS);
  EXPECT_EQ(NameAt(*m_builder.motionPalette, motions[1]), "Walk-2");

  // One line for each doubled thing: the second lamp changes the name of a node and of a light
  // resource, yet only the node is told. The second shader's material is not mentioned either.
  EXPECT_EQ(lines.Lines(), (std::vector<std::string>{
                         "a second node named \"Lamp\" is named \"Lamp-2\"",
                         "a second shader named \"Wood\" is named \"Wood-2\"",
                         "a second texture named \"Planks\" is named \"Planks-2\"",
                         "a second motion named \"Walk\" is named \"Walk-2\"",
                     }));
}

// Two models of one name on one resource: each uses the style named after
// it, found through the shared name right after it was added.
TEST_F(SceneBuilderTest, ModelsThatShareANameEachGetTheirShaders) {
  const U32 box = AddBoxResource();
  // Indices made up to be told apart. The shader palette holds no such entries here, and setting
  // them succeeds all the same.
  const U32 shaders[2][2] = {{3, 4}, {5, 6}};
  for (const auto& pair : shaders) {
    ASSERT_EQ(m_builder.AddModel(Desc("Crate", "<NULL>"), box), IFX_SUCCESS);
    // Has to follow its own AddModel directly: "Crate" means the newest model. With both models
    // added first, both pairs would go to "Crate-2" and the first model would keep its initial
    // shaders.
    EXPECT_EQ(m_builder.SetModelShaders(box, "Crate", pair), IFX_SUCCESS);
  }
  U32 shader = 0;
  // StyleOf asks the style palette by stored name, so "Crate" is the first model's style. Its
  // second shader is 4, from the pair {3, 4}; for "Crate-2" it is 6, from {5, 6}.
  EXPECT_EQ(StyleOf(box, "Crate")->GetShaderIndex(1, &shader), IFX_SUCCESS);
  EXPECT_EQ(shader, 4u);
  EXPECT_EQ(StyleOf(box, "Crate-2")->GetShaderIndex(1, &shader), IFX_SUCCESS);
  EXPECT_EQ(shader, 6u);
  KitString styleName;
  IFXPtr<IFXModel> model;
  ASSERT_EQ(Node("Crate-2").Query(model), IFX_SUCCESS);
  ASSERT_EQ(model->GetStyleName(&styleName), IFX_SUCCESS);
  EXPECT_STREQ(styleName.CStr(), "Crate-2");
}

TEST_F(SceneBuilderTest, ALightNodeComesWithItsLightResource) {
  IFXPtr<IFXLightResource> resource;
  ASSERT_EQ(m_builder.AddLight(Desc("Sun", "<NULL>"), &resource), IFX_SUCCESS);
  ASSERT_TRUE(resource);
  U32 index = 0;
  ASSERT_EQ(m_builder.lightPalette->FindByText("Sun", &index), IFX_SUCCESS);
  IFXPtr<IFXLight> light;
  ASSERT_EQ(Node("Sun").Query(light), IFX_SUCCESS);
  U32 bound = 0;
  ASSERT_EQ(light->GetLightResourceIndex(&bound), IFX_SUCCESS);
  // The node refers to its light resource by palette index, so the index found by name and the one
  // bound to the node must agree.
  EXPECT_EQ(bound, index);
  IFXPtr<IFXLightResource> held;
  ASSERT_EQ(m_builder.lightPalette->GetResourceInterface(index, IID_IFXLightResource, held.Receive()), IFX_SUCCESS);
  EXPECT_EQ(held, resource);
  // The caller may pass null when it does not want the light resource.
  EXPECT_EQ(m_builder.AddLight(Desc("Spare", "<NULL>"), nullptr), IFX_SUCCESS);
}

TEST_F(SceneBuilderTest, AViewLooksAtTheWorld) {
  IFXPtr<IFXView> view;
  ASSERT_EQ(m_builder.AddView(Desc("Camera", "<NULL>"), &view), IFX_SUCCESS);
  IFXNode* root = nullptr;
  ASSERT_EQ(view->GetRootNode(&root), IFX_SUCCESS);
  // The view shows the whole scene: its root is the world node, not the camera's own node.
  EXPECT_EQ(root, Node("<NULL>").Get());
  IFXPtr<IFXView> found;
  EXPECT_EQ(Node("Camera").Query(found), IFX_SUCCESS);
}

TEST_F(SceneBuilderTest, AModelUsesItsResourceAndTheShadersOfItsStyle) {
  const U32 box = AddBoxResource();
  U32 found = 0;
  ASSERT_EQ(m_builder.FindModelResource("box", &found), IFX_SUCCESS);
  EXPECT_EQ(found, box);
  ASSERT_EQ(m_builder.AddModel(Desc("Crate", "<NULL>"), box), IFX_SUCCESS);
  IFXPtr<IFXModel> model;
  ASSERT_EQ(Node("Crate").Query(model), IFX_SUCCESS);
  U32 bound = 0;
  ASSERT_EQ(model->GetResourceIndex(&bound), IFX_SUCCESS);
  EXPECT_EQ(bound, box);

  const U32 two[] = {3, 4};
  // The style is found without regard to case: "crate" reaches the style of "Crate".
  EXPECT_EQ(m_builder.SetModelShaders(box, "crate", two), IFX_SUCCESS);
  IFXPtr<IFXStyle> style = StyleOf(box, "Crate");
  U32 shader = 0;
  EXPECT_EQ(style->GetShaderIndex(1, &shader), IFX_SUCCESS);
  EXPECT_EQ(shader, 4u);
  // One index more than the resource has meshes. The call reports the range error, but only after
  // 5 and 6 have replaced 3 and 4, so a failure here does not mean that nothing changed.
  const U32 three[] = {5, 6, 7};
  EXPECT_EQ(m_builder.SetModelShaders(box, "Crate", three), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(style->GetShaderIndex(1, &shader), IFX_SUCCESS);
  EXPECT_EQ(shader, 6u);  // the entries that fit are written
  EXPECT_EQ(m_builder.SetModelShaders(box, "Nobody", two), IFX_E_NOT_FOUND);
  EXPECT_EQ(m_builder.SetModelShadersOf(nullptr, "Crate", two), IFX_E_NULL_ARGUMENT);

  const U32 own[] = {8, 9};
  // Makes a second style, named after the model with "Style" added, and switches the model to it.
  // The style name read from the model below proves the switch.
  ASSERT_EQ(m_builder.CreateModelStyle("Crate", own, box), IFX_SUCCESS);
  EXPECT_EQ(StyleOf(box, "CrateStyle")->GetShaderIndex(0, &shader), IFX_SUCCESS);
  EXPECT_EQ(shader, 8u);
  KitString styleName;
  ASSERT_EQ(model->GetStyleName(&styleName), IFX_SUCCESS);
  EXPECT_STREQ(styleName.CStr(), "CrateStyle");

  BoundingSphere sphere;
  // Without a place for the sphere the call is refused; with one, the radius must come out above
  // zero for the box.
  EXPECT_EQ(m_builder.RefreshModelResources(nullptr), IFX_E_NOT_SET_UP);
  EXPECT_EQ(m_builder.RefreshModelResources(&sphere), IFX_SUCCESS);
  EXPECT_GT(sphere.radius, 0.0f);
}

TEST_F(SceneBuilderTest, ResourcesByNameLookupsAndRefusals) {
  U32 index = 0;
  IFXPtr<IFXMaterialResource> material;
  ASSERT_EQ(m_builder.AddMaterial("Red", &index, &material), IFX_SUCCESS);
  // "mat" is added to the name given, so a palette lookup has to ask for "Redmat".
  EXPECT_EQ(NameAt(*m_builder.materialPalette, index), "Redmat");
  ASSERT_TRUE(material);
  IFXPtr<IFXMaterialResource> again;
  U32 second = 0;
  EXPECT_EQ(m_builder.AddMaterial("RED", &second, &again), IFX_SUCCESS);
  // "REDmat" and "Redmat" are the same name without regard to case. The number goes behind "mat",
  // since the whole material name is what collides.
  EXPECT_EQ(NameAt(*m_builder.materialPalette, second), "REDmat-2");
  IFXPtr<IFXMaterialResource> held;
  ASSERT_EQ(m_builder.materialPalette->GetResourceInterface(index, IID_IFXMaterialResource, held.Receive()),
            IFX_SUCCESS);
  // The second material got an entry of its own: the first index still holds the first material.
  EXPECT_EQ(held, material);

  // Names of default entries are refused in any case, for light resources as for nodes.
  EXPECT_EQ(m_builder.AddLightResource("defaultlight", nullptr, nullptr), IFX_E_REFUSED);
  // An overlong name is an error; it is not shortened to fit.
  EXPECT_EQ(m_builder.AddGroup(Desc(std::string(70000, 'n'), "<NULL>")), IFX_E_OUT_OF_RANGE);

  // Default entries can be found by name although, as above, adding under such a name may be
  // refused.
  EXPECT_EQ(m_builder.FindShader("defaultshader", &index), IFX_SUCCESS);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(m_builder.FindTexture("DefaultTexture", &index), IFX_SUCCESS);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(m_builder.FindTexture("Wood", &index), IFX_E_NOT_FOUND);
  EXPECT_EQ(m_builder.FindModelResource("Nothing", &index), IFX_E_NOT_FOUND);
  IFXPtr<IFXBaseInterface> shader;
  EXPECT_EQ(m_builder.GetShader(0, &shader), IFX_SUCCESS);
  EXPECT_TRUE(shader);

  IFXPtr<IFXAuthorMeshGroup> group;
  ASSERT_EQ(m_builder.CreateAuthorMeshGroup(3, &group), IFX_SUCCESS);
  ASSERT_EQ(group->GetMeshCount(), 3u);
  for (U32 i = 0; i < 3; ++i) {
    // GetMesh hands out a reference, which Adopt takes over and releases at the end of each turn.
    // The group arrives with a mesh in each of its three places.
    IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(i));
    EXPECT_TRUE(mesh) << i;
  }
}

// A motion whose name a mixer construct already has (a construct made
// apart from the builder) keeps that construct; a second motion of a name
// gets its own under its new name.
TEST_F(SceneBuilderTest, EachMotionHasAMixerConstructOfItsName) {
  IFXPtr<IFXPalette> mixers;
  // The mixer palette is fetched from the scene graph, as the builder has no member for it that
  // this test could use.
  ASSERT_EQ(m_builder.sceneGraph->GetPalette(kMixerPalette, mixers.ReceiveTyped()), IFX_SUCCESS);
  U32 kept = 0;
  ASSERT_EQ(mixers->AddByText("Run", &kept), IFX_SUCCESS);
  IFXPtr<IFXMixerConstruct> old;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXMixerConstruct, old), IFX_SUCCESS);
  ASSERT_EQ(mixers->SetResource(kept, IFXIdentityOf(old.Get())), IFX_SUCCESS);
  // "run" matches the entry "Run" without regard to case, so the construct put there by hand must
  // still be in place after the motion is added.
  ASSERT_EQ(m_builder.AddMotion("run", nullptr, nullptr), IFX_SUCCESS);
  IFXPtr<IFXMixerConstruct> construct;
  ASSERT_EQ(mixers->GetResourceInterface(kept, IID_IFXMixerConstruct, construct.Receive()), IFX_SUCCESS);
  EXPECT_EQ(construct, old);

  IFXPtr<IFXMotionResource> motions[2];
  for (IFXPtr<IFXMotionResource>& motion : motions) ASSERT_EQ(m_builder.AddMotion("Walk", nullptr, &motion), IFX_SUCCESS);
  for (int i = 0; i < 2; ++i) {
    U32 mixer = 0;
    // Lower-case names are enough for the palette's lookup. Entry "walk" must hold the first
    // motion and "walk-2" the second; sharing one construct would make one of the two comparisons
    // fail.
    ASSERT_EQ(mixers->FindByText(i == 0 ? "walk" : "walk-2", &mixer), IFX_SUCCESS);
    ASSERT_EQ(mixers->GetResourceInterface(mixer, IID_IFXMixerConstruct, construct.Receive()), IFX_SUCCESS);
    EXPECT_EQ(IFXPtr<IFXMotionResource>::Adopt(construct->GetMotion()), motions[i]) << i;
  }
}

TEST_F(SceneBuilderTest, OperationsWaitingForEnginePartsSaySo) {
  U32 index = 0;
  EXPECT_EQ(m_builder.CompileMeshGroup("Mesh", nullptr, nullptr, &index, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_builder.AddKeyFrameModifierByName("Nothing"), IFX_E_NOT_FOUND);
  EXPECT_EQ(m_builder.AddKeyFrameModifier(nullptr), IFX_E_NULL_ARGUMENT);
}

// A scene for the attachments: "Crate" over the box resource, whose chain
// holds a skeleton modifier and then a key-frame modifier; "Plain" over a
// resource with no modifier; a group "Yard"; the motion "Walk" of one track.
class MotionAttachment : public SceneBuilderTest {
 protected:
  void SetUp() override {
    // Comes first, because everything below needs the initialised builder.
    SceneBuilderTest::SetUp();
    const U32 box = AddBoxResource();
    ASSERT_EQ(m_builder.modelPalette->GetResourceInterface(box, IID_IFXModelResource, m_resource.Receive()),
              IFX_SUCCESS);
    ASSERT_EQ(IFXCreateComponent(CID_CIFXSkeletonModifier, m_skeleton), IFX_SUCCESS);
    ASSERT_EQ(m_skeleton->SetSceneGraph(m_builder.sceneGraph.Get()), IFX_SUCCESS);
    // The order of appending fixes the places that ChainModifier counts: the skeleton modifier is
    // at 1, and the key-frame modifier added by the next statement is at 2.
    ASSERT_EQ(m_resource->AppendModifier(m_skeleton.Get()), IFX_SUCCESS);
    ASSERT_EQ(m_builder.AddKeyFrameModifierByName("box"), IFX_SUCCESS);
    ASSERT_EQ(m_builder.AddModel(Desc("Crate", "<NULL>"), box), IFX_SUCCESS);
    U32 plain = 0;
    ASSERT_EQ(m_builder.modelPalette->AddByText("Bare", &plain), IFX_SUCCESS);
    // A resource without model data or modifiers is enough here: attaching to "Plain" is meant to
    // fail while looking for the modifier.
    IFXPtr<IFXModelResource> bare;
    ASSERT_EQ(IFXCreateComponent(CID_CIFXModelResource, bare), IFX_SUCCESS);
    ASSERT_EQ(m_builder.modelPalette->SetResource(plain, IFXIdentityOf(bare.Get())), IFX_SUCCESS);
    ASSERT_EQ(m_builder.AddModel(Desc("Plain", "<NULL>"), plain), IFX_SUCCESS);
    ASSERT_EQ(m_builder.AddGroup(Desc("Yard", "<NULL>")), IFX_SUCCESS);
    // AddMotion also makes the mixer construct of that name, which queueing needs. A motion put
    // into the palette by hand has none.
    ASSERT_EQ(m_builder.AddMotion("Walk", nullptr, &m_walk), IFX_SUCCESS);
    const KitString track("Crate");  // a key-frame motion plays its first track
    U32 index = 0;
    ASSERT_EQ(m_walk->AddTrack(&track, &index), IFX_SUCCESS);
  }

  // The parameters on the node's chain, first to last.
  std::vector<IFXPtr<IFXSkeletonModifierParam>> Params(const std::string& node) {
    std::vector<IFXPtr<IFXSkeletonModifierParam>> params;
    // Each step owns one reference: Adopt takes over the one handed out, and the assignment
    // releases the previous parameter only after its successor has been fetched.
    for (auto param = IFXPtr<IFXModifierParam>::Adopt(Node(node)->GetFirstModifierParam()); param;
         param = IFXPtr<IFXModifierParam>::Adopt(param->GetNextParam())) {
      // One object answers one of the two kinds.
      IFXPtr<IFXSkeletonModifierParam> skeleton;
      IFXPtr<IFXKeyFrameModifierParam> keyFrame;
      if (IFXFAILURE(param.Query(skeleton)) && IFXSUCCESS(param.Query(keyFrame))) {
        // A key-frame parameter does not answer to the skeleton interface when queried, but its
        // interface converts to it. The vector can therefore hold both kinds, and IsKeyFrameMode
        // tells them apart.
        skeleton = IFXPtr<IFXSkeletonModifierParam>(keyFrame.Get());
      }
      EXPECT_TRUE(skeleton);
      // Added even when neither query succeeded, so the number of parameters stays right and the
      // failure above marks the odd one.
      params.push_back(skeleton);
    }
    return params;
  }

  // The modifier of the resource's chain at `place` (1: the first after the
  // resource).
  IFXBaseInterface* ChainModifier(U32 place) {
    // The resource is itself the head of the chain, at place 0. The loop follows the next pointers
    // `place` times and stops early when the chain ends.
    IFXPtr<IFXModifier> element(m_resource.Get());
    for (U32 i = 0; i < place && element; ++i) element = IFXPtr<IFXModifier>::Adopt(element->GetNextModifier());
    return IFXIdentityOf(element.Get());
  }

  IFXPtr<IFXModelResource> m_resource;
  IFXPtr<IFXSkeletonModifier> m_skeleton;
  IFXPtr<IFXMotionResource> m_walk;
};

TEST_F(MotionAttachment, RefusalsAttachNothing) {
  // Two motions are made outside AddMotion. This one goes into the motion palette as "Lone" but
  // gets no mixer construct; the other, below, stays out of the palette altogether.
  IFXPtr<IFXMotionResource> stray;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXMotionResource, stray), IFX_SUCCESS);
  // A motion with no mixer entry: queueing it fails.
  U32 lone = 0;
  ASSERT_EQ(m_builder.motionPalette->AddByText("Lone", &lone), IFX_SUCCESS);
  ASSERT_EQ(m_builder.motionPalette->SetResource(lone, IFXIdentityOf(stray.Get())), IFX_SUCCESS);
  IFXPtr<IFXMotionResource> unlisted;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXMotionResource, unlisted), IFX_SUCCESS);
  // Taken before the cases, so that a parameter left registered with the skeleton modifier would
  // show as a higher count.
  const U32 params = m_skeleton->GetParamCount();
  struct Case {
    const char* name;
    // The call is stored and made later, in the loop, so the state can be checked after each
    // attempt and not just after the last.
    std::function<IFXRESULT()> attach;
    IFXRESULT expected;
  };
  // "Box" is the name of a model resource, not of a node, hence unknown here. In the last case the
  // node, the modifier and the palette entry of the motion are all found, and what is lacking is
  // the mixer construct.
  const std::vector<Case> cases = {
      {"unknown motion", [&] { return m_builder.AttachSkeletonMotionByName("Crate", "Run"); }, IFX_E_NOT_FOUND},
      {"unknown node", [&] { return m_builder.AttachSkeletonMotionByName("Box", "Walk"); }, IFX_E_NOT_FOUND},
      {"unknown node, by motion", [&] { return m_builder.AttachKeyFrameMotion("Box", m_walk.Get()); },
       IFX_E_NOT_FOUND},
      {"a group is no model", [&] { return m_builder.AttachSkeletonMotionByName("Yard", "Walk"); },
       IFX_E_NOT_SUPPORTED},
      {"no skeleton modifier", [&] { return m_builder.AttachSkeletonMotionByName("Plain", "Walk"); },
       IFX_E_NOT_FOUND},
      {"no key-frame modifier", [&] { return m_builder.AttachKeyFrameMotion("Plain", m_walk.Get()); },
       IFX_E_NOT_FOUND},
      {"a motion not in the palette", [&] { return m_builder.AttachSkeletonMotion("Crate", unlisted.Get()); },
       IFX_E_NOT_FOUND},
      {"no motion", [&] { return m_builder.AttachKeyFrameMotion("Crate", nullptr); }, IFX_E_NULL_ARGUMENT},
      {"queueing fails", [&] { return m_builder.AttachSkeletonMotionByName("Crate", "Lone"); }, IFX_E_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.attach(), c.expected) << c.name;
    // An empty list is the right start for each case too: the fixture attaches nothing, and one
    // leftover would make the remaining cases fail as well.
    EXPECT_TRUE(Params("Crate").empty()) << c.name;
    EXPECT_TRUE(Params("Plain").empty()) << c.name;
    EXPECT_EQ(m_skeleton->GetParamCount(), params) << c.name;
  }
}

// Each attachment appends a parameter of its kind, played by the first
// modifier of that kind in the chain, the motion queued under the name the
// palette holds, the option bits 0-2 clear.
TEST_F(MotionAttachment, EachAttachmentAppendsAParameterOfItsKind) {
  // The four calls alternate between skeleton and key-frame, by name and by motion object. All use
  // one motion on one node, so repeats are appended and do not replace what is there.
  EXPECT_EQ(m_builder.AttachSkeletonMotionByName("CRATE", "walk"), IFX_SUCCESS);
  EXPECT_EQ(m_builder.AttachKeyFrameMotion("crate", m_walk.Get()), IFX_SUCCESS);
  EXPECT_EQ(m_builder.AttachSkeletonMotion("Crate", m_walk.Get()), IFX_SUCCESS);
  EXPECT_EQ(m_builder.AttachKeyFrameMotionByName("Crate", "WALK"), IFX_SUCCESS);
  const std::vector<IFXPtr<IFXSkeletonModifierParam>> params = Params("Crate");
  ASSERT_EQ(params.size(), 4u);
  for (U32 i = 0; i < params.size(); ++i) {
    // Odd positions are the key-frame calls. Their parameters must belong to the modifier at place
    // 2 of the chain, the others to the one at place 1.
    const bool keyFrame = i % 2 == 1;
    EXPECT_EQ(params[i]->IsKeyFrameMode(), keyFrame) << i;
    EXPECT_EQ(IFXIdentityOf(params[i]->GetAttachedObject()), ChainModifier(keyFrame ? 2 : 1)) << i;
    EXPECT_EQ(params[i]->GetModel(), Node("Crate").Get()) << i;
    EXPECT_EQ(params[i]->GetOptionBits() & 7u, 0u) << i;
    IFXSkeletonMixer* entry = params[i]->GetQueueEntry(0);
    ASSERT_NE(entry, nullptr) << i;
    KitString name;
    EXPECT_EQ(entry->GetName(&name), IFX_SUCCESS) << i;
    // The name is the palette's spelling, though two of the calls asked for "walk" and "WALK".
    EXPECT_STREQ(name.CStr(), "Walk") << i;
    EXPECT_EQ(entry->GetLoop(), 1u) << i;
  }
}

TEST_F(SceneBuilderTest, AShaderComesWithItsOwnMaterialAndOnlyItsMaterialChannel) {
  U32 index = 0;
  IFXPtr<IFXShaderLitTexture> shader;
  IFXPtr<IFXMaterialResource> material;
  ASSERT_EQ(m_builder.AddShader("Red", &index, &shader, &material), IFX_SUCCESS);
  EXPECT_EQ(NameAt(*m_builder.shaderPalette, index), "Red");
  IFXPtr<IFXShaderLitTexture> held;
  ASSERT_EQ(m_builder.shaderPalette->GetResourceInterface(index, IID_IFXShaderLitTexture, held.Receive()),
            IFX_SUCCESS);
  EXPECT_EQ(held, shader);
  U32 materialIndex = 0;
  ASSERT_EQ(m_builder.materialPalette->FindByText("Redmat", &materialIndex), IFX_SUCCESS);
  EXPECT_EQ(shader->GetMaterialID(), materialIndex);
  // A new shader has no texture channel switched on. Whoever wants a texture has to set the
  // channel as well as the texture index, as BuildScene does.
  EXPECT_EQ(shader->GetChannels(), static_cast<U32>(kChannelMaterial));
  IFXPtr<IFXMaterialResource> heldMaterial;
  ASSERT_EQ(m_builder.materialPalette->GetResourceInterface(materialIndex, IID_IFXMaterialResource,
                                                            heldMaterial.Receive()),
            IFX_SUCCESS);
  EXPECT_EQ(heldMaterial, material);
  // The three results are optional.
  EXPECT_EQ(m_builder.AddShader("Plain", nullptr, nullptr, nullptr), IFX_SUCCESS);
}

// Here the default name is not refused as it is for nodes, lights and textures. The caller gets
// index 0 and a working shader object, but the palette keeps its own default shader, and the new
// object is in no palette entry.
TEST_F(SceneBuilderTest, TheDefaultShadersNameGivesIndexZeroAndAShaderOfTheCallersOwn) {
  IFXPtr<IFXBaseInterface> original;
  ASSERT_EQ(m_builder.shaderPalette->GetResource(0, original.ReceiveTyped()), IFX_SUCCESS);
  // Starts at a value that cannot be the answer, so the 0 checked below must have been written by
  // the call.
  U32 index = 99;
  IFXPtr<IFXShaderLitTexture> shader;
  ASSERT_EQ(m_builder.AddShader("DefaultShader", &index, &shader, nullptr), IFX_SUCCESS);
  EXPECT_EQ(index, 0u);
  IFXPtr<IFXBaseInterface> kept;
  ASSERT_EQ(m_builder.shaderPalette->GetResource(0, kept.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(kept, original);
  U32 found = 0;
  EXPECT_EQ(m_builder.shaderPalette->FindByResource(IFXIdentityOf(shader.Get()), &found), IFX_E_NOT_FOUND);
  U32 materialIndex = 0;
  ASSERT_EQ(m_builder.materialPalette->FindByText("DefaultShadermat", &materialIndex), IFX_SUCCESS);
  // The material, unlike the shader, does become a palette entry. Its index is not 0, so the
  // default material is not the one being used.
  EXPECT_NE(materialIndex, 0u);
  EXPECT_EQ(shader->GetMaterialID(), materialIndex);
}

TEST_F(SceneBuilderTest, AShaderWhoseMaterialNameIsTooLongLeavesNoShader) {
  U32 before = 0;
  ASSERT_EQ(m_builder.shaderPalette->GetEntryCount(&before), IFX_SUCCESS);
  // The shader's own name fits; with "mat" the material's does not.
  const std::string name(KitString::kMaxTextBytes - 1, 's');
  // The three letters of "mat" take the material's name past the limit. The equal counts below
  // prove that the failure leaves no shader without a material in the palette.
  EXPECT_EQ(m_builder.AddShader(name, nullptr, nullptr, nullptr), IFX_E_OUT_OF_RANGE);
  U32 after = 0;
  ASSERT_EQ(m_builder.shaderPalette->GetEntryCount(&after), IFX_SUCCESS);
  EXPECT_EQ(after, before);
}

// The description a texture of the texture palette keeps.
TextureImageDesc DescriptionOf(IFXPalette& textures, U32 index) {
  IFXPtr<IFXTextureObject> object;
  IFXPtr<IFXTextureImage> image;
  TextureImageDesc desc;
  U8* pixels = nullptr;
  EXPECT_EQ(textures.GetResourceInterface(index, IID_IFXTextureObject, object.Receive()), IFX_SUCCESS);
  EXPECT_EQ(object->GetImage(0, image.ReceiveTyped()), IFX_SUCCESS);
  U32 compressed = 0;
  // The palette keeps the image in compressed form, which is what gives the quality in the
  // description its meaning.
  EXPECT_EQ(image->GetCompressed(&compressed), IFX_SUCCESS);
  EXPECT_EQ(compressed, 1u);
  EXPECT_EQ(image->GetImage(&desc, &pixels), IFX_SUCCESS);
  // GetImage returns a pixel buffer that the caller must free through the memory hooks. Only the
  // description is wanted here, so the buffer goes when the function returns.
  HooksPtr<U8> owned(pixels);
  return desc;
}

TEST_F(SceneBuilderTest, TexturesTakeTheClampedQualityOfTheBuilder) {
  const std::vector<U8> rgb(2 * 2 * 3, 0x80);
  const std::pair<double, U32> cases[] = {{80.0, 80}, {75.9, 75}, {250.0, 100}, {300.0, 100}, {-5.0, 0}};
  for (const auto& [value, expected] : cases) {
    // One builder serves all the cases: the quality is read when a texture is added, so changing
    // it affects the textures that follow.
    m_builder.quality = value;
    // The value makes the name unique, for example "Q75.900000". With a shared name the stored
    // names would get numbers and the comparison below would fail.
    const std::string name = "Q" + std::to_string(value);
    U32 index = 0;
    ASSERT_EQ(m_builder.AddTexture(name, 2, 2, 3, rgb, &index), IFX_SUCCESS) << value;
    U32 found = 0;
    EXPECT_EQ(m_builder.FindTexture(name, &found), IFX_SUCCESS);
    EXPECT_EQ(found, index);
    const TextureImageDesc desc = DescriptionOf(*m_builder.texturePalette, index);
    EXPECT_EQ(desc.quality, expected) << value;
    EXPECT_EQ(desc.width, 2u);
    // The format is the number of bytes per pixel: 3 here, 4 for the texture with alpha below.
    EXPECT_EQ(desc.format, 3u);
    EXPECT_STREQ(desc.name.CStr(), name.c_str());
  }
  const std::vector<U8> rgba(3 * 1 * 4, 0x40);
  U32 index = 0;
  ASSERT_EQ(m_builder.AddTexture("Glass", 3, 1, 4, rgba, &index), IFX_SUCCESS);
  EXPECT_EQ(DescriptionOf(*m_builder.texturePalette, index).format, 4u);
}

TEST_F(SceneBuilderTest, TexturesOfTheWrongShapeAreRefused) {
  // Exactly right for 2 x 2 pixels of 3 bytes. The two calls below that use this shape can
  // therefore fail only because of their names.
  const std::vector<U8> twelve(12, 0);
  U32 before = 0;
  ASSERT_EQ(m_builder.texturePalette->GetEntryCount(&before), IFX_SUCCESS);
  EXPECT_EQ(m_builder.AddTexture("Wood", 2, 2, 4, twelve, nullptr), IFX_E_OUT_OF_RANGE);  // 16 bytes needed
  EXPECT_EQ(m_builder.AddTexture("Wood", 2, 2, 1, twelve, nullptr), IFX_E_OUT_OF_RANGE);
  // The size would be 2 to the power of 34. In 32-bit arithmetic that product wraps to 0, so a
  // check made after such a multiplication could be passed by a buffer of any size.
  EXPECT_EQ(m_builder.AddTexture("Wood", 0x10000, 0x10000, 4, twelve, nullptr), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(m_builder.AddTexture(std::string(70000, 't'), 2, 2, 3, twelve, nullptr), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(m_builder.AddTexture("DefaultTexture", 2, 2, 3, twelve, nullptr), IFX_E_REFUSED);
  U32 after = 0;
  ASSERT_EQ(m_builder.texturePalette->GetEntryCount(&after), IFX_SUCCESS);
  EXPECT_EQ(after, before);
}

// ---------------------------------------------------------------------------
// The W3D road

using w3d_test::W3dBlock;

using w3d_test::kClodDeclarationBlock;
using w3d_test::kClodMeshIndexBlock;
using w3d_test::kClodProgressiveBlock;
using w3d_test::kClodUpdateRecordBlock;
using w3d_test::kFileHeaderBlock;
using w3d_test::kFileLanguageBlock;
using w3d_test::kGroupNodeBlock;
using w3d_test::kLightNodeBlock;
using w3d_test::kLightResourceBlock;
using w3d_test::kLitTextureShaderBlock;
using w3d_test::kMaterialBlock;
using w3d_test::kModelNodeBlock;
using w3d_test::kPriorityUpdateBlock;
using w3d_test::kTextureContinuationBlock;
using w3d_test::kTextureDeclarationBlock;
using w3d_test::kViewNodeBlock;

std::vector<W3dBlock> BlocksOf(const std::filesystem::path& path) {
  std::vector<W3dBlock> blocks;
  // The reader answers with a fault text, empty on success. After a fault the blocks read so far
  // are still returned, for the caller's count to fail on.
  EXPECT_EQ(w3d_test::ReadW3dBlocks(w3d_test::ReadFileBytes(path.string()), blocks), "");
  return blocks;
}

class SceneBuilderWrite : public SceneBuilderTest {
 protected:
  // A group holding a light and a textured model, and a view.
  void BuildScene() {
    const std::vector<U8> rgb(4 * 4 * 3, 0x7F);
    U32 texture = 0;
    U32 red = 0;
    IFXPtr<IFXShaderLitTexture> shader;
    // Parents come first: the light and the model name "Yard", and a parent not yet known is
    // refused.
    ASSERT_EQ(m_builder.AddGroup(Desc("Yard", "<NULL>")), IFX_SUCCESS);
    ASSERT_EQ(m_builder.AddLight(Desc("Sun", "Yard"), nullptr), IFX_SUCCESS);
    ASSERT_EQ(m_builder.AddView(Desc("Camera", "<NULL>"), nullptr), IFX_SUCCESS);
    ASSERT_EQ(m_builder.AddTexture("Wood", 4, 4, 3, rgb, &texture), IFX_SUCCESS);
    ASSERT_EQ(m_builder.AddShader("Red", &red, &shader, nullptr), IFX_SUCCESS);
    // Switches on the base channel beside the material channel a new shader starts with. The
    // texture index is then set for that channel.
    ASSERT_EQ(shader->SetChannels(kChannelMaterial | kChannelBase), IFX_SUCCESS);
    ASSERT_EQ(shader->SetTextureID(kChannelBase, texture), IFX_SUCCESS);
    // AddQuad is an argument, so the quad is compiled and in the model palette before AddModel
    // uses its index.
    ASSERT_EQ(m_builder.AddModel(Desc("Crate", "Yard"), AddQuad()), IFX_SUCCESS);
  }

  // A unit quad of two triangles with one normal and texture coordinates,
  // compiled into the model palette as "Quad".
  U32 AddQuad() {
    IFXPtr<IFXAuthorMeshGroup> group;
    EXPECT_EQ(m_builder.CreateAuthorMeshGroup(1, &group), IFX_SUCCESS);
    IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(0));
    AuthorMeshDesc desc;
    // Four corners share one normal, and each has its own texture coordinate. These counts must be
    // complete before Allocate, which makes the room that the pointers below write into.
    desc.positionCount = 4;
    desc.normalCount = 1;
    desc.faceCount = 2;
    desc.TexCoordLayerCount() = 1;
    desc.TexCoordCount(0) = 4;
    EXPECT_EQ(mesh->Allocate(&desc), IFX_SUCCESS);
    const F32 corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (U32 i = 0; i < 4; ++i) {
      F32* position = mesh->GetPosition(i);
      position[0] = corners[i][0];
      position[1] = corners[i][1];
      position[2] = 0.0f;
      F32* uv = mesh->GetTexCoord(i, 0);
      uv[0] = corners[i][0];
      uv[1] = corners[i][1];
    }
    F32* normal = mesh->GetNormal(0);
    normal[0] = normal[1] = 0.0f;
    normal[2] = 1.0f;
    // Both triangles share the diagonal from corner 0 to corner 2 and run counter-clockwise seen
    // from +z, which agrees with the normal (0, 0, 1).
    const U32 faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (U32 f = 0; f < 2; ++f) {
      // GetFace makes this a reference into the mesh: assigning through it changes the mesh, and
      // nothing has to be stored back.
      AuthorFaceRef face;
      mesh->GetFace(f, &face);
      for (U32 c = 0; c < 3; ++c) {
        face.PositionIndex(c) = faces[f][c];
        face.NormalIndex(c) = 0;
        // Texture coordinates were filled in the order of the positions, so both use the same
        // index.
        face.TexCoordIndex(c, 0) = faces[f][c];
      }
      face.MaterialIndex() = 0;
    }
    U32 index = 0;
    IFXPtr<IFXModelResource> resource;
    // The index is that of the new entry in the model palette, which AddModel expects.
    EXPECT_EQ(m_builder.CompileMeshGroup("Quad", group.Get(), nullptr, &index, &resource), IFX_SUCCESS);
    EXPECT_TRUE(resource);
    return index;
  }

  TempTestFolder m_folder;
};

TEST_F(SceneBuilderWrite, AProgrammaticSceneWritesItsBlocksInTheirOrder) {
  BuildScene();
  const std::filesystem::path output = m_folder.Path() / "yard.w3d";
  ASSERT_EQ(m_builder.Write(output.string()), IFX_SUCCESS);
  const std::vector<W3dBlock> blocks = BlocksOf(output);
  // Header, priority 0, the language; the nodes in palette order, the light
  // resource, the materials (the view's layer material first) and the shader;
  // then one block from the compiled model and one from the texture by turns;
  // the texture's colour part and the model's progressive geometry come after
  // the mark of their priority.
  const std::pair<U32, std::string> head[] = {
      {kFileHeaderBlock, ""},          {kPriorityUpdateBlock, ""},        {kFileLanguageBlock, ""},
      {kGroupNodeBlock, "Yard"},   {kLightNodeBlock, "Sun"},          {kViewNodeBlock, "Camera"},
      {kModelNodeBlock, "Crate"},  {kLightResourceBlock, "Sun"},      {kMaterialBlock, "Default Layer Material"},
      {kMaterialBlock, "Redmat"},
      {kLitTextureShaderBlock, "Red"}, {kClodDeclarationBlock, "Quad"}, {kTextureDeclarationBlock, "Wood"},
      {kClodMeshIndexBlock, "Quad"},   {kClodUpdateRecordBlock, "Quad"},
      {kPriorityUpdateBlock, ""},  {kTextureContinuationBlock, "Wood"}, {kClodProgressiveBlock, "Quad"},
  };
  // Has to stop the test when the counts differ, since the loop indexes the blocks by the expected
  // list.
  ASSERT_EQ(blocks.size(), std::size(head));
  for (std::size_t i = 0; i < std::size(head); ++i) {
    EXPECT_EQ(blocks[i].type, head[i].first) << i;
    // An empty name in the list means that only the type is compared. For the others the payload
    // starts with the name, so the first string read is enough.
    if (head[i].second.empty()) continue;
    w3d_test::PayloadReader reader(blocks[i].payload);
    EXPECT_EQ(reader.String(), head[i].second) << i;
  }
}

TEST_F(SceneBuilderWrite, AMissingFolderGivesAFileErrorAndNoFile) {
  BuildScene();
  const std::filesystem::path output = m_folder.Path() / "missing" / "yard.w3d";
  EXPECT_EQ(m_builder.Write(output.string()), IFX_E_FILE_ERROR);
  // The missing folder is not created on the way.
  EXPECT_FALSE(std::filesystem::exists(output.parent_path()));
  EXPECT_EQ(m_builder.Write(m_folder.Path().string()), IFX_E_FILE_ERROR);  // a folder is no file
  // The clean-up after a failed write must not take away a folder whose path was given as the
  // output.
  EXPECT_TRUE(std::filesystem::is_directory(m_folder.Path()));
}

// In a child process: writes with files limited to 64 bytes and exits with 0
// when the write failed.
[[noreturn]] void WriteUnderFileSizeLimit(SceneBuilder& builder, const std::filesystem::path& output) {
  rlimit limit{};
  limit.rlim_cur = 64;
  limit.rlim_max = 64;
  // By default this signal ends the process at the first write past the limit. Ignored, it lets
  // the write return an error, which the builder then has to handle.
  std::signal(SIGXFSZ, SIG_IGN);
  // _exit leaves the child without running the exit handlers it shares with the parent. Code 2
  // keeps a limit that could not be set apart from a write that wrongly succeeded, code 1.
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
  _exit(IFXFAILURE(builder.Write(output.string())) ? 0 : 1);
}

TEST_F(SceneBuilderWrite, AFullDiskFailsAndLeavesNoFile) {
  BuildScene();
  const std::filesystem::path output = m_folder.Path() / "yard.w3d";
  // With an older file present, the check below shows that a write failing after the file was
  // opened leaves neither the old content nor a part of the new.
  WriteFile(output, "an older file of that name");
  // The file-size limit stands in for a full disk: writes past it fail.
  EXPECT_EXIT(WriteUnderFileSizeLimit(m_builder, output), ::testing::ExitedWithCode(0), "");
  // The child worked on the same file system, so its removal of the file is visible here, while
  // the limit ended with the child.
  EXPECT_FALSE(std::filesystem::exists(output));
}

// A write manager that records what the builder asks of it and writes four
// bytes.
struct WriteManagerCalls {
  std::vector<std::pair<U32, U32>> qualities;  // value, mask
  U32 flags = 0;
  // The default answer is a refusal that the builder is expected to tolerate. A test that wants
  // acceptance or a real failure sets another one.
  IFXRESULT textureQualityAnswer = IFX_E_NOT_SUPPORTED;
  IFXRESULT writeAnswer = IFX_SUCCESS;
};
// Global because the registry creates the manager inside Write and the test never gets a pointer
// to it. The answers are set, and the calls read, through this record.
WriteManagerCalls g_manager;

class RecordingWriteManager final : public IFXComponent<RecordingWriteManager, IFXWriteManager> {
 public:
  IFXRESULT Initialize(IFXCoreServices* coreServices) override {
    return coreServices ? IFX_SUCCESS : IFX_E_NULL_ARGUMENT;
  }
  IFXRESULT SetQuality(U32 quality, U32 mask) override {
    g_manager.qualities.emplace_back(quality, mask);
    // Only the texture mask gets the prepared answer; other masks are accepted.
    return mask == kTextureQuality ? g_manager.textureQualityAnswer : IFX_SUCCESS;
  }
  IFXRESULT Write(IFXWriteBuffer* buffer, U32 flags) override {
    g_manager.flags = flags;
    const U8 bytes[] = {1, 2, 3, 4};
    const IFXRESULT written = buffer->Write(bytes, 0, 4);
    // The four bytes are already written when the prepared answer is given, so a failure arrives
    // with a file that has content and needs removing.
    return IFXFAILURE(written) ? written : g_manager.writeAnswer;
  }
};

// Clears the record and puts the recording manager in place of the real one until the end of the
// scope. Answers must be set after construction, which would otherwise wipe them.
class ScopedWriteManager {
 public:
  ScopedWriteManager() {
    g_manager = WriteManagerCalls();
    EXPECT_EQ(ComponentRegistry::SetFactoryOverride(CID_CIFXWriteManager, IFXMakeComponent<RecordingWriteManager>),
              IFX_SUCCESS);
  }
  ~ScopedWriteManager() { ComponentRegistry::SetFactoryOverride(CID_CIFXWriteManager, nullptr); }
  // A copy would lift the replacement when destroyed, while the first object still counted on it.
  ScopedWriteManager(const ScopedWriteManager&) = delete;
  ScopedWriteManager& operator=(const ScopedWriteManager&) = delete;
};

TEST_F(SceneBuilderWrite, GeometryAndMotionsAtFullQualityTheClampedValueUnderTheTextureMask) {
  ScopedWriteManager recording;
  const std::filesystem::path output = m_folder.Path() / "yard.w3d";
  using Qualities = std::vector<std::pair<U32, U32>>;
  m_builder.quality = 75.9;
  ASSERT_EQ(m_builder.Write(output.string()), IFX_SUCCESS);  // the texture mask's refusal is no failure
  // Models and motions get 1000 whatever the builder's quality is. Only the texture mask receives
  // the clamped value, 75.9 cut to 75, and it is asked for last.
  EXPECT_EQ(g_manager.qualities, (Qualities{{1000, kModelQuality}, {1000, kMotionQuality}, {75, kTextureQuality}}));
  EXPECT_EQ(g_manager.flags, 0xFFFFu);
  EXPECT_EQ(std::filesystem::file_size(output), 4u);

  // The record is cleared between the two writes, so the last quality read below can only come
  // from the second.
  g_manager = WriteManagerCalls();
  g_manager.textureQualityAnswer = IFX_SUCCESS;
  m_builder.quality = 300.0;
  ASSERT_EQ(m_builder.Write(output.string()), IFX_SUCCESS);
  EXPECT_EQ(g_manager.qualities.back(), (std::pair<U32, U32>{100, kTextureQuality}));
}

TEST_F(SceneBuilderWrite, AFailureOfTheWriteManagerIsReturnedAndTheFileRemoved) {
  ScopedWriteManager recording;
  const std::filesystem::path output = m_folder.Path() / "yard.w3d";
  g_manager.writeAnswer = IFX_E_WRITE_ERROR;
  EXPECT_EQ(m_builder.Write(output.string()), IFX_E_WRITE_ERROR);
  EXPECT_FALSE(std::filesystem::exists(output));
  // A failure before the file is opened leaves an older file alone.
  WriteFile(output, "older");
  g_manager = WriteManagerCalls();
  // Unlike the "not supported" answer, this one does stop the write. The old content below shows
  // that qualities are set before the output file is opened, at which point that content would be
  // lost.
  g_manager.textureQualityAnswer = IFX_E_NOT_SET_UP;
  EXPECT_EQ(m_builder.Write(output.string()), IFX_E_NOT_SET_UP);
  EXPECT_EQ(ReadFile(output), "older");
}

// The KMZ road writes the package with the KMZ writer; the writer's first
// failure is returned and leaves no file.
TEST_F(SceneBuilderWrite, TheKmzRoadWritesAPackageAndReturnsTheWritersFirstFailure) {
  // Keeps the scratch files of the package inside this test's folder, which is removed with the
  // test.
  const ScopedEnvironment tmpdir("TMPDIR", m_folder.Path().string());
  // Drops a scratch folder that an earlier test may have left, so that this one starts under the
  // folder just set.
  DeleteScratchFolder();
  BuildScene();
  const std::filesystem::path output = m_folder.Path() / "city.kmz";
  ASSERT_EQ(m_builder.Write(output.string()), IFX_SUCCESS);
  // A ZIP archive starts with the signature of its first local file header.
  EXPECT_EQ(ReadFile(output).substr(0, 4), std::string("PK\x03\x04", 4));
  const std::filesystem::path nowhere = m_folder.Path() / "missing" / "city.KMZ";
  EXPECT_EQ(m_builder.Write(nowhere.string()), IFX_E_FILE_ERROR);
  EXPECT_FALSE(std::filesystem::exists(nowhere.parent_path()));
  // Done while TMPDIR still has the test's value, since the scoped setting ends only when the
  // function returns.
  DeleteScratchFolder();
}

// ---------------------------------------------------------------------------
// Initialize failing half-way

// A scene graph whose palettes are real, except the one asked to fail.
class HalfSceneGraph final : public IFXComponent<HalfSceneGraph, fakes::LoggingMarker<IFXSceneGraph>> {
 public:
  using Answered = IFXInterfaceList<IFXSceneGraph, IFXMarker>;
  // The palette that is refused. A test can choose another before the builder initialises.
  ScenePalette failing = kShaderPalette;
  IFXPtr<IFXPalette> palettes[kScenePaletteCount];

  HalfSceneGraph() {
    for (auto& palette : palettes) {
      EXPECT_EQ(IFXCreateComponent(CID_CIFXPalette, palette), IFX_SUCCESS);
      EXPECT_EQ(palette->Initialize(4, 0), IFX_SUCCESS);
    }
  }
  IFXRESULT GetPalette(ScenePalette index, IFXPalette** out) override {
    // Fails without writing `out`, so the builder's pointer for this palette must stay null.
    if (index == failing) return IFX_E_BAD_INDEX;
    *out = palettes[index].Get();
    (*out)->AddRef();
    return IFX_SUCCESS;
  }
  // Calls the tests do not need answer "not set up", a code that differs from the bad index
  // expected when a palette fails.
  IFXRESULT GetDebugFlags(U32*) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT SetDebugFlags(U32) override { return IFX_E_NOT_SET_UP; }
  U32 GetCurrentMark() override { return 1; }
  IFXRESULT AdvanceMark() override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetMeshFactory(MeshFactory**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT Initialize(IFXCoreServices*) override { return IFX_SUCCESS; }
  IFXRESULT GetParticleShader(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetCoreServices(IFXCoreServices**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetTextureManager(IFXTextureManager**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetSceneOption(I32*) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT SetSceneOption(I32) override { return IFX_E_NOT_SET_UP; }
};

class HalfCoreServices final : public IFXComponent<HalfCoreServices, IFXCoreServices> {
 public:
  IFXPtr<IFXSceneGraph> sceneGraph;
  IFXPtr<IFXLanguageTools> languageTools;
  bool languageToolsFail = false;

  IFXRESULT Initialize() override { return IFX_SUCCESS; }
  IFXRESULT GetScheduler(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  // QueryInterface adds the reference that the caller receives, so what the builder takes can be
  // counted at the end.
  IFXRESULT GetSceneGraph(const IFXIID& iid, void** out) override { return sceneGraph->QueryInterface(iid, out); }
  IFXRESULT GetDataBlockQueue(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetImageTools(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetWeakReference(IFXCoreServices**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetLanguageTools(const IFXIID& iid, void** out) override {
    if (languageToolsFail) return IFX_E_NOT_SET_UP;
    return languageTools->QueryInterface(iid, out);
  }
  IFXRESULT GetModeValue(I32*) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT SetModeValue(I32) override { return IFX_E_NOT_SET_UP; }
};

// A plain pointer that holds no reference and so leaves the counts below unchanged. It is global
// because a factory function gets no argument that could carry the object.
HalfCoreServices* g_half = nullptr;

// Returns the same object for each request instead of making a new one, so the test and the
// builder share it.
IFXRESULT HandOutHalfCoreServices(const IFXIID& iid, void** out) { return g_half->QueryInterface(iid, out); }

class HalfInitialize : public ::testing::Test {
 protected:
  HalfInitialize() {
    EXPECT_EQ(IFXMakeComponent<HalfCoreServices>(IID_IFXCoreServices, m_core.Receive()), IFX_SUCCESS);
    EXPECT_EQ(IFXMakeComponent<HalfSceneGraph>(IID_IFXSceneGraph, m_sceneGraph.Receive()), IFX_SUCCESS);
    EXPECT_EQ(IFXMakeComponent<fakes::FakeLanguageTools>(IID_IFXLanguageTools, m_tools.Receive()), IFX_SUCCESS);
    // The cast is valid because the object was made as this very class two statements above the
    // tools.
    g_half = static_cast<HalfCoreServices*>(m_core.Get());
    g_half->sceneGraph = m_sceneGraph;
    g_half->languageTools = m_tools;
    // Comes last: the factory dereferences g_half, and the object must already hold the scene
    // graph and the tools it gives out.
    EXPECT_EQ(ComponentRegistry::SetFactoryOverride(CID_CIFXCoreServices, HandOutHalfCoreServices), IFX_SUCCESS);
  }
  ~HalfInitialize() override {
    // The replacement is lifted before g_half is cleared, so the factory is never registered with
    // a null pointer behind it.
    ComponentRegistry::SetFactoryOverride(CID_CIFXCoreServices, nullptr);
    g_half = nullptr;
  }
  HalfSceneGraph& SceneGraph() { return *static_cast<HalfSceneGraph*>(m_sceneGraph.Get()); }
  // Every object back to the references the test holds.
  void ExpectOnlyTheTestHolds() {
    // One reference to the core services is the fixture's member. The scene graph has a second in
    // the core services, and each palette has the one in the scene graph's array. A higher number
    // means that the builder did not let go.
    EXPECT_EQ(References(m_core.Get()), 1u);
    EXPECT_EQ(References(m_sceneGraph.Get()), 2u);  // the test and the core services
    for (auto& palette : SceneGraph().palettes) EXPECT_EQ(References(palette.Get()), 1u);
  }

  IFXPtr<IFXCoreServices> m_core;
  IFXPtr<IFXSceneGraph> m_sceneGraph;
  IFXPtr<IFXLanguageTools> m_tools;
};

TEST_F(HalfInitialize, APaletteThatFailsLeavesTheEarlierOnesHeldUntilTheBuilderGoes) {
  {
    // The inner block ends the builder's life before the references are counted. The same
    // arrangement is used in the next test.
    SceneBuilder builder;
    EXPECT_EQ(builder.Initialize(), IFX_E_BAD_INDEX);
    EXPECT_EQ(builder.coreServices.Get(), m_core.Get());
    EXPECT_TRUE(builder.sceneGraph);
    EXPECT_EQ(builder.nodePalette.Get(), SceneGraph().palettes[kNodePalette].Get());
    // Node, model and light palettes were fetched before the failing shader palette. The four in
    // the next line are null, since fetching stops at the first failure.
    EXPECT_TRUE(builder.modelPalette && builder.lightPalette);
    EXPECT_FALSE(builder.shaderPalette || builder.materialPalette || builder.texturePalette || builder.motionPalette);
    // One reference from the scene graph's array and one from the builder, which keeps what it got
    // even though Initialize failed.
    EXPECT_EQ(References(SceneGraph().palettes[kNodePalette].Get()), 2u);
  }
  ExpectOnlyTheTestHolds();
}

TEST_F(HalfInitialize, MissingLanguageToolsStopItBeforeTheSceneGraph) {
  g_half->languageToolsFail = true;
  {
    SceneBuilder builder;
    EXPECT_EQ(builder.Initialize(), IFX_E_NOT_SET_UP);
    EXPECT_TRUE(builder.coreServices);
    // The core services are held but the scene graph is not, which places the language tools
    // between the two in the order of initialisation.
    EXPECT_FALSE(builder.sceneGraph || builder.nodePalette);
  }
  ExpectOnlyTheTestHolds();
}

}  // namespace
