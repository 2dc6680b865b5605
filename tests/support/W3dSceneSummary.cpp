/*
 * Condenses a W3D file into a summary that tests can compare: models, textures, shaders with their
 * base textures, and mesh face counts. SummarizeW3d splits the file into blocks, reads the name
 * that opens a handled block, then passes the same reader on to ReadDeclaration or BaseTexture,
 * which continue from that position. Fields have to be read in file order, including those whose
 * values are thrown away.
 */
#include "W3dSceneSummary.h"

#include <numeric>

#include "W3dFileReader.h"

namespace w3d_test {

namespace {

constexpr std::uint32_t kTextureDeclaration = 0xFFFFFF20;
constexpr std::uint32_t kLitTextureShader = 0xFFFFFF36;
constexpr std::uint32_t kClodDeclaration = 0xFFFFFF45;
constexpr std::uint32_t kModelNode = 0xFFFFFF72;
constexpr std::uint32_t kBaseLayerBit = 0x2;

// Starts after the name. The faces list and a style's shader list both run in mesh order, so with
// distinct style names entry m of both belongs to mesh m. The counts come from the payload, hence
// the Failed checks that end a loop early on a short block.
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
    for (std::uint32_t m = 0; m < meshes; ++m) shaders.push_back(in.String());
  }
  return model;
}

// Name, channel word, alpha layers, material, then the first layer's texture.
std::string BaseTexture(PayloadReader& in) {
  const std::uint32_t channels = in.U32();
  in.U32();
  in.String();
  // A channel word of 0x3 has the bit (0x3 & 0x2 = 0x2), so a texture name is read; 0x5 lacks it,
  // and the result is empty without a further read.
  return channels & kBaseLayerBit ? in.String() : std::string();
}

}  // namespace

std::uint32_t W3dSceneSummary::Faces() const {
  std::uint32_t sum = 0;
  for (const auto& entry : resources) {
    // The running total is the starting value, so resources add up: {10, 20} gives 30, and {5}
    // after it gives 35.
    sum = std::accumulate(entry.second.faces.begin(), entry.second.faces.end(), sum);
  }
  return sum;
}

W3dSceneSummary SummarizeW3d(const std::filesystem::path& path) {
  std::vector<W3dBlock> blocks;
  W3dSceneSummary scene;
  scene.fault = ReadW3dBlocks(ReadFileBytes(path.string()), blocks);
  for (const W3dBlock& block : blocks) {
    const bool read = block.type == kModelNode || block.type == kTextureDeclaration ||
                      block.type == kLitTextureShader || block.type == kClodDeclaration;
    if (!read) continue;
    PayloadReader in(block.payload);
    const std::string name = in.String();
    if (block.type == kModelNode) scene.models.push_back(name);
    if (block.type == kTextureDeclaration) scene.textures.push_back(name);
    if (block.type == kLitTextureShader) {
      scene.shaders.push_back(name);
      scene.baseTextureOf[name] = BaseTexture(in);
    }
    if (block.type == kClodDeclaration) scene.resources[name] = ReadDeclaration(in);
    // The first fault is kept, be it from ReadW3dBlocks or from the earliest short block, and
    // later blocks are still summarised.
    if (in.Failed() && scene.fault.empty()) scene.fault = "the block of " + name + " is short";
  }
  return scene;
}

}  // namespace w3d_test
