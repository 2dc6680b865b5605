// Materials and the textures they use.

#include <assimp/material.h>
#include <assimp/scene.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string_view>

#include "AssimpReadParts.h"
#include "KFbxScene.h"
#include "PlatformMessages.h"

namespace {

// The library's stand-in materials for meshes that name none.
bool IsStandIn(const std::string& name) { return name == AI_DEFAULT_MATERIAL_NAME || name == "%%%DEFAULT"; }

KFbxColor Grey(double level) { return {level, level, level}; }

// The AI_MATKEY macros expand to the key, type and index arguments together. When the material
// lacks the colour, `color` is left untouched, so a caller's field keeps the value it was
// constructed with.
bool GetColor(const aiMaterial& material, const char* key, unsigned type, unsigned index, KFbxColor& color) {
  aiColor3D value;
  if (material.Get(key, type, index, value) != AI_SUCCESS) return false;
  color = {value.r, value.g, value.b};
  return true;
}

// A material that states no shading model keeps -1 and so counts as Lambert. Gouraud counts as
// Phong only with a specular colour that is not black, since a Lambert material would lose that
// highlight.
bool IsPhong(const aiMaterial& material) {
  int shading = -1;
  material.Get(AI_MATKEY_SHADING_MODEL, shading);
  if (shading == aiShadingMode_Phong || shading == aiShadingMode_Blinn) return true;
  KFbxColor specular;
  const bool hasSpecular = GetColor(material, AI_MATKEY_COLOR_SPECULAR, specular) &&
                           (specular.red != 0.0 || specular.green != 0.0 || specular.blue != 0.0);
  return shading == aiShadingMode_Gouraud && hasSpecular;
}

// Colours come with their factors applied by the library, so every factor
// stays 1.
std::unique_ptr<KFbxSurfaceMaterial> MakeMaterial(const aiMaterial& from, const std::string& name) {
  // Held as a Lambert pointer, to which the Phong type converts, so the colours both kinds share
  // are set once below.
  std::unique_ptr<KFbxSurfaceLambert> material;
  if (IsPhong(from)) {
    auto phong = std::make_unique<KFbxSurfacePhong>(name);
    GetColor(from, AI_MATKEY_COLOR_SPECULAR, phong->SpecularColor);
    float shininess = 0.0f;
    if (from.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS) phong->ShininessExponent = shininess;
    material = std::move(phong);
  } else {
    material = std::make_unique<KFbxSurfaceLambert>(name);
  }
  GetColor(from, AI_MATKEY_COLOR_AMBIENT, material->AmbientColor);
  GetColor(from, AI_MATKEY_COLOR_DIFFUSE, material->DiffuseColor);
  GetColor(from, AI_MATKEY_COLOR_EMISSIVE, material->EmissiveColor);
  // The library's own transparent colour means different things per format
  // (white is opaque in OBJ); its opacity is the one reading they share.
  float opacity = 1.0f;
  // A material without an opacity keeps 1 and comes out with a black transparent colour, which is
  // opaque; an opacity of 0.25 gives a grey of 0.75.
  from.Get(AI_MATKEY_OPACITY, opacity);
  material->TransparentColor = Grey(1.0 - static_cast<double>(opacity));
  return material;
}

// A type's place here is its slot number. It indexes the table's textures and later picks the mesh
// layer's texture element, so changing the order moves textures to other slots.
constexpr aiTextureType kSlotTypes[kTextureSlotCount] = {
    aiTextureType_DIFFUSE, aiTextureType_REFLECTION, aiTextureType_LIGHTMAP,
    aiTextureType_SHININESS, aiTextureType_SPECULAR,
};

std::string ForwardSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// Cuts at '/' only, so callers pass the path through ForwardSlashes first.
std::string FileNamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "*N" names embedded image N; any other path names the embedded image
// whose file name matches.
const aiTexture* FindEmbedded(const aiScene& source, const std::string& path, unsigned& index) {
  // The length limit leaves at most eight digits after the '*', so the number fits an unsigned and
  // stoul cannot throw. A longer run of digits is treated as a file name.
  if (path.size() > 1 && path[0] == '*' && path.find_first_not_of("0123456789", 1) == std::string::npos &&
      path.size() < 10) {
    index = static_cast<unsigned>(std::stoul(path.substr(1)));
    return index < source.mNumTextures ? source.mTextures[index] : nullptr;
  }
  const std::string wanted = FileNamePart(ForwardSlashes(path));
  // The caller's `index` is the loop counter, so on a match it holds the image's position, which
  // WriteEmbedded uses to make names distinct.
  for (index = 0; index < source.mNumTextures; ++index)
    if (FileNamePart(ForwardSlashes(source.mTextures[index]->mFilename.C_Str())) == wanted)
      return source.mTextures[index];
  return nullptr;
}

bool WriteBytes(const std::filesystem::path& file, const char* data, size_t size) {
  std::ofstream out(file, std::ios::binary);
  out.write(data, static_cast<std::streamsize>(size));
  // Closing before the test flushes the buffer, so a failed last write is noticed as well as a
  // file that did not open.
  out.close();
  return out.good();
}

// Raw texels become an uncompressed 32-bit TGA, top row first.
bool WriteTexels(const std::filesystem::path& file, const aiTexture& image) {
  const std::uint64_t count = static_cast<std::uint64_t>(image.mWidth) * image.mHeight;
  // The TGA header has two bytes for each dimension, so a larger image cannot be described.
  if (image.mWidth > 0xFFFF || image.mHeight > 0xFFFF || !image.pcData) return false;
  std::string bytes(18, '\0');
  bytes[2] = 2;  // uncompressed true colour
  // Sizes are stored low byte first: a width of 300 (0x012C) becomes 0x2C, then 0x01.
  bytes[12] = static_cast<char>(image.mWidth & 0xFF);
  bytes[13] = static_cast<char>(image.mWidth >> 8);
  bytes[14] = static_cast<char>(image.mHeight & 0xFF);
  bytes[15] = static_cast<char>(image.mHeight >> 8);
  bytes[16] = 32;
  bytes[17] = 0x28;  // 8 alpha bits, top-left origin
  bytes.reserve(18 + count * 4);
  for (std::uint64_t i = 0; i < count; ++i) {
    const aiTexel& texel = image.pcData[i];
    // TGA keeps a pixel's bytes as blue, green, red, alpha.
    bytes += static_cast<char>(texel.b);
    bytes += static_cast<char>(texel.g);
    bytes += static_cast<char>(texel.r);
    bytes += static_cast<char>(texel.a);
  }
  return WriteBytes(file, bytes.data(), bytes.size());
}

// The embedded image's file under `folder`; empty when it cannot be written.
std::string WriteEmbedded(const aiTexture& image, unsigned index, const std::string& path,
                          const std::filesystem::path& folder) {
  std::string name = FileNamePart(ForwardSlashes(path));
  // Names that cannot serve for a file are replaced: "*2" becomes "embedded2".
  if (name.empty() || name[0] == '*' || name == "." || name == "..") name = "embedded" + std::to_string(index);
  // In the library a height of 0 marks a whole compressed file held in memory, with mWidth as its
  // size in bytes; it is written as it is. Other heights mean raw texels, which WriteTexels stores
  // as TGA, so the extension has to follow.
  if (image.mHeight != 0) name = std::filesystem::path(name).replace_extension(".tga").string();
  std::filesystem::path file = folder / name;
  std::error_code ignored;
  // Two embedded images may share a file name: if "skin.png" is already there, image 4 goes to
  // "4-skin.png".
  if (std::filesystem::exists(file, ignored)) file = folder / (std::to_string(index) + "-" + name);
  const bool written = image.mHeight == 0
                           ? image.pcData && WriteBytes(file, reinterpret_cast<const char*>(image.pcData), image.mWidth)
                           : WriteTexels(file, image);
  return written ? file.string() : std::string();
}

// Makes one scene texture per distinct path. Materials naming the same image thus share one
// object, an embedded image is written once, and the mesh builder, which tells textures apart by
// pointer, sees them as equal.
class TextureReader {
 public:
  TextureReader(const aiScene& source, const AssimpReadOptions& options, KFbxScene& scene)
      : m_source(source), m_options(options), m_scene(scene) {}

  KFbxTexture* Texture(const std::string& path) {
    const std::string stored = ForwardSlashes(path);
    auto found = m_byPath.find(stored);
    if (found != m_byPath.end()) return found->second;
    // The map keeps the address of the scene's texture, so textures must not move in memory as
    // further ones are added.
    KFbxTexture& texture = m_scene.AddTexture(FileNamePart(stored));
    std::string file = stored;
    unsigned index = 0;
    if (const aiTexture* image = FindEmbedded(m_source, path, index)) {
      // The folder is asked for only once an embedded image is found. Without a folder, or when
      // writing fails, the texture keeps the path the material gave.
      const auto folder = m_options.mediaFolder ? m_options.mediaFolder() : std::nullopt;
      const std::string written = folder ? WriteEmbedded(*image, index, path, *folder) : std::string();
      if (!written.empty()) file = written;
    }
    texture.SetFileName(file);
    texture.SetRelativeFileName(file);
    m_byPath.emplace(stored, &texture);
    return &texture;
  }

 private:
  const aiScene& m_source;
  const AssimpReadOptions& m_options;
  KFbxScene& m_scene;
  std::unordered_map<std::string, KFbxTexture*> m_byPath;
};

bool IsSlotType(unsigned type) {
  for (const aiTextureType slotType : kSlotTypes)
    if (type == static_cast<unsigned>(slotType)) return true;
  return false;
}

// The textures a material names that no slot takes (of a stand-in material,
// every one), told once for the material.
void TellTexturesLeftOut(const aiMaterial& from, const std::string& name, bool standIn) {
  std::string list;
  unsigned count = 0;
  // Starts at diffuse, which passes over the library's "none" type, numbered 0.
  for (unsigned type = aiTextureType_DIFFUSE; type <= AI_TEXTURE_TYPE_MAX; ++type) {
    const unsigned textures = from.GetTextureCount(static_cast<aiTextureType>(type));
    for (unsigned index = standIn || !IsSlotType(type) ? 0 : 1; index < textures; ++index) {
      aiString path;
      if (from.GetTexture(static_cast<aiTextureType>(type), index, &path) != AI_SUCCESS || path.length == 0) continue;
      list += (count++ == 0 ? "\"" : ", \"") + platform::Printable(path.C_Str()) + "\" (" +
              aiTextureTypeToString(static_cast<aiTextureType>(type)) + ")";
    }
  }
  if (count == 0) return;
  platform::ReportProblem("material \"" + platform::Printable(name) + "\": left out " +
                          (count == 1 ? "the texture " : "the textures ") + list +
                          (standIn ? ": the reader gives it as its stand-in material, which is not read"
                                   : ": only the first diffuse, reflection, light-map, shininess and specular "
                                     "textures are read"));
}

}  // namespace

AssimpMaterialTable ReadAssimpMaterials(const aiScene& source, const AssimpReadOptions& options, KFbxScene& scene) {
  AssimpMaterialTable table;
  table.materials.assign(source.mNumMaterials, nullptr);
  table.textures.assign(source.mNumMaterials, {});
  TextureReader textures(source, options, scene);
  for (unsigned i = 0; i < source.mNumMaterials; ++i) {
    const aiMaterial& from = *source.mMaterials[i];
    aiString name;
    from.Get(AI_MATKEY_NAME, name);
    const bool standIn = IsStandIn(name.C_Str());
    TellTexturesLeftOut(from, name.C_Str(), standIn);
    if (standIn) continue;
    table.materials[i] = &scene.AddMaterial(MakeMaterial(from, name.C_Str()));
    for (int slot = 0; slot < kTextureSlotCount; ++slot) {
      aiString path;
      if (from.GetTextureCount(kSlotTypes[slot]) == 0 || from.GetTexture(kSlotTypes[slot], 0, &path) != AI_SUCCESS ||
          path.length == 0)
        continue;
      table.textures[i][static_cast<size_t>(slot)] = textures.Texture(path.C_Str());
    }
  }
  return table;
}
