/*
 * Builds small engine scenes from known numbers and reads written archives back entry by entry.
 * The adding methods of KmzScene each make a component, fill it, enter it in the builder's
 * matching palette under a name and return the palette index. Later calls take that index, so a
 * texture goes in before the shader that uses it. Both ways of adding a model resource meet in
 * PlaceResource, which joins mesh group, update records and resolution controller. Engine results
 * are checked with EXPECT_EQ, which records a failure and carries on, so the first failure
 * reported is the one to look at.
 */
#include "KmzTestKit.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include <cstring>

#include "ComponentRegistry.h"
#include "IFXCoreServices.h"
#include "IFXIdentity.h"
#include "IFXLocalImageTools.h"
#include "IFXMarker.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXTextureImage.h"
#include "IFXTextureImageBlocks.h"
#include "IFXTextureManager.h"
#include "IFXTextureObject.h"
#include "MemoryHooks.h"
#include "MeshFactory.h"
#include "ResolutionController.h"
#include "TextureImageDesc.h"
#include "UpdateRecordTable.h"
#include "WorkingFolders.h"

namespace fs = std::filesystem;

namespace kmz_kit {

namespace {

// The function-local static is built at the first call and then shared by all meshes made here.
MeshFactory& Factory() {
  static MeshFactory factory(0);
  return factory;
}

// Copies `values` (`count` F32 per vertex) through the iterator.
void Fill(MeshIterator it, const std::vector<F32>& values, U32 count) {
  // The division rounds down: seven values at three per vertex fill two vertices and leave the
  // last value out. `count` must not be 0, and the mesh must have room for that many vertices.
  for (std::size_t v = 0; v < values.size() / count; ++v) {
    std::memcpy(it.Next(), values.data() + v * count, count * sizeof(F32));
  }
}

// The arrays that are filled decide the vertex layout, which must be known before Allocate. The
// vertex count comes from the positions alone, so normals and texture coordinates must cover the
// same number of vertices: nine position values make three vertices, which need nine normal values
// and six texture coordinates.
IFXMesh* MakeMesh(const HandMesh& hand) {
  MeshAttributes attributes = kMeshPositions;
  if (!hand.normals.empty()) attributes |= kMeshNormals;
  if (hand.diffuse) attributes |= kMeshDiffuse;
  if (!hand.texCoords.empty()) attributes |= MeshLayerBits(1);
  IFXMesh* mesh = Factory().CreateMesh();
  const auto vertices = static_cast<U32>(hand.positions.size() / 3);
  EXPECT_EQ(mesh->Allocate(attributes, vertices, static_cast<U32>(hand.faces.size() / 3)), IFX_SUCCESS);
  MeshIterator it;
  mesh->GetPositionIterator(it);
  Fill(it, hand.positions, 3);
  if (!hand.normals.empty()) {
    mesh->GetNormalIterator(it);
    Fill(it, hand.normals, 3);
  }
  if (!hand.texCoords.empty()) {
    mesh->GetTexCoordIterator(it, 0);
    Fill(it, hand.texCoords, 2);
  }
  if (hand.diffuse) {
    // A colour unlike any number written, so that reading it as a position
    // or normal would show.
    mesh->GetDiffuseIterator(it);
    for (U32 v = 0; v < vertices; ++v) *it.NextAs<U32>() = 0xDEADBEEF;
  }
  mesh->GetFaceIterator(it);
  // The indices go over as one block, so faces must lie in the mesh as three U32 each without
  // gaps. With no faces the copy is skipped, as data() of an empty vector may be null.
  if (!hand.faces.empty()) std::memcpy(it.GetPointer(), hand.faces.data(), hand.faces.size() * sizeof(U32));
  return mesh;
}

// Puts the model data with its group into a new resource named `name`.
U32 PlaceResource(SceneBuilder& builder, const std::string& name, IFXMeshGroup* group, UpdateRecordTable* records,
                  bool atLowest) {
  IFXPtr<IFXModelResource> resource;
  IFXPtr<IFXModelData> data;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXModelResource, resource), IFX_SUCCESS);
  EXPECT_EQ(IFXCreateComponent(CID_CIFXModelData, data), IFX_SUCCESS);
  EXPECT_EQ(resource->SetSceneGraph(builder.sceneGraph.Get()), IFX_SUCCESS);
  ResolutionController* controller = CreateResolutionController();
  // The controller and the model data below must be given the same group and records, or the
  // resolution would be changed on other meshes than those the resource shows.
  EXPECT_EQ(atLowest ? controller->InitializeAtLowest(group, records) : controller->Initialize(group, records),
            IFX_SUCCESS);
  EXPECT_EQ(data->SetUpdateRecordGroup(records), IFX_SUCCESS);
  EXPECT_EQ(data->SetMeshGroup(group, builder.sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_EQ(resource->SetModelData(data.Get(), controller, nullptr), IFX_SUCCESS);
  U32 index = 0;
  // The name gets its palette entry first; the index that comes back is what SetResource ties the
  // component to.
  EXPECT_EQ(builder.modelPalette->AddByText(name.c_str(), &index), IFX_SUCCESS);
  EXPECT_EQ(builder.modelPalette->SetResource(index, IFXIdentityOf(resource.Get())), IFX_SUCCESS);
  return index;
}

}  // namespace

NodeDesc Desc(const std::string& name, const std::string& parent, const Matrix4x4& matrix) {
  NodeDesc desc;
  desc.name = name;
  desc.parentName = parent;
  desc.matrix = matrix;
  return desc;
}

// Sets only the fourth element of the first three rows. The rest stays as the default constructor
// leaves it, so this is a pure translation only while that default is the identity.
Matrix4x4 Translation(F32 x, F32 y, F32 z) {
  Matrix4x4 matrix;
  matrix.At(0, 3) = x;
  matrix.At(1, 3) = y;
  matrix.At(2, 3) = z;
  return matrix;
}

// The builder is initialized first, because the core services used below and the palettes used by
// the adding methods are reached through it.
KmzScene::KmzScene() {
  EXPECT_EQ(builder.Initialize(), IFX_SUCCESS);
  EXPECT_EQ(builder.ClearDefaultReflectivity(), IFX_SUCCESS);
  IFXPtr<IFXLocalImageTools> tools;
  EXPECT_EQ(builder.coreServices->GetImageTools(IID_IFXLocalImageTools, tools.Receive()), IFX_SUCCESS);
  EXPECT_EQ(tools->Initialize(0, builder.coreServices.Get()), IFX_SUCCESS);
}

U32 KmzScene::AddTexture(const std::string& name, U32 width, U32 height, U32 channels,
                         const std::vector<U8>& pixels, U8 quality) {
  IFXPtr<IFXTextureManager> manager;
  IFXPtr<IFXTextureObject> object;
  IFXPtr<IFXMarker> marker;
  IFXPtr<IFXTextureImage> image;
  IFXPtr<IFXTextureImageBlocks> blocks;
  IFXPtr<IFXCoreServices> weak;
  EXPECT_EQ(builder.sceneGraph->GetTextureManager(manager.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(manager->CreateTextureObject(object.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(object.Query(marker), IFX_SUCCESS);
  EXPECT_EQ(marker->SetSceneGraph(builder.sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_EQ(manager->CreateTextureImage(object.Get(), 5, image.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(image.Query(blocks), IFX_SUCCESS);
  EXPECT_EQ(builder.coreServices->GetWeakReference(weak.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(blocks->Initialize(weak.Get()), IFX_SUCCESS);
  TextureImageDesc desc;
  EXPECT_EQ(desc.name.Assign(name.c_str()), IFX_SUCCESS);
  desc.width = width;
  desc.height = height;
  desc.format = static_cast<U8>(channels);
  // SetImage gets only the address of the pixels, so the vector must hold at least this many
  // bytes: 16 x 32 with 3 channels needs 1536.
  desc.byteSize = width * height * channels;
  desc.quality = quality;
  EXPECT_EQ(image->SetImage(&desc, pixels.data()), IFX_SUCCESS);
  // Follows SetImage, since there must be pixels to compress. Tests therefore compare with what
  // TexturePixels returns, not with the bytes passed in.
  EXPECT_EQ(image->SetCompressed(1), IFX_SUCCESS);
  U32 index = 0;
  EXPECT_EQ(builder.texturePalette->AddByText(name.c_str(), &index), IFX_SUCCESS);
  EXPECT_EQ(builder.texturePalette->SetResource(index, IFXIdentityOf(object.Get())), IFX_SUCCESS);
  return index;
}

U32 KmzScene::AddShader(const std::string& name, U32 texture, IFXPtr<IFXMaterialResource>* material) {
  IFXPtr<IFXShaderLitTexture> shader;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXShaderLitTexture, shader), IFX_SUCCESS);
  EXPECT_EQ(shader->SetSceneGraph(builder.sceneGraph.Get()), IFX_SUCCESS);
  U32 materialIndex = 0;
  EXPECT_EQ(builder.AddMaterial(name, &materialIndex, material), IFX_SUCCESS);
  EXPECT_EQ(shader->SetMaterialID(materialIndex), IFX_SUCCESS);
  // Index 0 is the palette's default entry and stands for no texture here: the shader then has the
  // material channel alone, although the texture ID is still set, to 0.
  EXPECT_EQ(shader->SetChannels(texture != 0 ? kChannelMaterial | kChannelBase : kChannelMaterial), IFX_SUCCESS);
  EXPECT_EQ(shader->SetTextureID(kChannelBase, texture), IFX_SUCCESS);
  U32 index = 0;
  EXPECT_EQ(builder.shaderPalette->AddByText(name.c_str(), &index), IFX_SUCCESS);
  EXPECT_EQ(builder.shaderPalette->SetResource(index, IFXIdentityOf(shader.Get())), IFX_SUCCESS);
  return index;
}

U32 KmzScene::AddResource(const std::string& name, const std::vector<HandMesh>& meshes) {
  auto group = std::make_unique<IFXMeshGroup>();
  EXPECT_EQ(group->Allocate(static_cast<U32>(meshes.size())), IFX_SUCCESS);
  for (U32 k = 0; k < meshes.size(); ++k) EXPECT_EQ(group->SetMesh(k, MakeMesh(meshes[k])), IFX_SUCCESS);
  auto records = std::make_unique<UpdateRecordTable>();
  // One record per mesh, with no resolution steps filled in.
  EXPECT_EQ(records->Allocate(static_cast<U32>(meshes.size())), IFX_SUCCESS);
  return PlaceResource(builder, name, group.release(), records.release(), false);
}

U32 KmzScene::AddResource(const std::string& name, std::unique_ptr<ProgressiveFixture> fixture) {
  // release() empties the fixture's owners, so the fixture's end at return does not delete the
  // meshes and records the resource now uses.
  const U32 index = PlaceResource(builder, name, fixture->group.release(), fixture->records.release(), false);
  // The controller was started at full resolution; factor 0 takes the meshes down, so a writer
  // that forgot to raise them would write too few vertices.
  EXPECT_EQ(Resource(index)->SetResolutionFactor(0.0f), IFX_SUCCESS);
  return index;
}

IFXPtr<IFXModelResource> KmzScene::Resource(U32 index) {
  IFXPtr<IFXModelResource> resource;
  EXPECT_EQ(builder.modelPalette->GetResourceInterface(index, IID_IFXModelResource, resource.Receive()),
            IFX_SUCCESS);
  return resource;
}

// Members are made in the order of their declaration: the folder exists before TMPDIR names it,
// and both are ready when the body clears the scratch folder.
ScopedKmzRun::ScopedKmzRun() : m_tmpdir("TMPDIR", m_temp.Path().string()) { DeleteScratchFolder(); }

// The body runs before the members are destroyed, so TMPDIR still names the test's folder while
// the scratch folder is deleted.
ScopedKmzRun::~ScopedKmzRun() { DeleteScratchFolder(); }

fs::path ScopedKmzRun::Staging() const { return KmzStagingFolder().value_or(fs::path()); }

// An archive that cannot be opened gives an empty list, which the failure tests rely on. An entry
// that cannot be described or opened ends the walk, and the entries before it are returned.
std::vector<ArchiveEntry> ReadArchive(const fs::path& archive) {
  std::vector<ArchiveEntry> entries;
  unzFile zip = unzOpen64(archive.c_str());
  if (!zip) return entries;
  for (int walk = unzGoToFirstFile(zip); walk == UNZ_OK; walk = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    char name[1024] = {};
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    ArchiveEntry entry;
    entry.name = name;
    entry.method = static_cast<int>(info.compression_method);
    entry.crc = info.crc;
    entry.dosDate = info.dosDate;
    entry.externalAttributes = info.external_fa;
    entry.flags = info.flag;
    if (unzOpenCurrentFile(zip) != UNZ_OK) break;
    entry.content.resize(info.uncompressed_size);
    // An empty entry is not read; 0 then equals its size, and the CRC-32 of no bytes is 0.
    const int read = entry.content.empty()
                         ? 0
                         : unzReadCurrentFile(zip, entry.content.data(), static_cast<unsigned>(entry.content.size()));
    const bool crcChecked = unzCloseCurrentFile(zip) == UNZ_OK;  // UNZ_CRCERROR on a mismatch
    // Closing reports a CRC error only after the whole entry was read, so the byte count is
    // compared too; a short or negative read counts as a mismatch.
    entry.crcMatches = crcChecked && read == static_cast<int>(entry.content.size()) &&
                       crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()),
                             static_cast<uInt>(entry.content.size())) == info.crc;
    entries.push_back(std::move(entry));
  }
  unzClose(zip);
  return entries;
}

std::vector<std::string> EntryNames(const std::vector<ArchiveEntry>& entries) {
  std::vector<std::string> names;
  for (const ArchiveEntry& entry : entries) names.push_back(entry.name);
  return names;
}

std::vector<U8> TexturePixels(SceneBuilder& builder, U32 index, TextureImageDesc& desc) {
  IFXPtr<IFXTextureObject> texture;
  IFXPtr<IFXTextureImage> image;
  EXPECT_EQ(builder.texturePalette->GetResourceInterface(index, IID_IFXTextureObject, texture.Receive()),
            IFX_SUCCESS);
  EXPECT_EQ(texture->GetImage(0, image.ReceiveTyped()), IFX_SUCCESS);
  U8* bytes = nullptr;
  EXPECT_EQ(image->GetImage(&desc, &bytes), IFX_SUCCESS);
  // Holds the buffer until the return value has been copied from it, then releases it.
  const HooksPtr<U8> owned(bytes);
  return bytes ? std::vector<U8>(bytes, bytes + desc.byteSize) : std::vector<U8>();
}

// The bytes repeat exactly for the same arguments and stay within 0 to 250. With seed 3 they begin
// 33, 70, 107; the seventh is 255 % 251 = 4. Widening `width` first keeps the product from
// overflowing 32 bits.
std::vector<U8> Pattern(U32 width, U32 height, U32 channels, U32 seed) {
  std::vector<U8> pixels(std::size_t{width} * height * channels);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<U8>((i * 37 + seed * 11) % 251);
  return pixels;
}

}  // namespace kmz_kit
