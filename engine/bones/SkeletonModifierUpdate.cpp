// The skeleton modifier's update of one model node and its parameter: the
// initialising step that deforms the meshes with the parameter's pose, and
// the evaluating step that advances the parameter's queue, poses the bones
// and moves the node by the root's motion.

#include <cmath>

#include "BoneNode.h"
#include "BonesSettings.h"
#include "CIFXSkeletonModifier.h"
#include "CatchNoMemory.h"
#include "Character.h"
#include "IFXModelData.h"
#include "IFXNode.h"
#include "IFXSkeletonModifierParam.h"
#include "TransformRecord.h"

using namespace bones;

namespace {

constexpr U32 kMovedMeshFlags = 3;

// The upper 3x3 part inverted through its adjugate; a matrix too close to
// singular is kept as it is.
Matrix4x4 Inverse3x3(const Matrix4x4& m) {
  Matrix4x4 out;
  if (std::fabs(m.CalcDeterminant3x3()) > 1e-36f) {
    m.Invert3x3(out);
  } else {
    out = m;
    out.SetColumn(3, Vector3{});
  }
  return out;
}

Vector3 Apply3x3(const Matrix4x4& m, const Vector3& v) {
  Vector3 out;
  m.RotateVector(v, out);
  return out;
}

// The root bone's current pose as a transform: its displacement, rotation
// and scale.
void RootPose(BoneNode& root, TransformRecord& out) {
  out.Reset();
  out.MoveAlongAxes(root.Displacement());
  out.SetDecomposition(root.Rotation(), root.Scale());
  out.EnsureMatrix();
}

}  // namespace

IFXRESULT CIFXSkeletonModifier::Update(bool initialise, IFXNode* model, IFXSkeletonModifierParam* param) {
  return CatchNoMemory([&]() -> IFXRESULT {
    if (param) {
      if (!param->GetAttachedObject()) param->SetAttachedObject(static_cast<IFXSkeletonModifier*>(this));
      if (initialise) {
        U32& state = param->GetUpdateState();
        if (state == kParamInitialised) {
          state = kParamReinitialise;
          m_initialised = false;
        } else if (state == kParamNotInitialised) {
          state = kParamInitialising;
          const IFXRESULT first = Update(false, model, param);
          param->GetUpdateState() = first == IFX_E_NO_MEMORY ? kParamNotInitialised : kParamInitialised;
          if (first == IFX_E_NO_MEMORY) return first;
        }
      }
    }
    if (m_mode != kKeyFrameMode && GetBoneCount() == 0) return IFX_SUCCESS;
    if (!param) {
      if (!m_initialised) return IFX_SUCCESS;
      IFXMeshGroup* group = MeshGroup();
      if (group && DeformMeshes(group) == IFX_E_NO_MEMORY) return IFX_E_NO_MEMORY;
      return MarkMeshesMoved();
    }
    BonesManager* manager = param->GetBonesManager();
    if (!manager || !model) return IFX_E_NOT_SET_UP;
    param->SetModel(model);
    Character* character = nullptr;
    manager->GetCharacter(&character);
    character->UpdateTransforms(Character::kStoreGlobal);
    IFXMeshGroup* group = MeshGroup();
    GetCurrentTime(manager);
    if (initialise) {
      if (!m_initialised) m_character->SetReferencePose();
      IFXMeshGroup* output = nullptr;
      if (group && manager->DeformMesh(group, &output) == IFX_E_NO_MEMORY) return IFX_E_NO_MEMORY;
      const IFXRESULT result = MarkMeshesMoved();
      m_initialised = true;
      return result;
    }
    return EvaluateParam(model, *param, group);
  });
}

// A moved mesh needs its bounds and its collision tree made again.
IFXRESULT CIFXSkeletonModifier::MarkMeshesMoved() {
  IFXPtr<IFXModelData> data = ModelData();
  if (!data) return IFX_E_NOT_SET_UP;
  data->AddChangeFlags(kMovedMeshFlags);
  return data->SetCollisionDirty(1);
}

// Passes repeat while a motion reaches its end (it is removed on the pass
// after); the bound keeps a queue whose motions all end at once finite.
IFXRESULT CIFXSkeletonModifier::EvaluateParam(IFXNode* model, IFXSkeletonModifierParam& param, IFXMeshGroup* group) {
  const U64 passes = 2 * (U64{param.GetMotionCount()} + 1) + 1;
  IFXRESULT result = IFX_SUCCESS;
  for (U64 pass = 0; pass < passes; ++pass) {
    result = MovePass(model, param, group);
    if (IFXFAILURE(result) || (result & 0xFF) == 0) break;
  }
  return result;
}

IFXRESULT CIFXSkeletonModifier::MovePass(IFXNode* model, IFXSkeletonModifierParam& param, IFXMeshGroup* group) {
  BonesManager* manager = param.GetBonesManager();
  Character* character = nullptr;
  manager->GetCharacter(&character);
  BoneNode* root = character->GetBone(0);
  const U32 state = param.GetUpdateState();
  const bool settled = state == kParamReinitialise || state == kParamInitialised;
  if (!settled && root) RootPose(*root, param.GetBaseTransform());
  manager->SetBool(kBlendByTime, param.GetSetting35Flag() != 0);
  if (param.GetSetting35Flag() == 0) manager->SetFloat(kBlendFraction, param.GetSetting9Value());

  const U32 ended = param.Update();

  TransformRecord rootTransform;
  if (param.GetMotionCount() > 0) {
    manager->SetBool(kReferencePose, false);
    manager->SetBool(kExtractRootRotation, true);
    manager->SetBool(kNoDeformation, true);
    IFXMeshGroup* output = nullptr;
    manager->UpdateMotion(group, &output);
    manager->SetBool(kNoDeformation, false);
    manager->GetReferenceTransform(rootTransform);
  } else if (root && settled) {
    root->Displacement() = Vector3{};
    root->Rotation().MakeIdentity();
    root->Scale() = Vector3{1.0f, 1.0f, 1.0f};
    rootTransform.CopyFrom(param.GetBaseTransform());
  }
  rootTransform.EnsureMatrix();

  // The root's motion since the last pass, in the node's frame.
  TransformRecord& node = param.GetNodeTransform();
  node.EnsureMatrix();
  const Matrix4x4& previous = node.GetMatrix();
  const Matrix4x4& now = rootTransform.GetMatrix();
  const Matrix4x4 inverse = Inverse3x3(previous);
  Matrix4x4 relative;
  relative.Multiply(inverse, now);
  Vector3 moved = now.GetColumn(3);
  moved.Subtract(previous.GetColumn(3));
  relative.SetColumn(3, Apply3x3(inverse, moved));
  node.CopyFrom(rootTransform);
  const bool discard = param.GetDiscardDisplacement() != 0;
  if (discard) relative.SetColumn(3, Vector3{});

  Matrix4x4 matrix;
  IFXRESULT result = model->GetMatrix(&matrix);
  if (IFXFAILURE(result)) return result;
  matrix.Multiply(matrix, relative);
  const Vector3 o = Apply3x3(matrix, Apply3x3(Inverse3x3(now), now.GetColumn(3)));
  Vector3 translation = matrix.GetColumn(3);
  Vector3& offset = param.GetDisplacementOffset();
  for (U32 axis = 0; axis < 3; ++axis) {
    if ((param.GetOptionMask() >> axis) & 1) {
      if (!discard) translation[axis] = o[axis] + offset[axis];
    } else {
      offset[axis] = translation[axis] - o[axis];
    }
  }
  matrix.SetColumn(3, translation);
  result = model->SetMatrix(&matrix);
  if (IFXFAILURE(result)) return result;
  return static_cast<IFXRESULT>((static_cast<U32>(result) & ~0xFFu) | (ended & 0xFFu));
}
