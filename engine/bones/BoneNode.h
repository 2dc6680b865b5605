#pragma once
// A bone of the bones engine's tree: a node with a shared data record (index,
// length, joints, links, per-bone switches) and the IK fields a motion and
// the IK solver write. A bone runs from its base along its own +x axis to its
// tip at (length, 0, 0); its children start at the tip.

#include <utility>

#include "BoneData.h"
#include "CoreNode.h"

struct JointPointIndex;

class BoneNode final : public CoreNode {
 public:
  // A new bone of `character` with a new definition (is-bone, name "none") and
  // new data; null when out of memory. Not attached anywhere.
  static BoneNode* Create(Character* character);
  // A bone of `character` sharing the source's definition and data, with the
  // source's current pose; null when out of memory. Not attached anywhere.
  static BoneNode* CreateCopy(const BoneNode& source, Character* character);

  BoneData& Data() const { return *m_data; }
  const SharedRef<BoneData>& SharedData() const { return m_data; }
  I32 GetIndex() const { return m_data->index; }
  F32 GetLength() const { return m_data->length; }
  bool IsLinkBone() const { return m_data->isLinkBone != 0; }
  // The parent when it is a bone, else null.
  BoneNode* GetParentBone() const;

  // Set by a motion for bones whose track gives an IK goal.
  U8& IKTarget() { return m_ikTarget; }
  Vector3& IKTargetPosition() { return m_ikTargetPosition; }
  Quaternion& IKResultRotation() { return m_ikResult; }

  // Whether walking up from the parent reaches `other` before a node that is
  // not a bone.
  bool IsDescendantOf(const CoreNode* other) const;

  // The connector from the parent's tip (or, for a bone not displaced from
  // it, from a point behind the parent's base) to this bone's base: its
  // length and the rotation that turns the bone's x axis onto it. Reads the
  // stored global transforms. Nothing for a bone without a parent bone.
  void UpdateConnector();
  // Fits the joint ellipse at one end of the bone to the points weighted to
  // the bone and its neighbours. IFX_E_NO_MEMORY leaves the side at
  // its starting values (centre 0, radii (0, 0.1, 0.1)).
  IFXRESULT CalcJoint(JointSide side, bool includeEndJoints, const JointPointIndex& points);
  // Makes `count` link bones beside this one under its parent and lists them
  // in the data's link table (nothing for a negative count or without a
  // parent bone). IFX_E_NO_MEMORY when a link cannot be made (the links made
  // so far stay).
  IFXRESULT CreateLinks(I32 count);
  // How many links CreateLinks(count) would make.
  I32 CountLinksToMake(I32 count) const;
  // Places the link bones along the connector for the current pose.
  void PlaceLinks();

  // The joint angles of the current pose: the Euler angles (x, y, z) of
  // P x rotation x conj(O), P the parent's and O this bone's reference global
  // rotation (the character's for a top-level bone).
  Vector3 CalcJointAngles();
  // Clamps joint angles to the bone's limits: an axis without rotation gets
  // 0, a limited axis outside its limits the nearer limit (keeping the side
  // it was held at until the other is nearer by 10), near gimbal lock the x
  // and z angles their last accepted values. The results become the last
  // accepted angles.
  void ClampJointAngles(Vector3& angles);
  // The current rotation that gives the joint angles `angles`.
  void SetJointAngles(const Vector3& angles);

 private:
  BoneNode(SharedRef<NodeDefinition> definition, SharedRef<BoneData> data, Character* character)
      : CoreNode(std::move(definition), character), m_data(std::move(data)) {}

  SharedRef<BoneData> m_data;
  U8 m_ikTarget = 0;
  Vector3 m_ikTargetPosition;
  Quaternion m_ikResult;
};
