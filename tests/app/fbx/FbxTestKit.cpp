/*
 * Loads a scene file through the scene-file layer and boils it down to counts and names that tests
 * can compare. Summarise picks a reader, imports the file and walks the nodes from the root, while
 * AddMesh adds the triangles and bone names of each mesh met on the way.
 */
#include "FbxTestKit.h"

#include <vector>

#include "KFbxImporter.h"
#include "KFbxScene.h"
#include "KFbxSdkManager.h"
#include "TestPaths.h"

std::filesystem::path FbxTestFile(const std::string& relative) { return SourceFolder() / "tests" / "data" / relative; }

namespace {

void AddMesh(const KFbxMesh& mesh, SceneSummary& summary) {
  for (int p = 0; p < mesh.PolygonCount(); ++p) {
    const int size = mesh.PolygonSize(p);
    // A fan over n corners makes n - 2 triangles, so a quad adds 2. Without the guard a one-corner
    // polygon would cast -1 to a huge unsigned count.
    if (size >= 3) summary.triangles += static_cast<std::size_t>(size - 2);
  }
  const int skins = mesh.DeformerCount(KFbxDeformer::kSkin);
  for (int s = 0; s < skins; ++s) {
    const auto* skin = static_cast<const KFbxSkin*>(mesh.DeformerAt(s, KFbxDeformer::kSkin));
    for (int c = 0; c < skin->ClusterCount(); ++c) {
      if (const KFbxNode* link = skin->ClusterAt(c)->LinkNode()) summary.bones.insert(link->ObjectName());
    }
  }
}

}  // namespace

SceneSummary Summarise(const std::filesystem::path& path, int reader) {
  SceneSummary summary;
  auto manager = KFbxSdkManager::CreateManager();
  KFbxScene* scene = manager->CreateScene("");
  auto importer = manager->CreateImporter("");
  const FbxPluginRegistry& registry = manager->PluginRegistry();
  if (reader < 0) reader = registry.ReaderIndexForFileName(path.string());
  // The index is still negative here when no reader claims the file name; the default reader then
  // gets the file.
  importer->SelectFormat(reader < 0 ? registry.DefaultReaderIndex() : reader);
  summary.read = importer->Initialize(path.string()) && importer->ReadScene(scene);
  std::vector<const KFbxNode*> pending{scene->RootNode()};
  while (!pending.empty()) {
    const KFbxNode* node = pending.back();
    pending.pop_back();
    if (node != scene->RootNode()) summary.nodes.insert(node->ObjectName());
    if (const KFbxMesh* mesh = node->MeshAttribute()) {
      summary.meshNodes.insert(node->ObjectName());
      AddMesh(*mesh, summary);
    }
    for (int i = 0; i < node->ChildCount(); ++i) pending.push_back(node->ChildAt(i));
  }
  return summary;
}
