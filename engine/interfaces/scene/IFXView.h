#pragma once
// The camera node: projection, clip distances, the sizes of the view and of
// the rendered image, buffer clearing, fog, the root node it shows, an
// optional next view and two layer stacks (0 overlay, 1 backdrop). A refused
// value is not stored and answers IFX_E_OUT_OF_RANGE; getters with a null out
// answer IFX_E_NULL_ARGUMENT unless said otherwise.

#include "IFXNode.h"

class IFXModel;
struct Vector4;

inline constexpr IFXIID IID_IFXView{"7a29861b-8b01-11d3-8467-00a0c939b104"};

// The buffers a view clears, and the selectors of the clear values.
enum ViewClearFlags : U32 {
  kViewClearDepth = 0x100,
  kViewClearAccumulator = 0x200,
  kViewClearStencil = 0x400,
  kViewClearColor = 0x4000,
};

enum ProjectionMode : U32 { kProjectionPerspective = 0, kProjectionOrthographic = 1 };

enum FogMode : U32 { kFogLinear = 0, kFogExponential = 1, kFogExponentialSquared = 2 };

class IFXView : public IFXNode {
 public:
  static constexpr const IFXIID& kIID = IID_IFXView;

  virtual F32 GetViewAspect() = 0;

  // Layer stacks. A stack other than 0 or 1 (or one without its group):
  // IFX_E_NULL_ARGUMENT; positions count from 1, and one outside the stack
  // answers IFX_E_VIEW_LAYER_INDEX.
  virtual IFXRESULT GetLayerCount(U32 stack, U32* count) = 0;
  virtual IFXRESULT InsertLayer(U32 stack, U32 position, U32 textureId, F32 x, F32 y, F32 rotation) = 0;
  virtual IFXRESULT AppendLayer(U32 stack, U32 textureId, F32 x, F32 y, F32 rotation) = 0;
  virtual IFXRESULT RemoveLayer(U32 stack, U32 position) = 0;
  virtual IFXRESULT GetLayerLocation(U32 stack, U32 position, F32* x, F32* y) = 0;
  virtual IFXRESULT SetLayerLocation(U32 stack, U32 position, F32 x, F32 y) = 0;
  virtual IFXRESULT GetLayerTexture(U32 stack, U32 position, U32* textureId) = 0;
  virtual IFXRESULT SetLayerTexture(U32 stack, U32 position, U32 textureId) = 0;
  virtual IFXRESULT GetLayerScale(U32 stack, U32 position, F32* scale) = 0;
  virtual IFXRESULT SetLayerScale(U32 stack, U32 position, F32 scale) = 0;
  virtual IFXRESULT GetLayerRotation(U32 stack, U32 position, F32* rotation) = 0;
  virtual IFXRESULT SetLayerRotation(U32 stack, U32 position, F32 rotation) = 0;
  virtual IFXRESULT GetLayerRegPoint(U32 stack, U32 position, F32* x, F32* y) = 0;
  virtual IFXRESULT SetLayerRegPoint(U32 stack, U32 position, F32 x, F32 y) = 0;
  virtual IFXRESULT GetLayerOption(U32 stack, U32 position, U32* option) = 0;
  virtual IFXRESULT SetLayerOption(U32 stack, U32 position, U32 option) = 0;
  virtual IFXRESULT GetLayerBlend(U32 stack, U32 position, F32* blend) = 0;
  virtual IFXRESULT SetLayerBlend(U32 stack, U32 position, F32 blend) = 0;

  // Side plane 0 to 3; null for another index.
  virtual Vector4* GetFrustumPlane(U32 index) = 0;
  // *out = 1 when any bit of `flag` is set.
  virtual IFXRESULT GetClearFlag(U32 flag, U32* out) = 0;
  // kViewClearColor, kViewClearAccumulator: three f32; kViewClearDepth: one
  // f32; kViewClearStencil: one u32. IFX_E_GENERAL for another selector.
  virtual IFXRESULT GetClearValue(U32 selector, void* out) = 0;
  virtual F32 GetProjectionDistance() = 0;
  virtual F32 GetFarClip() = 0;
  virtual F32 GetNearClip() = 0;
  // With a reference (null when none). A null out: IFX_SUCCESS, nothing.
  virtual IFXRESULT GetNextView(IFXView** out) = 0;
  virtual IFXRESULT GetViewOffset(F32* x, F32* y) = 0;
  virtual IFXRESULT GetOrthoHeight(F32* height) = 0;
  // Degrees.
  virtual IFXRESULT GetFieldOfView(F32* degrees) = 0;
  virtual IFXRESULT GetProjectionMode(U32* mode) = 0;
  // No reference.
  virtual IFXRESULT GetRootNode(IFXNode** out) = 0;
  virtual IFXRESULT GetViewSize(F32* width, F32* height) = 0;
  virtual IFXRESULT GetRenderSize(F32* width, F32* height) = 0;
  // With a reference.
  virtual IFXRESULT GetSecondNode(IFXNode** out) = 0;
  // Play-time picking at a window position: the pick objects of the models
  // the window ray hits, nearest first (*out unchanged when nothing was
  // hit). IFX_E_NULL_ARGUMENT (no out, no root), the root's Pick failure.
  virtual IFXRESULT PickAtPoint(F32 x, F32 y, IFXSimpleList** out) = 0;
  // The nearest model hit, with a reference; *out unchanged when nothing was
  // hit.
  virtual IFXRESULT PickModelAtPoint(F32 x, F32 y, IFXModel** out) = 0;
  // The view-space point of a window position.
  virtual IFXRESULT WindowToViewPoint(F32 x, F32 y, Vector3* out) = 0;
  // The window position of a view-space point. IFX_E_VIEW_OUTSIDE when the
  // point lies outside the clip distances or the window.
  virtual IFXRESULT ViewToWindowPoint(const Vector3* point, I32* x, I32* y) = 0;
  // Play-time: draws one frame of the root's subtree through the layer, the
  // backdrop layers behind it and the overlay layers in front, at (x, y) in
  // view units. IFX_E_NULL_ARGUMENT without root, layer or scene graph; the
  // first failure.
  virtual IFXRESULT Render(IFXRenderLayer* layer, I32 x, I32 y) = 0;
  // Only kViewClearDepth and kViewClearColor are accepted; IFX_SUCCESS.
  virtual IFXRESULT SetClearFlag(U32 flag, U32 on) = 0;
  // Four values. Colours and depth must lie in [0, 1]. IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE, IFX_E_GENERAL for another selector.
  virtual IFXRESULT SetClearValue(U32 selector, const F32* values) = 0;
  // Both refused below 1.0.
  virtual IFXRESULT SetFarClip(F32 distance) = 0;
  virtual IFXRESULT SetNearClip(F32 distance) = 0;
  // Null ends the chain; a view that would close a loop is cut from it.
  // IFX_E_OUT_OF_RANGE for the view itself.
  virtual IFXRESULT SetNextView(IFXView* view) = 0;
  virtual IFXRESULT SetViewOffset(F32 x, F32 y) = 0;
  // Refused unless above 0.
  virtual IFXRESULT SetOrthoHeight(F32 height) = 0;
  // Refused outside [0, 180].
  virtual IFXRESULT SetFieldOfView(F32 degrees) = 0;
  virtual IFXRESULT SetProjectionMode(U32 mode) = 0;
  // The node the view shows (null allowed), held without a reference.
  virtual IFXRESULT SetRootNode(IFXNode* node) = 0;
  // Refused unless both are above 0.
  virtual IFXRESULT SetRenderSize(F32 width, F32 height) = 0;
  virtual IFXRESULT SetViewSize(F32 width, F32 height) = 0;
  virtual IFXRESULT SetPixelScaleX(F32 scale) = 0;
  virtual IFXRESULT SetPixelScaleY(F32 scale) = 0;
  // Kept with a reference (null allowed).
  virtual IFXRESULT SetSecondNode(IFXNode* node) = 0;
  // Play-time: the model is visible in the frame being drawn.
  virtual void AddToRenderList(IFXModel* model) = 0;
  // 0 outside (flags 63), 1 crossing a boundary, 2 wholly inside.
  virtual U32 TestSphereInFrustumFlags(const BoundingSphere* sphere, U32* flags) = 0;
  virtual U32 TestSphereInFrustum(const BoundingSphere* sphere) = 0;
  virtual IFXRESULT GetFogEnabled(U32* enabled) = 0;
  virtual IFXRESULT SetFogEnabled(U32 enabled) = 0;
  virtual IFXRESULT GetFogColor(Vector4* color) = 0;
  virtual IFXRESULT GetFogMode(U32* mode) = 0;
  virtual IFXRESULT GetFogNear(F32* distance) = 0;
  virtual IFXRESULT GetFogFar(F32* distance) = 0;
  virtual IFXRESULT GetFogDensity(F32* density) = 0;
  virtual IFXRESULT SetFogColor(Vector4 color) = 0;
  // Recomputes the density.
  virtual IFXRESULT SetFogMode(U32 mode) = 0;
  virtual IFXRESULT SetFogNear(F32 distance) = 0;
  // Recomputes the density.
  virtual IFXRESULT SetFogFar(F32 distance) = 0;
};
