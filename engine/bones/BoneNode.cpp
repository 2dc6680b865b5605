/*
 * Makes bones, walks up their ancestry and works out the connector that joins a bone to its
 * parent. A new bone gets its own definition and data record, while a copy shares both with its
 * source, so a change to either shows in both bones. UpdateConnector reads the global transforms
 * of the bone and its parent, so these must be current before it runs.
 */
#include "BoneNode.h"

#include <cmath>
#include <new>

BoneNode* BoneNode::Create(Character* character) {
  SharedRef<NodeDefinition> definition = SharedRef<NodeDefinition>::Make();
  SharedRef<BoneData> data = SharedRef<BoneData>::Make();
  if (!definition || !data) return nullptr;
  definition->isBone = 1;
  return new (std::nothrow) BoneNode(std::move(definition), std::move(data), character);
}

BoneNode* BoneNode::CreateCopy(const BoneNode& source, Character* character) {
  BoneNode* copy = new (std::nothrow) BoneNode(source.SharedDefinition(), source.m_data, character);
  if (copy != nullptr) copy->CopyPose(source);
  return copy;
}

BoneNode* BoneNode::GetParentBone() const { return GetParent() != nullptr ? GetParent()->AsBone() : nullptr; }

bool BoneNode::IsDescendantOf(const CoreNode* other) const {
  for (const CoreNode* node = GetParent(); node != nullptr && node->IsBone(); node = node->GetParent()) {
    if (node == other) return true;
  }
  return false;
}

namespace {

// The rotation that turns (1, 0, 0) onto the unit direction d.
Quaternion TurnFromXAxis(const Vector3& d) {
  Quaternion h;
  const F32 k = d.x;
  if (k > 0.999999f) return h;
  // Opposite to x the cross product below vanishes and gives no axis, so a half turn about y is
  // used.
  if (k < -0.999999f) {
    h.Set(0.0f, 0.0f, 1.0f, 0.0f);
    return h;
  }
  Vector3 axis{0.0f, -d.z, d.y};  // (1, 0, 0) x d
  axis.Normalize();
  // Half-angle formulas give the quaternion without trigonometry: d = (0, 1, 0) has k = 0 and
  // yields a quarter turn about z.
  const F32 s = std::sqrt((1.0f - k) / 2.0f);
  h.Set(std::sqrt((1.0f + k) / 2.0f), axis.x * s, axis.y * s, axis.z * s);
  return h;
}

}  // namespace

void BoneNode::UpdateConnector() {
  BoneNode* parent = GetParentBone();
  if (parent == nullptr) return;
  const Vector3& displacement = Displacement();
  const bool displaced = std::fabs(displacement.x) >= 0.001f || std::fabs(displacement.y) >= 0.001f ||
                         std::fabs(displacement.z) >= 0.001f;
  const Vector3 point = displaced ? Vector3{parent->GetLength(), 0.0f, 0.0f} : Vector3{-1.0f, 0.0f, 0.0f};
  const Vector3 world = parent->GlobalTransform().TransformPoint(point);
  Vector3 d = GlobalTransform().InverseTransformPoint(world);
  // Negated so that d points from the parent's side towards this bone's base, in this bone's own
  // frame.
  d.Scale(-1.0f);
  d.Normalize();
  // A point at the bone's own origin gives no direction: no turn.
  const Quaternion h = d == Vector3{} ? Quaternion{} : TurnFromXAxis(d);
  BoneData& data = Data();
  data.workingConnectorRotation.Product(Rotation(), h);
  data.workingConnectorLength = displacement.CalcMagnitude();
  data.connectorRotation = data.workingConnectorRotation;
  data.connectorLength = data.workingConnectorLength;
}
