// Joint fitting: the elliptical cross-section at each end of a bone, fitted to
// the vertices weighted to the bone and its neighbours.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BoneNode.h"
#include "BonesHooks.h"
#include "CatchNoMemory.h"
#include "Character.h"
#include "JointPointIndex.h"
#include "TreeWalk.h"

// The points in record (or packed) order, then their numbers grouped by
// bone with a counting pass, so each bone's numbers stay in point order.
IFXRESULT Skin::BuildJointPoints(const Character& character, JointPointIndex& out) const {
  const I32 bones = character.GetBoneCount();
  out.points.clear();
  out.bones.clear();
  IFXRESULT result = IFX_SUCCESS;
  auto add = [&](I32 bone, const Vector3& position) {
    // Entries naming a bone outside the character are dropped, and after the first failure nothing
    // more is added; otherwise points and bones grow in step, one bone entry for each point.
    if (bone < 0 || bone >= bones || IFXFAILURE(result)) return;
    result = out.points.Append(position);
    if (IFXSUCCESS(result)) result = out.bones.Append(bone);
  };
  if (!m_weights.empty()) {
    for (const SkinWeight& record : m_weights) add(record.bone, record.position);
  } else {
    for (const VertexWeightBlock& block : m_packed) {
      VertexWeightBlock::Cursor cursor;
      VertexWeightBlock::Group group;
      while (block.ReadGroup(cursor, group)) {
        for (U32 k = 0; k < group.count; ++k) add(block.ReadEntry(group, k).bone, group.position);
      }
    }
  }
  if (IFXSUCCESS(result) && out.points.size() >= 0xFFFFFFFFu) result = IFX_E_OUT_OF_RANGE;
  // Counts go one slot ahead of their bone, so the running sum turns them into start positions.
  // Three bones with 2, 0 and 3 points give 0, 2, 0, 3 and then 0, 2, 2, 5: bone 2 owns numbers[2]
  // to numbers[4].
  if (IFXSUCCESS(result)) result = out.starts.Assign(static_cast<U64>(bones) + 1, 0u);
  if (IFXSUCCESS(result)) result = out.numbers.Resize(out.points.size());
  if (IFXFAILURE(result)) return result;
  for (I32 bone : out.bones) ++out.starts[static_cast<U64>(bone) + 1];
  for (U64 b = 1; b < out.starts.size(); ++b) out.starts[b] += out.starts[b - 1];
  // The fill advances a copy, because starts must keep each bone's first position.
  HooksVector<U32> next;
  result = next.Assign(out.starts.data(), out.starts.size());
  if (IFXFAILURE(result)) return result;
  for (U64 n = 0; n < out.bones.size(); ++n) out.numbers[next[static_cast<U64>(out.bones[n])]++] = static_cast<U32>(n);
  return IFX_SUCCESS;
}

IFXRESULT Skin::CalcJoints(Character& character, bool cacheFirst, bool includeEndJoints) {
  if (cacheFirst) CacheVertices(character);
  JointPointIndex points;
  IFXRESULT result = BuildJointPoints(character, points);
  if (IFXFAILURE(result)) return result;
  const I64 count = character.GetBoneCount();
  // Parents come before children, and a bone's start before its end: the start fit is limited by
  // the parent's finished end radii, and the end fit by the bone's own start radii.
  for (BoneNode* bone : BonesInPreOrder(character)) {
    const I64 index = bone->GetIndex();
    if (index % 5 == 0 && count > 0) {
      char text[64];
      std::snprintf(text, sizeof text, "Calc Joints %lld%%", static_cast<long long>(index * 100 / count));
      ReportBonesProgress(text);
    }
    result = bone->CalcJoint(JointSide::start, includeEndJoints, points);
    if (IFXSUCCESS(result) && includeEndJoints) result = bone->CalcJoint(JointSide::end, includeEndJoints, points);
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}

namespace {

struct JointFit {
  F32 length;
  F32 scaleP;     // P: the nearest point's distance measure
  F32 maxStep;    // the most the centre moves in one iteration
  JointSide side;
  bool childless;
  Vector3 startRadii;  // the bone's start radii (end side)
  bool parentLimit;
  Vector3 parentEndRadii;
};

F32& Across(Vector3& v, U32 j) { return j == 0 ? v.y : v.z; }
F32 Across(const Vector3& v, U32 j) { return j == 0 ? v.y : v.z; }

// The bounds every sub-pass ends with, for the radius and centre across the
// bone in direction j (0 = y, 1 = z).
void LimitAcross(const JointFit& fit, U32 j, Vector3& centre, Vector3& radii) {
  F32& radius = Across(radii, j);
  // Runs for y first, so z is held against a y radius that is already limited. The offset is cut
  // to 0.3 of the radius as it stands here, before the limits below: radius 2 and offset -0.9 give
  // -0.6.
  radius = std::min({radius, 5.0f * fit.length, 5.0f * Across(radii, 1 - j)});
  F32& offset = Across(centre, j);
  if (std::fabs(offset) > 0.3f * radius) offset = std::copysign(0.3f * radius, offset);
  if (fit.side == JointSide::end) {
    const F32 start = Across(fit.startRadii, j);
    // The end may differ from the start only within bounds set by the length. With length 2 and
    // start radius 3 the end stays between 2 and 3.2, or between 2 and 3 for a bone without
    // children.
    const F32 e = radius - start;
    F32 grown;
    if (e < -0.5f * fit.length) {
      grown = -0.5f * fit.length;
    } else if (fit.childless && e > 0.0f) {
      grown = 0.0f;
    } else {
      grown = std::min(e, 0.1f * fit.length);
    }
    radius = start + grown;
  } else if (fit.parentLimit && radius > Across(fit.parentEndRadii, j)) {
    radius = Across(fit.parentEndRadii, j);
  }
}

// One of the two sub-passes of iteration k: sub-pass 0 pushes the centre
// towards the points inside the ellipse, sub-pass 1 shrinks the radii onto
// them.
void FitPass(const JointFit& fit, const HooksVector<Vector3>& local, U32 k, U32 pass, Vector3& centre, Vector3& radii) {
  F32 offsets[2] = {0.0f, 0.0f};
  for (const Vector3& p : local) {
    const F32 dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
    const F32 a = std::atan2(dz, dy);
    // The 0.001 keeps the divisors above zero. Since |dy| is the distance across the bone times
    // |cos a|, w comes out near that distance in both directions: dx 0, dy 3, dz 4 gives about
    // 4.99 twice. A dx weighs more in the direction the point is turned away from.
    const F32 c[2] = {std::fabs(std::cos(a)) + 0.001f, std::fabs(std::sin(a)) + 0.001f};
    const F32 d[2] = {dy, dz};
    for (U32 j = 0; j < 2; ++j) {
      F32& radius = Across(radii, j);
      const F32 w = (0.5f * std::fabs(dx) + std::fabs(d[j])) / c[j];
      if (!(w < radius)) continue;
      if (pass == 1) {
        radius = w;
        continue;
      }
      // The push grows with the depth inside the ellipse and fades as k falls: with scaleP 2 and w
      // half the radius it is 0.5 at k = 16 and about 0.03 at k = 1. Its sign follows the point's
      // side of the bone's axis, not of the centre, and moves the centre away from that side.
      const F32 s = static_cast<F32>(k) * 0.0625f * fit.scaleP * 0.5f * (1.0f - w / radius);
      if (s > 0.0f) offsets[j] += Across(p, j) <= 0.0f ? s : -s;
    }
  }
  if (pass == 0) {
    // The pushes add up over the points, so the clamp keeps a dense mesh from throwing the centre
    // far off.
    for (U32 j = 0; j < 2; ++j) Across(centre, j) += std::clamp(offsets[j], -fit.maxStep, fit.maxStep);
  }
  for (U32 j = 0; j < 2; ++j) LimitAcross(fit, j, centre, radii);
}

}  // namespace

IFXRESULT BoneNode::CalcJoint(JointSide side, bool includeEndJoints, const JointPointIndex& points) {
  BoneData& data = Data();
  if (!data.jointsEnabled || data.isLinkBone) return IFX_SUCCESS;
  const F32 length = data.length;
  BoneNode* parent = GetParentBone();
  JointFit fit{length, 0.0f, 0.0f, side, Children().IsEmpty(), data.startJointRadii, false, {}};
  if (includeEndJoints && parent != nullptr) {
    fit.parentEndRadii = parent->Data().endJointRadii;
    // A parent end with radii near zero, as left by a parent without points of its own, sets no
    // limit.
    fit.parentLimit = fit.parentEndRadii.CalcMagnitude() > 0.01f * length;
  }
  Vector3& centre = data.JointCentre(side);
  Vector3& radii = data.JointRadii(side);
  centre = Vector3{};
  radii = Vector3{0.0f, 0.1f, 0.1f};

  // The contributing bones' points, each once, in record order.
  std::vector<I32> bones;
  const IFXRESULT listed = CatchNoMemory([&] {
    bones.push_back(GetIndex());
    if (parent != nullptr) bones.push_back(parent->GetIndex());
    for (BoneList::Node* child = Children().Head(); child != nullptr; child = child->next) {
      bones.push_back(child->item->GetIndex());
    }
  });
  if (IFXFAILURE(listed)) return listed;
  std::sort(bones.begin(), bones.end());
  bones.erase(std::unique(bones.begin(), bones.end()), bones.end());
  U64 total = 0;
  for (I32 bone : bones) total += points.Of(bone).count;
  HooksVector<U32> numbers;
  HooksVector<Vector3> local;
  IFXRESULT result = numbers.Reserve(total);
  if (IFXSUCCESS(result)) result = local.Reserve(total);
  if (IFXFAILURE(result)) return result;
  for (I32 bone : bones) {
    for (U32 n : points.Of(bone)) numbers.Append(n);
  }
  std::sort(numbers.begin(), numbers.end());
  const bool ownPoints = !points.Of(GetIndex()).empty();

  for (U32 n : numbers) {
    Vector3 p = GlobalTransform().InverseTransformPoint(points.points[n]);
    // Moving the origin to the tip lets both ends share one fit; centre.x is set to the length
    // afterwards.
    if (side == JointSide::end) p.x -= length;
    local.Append(p);
  }
  if (!ownPoints) {
    radii = Vector3{};
    return IFX_SUCCESS;
  }
  fit.scaleP = 1000000.0f;
  for (const Vector3& p : local) {
    fit.scaleP = std::min(fit.scaleP, std::fabs(p.x) + std::sqrt(p.y * p.y + p.z * p.z));
  }
  fit.maxStep = 0.25f * fit.scaleP;
  if (local.size() < 3) return IFX_SUCCESS;
  radii.y = radii.z = fit.scaleP;
  // Each round swells the ellipse by 1.4, shifts the centre, then shrinks the radii back onto the
  // nearest points, so room won by the shift can be used. Counting k down makes the shifts smaller
  // towards the end.
  for (U32 k = 16; k >= 1; --k) {
    radii.y *= 1.4f;
    radii.z *= 1.4f;
    FitPass(fit, local, k, 0, centre, radii);
    FitPass(fit, local, k, 1, centre, radii);
  }
  if (side == JointSide::end) centre.x = length;
  return IFX_SUCCESS;
}
