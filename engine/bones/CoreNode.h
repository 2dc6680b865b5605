#pragma once
// The base of the bones engine's tree nodes: the character at the root and
// the bones below it. A node has a shared definition (name, reference pose),
// a current pose and a blend pose relative to its parent, the global
// transform the last transform walk stored for it, its children and the IK
// effectors whose chains pass through it.

#include "BoneList.h"
#include "NodeDefinition.h"

class BoneNode;
class Character;

class CoreNode {
 public:
  virtual ~CoreNode();
  CoreNode(const CoreNode&) = delete;
  CoreNode& operator=(const CoreNode&) = delete;

  NodeDefinition& Definition() const { return *m_definition; }
  const SharedRef<NodeDefinition>& SharedDefinition() const { return m_definition; }
  // Bones are the enabled nodes; the character is not one.
  bool IsBone() const { return m_definition->isBone != 0; }
  // This node as a bone, or null for the character.
  BoneNode* AsBone();
  const BoneNode* AsBone() const;

  Character* GetCharacter() const { return m_character; }
  CoreNode* GetParent() const { return m_parent; }
  BoneList& Children() { return m_children; }
  const BoneList& Children() const { return m_children; }
  BoneList& IKEffectors() { return m_ikEffectors; }
  TransformRecord& GlobalTransform() { return m_global; }

  // Current pose, relative to the parent's tip (the character's: to the
  // origin).
  Vector3& Displacement() { return m_displacement; }
  Quaternion& Rotation() { return m_rotation; }
  Vector3& Scale() { return m_scale; }
  const Vector3& Displacement() const { return m_displacement; }
  const Quaternion& Rotation() const { return m_rotation; }
  const Vector3& Scale() const { return m_scale; }
  // The second pose that motions can write and blending mixes in.
  Vector3& BlendDisplacement() { return m_blendDisplacement; }
  Quaternion& BlendRotation() { return m_blendRotation; }
  Vector3& BlendScale() { return m_blendScale; }

  // Appends the bone to the children and makes this node its parent.
  // IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY (nothing changed).
  IFXRESULT AddChild(BoneNode* bone);
  // Unlinks the bone from the children and clears its parent; the bone lives
  // on. IFX_E_NOT_FOUND when it is not a child of this node.
  IFXRESULT RemoveChild(BoneNode* bone);
  // Destroys the whole subtree below this node, deepest first.
  void DeleteChildren();
  // Current and blend pose := the reference pose, scale (1, 1, 1).
  void ResetToReferencePose();

 protected:
  CoreNode(SharedRef<NodeDefinition> definition, Character* character);
  void SetParent(CoreNode* parent) { m_parent = parent; }
  // Current pose from another node; the blend pose stays as it is.
  void CopyPose(const CoreNode& source);

 private:
  SharedRef<NodeDefinition> m_definition;
  Character* m_character;
  CoreNode* m_parent = nullptr;
  BoneList m_children;
  TransformRecord m_global;
  Vector3 m_displacement;
  Quaternion m_rotation;
  Vector3 m_scale{1.0f, 1.0f, 1.0f};
  Vector3 m_blendDisplacement;
  Quaternion m_blendRotation;
  Vector3 m_blendScale{1.0f, 1.0f, 1.0f};
  BoneList m_ikEffectors;
};
