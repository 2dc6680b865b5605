// Inverse kinematics: chains of effectors, the cyclic-coordinate-descent
// solver, and the joint angles and limits it clamps to.

#include <algorithm>
#include <cmath>

#include "BoneNode.h"
#include "Character.h"
#include "Pi.h"

namespace {

// A loop of whole turns ends after this many; larger angles (from hostile
// limits) are brought near first.
constexpr int kTurnSteps = 64;

Quaternion ReferenceRotation(CoreNode& node) {
  TransformRecord& reference = node.Definition().referenceGlobal;
  reference.EnsureDecomposition();
  return reference.GetRotation();
}

// `a` plus whole turns until it is above 0.
F32 TurnAbove0(F32 a) {
  for (int i = 0; a <= 0.0f && i < kTurnSteps; ++i) a += kTwoPiRoundedDown;
  if (a <= 0.0f) {
    a = static_cast<F32>(std::fmod(static_cast<double>(a), static_cast<double>(kTwoPiRoundedDown)));
    while (a <= 0.0f) a += kTwoPiRoundedDown;
  }
  return a;
}

// `d` brought by whole turns into [-pi, pi) (lowClosed) or (-pi, pi].
F32 WrapTurn(F32 d, bool lowClosed) {
  auto low = [&](F32 x) { return lowClosed ? x < -kPiRoundedDown : x <= -kPiRoundedDown; };
  auto high = [&](F32 x) { return lowClosed ? x >= kPiRoundedDown : x > kPiRoundedDown; };
  for (int i = 0; i < kTurnSteps && low(d); ++i) d += kTwoPiRoundedDown;
  for (int i = 0; i < kTurnSteps && high(d); ++i) d -= kTwoPiRoundedDown;
  if (low(d) || high(d)) {
    d = static_cast<F32>(std::remainder(static_cast<double>(d), static_cast<double>(kTwoPiRoundedDown)));
    if (low(d)) d += kTwoPiRoundedDown;
    if (high(d)) d -= kTwoPiRoundedDown;
  }
  return d;
}

// Whether a limited angle lies outside [lo, hi]. Limits around 0 use the
// turn-by-turn test; limits both on one side of 0 compare the angle moved
// into [lo, lo + 2 pi) with hi, since the other test misses angles outside
// them (limits a turn or more apart hold every angle).
bool OutsideLimits(F32 angle, F32 lo, F32 hi) {
  if (lo <= 0.0f && 0.0f <= hi) {
    const F32 a = TurnAbove0(angle);
    const F32 loTurned = TurnAbove0(lo);
    return hi < a && a < loTurned;
  }
  if (static_cast<double>(hi) - lo >= kTwoPiRoundedDown) return false;
  F32 a = angle;
  for (int i = 0; i < kTurnSteps && a < lo; ++i) a += kTwoPiRoundedDown;
  for (int i = 0; i < kTurnSteps && a >= lo + kTwoPiRoundedDown; ++i) a -= kTwoPiRoundedDown;
  if (a < lo || a >= lo + kTwoPiRoundedDown) {
    const double turns = std::floor((static_cast<double>(a) - lo) / kTwoPiRoundedDown);
    a = static_cast<F32>(static_cast<double>(a) - turns * kTwoPiRoundedDown);
  }
  return a > hi;
}

// One limited axis: the angle clamped to the nearer limit, the side it was
// held at counting as nearer until the other is nearer by 10.
F32 ClampAxis(F32 angle, F32 lo, F32 hi, U8& state) {
  if (!OutsideLimits(angle, lo, hi)) {
    state = 2;
    return angle;
  }
  F32 dlo = std::fabs(WrapTurn(lo - angle, true));
  F32 dhi = std::fabs(WrapTurn(angle - hi, false));
  if (state == 0 && dhi > 0.0f) dhi += 10.0f;
  if (state == 1 && dlo > 0.0f) dlo += 10.0f;
  if (dlo > 0.0f) {
    if (dhi <= 0.0f || dlo <= dhi) {
      state = 0;
      return lo;
    }
    state = 1;
    return hi;
  }
  if (dhi > 0.0f) {
    state = 1;
    return hi;
  }
  state = 2;
  return angle;
}

}  // namespace

Vector3 BoneNode::CalcJointAngles() {
  Quaternion d = ReferenceRotation(*GetParent());
  d.PostMultiply(Rotation());
  Quaternion own = ReferenceRotation(*this);
  own.Conjugate();
  d.PostMultiply(own);
  return d.ToEulerAngles();
}

void BoneNode::ClampJointAngles(Vector3& angles) {
  JointConstraints& limits = Data().constraints;
  F32* values[3] = {&angles.x, &angles.y, &angles.z};
  for (U32 i = 0; i < 3; ++i) {
    F32& angle = *values[i];
    if (!limits.rotationAllowed[i]) {
      angle = 0.0f;
      continue;
    }
    if (!limits.limited[i]) continue;
    const F32 lo = std::min(limits.lower[i], limits.upper[i]);
    const F32 hi = std::max(limits.lower[i], limits.upper[i]);
    if (i != 1) {
      const F32 ay = angles.y;
      const F32 fromPole = ay > 0.0f ? std::fabs(ay - kPiRoundedDown / 2.0f) : std::fabs(ay + kPiRoundedDown / 2.0f);
      if (fromPole < 0.05f) {
        angle = limits.lastAngles[i];
        continue;
      }
    }
    angle = ClampAxis(angle, lo, hi, limits.clampState[i]);
  }
  limits.lastAngles[0] = angles.x;
  limits.lastAngles[1] = angles.y;
  limits.lastAngles[2] = angles.z;
}

void BoneNode::SetJointAngles(const Vector3& angles) {
  Quaternion q = ReferenceRotation(*GetParent());
  q.Conjugate();
  Quaternion joint;
  joint.FromEulerAngles(angles);
  q.PostMultiply(joint);
  q.PostMultiply(ReferenceRotation(*this));
  Rotation() = q;
}

IFXRESULT Character::AddIKChain(BoneNode* end, BoneNode* base) {
  if (end == nullptr) return IFX_E_NULL_ARGUMENT;
  for (CoreNode* node = end; node != nullptr && node != base; node = node->GetParent()) {
    const IFXRESULT result = node->IKEffectors().Append(end);
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}

void Character::SolveIK() {
  if (m_ik.keepCurrentPose == 0) ResetPose();
  for (I32 i = 0; i < m_ik.iterations; ++i) {
    // The step runs a walk of its own; it keeps nothing of this walk's stack.
    UpdateTransforms(kPostOrder | kStoreGlobal, [this](CoreNode& node, TransformRecord&) {
      if (BoneNode* bone = node.AsBone()) SolveIKStep(*bone);
    });
  }
  if (m_ik.limitStep == 1) {
    ForEachNode(kPostOrder, [](CoreNode& node) {
      if (BoneNode* bone = node.AsBone()) bone->IKResultRotation() = bone->Rotation();
    });
  }
  PlaceLinkBones();
}

namespace {

// The turn that points u at v (both of unit length, k = u . v).
Quaternion TurnBetween(const Vector3& u, const Vector3& v, F32 k) {
  Quaternion turn;
  if (k > 0.999999f) return turn;
  Vector3 axis;
  if (k < -0.999999f) {
    if (std::sqrt(u.x * u.x + u.y * u.y) < 0.000001f) {
      axis = {-u.z, 0.0f, u.x};
    } else {
      axis = {-u.y, u.x, 0.0f};
    }
    axis.Normalize();
    turn.Set(0.0f, axis.x, axis.y, axis.z);
    return turn;
  }
  axis = Cross(u, v);
  axis.Normalize();
  const F32 s = std::sqrt((1.0f - k) / 2.0f);
  turn.Set(std::sqrt((1.0f + k) / 2.0f), axis.x * s, axis.y * s, axis.z * s);
  return turn;
}

// `turn` cut to `largest` radians about its own axis.
void LimitStep(Quaternion& turn, F32 largest) {
  Vector3 axis{0.0f, 0.0f, 1.0f};
  F32 angle = 0.0f;
  const F32 lengthSquared = turn.x * turn.x + turn.y * turn.y + turn.z * turn.z;
  if (lengthSquared >= 0.000001f) {
    axis = {turn.x, turn.y, turn.z};
    axis.Normalize();
    if (turn.w < 0.0f) axis.Scale(-1.0f);
    angle = 2.0f * std::acos(std::min(std::fabs(turn.w), 1.0f));
  }
  if (angle > largest) turn.SetAxisAngle(largest, axis.x, axis.y, axis.z);
}

}  // namespace

void Character::SolveIKStep(BoneNode& bone) {
  BoneList& effectors = bone.IKEffectors();
  if (effectors.IsEmpty()) return;
  const F32 weight = 1.0f / static_cast<F32>(effectors.GetCount());
  Quaternion turn;
  TransformRecord& global = bone.GlobalTransform();
  for (BoneList::Node* node = effectors.Head(); node != nullptr; node = node->next) {
    BoneNode& effector = *node->item;
    if (!effector.IKTarget()) continue;
    const Vector3 tip = effector.GlobalTransform().TransformPoint({effector.GetLength(), 0.0f, 0.0f});
    Vector3 u = global.InverseTransformPoint(tip);
    Vector3 v = global.InverseTransformPoint(effector.IKTargetPosition());
    if (u.DotProduct(u) < 0.1f || v.DotProduct(v) < 0.1f) continue;
    u.Normalize();
    v.Normalize();
    const Quaternion full = TurnBetween(u, v, u.DotProduct(v));
    F32 angle = 0.0f;
    Vector3 axis;
    full.ToAxisAngle(angle, axis);
    Quaternion part;
    part.SetAxisAngle(angle * weight, axis.x, axis.y, axis.z);
    turn.PostMultiply(part);
  }
  if (m_ik.limitStep == 1) LimitStep(turn, m_ik.largestStep);
  bone.Rotation().PostMultiply(turn);
  Vector3 angles = bone.CalcJointAngles();
  bone.ClampJointAngles(angles);
  bone.SetJointAngles(angles);
  UpdateTransforms(kPostOrder | kStoreGlobal);
}
