// The node tree, with the library's pivot chains folded into their nodes.

#include <assimp/scene.h>

#include <string_view>

#include "AssimpMath.h"
#include "AssimpReadParts.h"
#include "KFbxScene.h"

namespace {

constexpr std::string_view kChainMark = "_$AssimpFbx$_";

// A transform part waiting for the node it belongs to.
struct PendingPart {
  KFbxXMatrix matrix;
  const aiNode* source = nullptr;
};

struct Visit {
  const aiNode* node = nullptr;
  KFbxNode* parent = nullptr;
  std::vector<PendingPart> pending;
  KFbxGeometricOffset geometry;
};

// The part name of a chain link ("Translation", "GeometricRotation", ...);
// empty for a node that is not one. A link always leads on to its node.
std::string_view ChainPart(const aiNode& node) {
  const std::string_view name(node.mName.C_Str());
  const size_t mark = name.find(kChainMark);
  if (mark == std::string_view::npos || node.mNumMeshes > 0 || node.mNumChildren == 0) return {};
  return name.substr(mark + kChainMark.size());
}

class TreeBuilder {
 public:
  explicit TreeBuilder(AssimpNodeTable& table) : m_table(table) {}

  void Run(const aiNode& root, KFbxNode& sceneRoot) {
    if (root.mNumMeshes > 0) {
      Push(Visit{&root, &sceneRoot, {}, {}});
    } else {
      // The root's own transform moves into each of its children.
      for (unsigned i = root.mNumChildren; i-- > 0;)
        Push(Visit{root.mChildren[i], &sceneRoot, {PendingPart{FromLibrary(root.mTransformation), &root}}, {}});
    }
    while (!m_pending.empty()) {
      Visit visit = std::move(m_pending.back());
      m_pending.pop_back();
      const std::string_view part = ChainPart(*visit.node);
      if (part.empty()) MakeNode(visit);
      else FoldLink(visit, part);
    }
  }

 private:
  void Push(Visit visit) { m_pending.push_back(std::move(visit)); }

  void PushChildren(const aiNode& node, KFbxNode* parent, const std::vector<PendingPart>& pending,
                    const KFbxGeometricOffset& geometry) {
    for (unsigned i = node.mNumChildren; i-- > 0;) Push(Visit{node.mChildren[i], parent, pending, geometry});
  }

  void FoldLink(Visit& visit, std::string_view part) {
    const KFbxXMatrix matrix = FromLibrary(visit.node->mTransformation);
    if (part == "GeometricTranslation") {
      visit.geometry.translation = matrix.Translation();
    } else if (part == "GeometricRotation") {
      visit.geometry.rotation = matrix.RotationEuler();
    } else if (part == "GeometricScaling") {
      visit.geometry.scaling = matrix.Scaling();
    } else if (part.starts_with("Geometric") && part.ends_with("Inverse")) {
      // Undoes the geometric offset for the children; the offset never
      // reaches them here.
    } else {
      visit.pending.push_back(PendingPart{matrix, visit.node});
    }
    PushChildren(*visit.node, visit.parent, visit.pending, visit.geometry);
  }

  void MakeNode(const Visit& visit) {
    const aiNode& from = *visit.node;
    KFbxNode& node = visit.parent->AddChild(from.mName.C_Str());
    for (const PendingPart& part : visit.pending) AddPart(node, part);
    AddPart(node, PendingPart{FromLibrary(from.mTransformation), &from});
    node.SetGeometricOffset(visit.geometry);
    m_table.nodes.emplace_back(&from, &node);
    m_table.byName.emplace(node.ObjectName(), &node);
    PushChildren(from, &node, {}, KFbxGeometricOffset());
  }

  void AddPart(KFbxNode& node, const PendingPart& part) {
    const int index = node.AddTransformPart(part.matrix);
    const std::string name = part.source->mName.C_Str();
    auto owner = m_owners.emplace(name, part.source).first;
    if (owner->second == part.source) m_table.partsByName[name].push_back(AssimpPartRef{&node, index});
  }

  AssimpNodeTable& m_table;
  std::vector<Visit> m_pending;
  std::unordered_map<std::string, const aiNode*> m_owners;
};

}  // namespace

AssimpNodeTable BuildAssimpNodeTree(const aiScene& source, KFbxScene& scene) {
  AssimpNodeTable table;
  TreeBuilder(table).Run(*source.mRootNode, *scene.RootNode());
  return table;
}
