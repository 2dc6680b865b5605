/*
 * Gives the scene layer's tests a way to load a file, reach its nodes and compare matrices.
 * ReadSceneFile returns the manager together with the scene, so the manager stays alive while a
 * test uses the scene; FindNode searches the list that AllNodes builds.
 */
#include "FbxSdkTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "KFbxImporter.h"
#include "TestPaths.h"

std::filesystem::path TestFile(const std::string& relative) { return SourceFolder() / "tests" / "data" / relative; }

ReadResult ReadSceneFile(const std::filesystem::path& path) {
  ReadResult result;
  result.manager = KFbxSdkManager::CreateManager();
  result.scene = result.manager->CreateScene("");
  auto importer = result.manager->CreateImporter("");
  const FbxPluginRegistry& registry = result.manager->PluginRegistry();
  const int reader = registry.ReaderIndexForFileName(path.string());
  importer->SelectFormat(reader < 0 ? registry.DefaultReaderIndex() : reader);
  // The capture is closed before returning, whether or not the read worked, because googletest
  // allows one stdout capture at a time; callers must not hold one open here.
  testing::internal::CaptureStdout();
  result.read = importer->Initialize(path.string()) && importer->ReadScene(result.scene);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "reading prints nothing";
  return result;
}

std::vector<KFbxNode*> AllNodes(KFbxNode* root) {
  std::vector<KFbxNode*> nodes;
  std::vector<KFbxNode*> pending{root};
  while (!pending.empty()) {
    KFbxNode* node = pending.back();
    pending.pop_back();
    if (node != root) nodes.push_back(node);
    // Children are pushed last to first so that they pop in child order: with children A and B, A
    // and everything below it is listed before B.
    for (int i = node->ChildCount(); i-- > 0;) pending.push_back(node->ChildAt(i));
  }
  return nodes;
}

KFbxNode* FindNode(KFbxNode* root, const std::string& name) {
  for (KFbxNode* node : AllNodes(root))
    if (node->ObjectName() == name) return node;
  return nullptr;
}

KFbxXMatrix MatrixFromRows(const double (&rows)[4][4]) {
  KFbxXMatrix matrix;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) matrix.Set(row, column, rows[row][column]);
  return matrix;
}

double MatrixDistance(const KFbxXMatrix& a, const KFbxXMatrix& b) {
  double distance = 0.0;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      distance = std::max(distance, std::abs(a.Get(row, column) - b.Get(row, column)));
  return distance;
}
