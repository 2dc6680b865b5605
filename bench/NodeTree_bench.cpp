// Building and tearing down wide node trees: many children under one parent
// (as a converter puts every node under "World"), then the scene graph goes
// away before the nodes, as at the end of a conversion. Every step should
// grow linearly with the node count.

#include <chrono>
#include <cstdio>
#include <vector>

#include "ComponentRegistry.h"
#include "IFXNode.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  for (U32 count : {2000u, 8000u, 32000u}) {
    IFXPtr<IFXSceneGraph> scene;
    IFXCreateComponent(CID_CIFXSceneGraph, scene);
    IFXPtr<IFXNode> root;
    IFXCreateComponent(CID_CIFXGroup, root);
    root->SetSceneGraph(scene.Get());
    std::vector<IFXPtr<IFXNode>> nodes(count);

    const auto build = std::chrono::steady_clock::now();
    for (IFXPtr<IFXNode>& node : nodes) {
      IFXCreateComponent(CID_CIFXGroup, node);
      node->SetSceneGraph(scene.Get());
      node->SetParent(root.Get());
    }
    const double built = Seconds(build);

    const auto update = std::chrono::steady_clock::now();
    root->UpdateBoundingSphere();
    const double updated = Seconds(update);

    const auto teardown = std::chrono::steady_clock::now();
    scene.Reset();
    nodes.clear();
    root.Reset();
    const double torn = Seconds(teardown);
    std::printf("%6u children: parent %.4f s, spheres %.4f s, teardown %.4f s\n", count, built, updated, torn);
  }
  return 0;
}
