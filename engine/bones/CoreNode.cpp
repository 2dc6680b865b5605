#include "CoreNode.h"

#include "BoneNode.h"
#include "TreeWalk.h"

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

void CoreNode::DeleteChildren() {
  WalkTree(
      *this, [](CoreNode&) {},
      [this](CoreNode& node) {
        if (&node != this) delete &node;
      });
  m_children.Clear();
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
