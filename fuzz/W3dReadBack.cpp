/*
 * Splits the file into blocks, groups the CLOD payloads by the resource name each one starts with,
 * and decodes each group with a decoder of its own. Every stage reports success as an empty
 * string, and the first text that isn't empty ends the check. A file without CLOD blocks passes,
 * because the map then stays empty.
 */
#include "W3dReadBack.h"

#include <map>
#include <vector>

#include "ClodDecoder.h"
#include "W3dFileReader.h"

namespace fuzz {

namespace {

std::string CheckMesh(const clod_test::DecodedMesh& mesh) {
  if (mesh.faces.size() != mesh.maxFaces) return "lacks faces at full resolution";
  // Three values make one vertex: 12 positions give 4 vertices, so corner 3 passes and corner 4
  // fails.
  const std::size_t vertices = mesh.positions.size() / 3;
  for (const clod_test::DecodedFace& face : mesh.faces) {
    for (U32 corner : face.corners) {
      if (corner >= vertices) return "has a corner on no vertex";
    }
  }
  return "";
}

}  // namespace

std::string ReadBackW3d(const std::filesystem::path& path) {
  std::vector<w3d_test::W3dBlock> blocks;
  const std::string fault = w3d_test::ReadW3dBlocks(w3d_test::ReadFileBytes(path.string()), blocks);
  if (!fault.empty()) return "the file does not read back: " + fault;
  // Each model resource's blocks in file order, by resource name.
  std::map<std::string, std::vector<std::vector<U8>>> clod;
  for (const w3d_test::W3dBlock& block : blocks) {
    if (!w3d_test::IsClodBlock(block.type)) continue;
    w3d_test::PayloadReader reader(block.payload);
    // Blocks of different resources may be interleaved; appending keeps each resource's own order.
    clod[reader.String()].push_back(block.payload);
  }
  for (const auto& [name, payloads] : clod) {
    clod_test::ClodDecoder decoder;
    const std::string decoded = decoder.Decode(payloads);
    if (!decoded.empty()) return "model resource " + name + " does not decode: " + decoded;
    if (decoder.model.resolution != decoder.model.resolutions) return "model resource " + name + " stops short";
    for (const clod_test::DecodedMesh& mesh : decoder.model.meshes) {
      const std::string wrong = CheckMesh(mesh);
      if (!wrong.empty()) return "a mesh of model resource " + name + " " + wrong;
    }
  }
  return "";
}

}  // namespace fuzz
