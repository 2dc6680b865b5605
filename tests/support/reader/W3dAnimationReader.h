#pragma once
// What an animated W3D file holds, read back for the tests from the block
// layouts (not from the writers): every model resource's CLOD blocks rebuilt
// to full resolution, its skeleton block, every motion with its keys, every
// model node's matrix and the modifier-parameter blocks that follow it.

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ClodDecoder.h"
#include "MotionBlockDecoder.h"
#include "W3dFileReader.h"

namespace w3d_test {

struct DecodedBone {
  std::string name;
  std::int32_t parent = 0;
  float length = 0.0f;
  std::array<float, 3> displacement{};
  std::array<float, 4> rotation{};  // w, x, y, z
  std::uint32_t flags = 0;
  // Present only when the flag word asks for them, in the order written.
  std::vector<std::uint8_t> optional;
};

struct DecodedSkeleton {
  std::string name;
  std::vector<DecodedBone> bones;
  std::vector<std::uint32_t> totals;  // bone weights per mesh
};

// Reads a skeleton block whose model declared `meshes` meshes: "" or what is
// wrong (a short block, bytes left over beyond the alignment's zeros).
std::string DecodeSkeletonBlock(const std::vector<std::uint8_t>& payload, std::uint32_t meshes,
                                DecodedSkeleton& skeleton);

struct DecodedModelNode {
  std::string parent;
  std::array<float, 16> matrix{};  // column-major, as written
  std::string resource;
  // The payloads of the modifier-parameter blocks right after the node's
  // block, in file order.
  std::vector<std::vector<std::uint8_t>> parameters;
};

struct AnimatedW3d {
  std::string fault;  // "" when everything read
  std::vector<W3dBlock> blocks;
  std::map<std::string, clod_test::DecodedModel> models;  // by resource, at full resolution
  std::map<std::string, DecodedSkeleton> skeletons;       // by resource
  std::map<std::string, motion_test::DecodedMotion> motions;
  std::map<std::string, DecodedModelNode> nodes;
  // The CLOD blocks of each resource, in file order.
  std::map<std::string, std::vector<std::vector<std::uint8_t>>> clodBlocks;
};

AnimatedW3d ReadAnimatedW3d(const std::filesystem::path& path);

}  // namespace w3d_test
