#pragma once
// Helpers of the KML reader's tests: a converter that records what it hands
// to the engine for shaders, textures and model resources (and makes them
// itself in the builder's palettes where the builder cannot yet: shaders,
// texture names and model resources of one triangle per material, so that
// the node reading binds to them as it would to compiled ones) and writes
// nothing, and looks into the scene the builder holds.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AuthorMeshDesc.h"
#include "ComponentRegistry.h"
#include "KMLConverter.h"
#include "Matrix4x4.h"
#include "TestPaths.h"

class IFXMaterialResource;
class IFXPalette;
class IFXShaderLitTexture;

// ---------------------------------------------------------------------------
// Files

void WriteText(const std::filesystem::path& path, const std::string& content);
// A test data file: tests/data/<relative>.
std::filesystem::path DataFile(const std::string& relative);

// ---------------------------------------------------------------------------
// The recording converter

// An author mesh as the reader handed it to the compiler.
struct RecordedMesh {
  std::string name;
  AuthorMeshDesc desc;
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<TexCoordPair> texCoords;
  std::vector<std::array<U32, 3>> positionIndices;
  std::vector<std::array<U32, 3>> normalIndices;
  std::vector<std::array<U32, 3>> texCoordIndices;
  std::vector<U32> materials;
};

struct RecordedTexture {
  std::string name;
  U32 width = 0;
  U32 height = 0;
  U32 channels = 0;
};

class RecordingConverter final : public KMLConverter {
 public:
  std::vector<RecordedMesh> meshes;
  std::vector<RecordedTexture> textures;
  std::vector<std::string> shaders;
  // Shader name and texture index, per base texture set.
  std::vector<std::pair<std::string, U32>> baseTextures;
  // The shader or geometry of this name fails to be made.
  std::string failingShader;
  std::string failingGeometry;

  const RecordedMesh* Mesh(const std::string& name) const;

 protected:
  IFXRESULT MakeShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* shader,
                       IFXPtr<IFXMaterialResource>* material) override;
  IFXRESULT MakeTexture(const std::string& name, const TextureImage& image, U32* index) override;
  IFXRESULT CompileGeometry(const std::string& name, IFXAuthorMeshGroup* group, U32* index) override;
  IFXRESULT SetBaseTexture(IFXShaderLitTexture& shader, U32 textureId) override;
  // Counts the write in KmlTestEngine::writes.
  IFXRESULT WriteScene(const std::string& output) override;
};

// ---------------------------------------------------------------------------
// A conversion run in the test's own process

struct ConversionRun {
  IFXRESULT result = IFX_SUCCESS;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Counts the recording converters' writes.
class KmlTestEngine {
 public:
  KmlTestEngine();
  KmlTestEngine(const KmlTestEngine&) = delete;
  KmlTestEngine& operator=(const KmlTestEngine&) = delete;
  // How often a scene was written since this engine was made.
  static int writes;
};

// Runs the converter on the KML document (output "out.kmz" beside it, which a
// recording converter does not write), standard output and error captured.
ConversionRun RunConverter(KMLConverter& converter, const std::filesystem::path& kml);

// ---------------------------------------------------------------------------
// Looking into the scene

// Every name of the palette in entry order, the default entry first.
std::vector<std::string> PaletteNames(IFXPalette& palette);

struct NodeView {
  bool found = false;
  std::string kind;    // "Model", "Group", "View", "Light"
  std::string parent;  // the parent's palette name ("World" for the root)
  Matrix4x4 matrix;
  std::string resource;              // a model's resource name
  std::vector<std::string> shaders;  // a model's style, shader names
};
NodeView DescribeNode(SceneBuilder& builder, const std::string& name);

IFXPtr<IFXShaderLitTexture> ShaderOf(SceneBuilder& builder, const std::string& name);
// The material made with the shader `shaderName` ("<name>mat").
IFXPtr<IFXMaterialResource> MaterialOf(SceneBuilder& builder, const std::string& shaderName);

// Matrices equal within `tolerance` per element.
::testing::AssertionResult MatricesNear(const Matrix4x4& actual, const Matrix4x4& expected, F32 tolerance);

// ---------------------------------------------------------------------------
// Documents made to order

// A COLLADA document whose root holds `body`.
std::string Collada(const std::string& body);
// A geometry `id` of one mesh: positions (x y z ...) in source "<id>-pos"
// behind vertices "<id>-vtx", `more` (further sources) and `primitives`.
std::string Geometry(const std::string& id, const std::string& positions, const std::string& primitives,
                     const std::string& more = "");
// A triangles element of geometry `id` with only a VERTEX input at offset 0.
std::string Triangles(const std::string& id, const std::string& material, const std::string& p);
std::string Library(const char* library, const std::string& elements);
// library_visual_scenes with one visual_scene `id` holding `nodes`.
std::string VisualScene(const std::string& nodes, const std::string& id = "scene");
// A phong effect `id` with `children` in its technique, and a material
// `id`-mat named `name` (no name attribute when empty) that uses it.
std::string PhongEffect(const std::string& id, const std::string& children);
std::string Material(const std::string& id, const std::string& name, const std::string& effect);
// A KML document with one model `id` linking `href`.
std::string OneModelKml(const std::string& id, const std::string& href);

// A folder of one test, its converter and the engine it builds in.
class KmlReaderTest : public ::testing::Test {
 protected:
  // Writes doc.kml and runs the converter on it.
  ConversionRun Run(const std::string& kml);
  // Writes model.dae and runs a KML whose one model "m" links it.
  ConversionRun RunModel(const std::string& collada, const std::string& id = "m");
  SceneBuilder& Scene() { return converter->builder; }
  NodeView Node(const std::string& name) { return DescribeNode(converter->builder, name); }
  const std::filesystem::path& Folder() const { return folder.Path(); }

  KmlTestEngine engine;
  TempTestFolder folder;
  std::unique_ptr<RecordingConverter> converter = std::make_unique<RecordingConverter>();
};
