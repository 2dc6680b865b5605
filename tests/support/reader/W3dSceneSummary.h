#pragma once
// What a whole converted W3D file holds, read with the tests' block reader:
// the names of its model nodes, shaders and textures, each lit-texture
// shader's base texture and layer textures, every CLOD model resource's declaration (face
// counts at full resolution and the shaders it binds for each model), and each material's opacity.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace w3d_test {

struct DeclaredModel {
  std::vector<std::uint32_t> faces;                           // per mesh
  std::map<std::string, std::vector<std::string>> shadersOf;  // per mesh, by model node
};

struct W3dSceneSummary {
  std::string fault;  // "" when the file and every block read were well formed
  std::vector<std::string> models, shaders, textures;
  std::map<std::string, std::string> baseTextureOf;  // by shader; "" when it has no base layer
  // By shader: the texture of each layer it writes (0 base, 4 specular).
  std::map<std::string, std::map<std::uint32_t, std::string>> layersOf;
  std::map<std::string, DeclaredModel> resources;
  std::map<std::string, float> opacityOf;  // by material; 1 when its block leaves the opacity out
  std::uint32_t Faces() const;
};

W3dSceneSummary SummarizeW3d(const std::filesystem::path& path);

}  // namespace w3d_test
