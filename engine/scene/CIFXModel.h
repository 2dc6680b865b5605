#pragma once
// A node that places a model resource of the model palette in the scene (by
// palette index) and carries the model's style (its shaders per mesh, kept
// in the resource's style palette under the style name), visibility and
// collision settings.

#include "CIFXNode.h"
#include "IFXComponent.h"
#include "IFXModel.h"
#include "KitString.h"

class IFXModifier;

class CIFXModel final : public IFXComponent<CIFXModel, CIFXNode<IFXModel>> {
 public:
  using Answered = IFXInterfaceList<IFXModel, IFXNode, IFXMarker>;

  // IFXMarker: the model resource goes with the node.
  IFXRESULT Mark() override;
  void SetPriority(U32 priority, U32 recursive, U32 promotionOnly) override;

  // IFXNode
  // The model joins the view's render list, then its children are walked.
  // IFX_E_NULL_ARGUMENT without a view.
  IFXRESULT RenderTraverse(IFXRenderLayer* layer, U32 a, U32 b, IFXView* view, IFXNode** next) override;
  IFXRESULT RenderTraverseCulled(IFXRenderLayer* layer, U32 a, U32 b, IFXView* view, IFXNode** next) override;
  // The model through its resource (a missing resource draws nothing), then
  // its debug marks. IFX_E_NOT_SET_UP without a scene graph,
  // IFX_E_NULL_ARGUMENT without a layer; the resource's failure.
  IFXRESULT Draw(IFXRenderLayer* layer, U32 lightCount, IFXLight** lights, IFXView* view) override;
  void CollectModels(CollectedModels* models) override;
  void CollectCollisionModels(CollectedModels* models) override;
  void AccumulateStatistic(U32 kind, U32* total) override;
  IFXRESULT GetBoundingSphere(BoundingSphere* out) override;
  IFXRESULT UpdateBoundingSphere() override;

  // IFXModel
  U32 GetDebugDrawFlag() override { return m_debugDraw; }
  U32 SetDebugDrawFlag(U32 flag) override { return m_debugDraw = flag; }
  IFXRESULT GetShaderIndex(U32* index) override;
  IFXRESULT SetShaderIndex(U32 index) override;
  IFXRESULT GetResourceIndex(U32* index) override;
  IFXRESULT SetResourceIndex(U32 index) override;
  IFXRESULT GetStyleIndex(U32* index) override;
  IFXRESULT RefreshStyle(U32 index) override;
  IFXRESULT GetStyleName(KitString* name) override;
  IFXRESULT SetStyleName(const KitString* name) override;
  IFXRESULT GetCollisionFlag(CollisionWord* word) override;
  IFXRESULT SetCollisionFlag(CollisionWord word) override;
  U32 GetModelWord1() override { return m_words[0]; }
  IFXRESULT SetModelWord1(U32 word) override { return SetWord(0, word); }
  U32 GetModelWord2() override { return m_words[1]; }
  IFXRESULT SetModelWord2(U32 word) override { return SetWord(1, word); }
  U32 GetModelWord3() override { return m_words[2]; }
  IFXRESULT SetModelWord3(U32 word) override { return SetWord(2, word); }
  U32 GetVisibility() override { return m_visibility; }
  IFXRESULT SetVisibility(U32 visibility) override;
  U32 GetModelWord4() override { return m_word4; }
  IFXRESULT GetWorldBoundingSphere(IFXModelData* modelData) override;
  IFXRESULT GetOwnBoundingSphere(BoundingSphere* out) override;

 private:
  static constexpr U32 kUnset = 0xFFFFFFFFu;

  IFXRESULT SetWord(U32 which, U32 word) {
    m_words[which] = word;
    return IFX_SUCCESS;
  }
  bool HasStyleName() const { return m_styleName.HasBuffer() && !m_styleName.IsEmpty(); }
  IFXRESULT GetResource(IFXPtr<IFXModifier>& resource);
  IFXRESULT DrawModelMarks(IFXRenderLayer& layer);
  // Finds or makes the model's style in the resource at `newIndex`; the
  // style of `oldIndex` lends its shader choices to a new style. Never
  // fails: what cannot be done leaves the style index unset.
  IFXRESULT RebindStyle(U32 oldIndex, U32 newIndex);
  IFXRESULT TakeNodePaletteName();
  IFXRESULT BindStyle(U32 oldIndex, U32 newIndex);

  U32 m_debugDraw = 0;
  U32 m_resourceIndex = kUnset;
  U32 m_styleIndex = kUnset;
  U32 m_shaderIndex = 0;
  BoundingSphere m_ownSphere{{0.0f, 0.0f, 0.0f}, 1.0f};
  U32 m_words[3] = {1, 0xFFFF, 0xFFFF};
  U32 m_visibility = 1;
  U32 m_word4 = 63;
  // No buffer until a name is given or taken from the node palette.
  KitString m_styleName{nullptr};
  CollisionWord m_collision = 0;
};
