#include "CoreNode.h"

#include "BoneNode.h"

CoreNode::CoreNode(SharedRef<NodeDefinition> definition, Character* character)
    : m_definition(std::move(definition)), m_character(character) {}

CoreNode::~CoreNode() = default;

BoneNode* CoreNode::AsBone() { return IsBone() ? static_cast<BoneNode*>(this) : nullptr; }
const BoneNode* CoreNode::AsBone() const { return IsBone() ? static_cast<const BoneNode*>(this) : nullptr; }

IFXRESULT CoreNode::AddChild(BoneNode* bone) {
  if (bone == nullptr) return IFX_E_NULL_ARGUMENT;
  const IFXRESULT appended = m_children.Append(bone);
  if (IFXFAILURE(appended)) return appended;
  bone->SetParent(this);
  return IFX_SUCCESS;
}

IFXRESULT CoreNode::RemoveChild(BoneNode* bone) {
  if (bone == nullptr || !m_children.Remove(bone)) return IFX_E_NOT_FOUND;
  bone->SetParent(nullptr);
  return IFX_SUCCESS;
}

// Deepest first and without a stack, since it runs in destructors: down the
// first children to a leaf, which leaves its parent's list and goes; then on
// from the parent. Each node is visited a bounded number of times.
void CoreNode::DeleteChildren() {
  CoreNode* node = this;
  while (node != this || !m_children.IsEmpty()) {
    if (BoneList::Node* first = node->m_children.Head()) {
      node = first->item;
      continue;
    }
    CoreNode* parent = node->m_parent;
    parent->m_children.Remove(static_cast<BoneNode*>(node));
    delete node;
    node = parent;
  }
}

void CoreNode::ResetToReferencePose() {
  m_displacement = m_blendDisplacement = m_definition->referenceDisplacement;
  m_rotation = m_blendRotation = m_definition->referenceRotation;
  m_scale = m_blendScale = Vector3{1.0f, 1.0f, 1.0f};
}

void CoreNode::CopyPose(const CoreNode& source) {
  m_displacement = source.m_displacement;
  m_rotation = source.m_rotation;
  m_scale = source.m_scale;
}
