/*
 * Turns a W3D file into maps keyed by resource, motion and node name, carrying on past faults so
 * that what could be read is still returned. One pass over the blocks decodes motions and model
 * nodes at once but only collects CLOD and skeleton payloads. The CLOD blocks are then decoded per
 * resource, and the skeletons last, because the length of a skeleton block depends on how many
 * meshes its model has.
 */
#include "W3dAnimationReader.h"

namespace w3d_test {

namespace {

// The optional fields of a bone, in the order the flag word's low byte asks
// for them: the two spare values, the joint pairs, then the three limit pairs.
std::size_t OptionalBytes(std::uint32_t flags) {
  std::size_t bytes = 0;
  if (flags & 0x40) bytes += 8;
  if (flags & 0x80) bytes += 32;
  // A limit pair needs both bits of its axis, so 0xC9 gives 8 + 32 + 8 = 48 bytes, while 0x01
  // alone gives none.
  for (std::uint32_t axis = 0; axis < 3; ++axis) {
    if ((flags & (1u << axis)) && (flags & (8u << axis))) bytes += 8;
  }
  return bytes;
}

DecodedBone ReadBone(PayloadReader& in, const std::vector<std::uint8_t>& payload) {
  DecodedBone bone;
  bone.name = in.String();
  bone.parent = in.I32();
  bone.length = in.F32();
  for (float& value : bone.displacement) value = in.F32();
  for (float& value : bone.rotation) value = in.F32();
  bone.flags = in.U32();
  const std::size_t from = in.Position();
  // Stepping with U8 instead of jumping ahead lets a short payload set Failed(), and the copy
  // below is then skipped.
  for (std::size_t i = 0; i < OptionalBytes(bone.flags & 0xFF); ++i) in.U8();
  if (!in.Failed()) bone.optional.assign(payload.begin() + static_cast<std::ptrdiff_t>(from),
                                         payload.begin() + static_cast<std::ptrdiff_t>(in.Position()));
  return bone;
}

std::string ReadModelNode(const std::vector<std::uint8_t>& payload, std::string& name, DecodedModelNode& node) {
  PayloadReader in(payload);
  name = in.String();
  node.parent = in.String();
  in.String();  // user properties
  for (float& value : node.matrix) value = in.F32();
  node.resource = in.String();
  in.String();  // style
  in.U32();     // visibility
  in.String();  // shader
  // A failed reader stands at the end, so AtEnd() alone would accept a short block.
  return in.Failed() || !in.AtEnd() ? "the model node " + name + " does not read" : "";
}

// Keeps the first fault; the argument is evaluated either way, so later blocks are still decoded.
void Note(std::string& fault, const std::string& what) {
  if (fault.empty()) fault = what;
}

}  // namespace

std::string DecodeSkeletonBlock(const std::vector<std::uint8_t>& payload, std::uint32_t meshes,
                                DecodedSkeleton& skeleton) {
  PayloadReader in(payload);
  skeleton.name = in.String();
  const std::uint32_t count = in.U32();
  for (std::uint32_t b = 0; b < count && !in.Failed(); ++b) skeleton.bones.push_back(ReadBone(in, payload));
  for (std::uint32_t m = 0; m < meshes && !in.Failed(); ++m) skeleton.totals.push_back(in.U32());
  if (in.Failed()) return "the skeleton block is short";
  // Up to three bytes may remain as alignment: 10 bytes of fields padded to 12 leave 2, which must
  // be zero.
  if (payload.size() - in.Position() >= 4) return "bytes are left over in the skeleton block";
  while (!in.AtEnd()) {
    if (in.U8() != 0) return "the skeleton block's alignment is not zero";
  }
  return "";
}

AnimatedW3d ReadAnimatedW3d(const std::filesystem::path& path) {
  AnimatedW3d file;
  file.fault = ReadW3dBlocks(ReadFileBytes(path.string()), file.blocks);
  std::map<std::string, std::vector<std::uint8_t>> skeletonPayloads;
  std::string lastNode;
  for (const W3dBlock& block : file.blocks) {
    PayloadReader in(block.payload);
    const std::string name = in.String();
    // Any other block ends the run, so parameters attach just to the node directly before them.
    if (block.type != kSkeletonParamBlock) lastNode.clear();
    if (IsClodBlock(block.type)) {
      file.clodBlocks[name].push_back(block.payload);
    } else if (block.type == kSkeletonBlock) {
      skeletonPayloads[name] = block.payload;
    } else if (block.type == kMotionBlock) {
      Note(file.fault, motion_test::DecodeMotionBlock(block.payload, file.motions[name]));
    } else if (block.type == kModelNodeBlock) {
      std::string nodeName;
      Note(file.fault, ReadModelNode(block.payload, nodeName, file.nodes[name]));
      lastNode = name;
    } else if (block.type == kSkeletonParamBlock) {
      if (lastNode.empty()) Note(file.fault, "a parameter block of " + name + " follows no model node");
      if (!lastNode.empty()) file.nodes[lastNode].parameters.push_back(block.payload);
    }
  }
  for (const auto& [name, blocks] : file.clodBlocks) {
    clod_test::ClodDecoder decoder;
    Note(file.fault, decoder.Decode(blocks));
    file.models[name] = decoder.model;
  }
  for (const auto& [name, payload] : skeletonPayloads) {
    const auto model = file.models.find(name);
    // Without a model no totals are read, so a block that has them is reported for leftover bytes.
    const std::uint32_t meshes = model == file.models.end() ? 0 : static_cast<std::uint32_t>(model->second.meshes.size());
    Note(file.fault, DecodeSkeletonBlock(payload, meshes, file.skeletons[name]));
  }
  return file;
}

}  // namespace w3d_test
