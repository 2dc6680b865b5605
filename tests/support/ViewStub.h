/*
 * Stands in for a view in tests that need a node-based view object without rendering. ViewStub
 * fills in the view's own operations and leaves the node's to CIFXNode, which takes it as the
 * template argument; the concrete fake is built on the result. Calls that return IFXRESULT report
 * failure, while those that return a number or a pointer have no way to report one and give zero
 * or null. No setter stores anything, so a getter's answer does not depend on earlier calls.
 */
#pragma once
// Every operation of its own that IFXView adds to the node answering
// IFX_E_NOT_SUPPORTED (or 0, or null), for fakes built on the node base that
// override only what their test needs:
//
//   class FakeView final : public IFXComponent<FakeView, CIFXNode<ViewStub>> {
//    public:
//     using Answered = IFXInterfaceList<IFXView, IFXNode, IFXMarker>;
//     ...
//   };

#include "IFXView.h"

class ViewStub : public IFXView {
 public:
  // A zero aspect is a plain value to the caller, not a failure. Code that divides by it gets an
  // infinity or a NaN in IEEE arithmetic, so a fake for such code needs its own value here.
  F32 GetViewAspect() override { return 0.0f; }
  IFXRESULT GetLayerCount(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT InsertLayer(U32, U32, U32, F32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AppendLayer(U32, U32, F32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT RemoveLayer(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerLocation(U32, U32, F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerLocation(U32, U32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerTexture(U32, U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerTexture(U32, U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerScale(U32, U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerScale(U32, U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerRotation(U32, U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerRotation(U32, U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerRegPoint(U32, U32, F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerRegPoint(U32, U32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerOption(U32, U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerOption(U32, U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerBlend(U32, U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerBlend(U32, U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  // Null instead of a result code: a caller that dereferences the plane without a test would
  // crash, so a fake used with such code has to return the address of a Vector4 that outlives the
  // call.
  Vector4* GetFrustumPlane(U32) override { return nullptr; }
  IFXRESULT GetClearFlag(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetClearValue(U32, void*) override { return IFX_E_NOT_SUPPORTED; }
  F32 GetProjectionDistance() override { return 0.0f; }
  // Far and near clip are both 0.0f, which makes the depth range 0.0f - 0.0f = 0.0f. A projection
  // that divides by that range needs both overridden with different values.
  F32 GetFarClip() override { return 0.0f; }
  F32 GetNearClip() override { return 0.0f; }
  IFXRESULT GetNextView(IFXView**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetViewOffset(F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetOrthoHeight(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFieldOfView(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetProjectionMode(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetRootNode(IFXNode**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetViewSize(F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetRenderSize(F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSecondNode(IFXNode**) override { return IFX_E_NOT_SUPPORTED; }
  // On refusal the list pointer is not written, so the caller has to check the result, or have set
  // the pointer to null beforehand, before it uses the list.
  IFXRESULT PickAtPoint(F32, F32, IFXSimpleList**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT PickModelAtPoint(F32, F32, IFXModel**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT WindowToViewPoint(F32, F32, Vector3*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ViewToWindowPoint(const Vector3*, I32*, I32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Render(IFXRenderLayer*, I32, I32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetClearFlag(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetClearValue(U32, const F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFarClip(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetNearClip(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetNextView(IFXView*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetViewOffset(F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetOrthoHeight(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFieldOfView(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetProjectionMode(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetRootNode(IFXNode*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetRenderSize(F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetViewSize(F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetPixelScaleX(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetPixelScaleY(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetSecondNode(IFXNode*) override { return IFX_E_NOT_SUPPORTED; }
  // Drops the model without a trace, since a void call cannot refuse. A test that checks which
  // models were submitted has to override this and record them.
  void AddToRenderList(IFXModel*) override {}
  // Zero comes back without the U32 output being written, so a caller that reads that output after
  // this call sees its own earlier value.
  U32 TestSphereInFrustumFlags(const BoundingSphere*, U32*) override { return 0; }
  U32 TestSphereInFrustum(const BoundingSphere*) override { return 0; }
  IFXRESULT GetFogEnabled(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogEnabled(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogColor(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogMode(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogNear(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogFar(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogDensity(F32*) override { return IFX_E_NOT_SUPPORTED; }
  // The colour comes in by value here but goes out through a pointer in GetFogColor, so this
  // definition needs the complete Vector4 type, not just a forward declaration.
  IFXRESULT SetFogColor(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogMode(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogNear(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogFar(F32) override { return IFX_E_NOT_SUPPORTED; }
};
