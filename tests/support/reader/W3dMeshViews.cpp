/*
 * Joins two readings of the same file into one view of a node's meshes. The summary supplies the
 * shader lists and layer textures, the animation reader the node and the decoded geometry, and
 * both meet at the resource the node names. A missing node or resource ends the work with no
 * meshes, whereas a fault in either reading is recorded and the view is still built.
 */
#include "W3dMeshViews.h"

#include "W3dAnimationReader.h"
#include "W3dSceneSummary.h"

namespace w3d_test {

namespace {

TriangleView Triangle(const clod_test::DecodedMesh& mesh, const clod_test::DecodedFace& face) {
  TriangleView triangle;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t v = face.corners[k];
    for (std::size_t i = 0; i < 3; ++i) triangle[k].position[i] = mesh.positions[3 * v + i];
    // Each vertex holds the u, v pairs of its layers side by side: with 2 layers, vertex 3 starts
    // at 12. A mesh without layers keeps zeros.
    const std::size_t uv = 2 * mesh.layers * v;
    if (mesh.layers > 0) triangle[k].uv = {mesh.texCoords[uv], mesh.texCoords[uv + 1]};
  }
  return triangle;
}

}  // namespace

ModelView ViewModel(const std::filesystem::path& w3d, const std::string& node) {
  ModelView view;
  const W3dSceneSummary summary = SummarizeW3d(w3d);
  const AnimatedW3d file = ReadAnimatedW3d(w3d);
  view.fault = !summary.fault.empty() ? summary.fault : file.fault;
  const auto placed = file.nodes.find(node);
  if (placed == file.nodes.end()) {
    if (view.fault.empty()) view.fault = "no model node " + node;
    return view;
  }
  const std::string& resource = placed->second.resource;
  const auto model = file.models.find(resource);
  const auto declared = summary.resources.find(resource);
  if (model == file.models.end() || declared == summary.resources.end()) {
    if (view.fault.empty()) view.fault = "no model resource " + resource;
    return view;
  }
  const auto shaders = declared->second.shadersOf.find(node);
  for (std::size_t m = 0; m < model->second.meshes.size(); ++m) {
    const clod_test::DecodedMesh& mesh = model->second.meshes[m];
    MeshView& out = view.meshes.emplace_back();
    // Shader lists pair with meshes by index; a missing entry leaves the name empty.
    if (shaders != declared->second.shadersOf.end() && m < shaders->second.size()) out.shader = shaders->second[m];
    const auto layers = summary.layersOf.find(out.shader);
    if (layers != summary.layersOf.end()) out.layers = layers->second;
    for (const clod_test::DecodedFace& face : mesh.faces) out.triangles.push_back(Triangle(mesh, face));
  }
  return view;
}

}  // namespace w3d_test
