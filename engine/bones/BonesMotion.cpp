// The bones manager's per-frame update: the current and outgoing motions,
// their cross-fade, root-motion offsets, root extraction, IK, link bones and
// the deformation of the meshes.

#include <cmath>

#include "BoneNode.h"
#include "BonesManager.h"
#include "Character.h"
#include "MotionMixer.h"

using namespace bones;

namespace {

// The timed stages of an update.
constexpr U32 kStageFrame = 0;
// These numbers are the indices GetTimingAverage takes, so renumbering a stage changes which
// average a caller reads. Each must stay below kStageCount, the size of the timing arrays.
constexpr U32 kStageBetweenUpdates = 2;
constexpr U32 kStageDeformation = 3;
// Opened and closed several times in one update: around posing with the root offsets, around root
// extraction and around the transform update.
constexpr U32 kStageEvaluation = 4;
constexpr U32 kStageOutgoing = 5;
constexpr U32 kStageBlend = 6;
constexpr U32 kStageIK = 7;
constexpr U32 kStageLinks = 8;

// Gives a reference so that loops can write a component by number, in step with the per-axis
// settings. An axis other than 0 or 1 gives z.
F32& Component(Vector3& v, U32 axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// offset x pose as transforms, split back into displacement, rotation and
// scale.
void ApplyOffset(const BonesManager::RootOffset& offset, Vector3& displacement, Quaternion& rotation,
                 Vector3& scale) {
  // The offset stands on the left, so it also turns and scales the bone's displacement, not just
  // its orientation. The arguments are both input and output: the pose is built from them before
  // they are overwritten.
  TransformRecord product;
  product.SetDecomposition(offset.rotation, offset.scale);
  product.SetTranslation(offset.translation);
  TransformRecord pose;
  pose.SetDecomposition(rotation, scale);
  pose.SetTranslation(displacement);
  product.PostMultiply(pose);
  product.EnsureDecomposition();
  displacement = product.GetTranslation();
  rotation = product.GetRotation();
  scale = product.GetScale();
}

// Visits the character's direct children only. Bones further down get root changes through their
// parents when UpdateTransforms runs.
template <class Visit>
void ForEachTopLevelBone(Character& character, Visit visit) {
  for (BoneList::Node* node = character.Children().Head(); node != nullptr; node = node->next) visit(*node->item);
}

}  // namespace

// Clears the current root offset at once, whereas SetMotion with null leaves it standing until the
// next mixer is set.
IFXRESULT BonesManager::ResetMotion() {
  m_root[0] = m_root[1] = RootOffset{};
  m_current = m_outgoing = nullptr;
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::SetMotion(MotionMixer* mixer) {
  if (mixer == nullptr) {
    m_root[1] = RootOffset{};
    m_current = m_outgoing = nullptr;
    return IFX_SUCCESS;
  }
  const IFXRESULT bound = mixer->SetCharacter(this);
  if (IFXFAILURE(bound)) {
    m_current = nullptr;
    return bound;
  }
  // The current offset is cleared only when nothing was playing. Changing from one motion to
  // another keeps it, so the character stays where its root motion had brought it.
  if (m_current == nullptr) m_root[0] = RootOffset{};
  m_root[1] = RootOffset{};
  m_current = mixer;
  m_outgoing = nullptr;
  m_character->ResetPose();
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::BlendToMotion(MotionMixer* mixer, const BlendRecord* blend) {
  if (blend == nullptr) return IFX_E_NULL_ARGUMENT;
  MotionMixer* previous = m_current;
  // Must come before the fade is set up: SetMotion clears the outgoing mixer and its root offset,
  // which are filled in again below from the saved mixer and the current offset.
  SetMotion(mixer);
  m_outgoing = previous;
  m_outgoingTimeBase = m_floats[kCurrentTime];
  m_freezeOutgoing = blend->freezeOutgoing;
  m_blendFromPose = blend->blendFromPose;
  m_blendStart = blend->start;
  m_timeStretch = blend->stretch;
  m_blendLength = blend->length;
  m_blendExponent = blend->exponent;
  m_root[1] = m_root[0];
  // Motion time covered per unit of fade time. A length of 0.5 with a stretch of 0.25 gives 0.75 /
  // 0.5 = 1.5; a length of zero or less falls back to 1 and avoids the division.
  m_outgoingRate = m_blendLength > 0.0f ? (m_blendLength + m_timeStretch) / m_blendLength : 1.0f;
  return IFX_SUCCESS;
}

void BonesManager::ForgetMotion(const MotionMixer* mixer) {
  if (mixer == nullptr) return;
  // With no current mixer, the next UpdateMotion drops the outgoing one too unless it shows the
  // reference pose, so a fade does not outlive its incoming motion.
  if (m_current == mixer) m_current = nullptr;
  if (m_outgoing == mixer) m_outgoing = nullptr;
}

IFXRESULT BonesManager::GetMotionMixer(bool outgoing, MotionMixer** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = outgoing ? m_outgoing : m_current;
  return IFX_SUCCESS;
}

// ---- Root offsets

void BonesManager::GetReferenceTransform(TransformRecord& out) const { out.CopyFrom(m_reference); }

IFXRESULT BonesManager::SetRootTranslation(const Vector3& translation, bool outgoing) {
  m_root[outgoing ? 1 : 0].translation = translation;
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::SetRootRotation(const Quaternion& rotation, bool outgoing) {
  m_root[outgoing ? 1 : 0].rotation = rotation;
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::SetRootScale(const Vector3& scale, bool outgoing) {
  m_root[outgoing ? 1 : 0].scale = scale;
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::AddRootTranslation(const Vector3& translation, bool outgoing) {
  RootOffset& offset = m_root[outgoing ? 1 : 0];
  Vector3 step = translation;
  // The current offset takes the step in the character's own frame. With a half turn about z and a
  // scale of 2, a step of (1, 0, 0) becomes (-1, 0, 0), then (-2, 0, 0).
  if (!outgoing) {
    offset.rotation.RotateVector(translation, step);
    step.MultiplyComponents(offset.scale);
  }
  offset.translation.Add(step);
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::AddRootRotation(const Quaternion& rotation, bool outgoing) {
  m_root[outgoing ? 1 : 0].rotation.PostMultiply(rotation);
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::MultiplyRootScale(const Vector3& scale, bool outgoing) {
  m_root[outgoing ? 1 : 0].scale.MultiplyComponents(scale);
  return IFX_SUCCESS;
}

// ---- The update

IFXRESULT BonesManager::UpdateMotion(IFXMeshGroup* input, IFXMeshGroup** output) {
  Stage(kStageBetweenUpdates, false);
  if (m_bools[kReferencePose]) {
    m_character->ResetPose();
    m_reference.Reset();
  } else if (m_current == nullptr) {
    m_outgoing = nullptr;
  } else {
    EvaluateMotions();
  }
  Stage(kStageEvaluation, true);
  // Extraction precedes link placement and the global transforms, so both work from the top-level
  // bones as extraction leaves them, and the deformation follows the finished pose.
  ExtractRoot();
  Stage(kStageEvaluation, false);
  Stage(kStageLinks, true);
  if (m_bools[kBoneLinks]) m_character->PlaceLinkBones();
  Stage(kStageLinks, false);
  Stage(kStageEvaluation, true);
  m_character->UpdateTransforms(Character::kStoreGlobal);
  Stage(kStageEvaluation, false);
  // The deformation's other refusals leave the meshes as they were; one for
  // want of memory is told.
  const IFXRESULT deformed = m_bools[kNoDeformation] ? IFX_SUCCESS : DeformMesh(input, output);
  Stage(kStageDeformation, false);
  Stage(kStageBetweenUpdates, true);
  return deformed == IFX_E_NO_MEMORY ? deformed : IFX_SUCCESS;
}

// The blend weight f is the incoming motion's share. During a fade the
// outgoing motion (unless blending from the pose left in the bones) writes
// the blend pose and the incoming one the current pose; blending from the
// pose, the incoming motion writes the blend pose instead and the weight is
// turned round.
void BonesManager::EvaluateMotions() {
  F32 f = 1.0f;
  bool intoBlend = false;
  const F32 now = m_floats[kCurrentTime];
  const F32 elapsed = now - m_blendStart;
  F32 incomingTime = now;
  Stage(kStageOutgoing, true);
  if (m_outgoing != nullptr) {
    if (m_bools[kBlendByTime]) {
      // A fade without length leaves f at 1, so it finishes in this update.
      if (m_blendLength > 0.0f) f = elapsed / m_blendLength;
      m_floats[kBlendFraction] = f;
    } else {
      f = m_floats[kBlendFraction];
      // Here the caller drives the fraction and the length is derived from it for the incoming
      // time below: 0.3 elapsed at a fraction of 0.6 gives 0.5. The rate stays as BlendToMotion
      // computed it.
      m_blendLength = f > 0.0f ? elapsed / f : 1.0f;
    }
    if (!(f >= 1.0f)) {
      // A negative f means the fade has not begun, so the outgoing motion is sampled even when the
      // fade is to start from the pose.
      if (f < 0.0f || !m_blendFromPose) {
        F32 outgoingTime;
        // With a time base of 2, a rate of 1.5 and 0.2 elapsed, a frozen motion stays at 2 and a
        // running one reaches 2.3. Before the start the rate is not applied.
        if (m_freezeOutgoing && elapsed >= 0.0f) {
          outgoingTime = m_outgoingTimeBase;
        } else if (elapsed > 0.0f) {
          outgoingTime = m_outgoingTimeBase + elapsed * m_outgoingRate;
        } else {
          outgoingTime = m_outgoingTimeBase + elapsed;
        }
        m_outgoing->ApplyPoses(outgoingTime, true);
      }
      intoBlend = f > 0.0f && m_blendFromPose;
      // Makes the incoming motion meet the present time exactly at the end of the fade. With
      // length 0.5 and rate 1.5 it begins at start - 0.25 and reaches start + 0.5, covering 0.75
      // in all.
      incomingTime = m_blendLength - (m_blendLength - elapsed) * m_outgoingRate + m_blendStart;
    }
  } else {
    m_floats[kBlendFraction] = 1.0f;
  }
  Stage(kStageOutgoing, false);
  Stage(kStageEvaluation, true);
  if (f > 0.0f) m_current->ApplyPoses(incomingTime, intoBlend);
  // The offsets are applied on top of the sampled poses, so this has to follow both ApplyPoses
  // calls.
  FilterRootOffsets();
  ApplyRootOffsets(intoBlend);
  Stage(kStageEvaluation, false);
  Stage(kStageIK, true);
  // The IK settings are copied afresh on each evaluation and must be in place before
  // RefreshCharacter; a changed setting takes effect at the next update.
  IKParameters& ik = m_character->IK();
  ik.limitStep = m_bools[kIKLimitStep];
  ik.largestStep = m_floats[kIKLargestStep];
  ik.keepCurrentPose = m_bools[kIKKeepPose];
  ik.iterations = m_integers[kIKIterations];
  if (m_bools[kIKOn]) m_current->RefreshCharacter();
  Stage(kStageIK, false);
  Stage(kStageBlend, true);
  // A finished fade releases the outgoing mixer, and from the next evaluation the blend fraction
  // reads 1.
  if (m_outgoing == nullptr || f >= 1.0f) {
    m_outgoing = nullptr;
  } else {
    if (f > 0.0f) {
      // The exponent shapes the fade: f = 0.5 with exponent 2 gives 0.25, or 0.75 once turned
      // round. Values of zero or less skip this, since a negative base with a fractional exponent
      // yields NaN.
      f = std::pow(f, m_blendExponent);
      if (intoBlend) f = 1.0f - f;
    }
    m_character->BlendPose(f);
  }
  Stage(kStageBlend, false);
}

// Only the kept axes of the root offsets carry over: the others are cleared
// in both offsets before they are applied.
void BonesManager::FilterRootOffsets() {
  U32 rotationAxes = 0;
  // Adding the axis to the X setting requires the X, Y and Z settings to have consecutive indices;
  // the translation and scale settings are read the same way.
  for (U32 axis = 0; axis < 3; ++axis) rotationAxes += m_bools[kKeepRotationX + axis] ? 1 : 0;
  for (RootOffset& offset : m_root) {
    for (U32 axis = 0; axis < 3; ++axis) {
      // This changes the stored offset, so switching the axis on again later does not bring the
      // old value back.
      if (!m_bools[kKeepTranslationX + axis]) Component(offset.translation, axis) = 0.0f;
      if (!m_bools[kKeepScaleX + axis]) Component(offset.scale, axis) = 1.0f;
    }
    if (rotationAxes == 0) {
      offset.rotation = Quaternion{};
    } else if (rotationAxes < 3) {
      // Only one or two kept axes need the detour through Euler angles; with all three kept the
      // quaternion is left untouched.
      Vector3 angles = offset.rotation.ToEulerAngles();
      for (U32 axis = 0; axis < 3; ++axis) {
        if (!m_bools[kKeepRotationX + axis]) Component(angles, axis) = 0.0f;
      }
      offset.rotation.FromEulerAngles(angles);
    }
  }
}

void BonesManager::ApplyRootOffsets(bool intoBlend) {
  const RootOffset& current = m_root[0];
  ForEachTopLevelBone(*m_character, [&](BoneNode& bone) {
    // When the incoming motion was written to the blend pose, the current offset belongs there and
    // the pose held in the bones is left alone. Otherwise each pose takes the offset of its own
    // motion.
    if (intoBlend) {
      Vector3 displacement;
      current.rotation.RotateVector(bone.BlendDisplacement(), displacement);
      displacement.Add(current.translation);
      bone.BlendDisplacement() = displacement;
      bone.BlendRotation().PostMultiply(current.rotation);
      bone.BlendScale().MultiplyComponents(current.scale);
    } else {
      ApplyOffset(current, bone.Displacement(), bone.Rotation(), bone.Scale());
      ApplyOffset(m_root[1], bone.BlendDisplacement(), bone.BlendRotation(), bone.BlendScale());
    }
  });
}

// Moves the root's translation and/or rotation out of the top-level bones
// into the reference transform, or puts the top-level bones back at their
// reference displacement.
void BonesManager::ExtractRoot() {
  const bool translation = m_bools[kExtractRootTranslation] != 0;
  const bool rotation = m_bools[kExtractRootRotation] != 0;
  if (!translation && !rotation) {
    // Without extraction the reference transform keeps its last value; only displacements are put
    // back here, not rotations or scales.
    if (m_bools[kRootReferenceDisplacement]) {
      ForEachTopLevelBone(*m_character, [](BoneNode& bone) {
        bone.Displacement() = bone.Definition().referenceDisplacement;
      });
    }
    return;
  }
  // The first top-level bone stands for the root. A character without bones keeps its previous
  // reference transform.
  if (BoneList::Node* first = m_character->Children().Head()) {
    const BoneNode& root = *first->item;
    // Starting from identity leaves the part that is not extracted neutral in the reference.
    m_reference.Reset();
    if (translation) m_reference.SetTranslation(root.Displacement());
    if (rotation) {
      Quaternion turn = m_reference.GetRotation();
      turn.PostMultiply(root.Rotation());
      Vector3 scale = m_reference.GetScale();
      scale.MultiplyComponents(root.Scale());
      m_reference.SetDecomposition(turn, scale);
    }
  }
  // Runs after the root was read, since it clears the very values copied above. Scale goes
  // together with rotation.
  ForEachTopLevelBone(*m_character, [&](BoneNode& bone) {
    if (translation) bone.Displacement() = Vector3{};
    if (rotation) {
      bone.Rotation() = Quaternion{};
      bone.Scale() = Vector3{1.0f, 1.0f, 1.0f};
    }
  });
}

IFXRESULT BonesManager::DeformMesh(IFXMeshGroup* input, IFXMeshGroup** output) {
  if (input == nullptr || output == nullptr) return IFX_E_NULL_ARGUMENT;
  // Closing and reopening the stage here makes it span the time from one deformation to the next.
  Stage(kStageFrame, false);
  Stage(kStageFrame, true);
  Stage(kStageDeformation, true);
  MeshShare& meshes = m_character->GetMeshShare();
  // Groups are compared by address, so a group already current is not handed over again, even if
  // its contents have changed.
  if (input != meshes.currentGroup) {
    const IFXRESULT adopted = m_character->SetMesh(input, nullptr);
    meshes.currentGroup = input;
    if (IFXFAILURE(adopted)) return adopted;
  }
  m_character->GetSkin().Deform(*m_character, m_bools[kRenormalise] != 0, m_bools[kCurrentCount] != 0);
  *output = meshes.outputGroup;
  return IFX_SUCCESS;
}
