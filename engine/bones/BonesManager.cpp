/*
 * Owns a character and runs the bones engine on it through numbered bool, integer and float
 * settings. Some settings are only a window on the selected bone: setters write them through to
 * its data and getters read them back, so changing the selection changes what they return. Run
 * turns the settings into automatic weights, optional bone links and packed weights for the skin.
 * Stage timing leaves through the process-wide hook and comes back to the manager that owns the
 * character, where it is averaged per frame.
 */
#include "BonesManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <utility>

#include "BoneNode.h"
#include "Character.h"
#include "IFXMeshGroup.h"
#include "MotionMixer.h"

using namespace bones;

namespace {

// pi/32 as the circle's step, in single precision.
constexpr F32 kCircleStep = 0.098174766f;
// Timing averages are taken once stage 0 has run for more than this.
constexpr F32 kTimingPeriod = 1000.0f;

}  // namespace

// Builds a manager with default settings; a source passes on only its character, from which the
// new one is created. Returns null if any step fails, and the unique pointer then frees what was
// already built. The caller owns the result.
BonesManager* CreateBonesManager(BonesManager* source) {
  Character* sourceCharacter = nullptr;
  if (source != nullptr && IFXFAILURE(source->GetCharacter(&sourceCharacter))) return nullptr;
  std::unique_ptr<BonesManager> manager(new (std::nothrow) BonesManager());
  if (manager == nullptr) return nullptr;
  manager->m_character.reset(Character::Create(sourceCharacter));
  if (manager->m_character == nullptr) return nullptr;
  // The link back to the manager is what lets TimeStage find it from a character.
  manager->m_character->SetManager(manager.get());
  // The hook belongs to the whole process, so each new manager replaces whatever hook was set
  // before.
  SetBoneStageTimingHook(&BonesManager::TimeStage);
  for (U32 i = 0; i + 1 < BonesManager::kCirclePoints; ++i) {
    const F32 angle = static_cast<F32>(i) * kCircleStep;
    manager->m_circle[i] = {0.0f, std::cos(angle), std::sin(angle)};
  }
  // Copying the first point, instead of calculating the angle 2 pi, closes the circle without a
  // rounding gap.
  manager->m_circle[BonesManager::kCirclePoints - 1] = manager->m_circle[0];
  manager->m_reference.Reset();
  manager->Reset();
  return manager.release();
}

BonesManager::~BonesManager() = default;

// ---- Settings

BoneNode* BonesManager::SelectedBone() const { return m_character->GetBone(m_integers[kSelectedBone]); }

IFXRESULT BonesManager::Reset() {
  ResetMotion();
  m_finalJointsDone = 0;
  std::fill(std::begin(m_bools), std::end(m_bools), U8{0});
  std::fill(std::begin(m_integers), std::end(m_integers), 0);
  std::fill(std::begin(m_floats), std::end(m_floats), 0.0f);
  m_frames = 0;
  std::fill(std::begin(m_stageStart), std::end(m_stageStart), 0.0f);
  std::fill(std::begin(m_stageTotal), std::end(m_stageTotal), 0.0f);
  std::fill(std::begin(m_stageAverage), std::end(m_stageAverage), 0.0f);
  // The defaults that are not 0 have to come after the fills above, which would wipe them. The
  // selected bone stays 0, so bone 0 is the selection after a reset.
  m_floats[kAxisLength] = 1.0f;
  m_floats[kIKLargestStep] = 1.0f;
  m_bools[kBlendByTime] = 1;
  m_bools[kIKKeepPose] = 1;
  m_bools[kCurrentCount] = 1;
  m_integers[kIKIterations] = 1;
  m_floats[kBoneWidthFraction] = 0.125f;
  m_floats[kLargestBoneWidth] = 2.0f;
  m_floats[kGizmoLength] = 36.0f;
  m_floats[kGridSpacing] = 12.0f;
  m_savedWeights.Free();
  return IFX_SUCCESS;
}

// Measures the joints in the reset pose, so the character's current pose is lost. The pose and the
// global transforms must be brought up to date before CalcJoints. The done flag is set only on
// success, so a failed calculation is tried again at the next request.
IFXRESULT BonesManager::FinalCalcJoints() {
  ReportBonesProgress("Final Calc Joints");
  m_character->ResetPose();
  m_character->UpdateTransforms(Character::kStoreGlobal);
  const IFXRESULT result = m_character->GetSkin().CalcJoints(*m_character, false, true);
  if (IFXSUCCESS(result)) m_finalJointsDone = 1;
  return result;
}

IFXRESULT BonesManager::SetBool(U32 index, bool value) {
  if (index >= kBoolCount) return IFX_E_BAD_INDEX;
  // Timing sets this flag and reading it clears it, so callers cannot write it.
  if (index == kTimingReady) return IFX_E_REFUSED;
  const U8 flag = value ? 1 : 0;
  m_bools[index] = flag;
  IFXRESULT result = IFX_SUCCESS;
  // Joint ellipses and bands need calculated joints, so switching either on calculates them if
  // that is still to be done. If this fails, the setting stays on and the failure is returned.
  if (!m_finalJointsDone && value && (index == kDrawJointEllipses || index == kDrawJointBands)) {
    result = FinalCalcJoints();
  }
  // These three flags belong to a bone, so the selected bone gets the value too.
  if (BoneNode* bone = SelectedBone()) {
    BoneData& data = bone->Data();
    if (index == kJointsEnabled) data.jointsEnabled = flag;
    if (index == kLinksEnabled) data.linksEnabled = flag;
    if (index == kWeightingEnabled) data.weightingEnabled = flag;
  }
  return result;
}

IFXRESULT BonesManager::GetBool(U32 index, U8* out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (index >= kBoolCount) return IFX_E_BAD_INDEX;
  if (const BoneNode* bone = SelectedBone()) {
    const BoneData& data = bone->Data();
    if (index == kJointsEnabled) m_bools[index] = data.jointsEnabled;
    if (index == kLinksEnabled) m_bools[index] = data.linksEnabled;
    if (index == kWeightingEnabled) m_bools[index] = data.weightingEnabled;
  }
  *out = m_bools[index];
  // Reading the flag clears it, so each new set of averages is announced once.
  if (index == kTimingReady) m_bools[index] = 0;
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::SetInteger(U32 index, I32 value) {
  if (index >= kIntegerCount) return IFX_E_BAD_INDEX;
  if (index == kBoneCount) return IFX_E_REFUSED;
  // With 10 bones the selection can be -1 to 9.
  if (index == kSelectedBone && (value < -1 || value >= m_character->GetBoneCount())) return IFX_E_OUT_OF_RANGE;
  if (index == kIKIterations && value > kMaxIKIterations) return IFX_E_OUT_OF_RANGE;
  if ((index == kLinksPerBone || index == kLinkCount) && value > kMaxLinksPerBone) return IFX_E_OUT_OF_RANGE;
  m_integers[index] = value;
  if (index == kLinkCount) {
    if (BoneNode* bone = SelectedBone()) bone->Data().linkCount = value;
  }
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::GetInteger(U32 index, I32* out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (index >= kIntegerCount) return IFX_E_BAD_INDEX;
  // The count is taken from the character at each read, which is why SetInteger refuses to store
  // one.
  if (index == kBoneCount) m_integers[index] = m_character->GetBoneCount();
  if (index == kLinkCount) {
    if (const BoneNode* bone = SelectedBone()) m_integers[index] = bone->Data().linkCount;
  }
  *out = m_integers[index];
  return IFX_SUCCESS;
}

namespace {

// The selected bone's float 15-19, on the joint side bool 45 names.
F32* BoneFloat(BoneData& data, U32 index, bool endJoint) {
  // Gives both SetFloat and GetFloat the address of the field behind an index, so the two cannot
  // disagree. Null means that the setting does not belong to a bone; the link reach is the same
  // for both joint sides.
  const JointSide side = endJoint ? JointSide::end : JointSide::start;
  switch (index) {
    case kLinkReach:
      return &data.linkReach;
    case kJointCentreY:
      return &data.JointCentre(side).y;
    case kJointCentreZ:
      return &data.JointCentre(side).z;
    case kJointRadiusY:
      return &data.JointRadii(side).y;
    case kJointRadiusZ:
      return &data.JointRadii(side).z;
    default:
      return nullptr;
  }
}

}  // namespace

IFXRESULT BonesManager::SetFloat(U32 index, F32 value) {
  if (index >= kFloatCount) return IFX_E_BAD_INDEX;
  if (index == kReach) return IFX_E_REFUSED;
  // An infinite or NaN tolerance is refused here, before Run could hand it to the weighting.
  if ((index == kToleranceRange || index == kToleranceScale) && !std::isfinite(value)) return IFX_E_OUT_OF_RANGE;
  m_floats[index] = value;
  if (index == kBlendStart) {
    // The outgoing time base moves by the same amount as the blend start, so the distance between
    // them stays the same: a start moved from 10 to 12 adds 2 to the base.
    m_outgoingTimeBase += value - m_blendStart;
    m_blendStart = value;
  }
  if (BoneNode* bone = SelectedBone()) {
    if (F32* field = BoneFloat(bone->Data(), index, m_bools[kEndJoint] != 0)) *field = value;
  }
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::GetFloat(U32 index, F32* out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (index >= kFloatCount) return IFX_E_BAD_INDEX;
  if (index == kReach) m_floats[index] = m_character->GetReach();
  // Asking for either end refreshes both from the current motion; without one, the stored values
  // are returned.
  if ((index == kRangeStart || index == kRangeEnd) && m_current != nullptr) {
    m_current->GetTimeRange(&m_floats[kRangeStart], &m_floats[kRangeEnd]);
  }
  if (BoneNode* bone = SelectedBone()) {
    if (const F32* field = BoneFloat(bone->Data(), index, m_bools[kEndJoint] != 0)) m_floats[index] = *field;
  }
  // The blend start is kept in its own member, which overrides the stored copy.
  if (index == kBlendStart) m_floats[index] = m_blendStart;
  *out = m_floats[index];
  return IFX_SUCCESS;
}

// ---- Meshes, weighting and bones

IFXRESULT BonesManager::SetMeshGroup(IFXMeshGroup* group, PairListTableArray* vertexMap) {
  if (group == nullptr) return IFX_E_NULL_ARGUMENT;
  const IFXRESULT result = m_character->SetMesh(group, vertexMap);
  m_character->GetMeshShare().currentGroup = group;
  return result;
}

IFXRESULT BonesManager::SetExternalData(void* data) {
  m_externalData = data;
  return IFX_SUCCESS;
}

// The source is opaque and its loading step empty: only the checks, the
// rebuild and the run remain.
IFXRESULT BonesManager::LoadWeights(void* source) {
  if (source == nullptr) return IFX_E_NULL_ARGUMENT;
  // Weighting needs meshes, so an input mesh group must have been set first.
  if (m_character->GetMeshShare().inputGroup == nullptr) return IFX_E_NOT_SET_UP;
  if (m_bools[kRebuildOnLoad]) {
    m_character->RebuildBoneTable();
    m_character->ResetPose();
  }
  return Run();
}

IFXRESULT BonesManager::Run() {
  IFXRESULT result = m_character->AutoWeight(m_bools[kRegenerate] != 0, m_bools[kRemoveRogue] != 0,
                                             m_bools[kSmooth] != 0, m_floats[kSmoothingAmount],
                                             m_floats[kToleranceScale], m_floats[kToleranceRange]);
  // New weights make the earlier joints out of date, so they are marked as not done even when the
  // weighting fails.
  m_finalJointsDone = 0;
  if (IFXFAILURE(result)) return result;
  Skin& skin = m_character->GetSkin();
  // The copy is taken before packing, while the skin still holds the full weight records.
  if (m_bools[kSaveWeights]) {
    result = m_savedWeights.Assign(skin.Weights().data(), skin.Weights().size());
    if (IFXFAILURE(result)) return result;
  }
  if (m_bools[kBoneLinks]) {
    // Bone links are made after the joints have been calculated from the new weights.
    if (!m_finalJointsDone) result = FinalCalcJoints();
    if (IFXFAILURE(result)) return result;
    ReportBonesProgress("Create BoneLinks");
    result = m_character->CreateBoneLinks(m_integers[kLinksPerBone]);
    if (IFXFAILURE(result)) return result;
  }
  result = skin.PackWeights();
  if (IFXFAILURE(result)) return result;
  // Once packed, the full records are dropped unless weights are being saved, so they cannot be
  // counted on after a run.
  if (!m_bools[kSaveWeights]) skin.Weights().Free();
  ReportBonesProgress("");
  return IFX_SUCCESS;
}

// The step that would use the saved records is empty: they are lent to the
// skin for its length and taken back.
IFXRESULT BonesManager::ApplySavedWeights(void*, U32) {
  if (!m_bools[kSaveWeights]) return IFX_E_NOT_SET_UP;
  m_character->ResetPose();
  SkinWeights& records = m_character->GetSkin().Weights();
  std::swap(records, m_savedWeights);
  std::swap(records, m_savedWeights);
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::LoadMeshGroup(void* source, IFXMeshGroup** out) {
  if (source == nullptr || out == nullptr) return IFX_E_NULL_ARGUMENT;
  // SetExternalData must have been called with a pointer that is not null.
  if (m_externalData == nullptr) return IFX_E_NOT_SET_UP;
  m_character->SetExternalData(m_externalData);
  MeshShare& meshes = m_character->GetMeshShare();
  *out = meshes.inputGroup;
  meshes.currentGroup = meshes.inputGroup;
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::GetOutputMesh(OutputMeshReceiver* receiver, U32 index) {
  if (receiver == nullptr) return IFX_E_NULL_ARGUMENT;
  IFXMeshGroup* group = m_character->GetMeshShare().outputGroup;
  // A missing or empty group counts as not set up, which keeps it apart from an index beyond an
  // existing group.
  if (group == nullptr || group->GetNumMeshes() == 0) return IFX_E_NOT_SET_UP;
  if (index >= group->GetNumMeshes()) return IFX_E_BAD_INDEX;
  return receiver->TakeMesh(group->GetMesh(index));
}

IFXRESULT BonesManager::FindBone(const KitString& name, I32* out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = -1;
  // The result is already -1 here, so a caller that ignores the return value, as the "ikchain"
  // command does, still gets an index that names no bone. A node that is not a bone counts as not
  // found.
  CoreNode* node = m_character->FindNode(name);
  if (node == nullptr || !node->IsBone()) return IFX_E_NOT_FOUND;
  *out = node->AsBone()->GetIndex();
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::GetBoneName(I32 index, KitString* out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  const BoneNode* bone = m_character->GetBone(index);
  if (bone == nullptr) return IFX_E_BAD_INDEX;
  return out->Assign(&bone->Definition().name);
}

IFXRESULT BonesManager::SetIKChain(I32 base, I32 end) {
  BoneNode* endBone = m_character->GetBone(end);
  BoneNode* baseBone = m_character->GetBone(base);
  if (endBone == nullptr || baseBone == nullptr) return IFX_E_BAD_INDEX;
  // AddIKChain takes the end bone first, the reverse of this method's own order.
  return m_character->AddIKChain(endBone, baseBone);
}

// The character is only lent: the manager still owns it, so the caller must not delete it or keep
// it longer than the manager.
IFXRESULT BonesManager::GetCharacter(Character** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = m_character.get();
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::SetDrawer(SkeletonDebugDrawer* drawer) {
  m_drawer = drawer;
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::SetProgressCallback(BoneProgressCallback callback) {
  // This replaces the callback for the whole process, not just for this manager.
  SetBoneProgressCallback(callback);
  return IFX_SUCCESS;
}

// ---- Stage timing

IFXRESULT BonesManager::SetTimeSource(BonesTimeSource source) {
  m_timeSource = source;
  return IFX_SUCCESS;
}

IFXRESULT BonesManager::GetTimingAverage(U32 stage, F32* out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (stage >= kStageCount) return IFX_E_BAD_INDEX;
  *out = m_stageAverage[stage];
  return IFX_SUCCESS;
}

// The process-wide hook: the character leads to its manager.
void BonesManager::TimeStage(Character* character, U32 stage, bool start) {
  BonesManager* manager = character != nullptr ? character->GetManager() : nullptr;
  if (manager != nullptr) manager->Time(stage, start);
}

// Goes out through the process-wide hook, which leads back to Time only while TimeStage is the
// hook that is set.
void BonesManager::Stage(U32 stage, bool start) { TimeBonesStage(m_character.get(), stage, start); }

// Adds up the time of each stage, and the end of stage 0 counts as the end of a frame. Without a
// time source nothing is measured.
void BonesManager::Time(U32 stage, bool start) {
  if (m_timeSource == nullptr || stage >= kStageCount) return;
  const F32 now = m_timeSource();
  if (start) {
    m_stageStart[stage] = now;
    return;
  }
  // A clock that stands still or runs backwards adds nothing to the total.
  if (now > m_stageStart[stage]) m_stageTotal[stage] += now - m_stageStart[stage];
  if (stage != 0) return;
  ++m_frames;
  if (!(m_stageTotal[0] > kTimingPeriod)) return;
  for (U32 s = 0; s < kStageCount; ++s) {
    // The average is per frame, not per call: 1010 over 20 frames gives 50.5, and a stage that
    // runs twice in a frame counts with both runs. The frame count was raised just above, so it is
    // at least 1.
    m_stageAverage[s] = m_stageTotal[s] / static_cast<F32>(m_frames);
    m_stageTotal[s] = 0.0f;
  }
  m_frames = 0;
  m_bools[kTimingReady] = 1;
}
