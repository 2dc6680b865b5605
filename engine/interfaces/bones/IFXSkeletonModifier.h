#pragma once
// The skeleton modifier of an animated model, a link of its model resource's
// modifier chain: it owns the bones and vertex weights of the model and, at
// play time, poses the bones from the motions queued on each model node's
// skeleton parameter and deforms the meshes. One object answers either
// IFXSkeletonModifier (with IFXSkeleton: bones animated by motions) or
// IFXKeyFrameModifier (the whole node animated through one bone named "key"),
// whichever is asked for first.

#include "IFXModifier.h"

class BonesManager;
class IFXMeshGroup;
class IFXScheduler;
class IFXMessageTaskManager;
class IFXSkeletonMixer;
class IFXSkeletonModifierParam;
class KitString;

inline constexpr IFXIID IID_IFXSkeletonModifier{"b37553b2-1c5e-11d4-94dc-00a0c9a0fbae"};
inline constexpr IFXIID IID_IFXKeyFrameModifier{"b37553b4-1c5e-11d4-94dc-00a0c9a0fbae"};

// The settings of one automatic weighting run.
struct AutoWeightRecord {
  U32 reserved = 0;  // carried along; nothing reads it
  bool regenerate = false;
  bool removeRogue = false;
  bool smooth = true;
  bool createLinks = true;
  I32 linksPerBone = 4;
  F32 smoothingAmount = 0.2f;
  F32 toleranceScale = 0.001f;
  F32 toleranceRange = 100.0f;
};

class IFXSkeletonModifier : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXSkeletonModifier;
  using IFXModifier::Update;

  // Reweights the skin from the bones. IFX_E_NOT_SET_UP without a mesh
  // group; the failure of handing over the meshes or of the run.
  virtual IFXRESULT AutoWeight(const AutoWeightRecord& record) = 0;
  virtual U32 GetBoneCount() = 0;
  // IFX_E_NOT_FOUND (out untouched), IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT FindBone(const KitString& name, I32* out) = 0;
  // Binds the motion (mixer-palette entry) named `name` to the entry's
  // motion mixer. IFX_E_NOT_FOUND (no such entry), IFX_E_NOT_SET_UP (the
  // entry holds no resource, or its motion cannot be bound),
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT ResolveMotion(const KitString& name, IFXSkeletonMixer* entry) = 0;
  // The radius around the origin that the bones reach, measured with every
  // mesh raised to its full resolution; negative when the measure finds no
  // memory.
  virtual F32 GetFullResolutionValue() = 0;
  // The attached-parameter count after adding or taking one.
  virtual U32 AdjustParamCount(bool increment) = 0;
  virtual U32 GetParamCount() = 0;
  // The scheduler's clock in seconds, also stored as float setting 0 of this
  // modifier's and `other`'s managers (0 without a scheduler).
  virtual F32 GetCurrentTime(BonesManager* other) = 0;
  // Null before the scene graph is set.
  virtual BonesManager* GetBonesManager() = 0;
  virtual bool IsKeyFrameMode() = 0;
  // Puts the group's meshes in the bind pose of the bones.
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP (no manager).
  virtual IFXRESULT DeformMeshes(IFXMeshGroup* group) = 0;
  // The manager the motion events are posted to, with a reference.
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP (no scheduler).
  virtual IFXRESULT GetTimedTaskManager(IFXMessageTaskManager** out) = 0;
  // The scheduler task's turn: Update(false, model, param) when a data
  // source is set. The query of the parameter's personal interface fails
  // with IFX_E_NOT_SUPPORTED.
  virtual IFXRESULT UpdateFromTask(IFXNode* model, IFXSkeletonModifierParam* param) = 0;
  // One update of the node and its parameter (initialising once with
  // `initialise`); the low byte of a success is 1 when a motion ended.
  virtual IFXRESULT Update(bool initialise, IFXNode* model, IFXSkeletonModifierParam* param) = 0;
  // Overwrites the weights of a stored vertex. IFX_E_OUT_OF_RANGE (n = 0 or
  // a bad mesh), IFX_E_NOT_FOUND, IFX_E_ALREADY_SET_UP (another count),
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT ReplaceVertexWeights(U32 vertex, U32 mesh, U32 count, const U32* bones, const F32* weights) = 0;
};

// The same operations under the key-frame identifier.
class IFXKeyFrameModifier : public IFXSkeletonModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXKeyFrameModifier;
};
