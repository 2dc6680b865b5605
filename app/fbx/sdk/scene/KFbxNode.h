#pragma once
// A node of the scene tree: a name, a local transform with its animation,
// what the node is (its attributes) and its children, which it owns.

#include <memory>
#include <string>
#include <vector>

#include "KFbxCamera.h"
#include "KFbxLight.h"
#include "KFbxMesh.h"
#include "KFbxNodeAttribute.h"
#include "KFbxObject.h"
#include "KFbxTakeNodeContainer.h"
#include "KFbxTypes.h"
#include "KFbxXMatrix.h"
#include "KTime.h"

// A transform that applies to the node's geometry only, not to its children:
// T * R * S with R from Euler degrees.
struct KFbxGeometricOffset {
  KFbxVector4 translation{0.0, 0.0, 0.0, 0.0};
  KFbxVector4 rotation{0.0, 0.0, 0.0, 0.0};
  KFbxVector4 scaling{1.0, 1.0, 1.0, 0.0};
};

class KFbxNode final : public KFbxObject, public KFbxTakeNodeContainer {
 public:
  using KFbxObject::KFbxObject;
  ~KFbxNode() override;

  KFbxNode* ParentNode() const { return m_parent; }
  int ChildCount() const { return static_cast<int>(m_children.size()); }
  // Null for an index outside the children.
  KFbxNode* ChildAt(int index) const;
  KFbxNode& AddChild(std::string name);

  // The node's main attribute (mesh, camera, light or null), else its
  // skeleton attribute; null for a node without either.
  KFbxNodeAttribute* DefaultAttribute() const;
  // Each null when the node has no such attribute.
  KFbxMesh* MeshAttribute() const;
  KFbxCamera* CameraAttribute() const;
  KFbxLight* LightAttribute() const;
  KFbxSkeleton* SkeletonAttribute() const { return m_skeleton.get(); }
  KFbxNode* LookAtTarget() const { return m_lookAtTarget; }
  const KFbxGeometricOffset& GeometricOffset() const { return m_geometricOffset; }

  void SetAttribute(std::unique_ptr<KFbxNodeAttribute> attribute) { m_attribute = std::move(attribute); }
  void SetSkeleton(std::unique_ptr<KFbxSkeleton> skeleton) { m_skeleton = std::move(skeleton); }
  void SetLookAtTarget(KFbxNode* target) { m_lookAtTarget = target; }
  void SetGeometricOffset(const KFbxGeometricOffset& offset) { m_geometricOffset = offset; }

  // Global transforms: the parents' local transforms, the node's own, then
  // its attribute frame.
  KFbxXMatrix GlobalMatrixDefaultTake() const;
  KFbxXMatrix GlobalMatrixAtTime(KTime time) const;

  // A turn applied to this node's own global transform only (not passed to
  // its children), so that its camera or light faces the layer's axes.
  void SetAttributeFrame(const KFbxXMatrix& frame) { m_attributeFrame = frame; }

 private:
  KFbxNode* m_parent = nullptr;
  std::vector<std::unique_ptr<KFbxNode>> m_children;
  std::unique_ptr<KFbxNodeAttribute> m_attribute;
  std::unique_ptr<KFbxSkeleton> m_skeleton;
  KFbxNode* m_lookAtTarget = nullptr;
  KFbxGeometricOffset m_geometricOffset;
  KFbxXMatrix m_attributeFrame;
};
