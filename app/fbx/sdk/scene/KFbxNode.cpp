/*
 * Owns and tears down the node tree and composes global transforms by climbing the parent links.
 * AddChild sets such a link on the new child, which its parent then owns.
 */
#include "KFbxNode.h"

KFbxNode::~KFbxNode() {
  // Deep trees (long bone chains) are taken down without recursion.
  std::vector<std::unique_ptr<KFbxNode>> pending = std::move(m_children);
  while (!pending.empty()) {
    std::unique_ptr<KFbxNode> node = std::move(pending.back());
    pending.pop_back();
    // The children move to the list before their parent is freed, so each destructor finds no
    // children and does not recurse.
    for (auto& child : node->m_children) pending.push_back(std::move(child));
    node->m_children.clear();
  }
}

KFbxNode* KFbxNode::ChildAt(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return m_children[static_cast<size_t>(index)].get();
}

KFbxNode& KFbxNode::AddChild(std::string name) {
  m_children.push_back(std::make_unique<KFbxNode>(std::move(name)));
  m_children.back()->m_parent = this;
  return *m_children.back();
}

KFbxNodeAttribute* KFbxNode::DefaultAttribute() const {
  if (m_attribute) return m_attribute.get();
  return m_skeleton.get();
}

// The casts look at the main attribute only, and a missing one gives null.
KFbxMesh* KFbxNode::MeshAttribute() const { return dynamic_cast<KFbxMesh*>(m_attribute.get()); }
KFbxCamera* KFbxNode::CameraAttribute() const { return dynamic_cast<KFbxCamera*>(m_attribute.get()); }
KFbxLight* KFbxNode::LightAttribute() const { return dynamic_cast<KFbxLight*>(m_attribute.get()); }

KFbxXMatrix KFbxNode::GlobalMatrixDefaultTake() const {
  KFbxXMatrix global = LocalMatrixDefaultTake() * m_attributeFrame;
  // Parents contribute their local matrices without their own attribute frames, which keeps a
  // camera's or light's turn away from its children.
  for (const KFbxNode* node = m_parent; node; node = node->m_parent) global = node->LocalMatrixDefaultTake() * global;
  return global;
}

KFbxXMatrix KFbxNode::GlobalMatrixAtTime(KTime time) const {
  KFbxXMatrix global = LocalMatrixAtTime(time) * m_attributeFrame;
  for (const KFbxNode* node = m_parent; node; node = node->m_parent) global = node->LocalMatrixAtTime(time) * global;
  return global;
}
