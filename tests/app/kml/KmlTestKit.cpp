/*
 * Shared support for the KML tests: it writes small KML and COLLADA documents, runs a converter on
 * them and reads back the scene. RecordingConverter replaces the costly steps, so a run notes each
 * shader, texture and mesh it is asked for and puts light substitutes into the real palettes, and
 * the final write is only counted. RunConverter captures the result and both output streams. After
 * that, DescribeNode and its companions look nodes, shaders and materials up by name, so they need
 * a run that has set up the palettes.
 */
#include "KmlTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "IFXAuthorMesh.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXIdentity.h"
#include "IFXLight.h"
#include "IFXMaterialResource.h"
#include "IFXModel.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXNode.h"
#include "IFXPalette.h"
#include "IFXShaderLitTexture.h"
#include "IFXStyle.h"
#include "IFXView.h"
#include "KitString.h"
#include "ProgressiveFixture.h"
#include "ResolutionController.h"
#include "TextureImage.h"

namespace fs = std::filesystem;

// Returns void because ASSERT_TRUE can only be used in such a function. A failure ends this
// function alone; the calling test goes on with the failure recorded. Binary mode keeps the line
// ends as given, so positions in error messages are the same on every platform.
void WriteText(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file << content;
  ASSERT_TRUE(file.good()) << path;
}

fs::path DataFile(const std::string& relative) { return SourceFolder() / "tests" / "data" / relative; }

// ---------------------------------------------------------------------------
// The recording converter

namespace {

std::string NameAt(IFXPalette& palette, U32 index) {
  KitString name;
  if (IFXFAILURE(palette.GetName(index, &name))) return "<none>";
  return name.CStr();
}

// A model resource with `meshes` meshes of one triangle each, as a compiled
// one would have for that many materials; its styles follow the meshes.
IFXRESULT MakeModelResource(IFXSceneGraph* sceneGraph, U32 meshes, IFXPtr<IFXModelResource>& resource) {
  std::vector<F32> positions;
  std::vector<AuthorTriangle> triangles;
  // Mesh m is one triangle moved m units along x, with positions and material of its own. For m =
  // 1 the corners are (1, 0, 0), (2, 0, 0) and (1, 1, 0), with indices 3, 4, 5 and material 1.
  for (U32 m = 0; m < meshes; ++m) {
    const F32 x = static_cast<F32>(m);
    positions.insert(positions.end(), {x, 0.0f, 0.0f, x + 1.0f, 0.0f, 0.0f, x, 1.0f, 0.0f});
    triangles.push_back({3 * m, 3 * m + 1, 3 * m + 2, m});
  }
  std::unique_ptr<ProgressiveFixture> fixture = MakeProgressive(positions, triangles, meshes);
  IFXPtr<IFXModelData> data;
  IFXRESULT result = IFXCreateComponent(CID_CIFXModelResource, resource);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXModelData, data);
  if (IFXSUCCESS(result)) result = resource->SetSceneGraph(sceneGraph);
  // A plain pointer that this function has to destroy until SetModelData takes it. From there on
  // it is left alone, whatever that call returns; each failure before it ends at the destroy call
  // below.
  ResolutionController* controller = CreateResolutionController();
  // The controller is initialized while the fixture still holds the group and the records. The
  // next two steps release both to the model data, after which the fixture can no longer supply
  // them.
  if (IFXSUCCESS(result)) result = controller->Initialize(fixture->group.get(), fixture->records.get());
  if (IFXSUCCESS(result)) result = data->SetUpdateRecordGroup(fixture->records.release());
  if (IFXSUCCESS(result)) result = data->SetMeshGroup(fixture->group.release(), sceneGraph);
  if (IFXSUCCESS(result)) return resource->SetModelData(data.Get(), controller, nullptr);
  DestroyResolutionController(controller);
  return result;
}

// Copies every array out of the mesh, so the record can still be read when the converter has let
// the mesh go. Positions, normals and texture coordinates have separate index lists, and only
// texture layer 0 is read.
RecordedMesh ReadAuthorMesh(const std::string& name, IFXAuthorMesh& mesh) {
  RecordedMesh recorded;
  recorded.name = name;
  mesh.GetDescriptor(&recorded.desc);
  for (U32 i = 0; i < recorded.desc.positionCount; ++i) {
    const F32* p = mesh.GetPosition(i);
    recorded.positions.push_back({p[0], p[1], p[2]});
  }
  for (U32 i = 0; i < recorded.desc.normalCount; ++i) {
    const F32* n = mesh.GetNormal(i);
    recorded.normals.push_back({n[0], n[1], n[2]});
  }
  for (U32 i = 0; i < recorded.desc.TexCoordCount(0); ++i) {
    const F32* t = mesh.GetTexCoord(i, 0);
    recorded.texCoords.push_back({t[0], t[1]});
  }
  for (U32 i = 0; i < recorded.desc.faceCount; ++i) {
    // One entry per face is added to each of the four lists, so the same position in them speaks
    // of the same face.
    AuthorFaceRef face;
    mesh.GetFace(i, &face);
    recorded.positionIndices.push_back({face.PositionIndex(0), face.PositionIndex(1), face.PositionIndex(2)});
    recorded.normalIndices.push_back({face.NormalIndex(0), face.NormalIndex(1), face.NormalIndex(2)});
    recorded.texCoordIndices.push_back(
        {face.TexCoordIndex(0, 0), face.TexCoordIndex(1, 0), face.TexCoordIndex(2, 0)});
    recorded.materials.push_back(face.MaterialIndex());
  }
  return recorded;
}

}  // namespace

// Gives the first mesh recorded under the name, or null if there is none. The pointer leads into
// `meshes`, and a later recording may move its elements, so it should not be kept across another
// run.
const RecordedMesh* RecordingConverter::Mesh(const std::string& name) const {
  for (const RecordedMesh& mesh : meshes) {
    if (mesh.name == name) return &mesh;
  }
  return nullptr;
}

IFXRESULT RecordingConverter::MakeShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* shader,
                                         IFXPtr<IFXMaterialResource>* material) {
  // Noted before the failure check, so a test also sees the shader that was made to fail.
  shaders.push_back(name);
  if (name == failingShader) return IFX_E_OUT_OF_RANGE;
  IFXPtr<IFXShaderLitTexture> made;
  U32 entry = 0;
  IFXRESULT result = IFXCreateComponent(CID_CIFXShaderLitTexture, made);
  if (IFXSUCCESS(result)) result = made->SetSceneGraph(builder.sceneGraph.Get());
  if (IFXSUCCESS(result)) result = builder.shaderPalette->AddByText(name.c_str(), &entry);
  // The entry in the palette is needed before the material is added, so that the shader can be
  // found by name as one from the builder would be. Each step runs only if the one before it
  // succeeded.
  if (IFXSUCCESS(result)) result = builder.shaderPalette->SetResource(entry, IFXIdentityOf(made.Get()));
  U32 materialIndex = 0;
  if (IFXSUCCESS(result)) result = builder.AddMaterial(name, &materialIndex, material);
  // As the builder's own shaders: their material, and only its channel on.
  if (IFXSUCCESS(result)) result = made->SetMaterialID(materialIndex);
  if (IFXSUCCESS(result)) result = made->SetChannels(kChannelMaterial);
  // The out arguments are written only once everything has succeeded, and either of them may be
  // null.
  if (IFXSUCCESS(result)) {
    if (index) *index = entry;
    if (shader) *shader = made;
  }
  return result;
}

IFXRESULT RecordingConverter::MakeTexture(const std::string& name, const TextureImage& image, U32* index) {
  // Keeps the name, size and channel count but not the pixels. The palette gets a name without a
  // resource, which is enough to hand out a valid index.
  textures.push_back({name, image.width, image.height, image.channels});
  U32 entry = 0;
  const IFXRESULT result = builder.texturePalette->AddByText(name.c_str(), &entry);
  if (IFXSUCCESS(result) && index) *index = entry;
  return result;
}

IFXRESULT RecordingConverter::CompileGeometry(const std::string& name, IFXAuthorMeshGroup* group, U32* index) {
  // Adopt takes over the reference that GetMesh hands out instead of adding another. Only the
  // first mesh of the group is looked at.
  IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(0));
  if (!mesh) return IFX_E_NOT_SET_UP;
  // Recorded before the failure check, so the input of a geometry that is made to fail can still
  // be examined.
  meshes.push_back(ReadAuthorMesh(name, *mesh));
  if (name == failingGeometry) return IFX_E_OUT_OF_RANGE;
  const std::vector<U32>& materials = meshes.back().materials;
  // One mesh for each material index up to the highest one used: indices 0, 2, 2 give 3 meshes,
  // although 1 does not occur. A geometry without faces still gets one mesh.
  const U32 meshCount = materials.empty() ? 1 : *std::max_element(materials.begin(), materials.end()) + 1;
  IFXPtr<IFXModelResource> resource;
  U32 entry = 0;
  IFXRESULT result = MakeModelResource(builder.sceneGraph.Get(), meshCount, resource);
  if (IFXSUCCESS(result)) result = builder.modelPalette->AddByText(name.c_str(), &entry);
  if (IFXSUCCESS(result)) result = builder.modelPalette->SetResource(entry, IFXIdentityOf(resource.Get()));
  if (IFXSUCCESS(result) && index) *index = entry;
  return result;
}

// The shader arrives without its name, so the palette is searched for the object itself, by its
// identity. The base class is still called, so the shader really receives the texture and can be
// checked through ShaderOf.
IFXRESULT RecordingConverter::SetBaseTexture(IFXShaderLitTexture& shader, U32 textureId) {
  U32 entry = 0;
  const IFXRESULT found = builder.shaderPalette->FindByResource(IFXIdentityOf(&shader), &entry);
  baseTextures.emplace_back(IFXSUCCESS(found) ? NameAt(*builder.shaderPalette, entry) : "<unknown>", textureId);
  return KMLConverter::SetBaseTexture(shader, textureId);
}

// Counts the call in place of writing, so a test can tell that the run came as far as its output
// without a file being made.
IFXRESULT RecordingConverter::WriteScene(const std::string& /*output*/) {
  ++KmlTestEngine::writes;
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Runs

int KmlTestEngine::writes = 0;

// The counter is static and would carry over between tests, so each new engine sets it back to 0.
KmlTestEngine::KmlTestEngine() { writes = 0; }

// Both captures are ended after the run, which also returns their text. What the converter prints
// is therefore not shown on the console but left to the test to compare. The output path lies
// beside the KML document.
ConversionRun RunConverter(KMLConverter& converter, const fs::path& kml) {
  ConversionRun run;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.result = converter.Run(kml.string(), (kml.parent_path() / "out.kmz").string());
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

// ---------------------------------------------------------------------------
// Looking into the scene

std::vector<std::string> PaletteNames(IFXPalette& palette) {
  std::vector<std::string> names;
  U32 index = 0;
  // The walk ends at the first result that is not a success, so an empty palette gives an empty
  // list.
  for (IFXRESULT walk = palette.First(&index); IFXSUCCESS(walk); walk = palette.Next(&index)) {
    names.push_back(NameAt(palette, index));
  }
  return names;
}

namespace {

// The kind is told by which interface the node answers to. "Group" is what remains when it is none
// of the other three.
std::string KindOf(IFXBaseInterface* node) {
  IFXPtr<IFXModel> model;
  IFXPtr<IFXView> view;
  IFXPtr<IFXLight> light;
  if (IFXSUCCESS(IFXQuery(node, model))) return "Model";
  if (IFXSUCCESS(IFXQuery(node, view))) return "View";
  if (IFXSUCCESS(IFXQuery(node, light))) return "Light";
  return "Group";
}

// A model's shaders are reached in steps: its resource, the resource's style palette, the style
// filed there under the node's name, and that style's shader indices. A failure on the way gives
// an empty list, but resourceName is set as soon as the index is known.
std::vector<std::string> StyleShaders(SceneBuilder& builder, IFXModel& model, const std::string& name,
                                      std::string& resourceName) {
  std::vector<std::string> shaders;
  U32 resourceIndex = 0;
  IFXPtr<IFXModelResource> resource;
  IFXPtr<IFXPalette> styles;
  U32 styleIndex = 0;
  IFXPtr<IFXStyle> style;
  if (IFXFAILURE(model.GetResourceIndex(&resourceIndex))) return shaders;
  resourceName = NameAt(*builder.modelPalette, resourceIndex);
  // Each out argument is filled when its statement ends: one call a statement.
  IFXRESULT result = builder.modelPalette->GetResourceInterface(resourceIndex, IID_IFXModelResource, resource.Receive());
  if (IFXSUCCESS(result)) result = resource->GetStylePalette(styles.ReceiveTyped());
  if (IFXSUCCESS(result)) result = styles->FindByText(name.c_str(), &styleIndex);
  if (IFXSUCCESS(result)) result = styles->GetResourceInterface(styleIndex, IID_IFXStyle, style.Receive());
  if (IFXFAILURE(result)) return shaders;
  U32 shader = 0;
  // GetShaderIndex fails for the first index past the end, and that ends the loop.
  for (U32 i = 0; IFXSUCCESS(style->GetShaderIndex(i, &shader)); ++i) {
    shaders.push_back(NameAt(*builder.shaderPalette, shader));
  }
  return shaders;
}

}  // namespace

// A name that is not in the palette gives a view with found left unset, so a test can also ask for
// nodes that must not exist.
NodeView DescribeNode(SceneBuilder& builder, const std::string& name) {
  NodeView view;
  U32 index = 0;
  IFXPtr<IFXNode> node;
  IFXRESULT result = builder.nodePalette->FindByText(name.c_str(), &index);
  if (IFXSUCCESS(result)) result = builder.nodePalette->GetResourceInterface(index, IID_IFXNode, node.Receive());
  if (IFXFAILURE(result)) return view;
  view.found = true;
  view.kind = KindOf(node.Get());
  IFXNode* parent = nullptr;
  U32 parentIndex = 0;
  if (IFXSUCCESS(node->GetParent(&parent)) && parent) {
    // Constructing the pointer adds a reference that its destructor gives back. Adopt would
    // release one that was never handed out.
    const IFXPtr<IFXNode> held(parent);  // GetParent hands out no reference
    if (IFXSUCCESS(builder.nodePalette->FindByResource(IFXIdentityOf(held.Get()), &parentIndex))) {
      view.parent = NameAt(*builder.nodePalette, parentIndex);
    }
  }
  node->GetMatrix(&view.matrix);
  IFXPtr<IFXModel> model;
  // Only models have shaders and a resource; for other nodes both stay empty.
  if (IFXSUCCESS(node.Query(model))) view.shaders = StyleShaders(builder, *model, name, view.resource);
  return view;
}

// Gives a null pointer when no shader has the name, so a test should check the result before using
// it.
IFXPtr<IFXShaderLitTexture> ShaderOf(SceneBuilder& builder, const std::string& name) {
  IFXPtr<IFXShaderLitTexture> shader;
  U32 index = 0;
  if (IFXSUCCESS(builder.shaderPalette->FindByText(name.c_str(), &index))) {
    builder.shaderPalette->GetResourceInterface(index, IID_IFXShaderLitTexture, shader.Receive());
  }
  return shader;
}

IFXPtr<IFXMaterialResource> MaterialOf(SceneBuilder& builder, const std::string& shaderName) {
  IFXPtr<IFXMaterialResource> material;
  U32 index = 0;
  // The builder files a shader's material under the shader's name followed by "mat", so
  // "first.red" is looked up as "first.redmat".
  if (IFXSUCCESS(builder.materialPalette->FindByText((shaderName + "mat").c_str(), &index))) {
    builder.materialPalette->GetResourceInterface(index, IID_IFXMaterialResource, material.Receive());
  }
  return material;
}

::testing::AssertionResult MatricesNear(const Matrix4x4& actual, const Matrix4x4& expected, F32 tolerance) {
  for (U32 r = 0; r < 4; ++r) {
    for (U32 c = 0; c < 4; ++c) {
      // The first element beyond the tolerance is reported, going row by row. A tolerance of 0
      // asks for equal values.
      if (std::fabs(actual.At(r, c) - expected.At(r, c)) > tolerance) {
        return ::testing::AssertionFailure() << "element (" << r << ", " << c << "): " << actual.At(r, c)
                                             << " instead of " << expected.At(r, c);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Documents made to order

std::string Collada(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA version=\"1.4.1\">" + body + "</COLLADA>\n";
}

// The id also forms the ids of the position source and the vertices element, so the primitives
// must be made with the same id for their "-vtx" reference to resolve. `more` is placed between
// the two, where further sources belong.
std::string Geometry(const std::string& id, const std::string& positions, const std::string& primitives,
                     const std::string& more) {
  return "<geometry id=\"" + id + "\"><mesh><source id=\"" + id + "-pos\"><float_array>" + positions +
         "</float_array></source>" + more + "<vertices id=\"" + id + "-vtx\"><input semantic=\"POSITION\" source=\"#" +
         id + "-pos\"/></vertices>" + primitives + "</mesh></geometry>";
}

// The only input is VERTEX at offset 0, so there is one index per corner and "0 1 2" is one
// triangle. The material is the symbol that a node can bind.
std::string Triangles(const std::string& id, const std::string& material, const std::string& p) {
  return "<triangles material=\"" + material + "\"><input semantic=\"VERTEX\" source=\"#" + id +
         "-vtx\" offset=\"0\"/><p>" + p + "</p></triangles>";
}

std::string Library(const char* library, const std::string& elements) {
  return std::string("<") + library + ">" + elements + "</" + library + ">";
}

std::string VisualScene(const std::string& nodes, const std::string& id) {
  return "<library_visual_scenes><visual_scene id=\"" + id + "\">" + nodes + "</visual_scene></library_visual_scenes>";
}

std::string PhongEffect(const std::string& id, const std::string& children) {
  return "<effect id=\"" + id + "\"><profile_COMMON><technique sid=\"common\"><phong>" + children +
         "</phong></technique></profile_COMMON></effect>";
}

std::string Material(const std::string& id, const std::string& name, const std::string& effect) {
  // An empty name leaves the attribute out altogether, which is not the same document as one with
  // name="".
  const std::string named = name.empty() ? "" : " name=\"" + name + "\"";
  return "<material id=\"" + id + "\"" + named + "><instance_effect url=\"#" + effect + "\"/></material>";
}

// Holds neither a LookAt nor a Location, so a run on it makes no camera.
std::string OneModelKml(const std::string& id, const std::string& href) {
  return "<kml><Document><Placemark><Model id=\"" + id + "\"><Link><href>" + href +
         "</href></Link></Model></Placemark></Document></kml>\n";
}

// Replaces any doc.kml of an earlier run but keeps the converter, and with it what that run left
// there. A test that needs a fresh state sets a new converter first.
ConversionRun KmlReaderTest::Run(const std::string& kml) {
  WriteText(Folder() / "doc.kml", kml);
  return RunConverter(*converter, Folder() / "doc.kml");
}

// Overwrites a model.dae that is already in the folder, then runs a document that refers to it.
ConversionRun KmlReaderTest::RunModel(const std::string& collada, const std::string& id) {
  WriteText(Folder() / "model.dae", collada);
  return Run(OneModelKml(id, "model.dae"));
}
