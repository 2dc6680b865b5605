#include "W3dViewNodes.h"

#include "W3dFileReader.h"

namespace w3d_test {

namespace {

// After the head: flags, clips, field of view, offset and size, the clear
// settings, the three node names, then the orthographic height and fog.
W3dViewNode ReadView(PayloadReader& in) {
  W3dViewNode view;
  view.name = in.String();
  view.parent = in.String();
  in.String();  // user properties
  for (float& element : view.matrix) element = in.F32();
  view.projection = in.U32() & 3;
  view.nearClip = in.F32();
  view.farClip = in.F32();
  view.fieldOfView = in.F32();
  for (int skip = 0; skip < 4; ++skip) in.F32();  // offset, size
  in.U32();                                        // clear flags
  for (int skip = 0; skip < 9; ++skip) in.F32();  // clear and accumulator colours, depth
  in.I32();                                        // stencil
  for (int skip = 0; skip < 3; ++skip) in.String();  // root, next view, second node
  view.orthoHeight = in.F32();
  for (int skip = 0; skip < 6; ++skip) in.F32();  // fog colour, near, far
  return view;
}

}  // namespace

const W3dViewNode* W3dViewNodes::Find(const std::string& name) const {
  for (const W3dViewNode& view : views) {
    if (view.name == name) return &view;
  }
  return nullptr;
}

W3dViewNodes ReadW3dViewNodes(const std::filesystem::path& path) {
  std::vector<W3dBlock> blocks;
  W3dViewNodes nodes;
  nodes.fault = ReadW3dBlocks(ReadFileBytes(path.string()), blocks);
  for (const W3dBlock& block : blocks) {
    if (block.type != kViewNodeBlock) continue;
    PayloadReader in(block.payload);
    nodes.views.push_back(ReadView(in));
    if ((in.Failed() || !in.AtEnd()) && nodes.fault.empty()) {
      nodes.fault = "the view block of " + nodes.views.back().name + " does not have the view's length";
    }
  }
  return nodes;
}

}  // namespace w3d_test
