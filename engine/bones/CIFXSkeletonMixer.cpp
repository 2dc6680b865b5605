/*
 * Passes the calls on one queued motion to the motion mixer it owns, turning bone poses between
 * sixteen-float matrices and the displacement and rotation that the mixer works with. The name and
 * owner model are kept here, while tracks and poses live in the mixer. CreationResult has to be
 * looked at before anything else, because the forwarding calls use the mixer without testing it.
 */
#include "CIFXSkeletonMixer.h"

#include <new>

#include "CatchNoMemory.h"
#include "IFXNode.h"
#include "IFXOutValue.h"
#include "TransformRecord.h"

// A constructor has no result to return, so a failed allocation just leaves m_mixer null, which
// CreationResult reports as IFX_E_NO_MEMORY.
CIFXSkeletonMixer::CIFXSkeletonMixer() : m_mixer(new (std::nothrow) MotionMixer) {}

// The mappings walk the skeleton on stacks of their own.
IFXRESULT CIFXSkeletonMixer::MapMotion(I32 motion) {
  return CatchNoMemory([&] { return m_mixer->MapMotion(motion); });
}

IFXRESULT CIFXSkeletonMixer::MapSubtree(I32 motion, I32 bone) {
  return CatchNoMemory([&] { return m_mixer->MapSubtree(motion, bone); });
}

IFXRESULT CIFXSkeletonMixer::MapTrack(I32 motion, const KitString& track, I32 bone) {
  return m_mixer->MapTrack(motion, track, bone);
}

IFXRESULT CIFXSkeletonMixer::GetTimeRange(F32* first, F32* last) {
  if (!first || !last) return IFX_E_NULL_ARGUMENT;
  return m_mixer->GetTimeRange(first, last);
}

// The array is written only once the pose has been read, so a failed call leaves the caller's
// values alone.
IFXRESULT CIFXSkeletonMixer::GetBoneMatrix(I32 bone, F32* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  Vector3 displacement;
  Quaternion rotation;
  const IFXRESULT result = m_mixer->GetBonePose(bone, &displacement, &rotation, nullptr);
  if (IFXFAILURE(result)) return result;
  TransformRecord pose;
  pose.FromRotation(rotation);
  pose.SetTranslation(displacement);
  const Matrix4x4& m = pose.GetMatrix();
  for (U32 i = 0; i < 16; ++i) out[i] = m.m[i];
  out[15] = 1.0f;
  return IFX_SUCCESS;
}

IFXRESULT CIFXSkeletonMixer::SetBoneMatrix(I32 bone, const F32* matrix) {
  if (!matrix) return IFX_E_NULL_ARGUMENT;
  Matrix4x4 m;
  for (U32 i = 0; i < 16; ++i) m.m[i] = matrix[i];
  Quaternion rotation;
  rotation.SetFromMatrix(m);
  // The fourth column holds the translation. Only displacement and rotation go to the mixer; the
  // third part of the pose is passed as null.
  const Vector3 translation = m.GetColumn(3);
  return m_mixer->SetBonePose(bone, &translation, &rotation, nullptr);
}

// Needs SetOwnerModel to have been called. The model's matrix stands on the left of the bone's, so
// a point goes through the bone first and the model second.
IFXRESULT CIFXSkeletonMixer::GetBoneModelMatrix(I32 bone, F32* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (!m_ownerModel) return IFX_E_NOT_SET_UP;
  Matrix4x4 model;
  Matrix4x4 global;
  IFXRESULT result = m_ownerModel->GetMatrix(&model);
  if (IFXSUCCESS(result)) result = m_mixer->GetBoneMatrix(bone, global.m);
  if (IFXFAILURE(result)) return result;
  Matrix4x4 product;
  product.Multiply(model, global);
  for (U32 i = 0; i < 16; ++i) out[i] = product.m[i];
  return IFX_SUCCESS;
}

IFXRESULT CIFXSkeletonMixer::GetName(KitString* name) {
  if (!name) return IFX_E_NULL_ARGUMENT;
  return name->Assign(&m_name);
}

IFXRESULT CIFXSkeletonMixer::SetName(const KitString& name) { return m_name.Assign(&name); }

IFXRESULT CIFXSkeletonMixer::GetSceneGraph(IFXSceneGraph** out) { return IFXCopyOut(m_sceneGraph, out); }

IFXRESULT CIFXSkeletonMixer_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXSkeletonMixer>(iid, out); }
