/*
 * Collects names, declared face counts, shader textures and material opacities from a W3D file
 * without decoding any geometry. SummarizeW3d opens five kinds of block, reads the name and, where
 * more is wanted, passes the same PayloadReader to a helper that goes on from just after it. The
 * helpers must read even the fields they drop, since the place of a field depends on those before
 * it. They report no errors themselves: a failure stays in the reader and is checked once per
 * block.
 */
#include "W3dSceneSummary.h"

#include <numeric>

#include "W3dFileReader.h"

namespace w3d_test {

namespace {

constexpr std::uint32_t kBaseLayerBit = 0x2;
constexpr std::uint32_t kMaterialBit = 0x1;
constexpr std::uint32_t kLayers = 8;

DeclaredModel ReadDeclaration(PayloadReader& in) {
  DeclaredModel model;
  in.U32();  // attributes
  const std::uint32_t meshes = in.U32();
  for (std::uint32_t m = 0; m < meshes && !in.Failed(); ++m) {
    in.U32();  // vertices
    model.faces.push_back(in.U32());
    for (int skip = 0; skip < 4; ++skip) in.U32();  // updates, changes, volume, mesh attributes
  }
  const std::uint32_t styles = in.U32();
  for (std::uint32_t s = 0; s < styles && !in.Failed(); ++s) {
    std::vector<std::string>& shaders = model.shadersOf[in.String()];
    // No failure check is needed to bound this loop: each mesh has already taken 24 bytes of the
    // payload above. After a failure the names are empty but the list still gains one entry per
    // mesh.
    for (std::uint32_t m = 0; m < meshes; ++m) shaders.push_back(in.String());
  }
  return model;
}

// After the name: channel word, alpha layers, material, then each layer the
// channel word names (bit 16 + layer): its texture and settings.
std::uint32_t ReadShader(PayloadReader& in, std::map<std::uint32_t, std::string>& layers) {
  const std::uint32_t channels = in.U32();
  in.U32();
  if (channels & kMaterialBit) in.String();
  for (std::uint32_t layer = 0; layer < kLayers && !in.Failed(); ++layer) {
    // Layer 2, say, is bit 0x40000.
    if (!(channels & (0x10000u << layer))) continue;
    layers[layer] = in.String();
    in.F32();                                     // intensity
    in.U8(), in.U8();                             // blend function, source
    in.F32();                                     // blend constant
    in.U8();                                      // texture mode
    for (int i = 0; i < 32; ++i) in.F32();        // texture and wrap transforms
    in.U8();                                      // layer word
  }
  return channels;
}

// After the name: the attribute word, then the four colours, the
// reflectivity and the opacity it names (bits 0x1 to 0x20).
float ReadOpacity(PayloadReader& in) {
  const std::uint32_t attributes = in.U32();
  for (std::uint32_t bit = 0x1; bit <= 0x8; bit <<= 1) {
    // A colour is 16 bytes, so 0x25 means two colours, no reflectivity, then the opacity.
    if (attributes & bit) for (int i = 0; i < 4; ++i) in.F32();
  }
  if (attributes & 0x10) in.F32();
  // A material that names no opacity counts as fully opaque.
  return attributes & 0x20 ? in.F32() : 1.0f;
}

}  // namespace

std::uint32_t W3dSceneSummary::Faces() const {
  std::uint32_t sum = 0;
  for (const auto& entry : resources) {
    // The running sum seeds each call; a resource counts once, however many nodes use it.
    sum = std::accumulate(entry.second.faces.begin(), entry.second.faces.end(), sum);
  }
  return sum;
}

W3dSceneSummary SummarizeW3d(const std::filesystem::path& path) {
  std::vector<W3dBlock> blocks;
  W3dSceneSummary scene;
  scene.fault = ReadW3dBlocks(ReadFileBytes(path.string()), blocks);
  for (const W3dBlock& block : blocks) {
    const bool read = block.type == kModelNodeBlock || block.type == kTextureDeclarationBlock ||
                      block.type == kLitTextureShaderBlock || block.type == kClodDeclarationBlock ||
                      block.type == kMaterialBlock;
    if (!read) continue;
    PayloadReader in(block.payload);
    const std::string name = in.String();
    if (block.type == kModelNodeBlock) scene.models.push_back(name);
    if (block.type == kTextureDeclarationBlock) scene.textures.push_back(name);
    if (block.type == kLitTextureShaderBlock) {
      scene.shaders.push_back(name);
      std::map<std::uint32_t, std::string>& layers = scene.layersOf[name];
      const std::uint32_t channels = ReadShader(in, layers);
      scene.baseTextureOf[name] = channels & kBaseLayerBit ? layers[0] : std::string();
    }
    if (block.type == kClodDeclarationBlock) scene.resources[name] = ReadDeclaration(in);
    if (block.type == kMaterialBlock) scene.opacityOf[name] = ReadOpacity(in);
    // Only short blocks are faults here; unread bytes are not, as a model node is read no further
    // than its name.
    if (in.Failed() && scene.fault.empty()) scene.fault = "the block of " + name + " is short";
  }
  return scene;
}

}  // namespace w3d_test
