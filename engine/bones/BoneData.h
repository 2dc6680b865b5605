#pragma once
// What a bone carries besides its pose, shared by every copy of the bone: its
// index and length, joint limits, the connector from its parent's tip, its
// joints and links, and the per-bone switches the bones manager's settings
// address (joints, links and weighting enabled; link count and reach).

#include <vector>

#include "Quaternion.h"
#include "SharedRef.h"
#include "Vector3.h"

// Rotation limits of a joint, per axis x, y, z.
struct JointConstraints {
  U8 active = 1;
  U8 rotationAllowed[3] = {1, 1, 1};
  U8 limited[3] = {0, 0, 0};
  F32 lower[3] = {};
  F32 upper[3] = {};
  // 2 free, 0 held at the lower limit, 1 held at the upper limit.
  U8 clampState[3] = {2, 2, 2};
  F32 lastAngles[3] = {};
};

// The two ends a joint may be fitted at.
enum class JointSide { start, end };

struct BoneData : SharedCount {
  I32 index = 0;
  // For a link bone: the index of the bone it follows; -1 otherwise.
  I32 linkTarget = -1;
  // The bone runs from its base along its own +x axis for this length.
  F32 length = 0.0f;
  JointConstraints constraints;

  // The connector from the parent's tip to this bone's base: a working value
  // and the committed copy that weighting and display read.
  F32 workingConnectorLength = 0.0f;
  Quaternion workingConnectorRotation;
  F32 connectorLength = 0.0f;
  Quaternion connectorRotation;

  // The vertex nearest the bone found by automatic weighting; distance -1 =
  // none.
  I32 closestMesh = 0;
  I32 closestVertex = 0;
  F32 closestDistance = -1.0f;

  U8 weightingEnabled = 1;
  U8 jointsEnabled = 1;
  // x = position along the bone, y and z = the ellipse's centre.
  Vector3 startJointCentre;
  Vector3 endJointCentre;
  // y and z = the ellipse's radii across the bone; x unused.
  Vector3 startJointRadii;
  Vector3 endJointRadii;

  U8 linksEnabled = 1;
  I32 linkCount = 0;
  // The link bones that follow this bone, by bone index (so that copies of a
  // character, which share this record, each reach their own link nodes);
  // -1 = an empty slot.
  std::vector<I32> links;
  // The length along which the links are spread.
  F32 linkReach = 1.0f;
  U8 isLinkBone = 0;

  Vector3& JointCentre(JointSide side) { return side == JointSide::start ? startJointCentre : endJointCentre; }
  Vector3& JointRadii(JointSide side) { return side == JointSide::start ? startJointRadii : endJointRadii; }
};
