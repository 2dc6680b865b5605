// The bones manager's display: bones, joints, limits, weights, normals and
// labels built as coloured geometry from the character and its skin, and
// handed to the drawer. Every index the display reads (the selected bone,
// the display mesh, packed vertices, face corners, a bone's closest vertex)
// is checked against the current meshes and bone table, since a new mesh
// group or a rebuilt bone table can leave them stale; what fails is not
// drawn.

#include <algorithm>
#include <cmath>
#include <string>

#include "BoneNode.h"
#include "BonesManager.h"
#include "CatchNoMemory.h"
#include "Character.h"
#include "MeshAdapter.h"
#include "Pi.h"
#include "SkeletonDebugDrawer.h"

using namespace bones;

namespace {

// The display's slot in the stage timing; Draw opens and closes it.
constexpr U32 kStageDisplay = 1;
constexpr F32 kHalfPi = kPi / 2.0f;
// 1 / (2 pi), pi / 64 and 2 pi / 17 as the arc and the joint band use them.
constexpr F32 kInverseTwoPi = 0.15915495f;
// Half of the circle's step of pi / 32, so multiplying a leftover part of a step by it gives half
// of that leftover as an angle.
constexpr F32 kPiOver64 = 0.049087383f;
constexpr F32 kBandStep = 0.3695991f;

namespace colour {
constexpr Vector3 kBlack{0.0f, 0.0f, 0.0f};
constexpr Vector3 kWhite{1.0f, 1.0f, 1.0f};
constexpr Vector3 kRed{1.0f, 0.0f, 0.0f};
constexpr Vector3 kDarkRed{0.8f, 0.0f, 0.0f};
constexpr Vector3 kDeepRed{0.6f, 0.0f, 0.0f};
constexpr Vector3 kGreen{0.0f, 1.0f, 0.0f};
constexpr Vector3 kDarkGreen{0.0f, 0.8f, 0.0f};
constexpr Vector3 kForest{0.0f, 0.5f, 0.0f};
constexpr Vector3 kBlue{0.0f, 0.0f, 1.0f};
constexpr Vector3 kDarkBlue{0.0f, 0.0f, 0.8f};
constexpr Vector3 kYellow{1.0f, 1.0f, 0.0f};
constexpr Vector3 kOrange{1.0f, 0.7f, 0.0f};
constexpr Vector3 kLilac{0.5f, 0.5f, 1.0f};
constexpr Vector3 kGrey{0.5f, 0.5f, 0.5f};
constexpr Vector3 kLime{0.6f, 1.0f, 0.2f};
constexpr Vector3 kPink{1.0f, 0.8f, 0.8f};
constexpr Vector3 kRose{0.7f, 0.5f, 0.5f};
constexpr Vector3 kBrown{0.5f, 0.3f, 0.3f};
constexpr Vector3 kMagenta{1.0f, 0.0f, 1.0f};
constexpr Vector3 kAmber{0.7f, 0.5f, 0.0f};
}  // namespace colour

// A gauge's bright, mid and dim colours.
struct GaugeColours {
  Vector3 bright, mid, dim;
};
constexpr GaugeColours kGaugeX{{1.0f, 0.6f, 0.6f}, {0.7f, 0.3f, 0.3f}, {0.4f, 0.1f, 0.1f}};
constexpr GaugeColours kGaugeY{{0.6f, 1.0f, 0.6f}, {0.3f, 0.7f, 0.3f}, {0.1f, 0.4f, 0.1f}};
constexpr GaugeColours kGaugeZ{{0.6f, 0.6f, 1.0f}, {0.3f, 0.3f, 0.8f}, {0.1f, 0.1f, 0.5f}};

// Bones 0, 1 and 2 give red, green and blue and bone 3 is red again, the same order in which
// DrawWeights assigns its colour channels.
Vector3 IndexColour(I32 index) {
  switch (index % 3) {
    case 0:
      return colour::kRed;
    case 1:
      return colour::kGreen;
    default:
      return colour::kBlue;
  }
}

// Returns a reference so that callers can add to or replace one component; a channel above 1 means
// z.
F32& Channel(Vector3& v, U32 channel) { return channel == 0 ? v.x : (channel == 1 ? v.y : v.z); }

// The direction is not normalised, so its own magnitude multiplies the length; DrawNormals relies
// on this to show normals that are not of unit length.
Vector3 Along(const Vector3& p, const Vector3& direction, F32 length) {
  Vector3 out = direction;
  out.Scale(length);
  out.Add(p);
  return out;
}

// The record is decomposed before its rotation is read, because it is the decomposed form that
// holds the rotation.
Quaternion ReferenceGlobalRotation(CoreNode& node) {
  TransformRecord& reference = node.Definition().referenceGlobal;
  reference.EnsureDecomposition();
  return reference.GetRotation();
}

}  // namespace

// The width is a fraction of the bone's length, and the largest width replaces a result that is
// too big or almost 0. With the defaults of 0.125 and 2, a length of 8 gives 1, a length of 20
// gives 2 instead of 2.5, and a bone without length also gives 2.
F32 BonesManager::BoneWidth(const BoneNode& bone) const {
  const F32 width = bone.GetLength() * m_floats[kBoneWidthFraction];
  return width < 0.001f || width > m_floats[kLargestBoneWidth] ? m_floats[kLargestBoneWidth] : width;
}

// The display mesh setting counts from 1, and 0 or less means every mesh. With 5 meshes, a setting
// of 3 gives the half-open range 2 to 3 and a setting of 0 gives 0 to 5. A number beyond the mesh
// count returns false with first and end untouched, so callers must test the result before they
// use them.
bool BonesManager::MeshRange(const MeshAdapter& meshes, U32& first, U32& end) const {
  const I32 only = m_integers[kDisplayMesh];
  const U32 count = meshes.GetMeshCount();
  if (only > 0) {
    if (static_cast<U32>(only) > count) return false;
    first = static_cast<U32>(only) - 1;
    end = first + 1;
  } else {
    first = 0;
    end = count;
  }
  return first < end;
}

// Runs the passes that are switched on, inside CatchNoMemory because the scratch buffers and label
// texts allocate. The drawer is tested before the timed stage opens, so that early return leaves
// no stage started without an end. Global transforms are updated before anything is drawn, since
// the bone and weight passes read them.
IFXRESULT BonesManager::Draw() {
  return CatchNoMemory([&]() -> IFXRESULT {
    if (m_drawer == nullptr) return IFX_E_BAD_INDEX;
    Stage(kStageDisplay, true);
    m_character->UpdateTransforms(Character::kStoreGlobal);
    if (m_bools[kDrawGrid]) DrawGrid(colour::kDeepRed);
    if (m_bools[kDrawGizmo]) DrawGizmo();
    Skin& skin = m_character->GetSkin();
    // The reference pose is drawn from the skin's input meshes, any other pose from the deformed
    // output. Either adapter can be null, which the later passes allow for.
    MeshAdapter* meshes = m_bools[kReferencePose] ? skin.GetInputAdapter() : skin.GetOutputAdapter();
    BoneNode* selected = SelectedBone();
    U32 first = 0, end = 0;
    // An empty range keeps the mesh loops below from running, so they can dereference meshes
    // without testing it again.
    if (meshes == nullptr || !MeshRange(*meshes, first, end)) first = end = 0;
    if (m_bools[kDrawNormals]) {
      for (U32 mesh = first; mesh < end; ++mesh) DrawNormals(*meshes, mesh);
    }
    // This works on the skin's own blocks, not on copies, and comes before the weight pass, which
    // therefore reads them as they are left here. The loop also stops at the block count, which
    // need not match the number of meshes.
    if (m_bools[kEmptyPackedBlocks]) {
      std::vector<VertexWeightBlock>& blocks = skin.PackedWeights();
      for (U32 mesh = first; mesh < end && mesh < blocks.size(); ++mesh) blocks[mesh].EmptyGroups();
    }
    if (m_bools[kDrawWeights]) {
      // The point size stays set in the drawer between calls, so it goes back to 1 once the weight
      // points are drawn.
      m_drawer->SetPointSize(4.0f);
      for (U32 mesh = first; mesh < end; ++mesh) DrawWeights(*meshes, mesh, selected);
      if (selected != nullptr) {
        m_drawer->SetPointSize(6.0f);
        // The closest vertex carries its own mesh index and is drawn even when the display mesh
        // setting names another mesh. It does not go through the range, so the adapter is tested
        // here.
        if (meshes != nullptr) DrawClosestVertex(*meshes, *selected);
      }
      m_drawer->SetPointSize(1.0f);
    }
    if (m_bools[kDrawBones]) {
      for (I32 index = 0; index < m_character->GetBoneCount(); ++index) {
        BoneNode* bone = m_character->GetBone(index);
        if (bone == nullptr || (bone->IsLinkBone() && !m_bools[kDrawLinkBones])) continue;
        DrawBone(*bone, selected, meshes);
      }
    }
    Stage(kStageDisplay, false);
    return IFX_SUCCESS;
  });
}

// Draws one bone and the overlays that are switched on for it. Limits, bands and ellipses are left
// out for link bones, while axes and labels are drawn for them too.
void BonesManager::DrawBone(BoneNode& bone, BoneNode* selected, MeshAdapter* meshes) {
  TransformRecord& global = bone.GlobalTransform();
  BoneData& data = bone.Data();
  const F32 width = BoneWidth(bone);
  const bool isSelected = &bone == selected;
  const bool displaced = !(bone.Displacement() == Vector3{});
  BoneNode* parent = bone.GetParentBone();
  if (m_bools[kDrawConnectors] && displaced && parent != nullptr) {
    // Works on a copy, so the parent's own transform stays as it is. The copy is moved along x to
    // the parent's far end and turned by the connector's rotation, and the connector is drawn from
    // there.
    TransformRecord tip = parent->GlobalTransform();
    tip.Compose({parent->GetLength(), 0.0f, 0.0f}, data.connectorRotation, {1.0f, 1.0f, 1.0f});
    DrawBoneShape(tip, width / 2.0f, data.connectorLength, m_bools[kDrawWeights] ? colour::kForest : colour::kLime);
  }
  // The first matching case decides the colour: selected, then the weight display's index colour,
  // then link bone, then sibling of the selected bone. Only a bone that matches none of them shows
  // by orange or yellow whether it is displaced.
  Vector3 shade = displaced ? colour::kOrange : colour::kYellow;
  if (isSelected) {
    shade = colour::kLilac;
  } else if (m_bools[kDrawWeights]) {
    shade = IndexColour(bone.GetIndex());
  } else if (bone.IsLinkBone()) {
    shade = colour::kAmber;
  } else if (selected != nullptr && bone.GetParent() == selected->GetParent()) {
    shade = colour::kGrey;
  }
  DrawBoneShape(global, width / 2.0f, bone.GetLength(), shade);
  if (m_bools[kDrawBoneAxes]) DrawAxes(global, m_floats[kAxisLength], colour::kRed, colour::kGreen, colour::kBlue);
  if (m_bools[kDrawJointBands] && !bone.IsLinkBone()) DrawJointBand(bone, isSelected);
  if (m_bools[kDrawJointEllipses] && !bone.IsLinkBone()) DrawJointEllipses(bone, isSelected);
  if (m_bools[kDrawLimits] && !bone.IsLinkBone()) DrawJointLimits(bone, global, m_floats[kAxisLength]);
  if (m_bools[kDrawLabels]) {
    const std::string label = std::to_string(bone.GetIndex()) + ":" + std::string(bone.Definition().name.View());
    m_drawer->DrawText(global.TransformPoint({bone.GetLength() / 2.0f, 0.0f, 0.0f}), label.c_str(), colour::kWhite);
  }
  if (m_bools[kDrawSelectedWeights] && isSelected) {
    m_drawer->SetPointSize(2.0f);
    U32 first = 0, end = 0;
    if (meshes != nullptr && MeshRange(*meshes, first, end)) {
      for (U32 mesh = first; mesh < end; ++mesh) DrawSelectedWeights(*meshes, mesh, bone);
    }
    m_drawer->SetPointSize(1.0f);
  }
  if (m_bools[kDrawIKTargets] && bone.IKTarget()) {
    // The target takes only a position from the bone, so its marker does not turn with the bone.
    TransformRecord target;
    target.SetTranslation(bone.IKTargetPosition());
    DrawBoneShape(target, width, 2.0f * width, colour::kMagenta);
  }
}

// ---- Geometry builders

void BonesManager::DrawLineSet(TransformRecord& transform, const Vector3* scale, const Vector3* points, U32 count,
                               bool strip, bool perVertexColours, const Vector3* colours) {
  // The scratch buffer is shared by all line builders and overwritten by the next call; resizing
  // it, instead of making a new one, lets its memory be reused. The scale is applied first, in the
  // shape's own axes, and the transform afterwards.
  m_scratch.resize(count);
  for (U32 i = 0; i < count; ++i) {
    Vector3 point = points[i];
    if (scale != nullptr) point.MultiplyComponents(*scale);
    m_scratch[i] = transform.TransformPoint(point);
  }
  m_drawer->DrawLines(m_scratch.data(), count, strip, perVertexColours, colours, 1.0f);
}

void BonesManager::DrawTriangleSet(TransformRecord& transform, const Vector3* positions, const Vector3* normals,
                                   U32 count, bool strip, bool perVertexColours, const Vector3* colours) {
  m_scratch.resize(count);
  m_scratchNormals.resize(count);
  for (U32 i = 0; i < count; ++i) {
    m_scratch[i] = transform.TransformPoint(positions[i]);
    // Normals are directions, so they are rotated but not moved with the positions.
    m_scratchNormals[i] = transform.RotateVector(normals[i]);
  }
  m_drawer->DrawTriangles(m_scratch.data(), m_scratchNormals.data(), count, strip, perVertexColours, colours, 1.0f);
}

// A double pyramid along +x from the origin to (length, 0, 0), widest at a
// fifth of the length.
void BonesManager::DrawBoneShape(TransformRecord& transform, F32 radius, F32 length, const Vector3& shade) {
  // The three corners lie 120 degrees apart around the x axis, as (1, 0), (-0.5, -0.87) and (-0.5,
  // 0.87) times the radius. One strip of 12 points covers all nine edges without lifting the pen,
  // at the cost of drawing the edge from c2 to c3 three times.
  const F32 f = 0.2f * length;
  const Vector3 o{}, t{length, 0.0f, 0.0f};
  const Vector3 c1{f, radius, 0.0f};
  const Vector3 c2{f, -0.5f * radius, -0.87f * radius};
  const Vector3 c3{f, -0.5f * radius, 0.87f * radius};
  const Vector3 points[12] = {o, c2, c3, o, c1, c2, c3, c1, t, c2, c3, t};
  DrawLineSet(transform, nullptr, points, 12, true, false, &shade);
}

void BonesManager::DrawAxes(TransformRecord& transform, F32 length, const Vector3& x, const Vector3& y,
                            const Vector3& z) {
  const Vector3 ends[3] = {{length, 0.0f, 0.0f}, {0.0f, length, 0.0f}, {0.0f, 0.0f, length}};
  const Vector3* shades[3] = {&x, &y, &z};
  for (U32 axis = 0; axis < 3; ++axis) {
    const Vector3 line[2] = {Vector3{}, ends[axis]};
    DrawLineSet(transform, nullptr, line, 2, false, false, shades[axis]);
  }
}

// Lines every f5 from -20 f5 to 20 f5 both ways. Nothing unless the extent is
// finite and above 0: an infinite one would never be reached.
void BonesManager::DrawGrid(const Vector3& shade) {
  const F32 spacing = m_floats[kGridSpacing];
  const F32 extent = 20.0f * spacing;
  if (!(std::isfinite(extent) && extent > 0.0f)) return;
  // x gathers rounding error as it is summed, so the bound lies a fifth of a spacing beyond the
  // last line. With a spacing of 12 the lines run from -240 to 240, 41 each way; the bound of
  // 242.4 lets 240 in and keeps 252 out.
  for (F32 x = -extent; x < 1.01f * extent; x += spacing) {
    const Vector3 across[2] = {{x, -extent, 0.0f}, {x, extent, 0.0f}};
    const Vector3 along[2] = {{-extent, x, 0.0f}, {extent, x, 0.0f}};
    m_drawer->DrawLines(across, 2, false, false, &shade, 1.0f);
    m_drawer->DrawLines(along, 2, false, false, &shade, 1.0f);
  }
}

void BonesManager::DrawGizmo() {
  const F32 length = m_floats[kGizmoLength];
  const F32 radius = length * m_floats[kBoneWidthFraction] * 0.3f;
  TransformRecord frame;
  DrawBoneShape(frame, radius, length, colour::kDarkRed);
  // The turns add up in one frame, so the third bone's direction depends on the second bone's turn
  // and the order cannot be changed.
  frame.RotateAboutAxis(kHalfPi, 2);
  DrawBoneShape(frame, radius, length, colour::kDarkGreen);
  frame.RotateAboutAxis(-kHalfPi, 1);
  DrawBoneShape(frame, radius, length, colour::kDarkBlue);
}

// The stored circle lies in the yz plane with x at 0, so only the scale's y and z matter, and it
// closes because its last point repeats the first.
void BonesManager::DrawCircle(TransformRecord& transform, const Vector3& scale, const Vector3& shade) {
  DrawLineSet(transform, &scale, m_circle, kCirclePoints, true, false, &shade);
}

// The circle's points from the angle nearest `from` on the circle's 64 steps
// (a partial step split evenly at both ends) to `to`; from > to draws from
// `to`. An arc of more than 63 steps, or one too long to count, is not
// drawn.
void BonesManager::DrawArc(TransformRecord& transform, const Vector3& scale, F32 from, F32 to, const Vector3& shade) {
  // v counts points, not steps: a quarter circle is 16 steps and gives 17. The test is written as
  // a negation so that a NaN is turned away too, before the conversion to an integer.
  const F32 v = (to - from) * kInverseTwoPi * 64.0f + 1.0f;
  if (!(std::fabs(v) < 64.0f)) return;
  I32 n = static_cast<I32>(v);
  F32 d = v - static_cast<F32>(n);
  // Rounds to the nearest count. A remainder of 0.8 becomes one more point and -0.2, which moves
  // the start slightly before from; a remainder of 0.2 moves it slightly after.
  if (d > 0.5f) {
    d -= 1.0f;
    n += 1;
  }
  F32 start = from + d * kPiOver64;
  if (n < 0) {
    start = to;
    n = -n;
  }
  // Rounding up can lift a v such as 63.7, which passed the first test, to 64 points, so the count
  // is checked again.
  if (n > 63) return;
  // A copy of the frame is turned about x to bring the circle's first point to the start angle;
  // the caller's frame is not changed.
  TransformRecord frame = transform;
  frame.RotateAboutAxis(start, 0);
  DrawLineSet(frame, &scale, m_circle, static_cast<U32>(n), true, false, &shade);
}

namespace {

// One gauge to draw: axis indexes the constraint arrays, angle is the joint's current angle about
// that axis, and colours refers to one of the constants above, which outlive the gauge.
struct Gauge {
  U32 axis;
  F32 angle;
  const GaugeColours& colours;
};

}  // namespace

// Three gauges at the bone's base, one per rotation axis, each in the plane
// across its axis: the allowed range, a reference tick at angle 0 and a tick
// at the current angle.
void BonesManager::DrawJointLimits(BoneNode& bone, TransformRecord& base, F32 size) {
  // The radius is 0.3 of the bone's length, but at most size: a length of 10 with size 1 gives 1,
  // a length of 2 gives 0.6. A bone without length uses size itself.
  const F32 reach = 0.3f * bone.GetLength();
  const F32 r = reach > 0.0f ? std::min(reach, size) : size;
  const Vector3 scale{r, r, r};
  // The bone must have a parent node, because the gauges are oriented by it.
  CoreNode& parent = *bone.GetParent();
  parent.GlobalTransform().EnsureDecomposition();
  Quaternion orientation = parent.GlobalTransform().GetRotation();
  Quaternion reference = ReferenceGlobalRotation(parent);
  reference.Conjugate();
  // Multiplying by the conjugate of the reference rotation leaves only the parent's turn away from
  // its reference pose. The gauges therefore turn with the parent and not with the bone, and when
  // the parent is in its reference pose they have no turn of their own.
  orientation.PostMultiply(reference);
  TransformRecord frame;
  frame.SetRotation(orientation);
  frame.SetTranslation(base.GetTranslation());
  const Vector3 angles = bone.CalcJointAngles();
  const JointConstraints& limits = bone.Data().constraints;

  auto line = [&](const Vector3& a, const Vector3& b, const Vector3& shade) {
    const Vector3 points[2] = {a, b};
    DrawLineSet(frame, nullptr, points, 2, false, false, &shade);
  };
  auto draw = [&](const Gauge& gauge) {
    const GaugeColours& shades = gauge.colours;
    const bool allowed = limits.rotationAllowed[gauge.axis] != 0;
    line({}, {r, 0.0f, 0.0f}, shades.bright);
    if (allowed) {
      if (limits.limited[gauge.axis]) {
        const F32 lower = limits.lower[gauge.axis], upper = limits.upper[gauge.axis];
        // The dim arc runs from the upper limit on round to the lower one and fills what the
        // bright arc leaves out. With limits of -pi/4 and pi/2 the bright arc covers 24 of the 64
        // steps and the dim one 40.
        DrawArc(frame, scale, upper, lower + kTwoPiRoundedDown, shades.dim);
        DrawArc(frame, scale, lower, upper, shades.bright);
      } else {
        DrawCircle(frame, scale, shades.bright);
      }
      line({0.0f, r, 0.0f}, {0.0f, 1.1f * r, 0.0f}, shades.mid);
    }
    // This turn stays in the shared frame after the gauge is drawn, so the gauges drawn later are
    // carried along by the angles of the earlier ones.
    frame.RotateAboutAxis(gauge.angle, 0);
    if (allowed) line({0.0f, r, 0.0f}, {0.0f, 1.2f * r, 0.0f}, shades.bright);
  };

  // Each gauge is drawn in the frame's yz plane, so these turns first bring that plane across the
  // z axis. Between gauges they are taken back in reverse order, which leaves only the joint
  // angles in the frame. The order z, y, x must be kept, since every angle acts on the axes after
  // it.
  frame.RotateAboutAxis(kHalfPi, 2);
  frame.RotateAboutAxis(kPi, 0);
  frame.RotateAboutAxis(kHalfPi, 1);
  draw({2, angles.z, kGaugeZ});
  frame.RotateAboutAxis(-kHalfPi, 1);
  draw({1, angles.y, kGaugeY});
  frame.RotateAboutAxis(-kPi, 0);
  frame.RotateAboutAxis(-kHalfPi, 2);
  draw({0, angles.x, kGaugeX});
}

// A strip of 36 vertices joining the end joint's ellipse to the start
// joint's, in bands of alternating shade.
void BonesManager::DrawJointBand(BoneNode& bone, bool isSelected) {
  const BoneData& data = bone.Data();
  Vector3 positions[36], normals[36], shades[36];
  for (U32 k = 0; k < 18; ++k) {
    // 17 steps of 2 pi / 17 bring the last of the 18 pairs back to the angle of the first, which
    // closes the band.
    const F32 t = static_cast<F32>(k) * kBandStep;
    const F32 c = std::cos(t), s = std::sin(t);
    // The shade changes every second pair: k of 0 and 1 are green, 2 and 3 have red added, 4 and 5
    // are green again.
    Vector3 shade{(k / 2) % 2 == 1 ? 0.5f : 0.0f, 0.5f, 0.0f};
    if (isSelected) shade.Scale(1.2f);
    const Vector3* centres[2] = {&data.endJointCentre, &data.startJointCentre};
    const Vector3* radii[2] = {&data.endJointRadii, &data.startJointRadii};
    for (U32 side = 0; side < 2; ++side) {
      // Even vertices lie on the end joint's ellipse and odd ones on the start joint's, the zigzag
      // order that a triangle strip needs.
      const U32 i = 2 * k + side;
      positions[i] = {centres[side]->x, centres[side]->y + c * radii[side]->y, centres[side]->z + s * radii[side]->z};
      normals[i] = {0.0f, c, s};
      shades[i] = shade;
    }
  }
  DrawTriangleSet(bone.GlobalTransform(), positions, normals, 36, true, true, shades);
}

void BonesManager::DrawJointEllipses(BoneNode& bone, bool isSelected) {
  BoneData& data = bone.Data();
  for (JointSide side : {JointSide::start, JointSide::end}) {
    // A copy of the bone's transform is moved to the joint's centre, so the bone itself stays
    // where it is.
    TransformRecord frame = bone.GlobalTransform();
    frame.Translate(data.JointCentre(side));
    const Vector3& radii = data.JointRadii(side);
    const Vector3 shade = isSelected ? colour::kPink : (side == JointSide::start ? colour::kRose : colour::kBrown);
    DrawCircle(frame, {1.0f, radii.y, radii.z}, shade);
  }
}

// ---- Mesh passes

void BonesManager::DrawNormals(MeshAdapter& meshes, U32 mesh) {
  // The counts and reads below refer to the mesh selected here, so nothing is read if the
  // selection fails.
  if (IFXFAILURE(meshes.SelectMesh(mesh))) return;
  const U32 vertices = meshes.GetVertexCount();
  const F32 length = m_floats[kAxisLength];
  auto line = [&](const Vector3& a, const Vector3& b, const Vector3& shade) {
    const Vector3 points[2] = {a, b};
    m_drawer->DrawLines(points, 2, false, false, &shade, 1.0f);
  };
  const U32 faces = meshes.GetFaceCount();
  for (U32 face = 0; face < faces; ++face) {
    const U32* corners = meshes.GetFace(face);
    if (corners == nullptr) continue;
    for (U32 corner = 0; corner < 3; ++corner) {
      const U32 vertex = corners[corner];
      if (vertex >= vertices) continue;
      const Vector3 p = meshes.ReadPosition(vertex);
      const Vector3 n = meshes.ReadNormal(vertex);
      const Vector3 tip = Along(p, n, length);
      line(p, tip, colour::kRed);
      const F32 magnitude = n.CalcMagnitude();
      const Vector3 unit{n.x / magnitude, n.y / magnitude, n.z / magnitude};
      // The yellow line joins the tip of the unit normal to the tip of the stored one, so it shows
      // how far the stored normal is from unit length. A magnitude of 1.5 at length 1 gives a line
      // of 0.5, and a unit normal gives none.
      line(Along(p, unit, length), tip, colour::kYellow);
    }
  }
  // A second pass over the vertices also reaches those that no face uses.
  for (U32 vertex = 0; vertex < vertices; ++vertex) {
    const Vector3 p = meshes.ReadPosition(vertex);
    line(p, Along(p, meshes.ReadNormal(vertex), length), colour::kDeepRed);
  }
}

// Each weighted vertex as a point coloured by its weights (bone index mod 3
// picks the channel), with lines to the middles of the selected bone and its
// siblings.
void BonesManager::DrawWeights(MeshAdapter& meshes, U32 mesh, BoneNode* selected) {
  std::vector<VertexWeightBlock>& blocks = m_character->GetSkin().PackedWeights();
  if (mesh >= blocks.size() || IFXFAILURE(meshes.SelectMesh(mesh))) return;
  const U32 vertices = meshes.GetVertexCount();
  const VertexWeightBlock& block = blocks[mesh];
  VertexWeightBlock::Cursor cursor;
  VertexWeightBlock::Group group;
  while (block.ReadGroup(cursor, group)) {
    if (group.vertex >= vertices) continue;
    const Vector3 p = meshes.ReadPosition(group.vertex);
    Vector3 shade = colour::kBlack;
    for (U32 k = 0; k < group.count; ++k) {
      const VertexWeightBlock::Entry entry = block.ReadEntry(group, k);
      BoneNode* bone = m_character->GetBone(entry.bone);
      // Having the same parent is the test for a sibling, so the selected bone passes it as well
      // and gets its own line.
      if (bone != nullptr && selected != nullptr && bone->GetParent() == selected->GetParent()) {
        const Vector3 line[2] = {p, bone->GlobalTransform().TransformPoint({bone->GetLength() / 2.0f, 0.0f, 0.0f})};
        const Vector3 lineShade = IndexColour(entry.bone);
        m_drawer->DrawLines(line, 2, false, false, &lineShade, 1.0f);
      }
      // Bones whose indices differ by a multiple of 3 share a channel and their weights add up
      // there, so bones 0 and 3 both count as red.
      Channel(shade, entry.bone % 3) += entry.weight;
    }
    // The sum is capped at 1, then the square root lifts small weights: 0.25 shows as 0.5 and 0.04
    // as 0.2.
    for (U32 c = 0; c < 3; ++c) Channel(shade, c) = std::sqrt(std::min(Channel(shade, c), 1.0f));
    // A vertex whose weights are all 0 would come out black and is shown in grey instead.
    if (shade == colour::kBlack) shade = colour::kGrey;
    m_drawer->DrawPoints(&p, 1, false, &shade);
  }
}

void BonesManager::DrawClosestVertex(MeshAdapter& meshes, const BoneNode& selected) {
  const BoneData& data = selected.Data();
  // Negative indices are turned away before the casts, which would make large unsigned numbers of
  // them.
  if (data.closestMesh < 0 || data.closestVertex < 0) return;
  if (IFXFAILURE(meshes.SelectMesh(static_cast<U32>(data.closestMesh)))) return;
  if (static_cast<U32>(data.closestVertex) >= meshes.GetVertexCount()) return;
  const Vector3 p = meshes.ReadPosition(static_cast<U32>(data.closestVertex));
  m_drawer->DrawPoints(&p, 1, false, &colour::kWhite);
}

void BonesManager::DrawSelectedWeights(MeshAdapter& meshes, U32 mesh, const BoneNode& selected) {
  std::vector<VertexWeightBlock>& blocks = m_character->GetSkin().PackedWeights();
  if (mesh >= blocks.size() || IFXFAILURE(meshes.SelectMesh(mesh))) return;
  const U32 vertices = meshes.GetVertexCount();
  const VertexWeightBlock& block = blocks[mesh];
  VertexWeightBlock::Cursor cursor;
  VertexWeightBlock::Group group;
  while (block.ReadGroup(cursor, group)) {
    if (group.vertex >= vertices) continue;
    for (U32 k = 0; k < group.count; ++k) {
      const VertexWeightBlock::Entry entry = block.ReadEntry(group, k);
      if (entry.bone != selected.GetIndex()) continue;
      const Vector3 p = meshes.ReadPosition(group.vertex);
      // The colour runs from (1, 0, 0.5) at weight 0 to (0, 1, 0.5) at weight 1, so a weight of
      // 0.25 gives (0.75, 0.25, 0.5).
      const Vector3 shade{1.0f - entry.weight, entry.weight, 0.5f};
      m_drawer->DrawPoints(&p, 1, false, &shade);
    }
  }
}
