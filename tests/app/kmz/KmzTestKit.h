#pragma once
// Scenes for the KMZ writer's tests: built through a SceneBuilder, with the
// parts the builder cannot make yet (textures, shaders, model resources)
// made directly with the engine's components, every number known. And the
// archive read back with minizip.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FileTestKit.h"
#include "IFXMaterialResource.h"
#include "IFXModelResource.h"
#include "IFXPtr.h"
#include "IFXShaderLitTexture.h"
#include "Matrix4x4.h"
#include "ProgressiveFixture.h"
#include "SceneBuilder.h"
#include "TestPaths.h"
#include "TextureImageDesc.h"

namespace kmz_kit {

// One render mesh by hand. Empty normals or texture coordinates: the mesh
// has none; `diffuse` adds a colour word to every vertex (wider vertices).
struct HandMesh {
  std::vector<F32> positions;  // x, y, z per vertex
  std::vector<F32> normals;    // x, y, z per vertex
  std::vector<F32> texCoords;  // u, v per vertex
  std::vector<U32> faces;      // three corners per face
  bool diffuse = false;
};

NodeDesc Desc(const std::string& name, const std::string& parent, const Matrix4x4& matrix = Matrix4x4());
Matrix4x4 Translation(F32 x, F32 y, F32 z);

// A builder set up as a converter leaves it before reading (Initialize,
// default reflectivity 0), with the image tools ready to decode textures.
class KmzScene {
 public:
  KmzScene();
  KmzScene(const KmzScene&) = delete;
  KmzScene& operator=(const KmzScene&) = delete;

  // A texture as the builder makes it: its pixels set at the quality and
  // compressed at once. `channels` may be 1, 3 or 4.
  U32 AddTexture(const std::string& name, U32 width, U32 height, U32 channels, const std::vector<U8>& pixels,
                 U8 quality = 100);
  // A lit-texture shader with its own material (name + "mat"); a texture
  // index other than 0 becomes its Base texture.
  U32 AddShader(const std::string& name, U32 texture, IFXPtr<IFXMaterialResource>* material = nullptr);
  // A model resource holding these meshes at full resolution (no steps).
  U32 AddResource(const std::string& name, const std::vector<HandMesh>& meshes);
  // A model resource with resolution steps, standing at its lowest
  // resolution.
  U32 AddResource(const std::string& name, std::unique_ptr<ProgressiveFixture> fixture);
  IFXPtr<IFXModelResource> Resource(U32 index);

  SceneBuilder builder;
};

// Keeps the run's scratch folder inside a folder of the test (TMPDIR) and
// removes it at the end.
class ScopedKmzRun {
 public:
  ScopedKmzRun();
  ~ScopedKmzRun();
  ScopedKmzRun(const ScopedKmzRun&) = delete;
  ScopedKmzRun& operator=(const ScopedKmzRun&) = delete;
  // The scratch folder's KMZ staging level.
  std::filesystem::path Staging() const;
  const std::filesystem::path& Temp() const { return m_temp.Path(); }

 private:
  TempTestFolder m_temp;
  ScopedEnvironment m_tmpdir;
};

struct ArchiveEntry {
  std::string name;
  int method = -1;          // 8: deflated
  unsigned long crc = 0;    // as stored
  unsigned long dosDate = 0;
  unsigned long externalAttributes = 0;
  unsigned long flags = 0;  // general-purpose flags (0x800: the name is UTF-8)
  std::string content;
  bool crcMatches = false;  // the content's CRC-32 equals the stored one
};
// Every entry in archive order; empty when the archive cannot be read.
std::vector<ArchiveEntry> ReadArchive(const std::filesystem::path& archive);
std::vector<std::string> EntryNames(const std::vector<ArchiveEntry>& entries);

// The pixels of texture `index` as the engine hands them out (through its
// codec).
std::vector<U8> TexturePixels(SceneBuilder& builder, U32 index, TextureImageDesc& desc);

// width x height pixels of `channels` bytes, bytes varying.
std::vector<U8> Pattern(U32 width, U32 height, U32 channels, U32 seed = 3);

}  // namespace kmz_kit
