#pragma once
// The camera node: projection, clip distances, view and render sizes,
// buffer clearing, fog, the root node it shows, an optional next view and
// two layer stacks (overlay and backdrop) whose groups and shared layer
// material are made when the view joins a scene graph. The root node and the
// next view are held without references and registered in the node
// reference registry, so that their destruction clears them.

#include <vector>

#include "CIFXNode.h"
#include "IFXComponent.h"
#include "IFXMaterialResource.h"
#include "IFXModel.h"
#include "IFXShaderLitTexture.h"
#include "IFXView.h"
#include "Vector4.h"
#include "ViewFrame.h"

class CIFXView final : public IFXComponent<CIFXView, CIFXNode<IFXView>> {
 public:
  using Answered = IFXInterfaceList<IFXView, IFXNode, IFXMarker>;

  CIFXView();
  void OnFinalRelease();

  // IFXMarker: also makes the layer groups and finds or makes the layer
  // material; the first failure.
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override;

  // IFXNode
  U64 RefreshWorldMatrix(U32 refresh) override;
  IFXRESULT NotifyReferenceDestroyed(IFXBaseInterface* object) override;
  F32* GetWorldTranslationPointer() override;
  IFXRESULT UpdateBoundingSphere() override;
  // The view's debug marks: 0x100 its sphere, 0x200 its axes, 0x400 its
  // view pyramid. IFX_E_NULL_ARGUMENT without a layer when one is asked for.
  IFXRESULT Draw(IFXRenderLayer* layer, U32 lightCount, IFXLight** lights, IFXView* view) override;

  // IFXView
  F32 GetViewAspect() override { return m_viewAspect; }
  IFXRESULT GetLayerCount(U32 stack, U32* count) override;
  // A layer is a model of the stack's group showing the plane of
  // model-resource entry 0 through its own lit-texture shader, laid out again
  // after every change. A failed insertion takes out what it added.
  IFXRESULT InsertLayer(U32 stack, U32 position, U32 textureId, F32 x, F32 y, F32 rotation) override;
  IFXRESULT AppendLayer(U32 stack, U32 textureId, F32 x, F32 y, F32 rotation) override;
  IFXRESULT RemoveLayer(U32 stack, U32 position) override;
  IFXRESULT GetLayerLocation(U32 stack, U32 position, F32* x, F32* y) override;
  IFXRESULT SetLayerLocation(U32 stack, U32 position, F32 x, F32 y) override;
  IFXRESULT GetLayerTexture(U32 stack, U32 position, U32* textureId) override;
  IFXRESULT SetLayerTexture(U32 stack, U32 position, U32 textureId) override;
  IFXRESULT GetLayerScale(U32 stack, U32 position, F32* scale) override;
  IFXRESULT SetLayerScale(U32 stack, U32 position, F32 scale) override;
  IFXRESULT GetLayerRotation(U32 stack, U32 position, F32* rotation) override;
  IFXRESULT SetLayerRotation(U32 stack, U32 position, F32 rotation) override;
  IFXRESULT GetLayerRegPoint(U32 stack, U32 position, F32* x, F32* y) override;
  IFXRESULT SetLayerRegPoint(U32 stack, U32 position, F32 x, F32 y) override;
  IFXRESULT GetLayerOption(U32 stack, U32 position, U32* option) override;
  IFXRESULT SetLayerOption(U32 stack, U32 position, U32 option) override;
  IFXRESULT GetLayerBlend(U32 stack, U32 position, F32* blend) override;
  IFXRESULT SetLayerBlend(U32 stack, U32 position, F32 blend) override;
  Vector4* GetFrustumPlane(U32 index) override;
  IFXRESULT GetClearFlag(U32 flag, U32* out) override;
  IFXRESULT GetClearValue(U32 selector, void* out) override;
  F32 GetProjectionDistance() override { return m_projectionDistance; }
  F32 GetFarClip() override { return m_farClip; }
  F32 GetNearClip() override { return m_nearClip; }
  IFXRESULT GetNextView(IFXView** out) override;
  IFXRESULT GetViewOffset(F32* x, F32* y) override;
  IFXRESULT GetOrthoHeight(F32* height) override;
  IFXRESULT GetFieldOfView(F32* degrees) override;
  IFXRESULT GetProjectionMode(U32* mode) override;
  IFXRESULT GetRootNode(IFXNode** out) override;
  IFXRESULT GetViewSize(F32* width, F32* height) override;
  IFXRESULT GetRenderSize(F32* width, F32* height) override;
  IFXRESULT GetSecondNode(IFXNode** out) override;
  // The window ray of (x, y) handed to the root's Pick. IFX_E_NULL_ARGUMENT
  // (no root or no out).
  IFXRESULT PickAtPoint(F32 x, F32 y, IFXSimpleList** out) override;
  IFXRESULT PickModelAtPoint(F32 x, F32 y, IFXModel** out) override;
  IFXRESULT WindowToViewPoint(F32 x, F32 y, Vector3* out) override;
  IFXRESULT ViewToWindowPoint(const Vector3* point, I32* x, I32* y) override;
  IFXRESULT Render(IFXRenderLayer* layer, I32 x, I32 y) override;
  IFXRESULT SetClearFlag(U32 flag, U32 on) override;
  IFXRESULT SetClearValue(U32 selector, const F32* values) override;
  IFXRESULT SetFarClip(F32 distance) override;
  IFXRESULT SetNearClip(F32 distance) override;
  IFXRESULT SetNextView(IFXView* view) override;
  IFXRESULT SetViewOffset(F32 x, F32 y) override;
  IFXRESULT SetOrthoHeight(F32 height) override;
  IFXRESULT SetFieldOfView(F32 degrees) override;
  IFXRESULT SetProjectionMode(U32 mode) override;
  IFXRESULT SetRootNode(IFXNode* node) override;
  IFXRESULT SetRenderSize(F32 width, F32 height) override;
  IFXRESULT SetViewSize(F32 width, F32 height) override;
  IFXRESULT SetPixelScaleX(F32 scale) override;
  IFXRESULT SetPixelScaleY(F32 scale) override;
  IFXRESULT SetSecondNode(IFXNode* node) override;
  void AddToRenderList(IFXModel* model) override;
  // Against the side planes and clip distances the last frame prepared.
  U32 TestSphereInFrustumFlags(const BoundingSphere* sphere, U32* flags) override;
  U32 TestSphereInFrustum(const BoundingSphere* sphere) override;
  IFXRESULT GetFogEnabled(U32* enabled) override;
  IFXRESULT SetFogEnabled(U32 enabled) override;
  IFXRESULT GetFogColor(Vector4* color) override;
  IFXRESULT GetFogMode(U32* mode) override;
  IFXRESULT GetFogNear(F32* distance) override;
  IFXRESULT GetFogFar(F32* distance) override;
  IFXRESULT GetFogDensity(F32* density) override;
  IFXRESULT SetFogColor(Vector4 color) override;
  IFXRESULT SetFogMode(U32 mode) override;
  IFXRESULT SetFogNear(F32 distance) override;
  IFXRESULT SetFogFar(F32 distance) override;

  U32 GetFrameCount() const { return m_frameCount; }
  const Vector4& GetViewDirection() const { return m_direction; }

 private:
  // One layer of a stack, in the stack's order.
  struct LayerRecord {
    F32 x = 0.0f;
    F32 y = 0.0f;
    F32 rotation = 0.0f;
    F32 registrationX = 0.0f;
    F32 registrationY = 0.0f;
    F32 scale = 1.0f;
    F32 blend = 100.0f;
    U32 nodeIndex = 0;
    IFXModel* model = nullptr;  // the stack's group holds it
  };

  IFXRESULT BeginFrame(IFXRenderLayer& layer, I32 x, I32 y);
  IFXRESULT SetProjection(IFXRenderLayer& layer);
  IFXRESULT SetFog(IFXRenderLayer& layer);
  void PrepareFrustum();
  IFXRESULT FitDepthRange(IFXRenderLayer& layer);
  IFXRESULT DrawModels(IFXRenderLayer& layer);
  IFXRESULT DrawLayers(IFXRenderLayer& layer, U32 stack);
  Vector3 ViewPosition() const { return m_viewMatrix.GetColumn(3); }
  // The record at a position (from 1); IFX_E_NULL_ARGUMENT, IFX_E_VIEW_LAYER_INDEX.
  IFXRESULT FindLayer(U32 stack, U32 position, LayerRecord** record);
  IFXRESULT RelayoutLayer(const LayerRecord& record);
  IFXRESULT LayerShader(const LayerRecord& record, IFXShaderLitTexture** shader);
  IFXRESULT LinkLayerModel(U32 stack, U32 position, IFXModel* model);
  IFXRESULT MakeLayer(U32 stack, U32 position, U32 textureId, LayerRecord& record, U32* shaderIndex);
  void TakeOutLayer(U32 stack, const LayerRecord& record, U32 shaderIndex);

  IFXRESULT MakeLayerGroups(IFXSceneGraph* sceneGraph);
  IFXRESULT FindLayerMaterial(IFXSceneGraph* sceneGraph);
  IFXRESULT CheckStack(U32 stack);
  // Lays every layer of both stacks out again; the first failure.
  IFXRESULT RelayoutLayers();
  F32 DistanceFor(F32 size) const;
  void RecomputeFogDensity();
  // The length of the view axis at `distance` in world units.
  F32 WorldDistance(F32 distance) const;
  void ForgetRoot();
  void ForgetNextView();

  U32 m_sizeFollowsView = 1;
  F32 m_renderWidth = 1.0f;
  F32 m_renderHeight = 1.0f;
  F32 m_pixelScaleX = 1.0f;
  F32 m_pixelScaleY = 1.0f;
  F32 m_renderAspect = 1.0f;
  IFXPtr<IFXNode> m_layerGroups[2];
  IFXPtr<IFXMaterialResource> m_layerMaterial;
  U32 m_layerMaterialIndex = 0;
  IFXView* m_nextView = nullptr;
  IFXBaseInterface* m_nextViewIdentity = nullptr;
  F32 m_offsetX = 0.0f;
  F32 m_offsetY = 0.0f;
  F32 m_viewWidth = 1.0f;
  F32 m_viewHeight = 1.0f;
  F32 m_viewAspect = 1.0f;
  F32 m_halfFieldOfView = 15.0f;
  F32 m_halfFieldOfViewRadians;
  F32 m_projectionDistance;
  F32 m_renderProjectionDistance;
  F32 m_orthoHeight = 200.0f;
  U32 m_projectionMode = kProjectionPerspective;
  Vector4 m_direction{0.0f, 0.0f, 0.0f, 1.0f};
  U32 m_clearFlags = kViewClearColor | kViewClearDepth;
  Vector4 m_clearColor{0.0f, 0.0f, 0.0f, 1.0f};
  Vector4 m_accumulatorColor{0.0f, 0.0f, 0.0f, 1.0f};
  F32 m_clearDepth = 1.0f;
  U32 m_clearStencil = 0;
  Vector4 m_planes[4];
  F32 m_nearClip = 1.0f;
  F32 m_farClip;
  F32 m_worldNear = 1.0f;
  F32 m_worldFar;
  U32 m_fogEnabled = 0;
  Vector4 m_fogColor{0.0f, 0.0f, 0.0f, 0.0f};
  U32 m_fogMode = kFogExponential;
  F32 m_fogNear = 0.0f;
  F32 m_fogFar = 1000.0f;
  F32 m_fogDensity = 0.0f;
  IFXNode* m_root = nullptr;
  IFXBaseInterface* m_rootIdentity = nullptr;
  IFXPtr<IFXNode> m_secondNode;
  Matrix4x4 m_viewMatrix;
  U32 m_frameCount = 0;
  std::vector<LayerRecord> m_layers[2];
  ViewFrame m_frame;
  // The root the last frame drew (its identity; compared, never followed).
  IFXBaseInterface* m_lastRoot = nullptr;
};
