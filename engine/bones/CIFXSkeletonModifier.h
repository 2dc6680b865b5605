#pragma once
// The skeleton modifier: the model-resource half of an animated model. It owns
// the skeleton (bones and per-vertex weights, through a bones manager and its
// character), resolves motions for the queue entries of the skeleton
// parameters attached to it, and at play time poses the bones and deforms the
// meshes for each node. It answers either the skeleton interfaces
// (IFXSkeletonModifier, IFXSkeleton) or the key-frame one
// (IFXKeyFrameModifier, one bone named "key"), fixed by the first query.

#include <memory>

#include "BonesManager.h"
#include "CIFXModifier.h"
#include "IFXComponent.h"
#include "IFXScheduler.h"
#include "IFXSkeleton.h"
#include "IFXSkeletonModifier.h"
#include "PaletteMotionSource.h"
#include "SharedSkeletonDrawer.h"

class IFXMixerConstruct;
class IFXModelData;
class IFXSkeletonModifierParam;
class VertexWeightBlock;

class CIFXSkeletonModifier final
    : public IFXComponent<CIFXSkeletonModifier, CIFXModifier<IFXKeyFrameModifier>, IFXSkeleton> {
 public:
  using Answered = IFXInterfaceList<IFXModifier, IFXMarker>;
  static constexpr U8 kUndecided = 0xFF;
  static constexpr U8 kSkeletonMode = 0;
  static constexpr U8 kKeyFrameMode = 1;

  CIFXSkeletonModifier() = default;
  ~CIFXSkeletonModifier() override = default;
  // The personal interfaces, by mode.
  void* QueryOther(const IFXIID& iid);

  // IFXMarker
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override;
  // IFXModifier
  IFXRESULT SetDataSource(IFXBaseInterface* dataSource) override;
  IFXRESULT Update(IFXNode* node, IFXModifierParam* param) override;
  IFXRESULT Render(IFXRenderLayer* layer, IFXModel* model, IFXModifierParam* param, U32 lightCount,
                   IFXLight** lights, IFXView* view) override;
  // IFXSkeletonModifier
  IFXRESULT AutoWeight(const AutoWeightRecord& record) override;
  U32 GetBoneCount() override;
  IFXRESULT FindBone(const KitString& name, I32* out) override;
  IFXRESULT ResolveMotion(const KitString& name, IFXSkeletonMixer* entry) override;
  F32 GetFullResolutionValue() override;
  U32 AdjustParamCount(bool increment) override;
  U32 GetParamCount() override { return m_paramCount; }
  F32 GetCurrentTime(BonesManager* other) override;
  BonesManager* GetBonesManager() override { return m_manager.get(); }
  bool IsKeyFrameMode() override { return m_mode == kKeyFrameMode; }
  IFXRESULT DeformMeshes(IFXMeshGroup* group) override;
  IFXRESULT GetTimedTaskManager(IFXMessageTaskManager** out) override;
  IFXRESULT UpdateFromTask(IFXNode* model, IFXSkeletonModifierParam* param) override;
  IFXRESULT Update(bool initialise, IFXNode* model, IFXSkeletonModifierParam* param) override;
  IFXRESULT ReplaceVertexWeights(U32 vertex, U32 mesh, U32 count, const U32* bones, const F32* weights) override;
  // IFXSkeleton
  IFXRESULT SetBoneInfo(U32 index, const AuthorBone* bone) override;
  IFXRESULT GetBoneInfo(U32 index, AuthorBone* bone) override;
  IFXRESULT SetTotalBoneWeightCount(U32 mesh, U32 vertexCount, U32 totalWeights) override;
  IFXRESULT GetTotalBoneWeightCount(U32 mesh, U32* totalWeights) override;
  IFXRESULT SetVertexWeights(U32 vertex, U32 mesh, U32 count, const U32* bones, const F32* weights) override;
  IFXRESULT GetVertexWeightCount(U32 vertex, U32 mesh, U32* count) override;
  IFXRESULT GetVertexWeights(U32 vertex, U32 mesh, U32 count, U32* bones, F32* weights) override;

 private:
  // The parameter's personal interface by this modifier's mode.
  IFXRESULT QueryParam(IFXModifierParam* param, IFXPtr<IFXSkeletonModifierParam>& out);
  // The data source's model data and mesh group (null when there is none).
  IFXPtr<IFXModelData> ModelData();
  IFXMeshGroup* MeshGroup();
  // The weight store of a mesh; null past the stores.
  VertexWeightBlock* Store(U32 mesh);
  // Takes the bone into the table and the tree; a failure deletes it.
  IFXRESULT AttachBone(I32 index, std::unique_ptr<BoneNode> bone, const AuthorBone& record);
  IFXRESULT LinkBone(BoneNode* bone, I32 target);

  // Motion resolution.
  IFXRESULT MapMotionIntoEntry(IFXSkeletonMixer& entry, U32 motion, const KitString& bone);
  IFXRESULT MapConstruct(IFXSkeletonMixer& entry, IFXMixerConstruct& construct, const KitString& bone, U32 depth);

  // The update (SkeletonModifierUpdate.cpp).
  IFXRESULT InitialiseParam(IFXNode* model, IFXSkeletonModifierParam& param);
  IFXRESULT EvaluateParam(IFXNode* model, IFXSkeletonModifierParam& param, IFXMeshGroup* group);
  IFXRESULT MovePass(IFXNode* model, IFXSkeletonModifierParam& param, IFXMeshGroup* group);
  IFXRESULT MarkMeshesMoved();

  // The scene graph's debug flags (0 without one).
  U32 DebugFlags();
  // Sets the layer (its state saved) up for the bone display and draws the
  // parameter's bones.
  void DrawBones(IFXRenderLayer& layer, IFXModel& model, IFXSkeletonModifierParam* param);

  std::unique_ptr<BonesManager> m_manager;
  U32 m_paramCount = 0;
  U8 m_mode = kUndecided;
  bool m_characterPrepared = false;
  bool m_initialised = false;
  IFXPtr<IFXScheduler> m_scheduler;
  PaletteMotionSource m_motionSource;
  Character* m_character = nullptr;
  SharedSkeletonDrawer m_drawer;
};
