#pragma once
// The view nodes of a W3D file as a reader of the file sees them: each
// view block's head (name, parent, local matrix) and its optics.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace w3d_test {

struct W3dViewNode {
  std::string name, parent;
  std::array<float, 16> matrix{};  // column-major, translation in elements 12-14
  std::uint32_t projection = 0;    // 0 perspective, 1 orthographic
  float nearClip = 0, farClip = 0, fieldOfView = 0, orthoHeight = 0;

  // Column c (0 x, 1 y, 2 z, 3 position) of the local matrix.
  std::array<float, 3> Column(int c) const { return {matrix[4 * c], matrix[4 * c + 1], matrix[4 * c + 2]}; }
};

struct W3dViewNodes {
  std::string fault;  // "" when the file and every view block were well formed
  std::vector<W3dViewNode> views;

  const W3dViewNode* Find(const std::string& name) const;
};

W3dViewNodes ReadW3dViewNodes(const std::filesystem::path& path);

}  // namespace w3d_test
