#pragma once
// A converted model as a reader of the file sees it: the meshes of a model
// node's resource rebuilt to full resolution, each with the shader the node
// gives it, that shader's layer textures, and its triangles with their
// positions and texture coordinates (layer 0).

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace w3d_test {

struct CornerView {
  std::array<float, 3> position{};
  std::array<float, 2> uv{};
};
using TriangleView = std::array<CornerView, 3>;

struct MeshView {
  std::string shader;
  std::map<std::uint32_t, std::string> layers;  // texture by shader layer (0 base, 4 specular)
  std::vector<TriangleView> triangles;
};

struct ModelView {
  std::string fault;  // "" when the file and every block read were well formed
  std::vector<MeshView> meshes;
};

// The meshes of model node `node` of the W3D file.
ModelView ViewModel(const std::filesystem::path& w3d, const std::string& node);

}  // namespace w3d_test
