#include "CIFXView.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "IFXOutValue.h"
#include "IFXPalette.h"

namespace {

constexpr F32 kDegreesToRadians = 0.017453292f;
constexpr char kLayerMaterialName[] = "Default Layer Material";

bool InUnitRange(F32 value) { return value >= 0.0f && value <= 1.0f; }

IFXRESULT Store(F32& field, F32 value) {
  field = value;
  return IFX_SUCCESS;
}

IFXRESULT CopyPair(F32 a, F32 b, F32* outA, F32* outB) {
  if (!outA || !outB) return IFX_E_NULL_ARGUMENT;
  *outA = a;
  *outB = b;
  return IFX_SUCCESS;
}

F32 PlaneDistance(const Vector3& v, const Vector4& plane) { return v.x * plane.x + v.y * plane.y + v.z * plane.z; }

}  // namespace

CIFXView::CIFXView()
    : m_halfFieldOfViewRadians(m_halfFieldOfView * kDegreesToRadians),
      m_projectionDistance(DistanceFor(m_viewHeight * m_pixelScaleY)),
      m_renderProjectionDistance(DistanceFor(m_renderHeight)),
      m_farClip(FLT_MAX),
      m_worldFar(FLT_MAX) {}

void CIFXView::OnFinalRelease() {
  ForgetNextView();
  ForgetRoot();
  for (IFXPtr<IFXNode>& group : m_layerGroups) group.Reset();
  m_layerMaterial.Reset();
  m_layerMaterialIndex = 0;
  m_secondNode.Reset();
  CIFXNode<IFXView>::OnFinalRelease();
}

// ---------------------------------------------------------------------------
// Scene graph and references

IFXRESULT CIFXView::SetSceneGraph(IFXSceneGraph* sceneGraph) {
  IFXRESULT result = CIFXNode<IFXView>::SetSceneGraph(sceneGraph);
  if (IFXFAILURE(result) || !sceneGraph) return result;
  result = MakeLayerGroups(sceneGraph);
  if (m_layerMaterial) return result;
  const IFXRESULT material = FindLayerMaterial(sceneGraph);
  return IFXFAILURE(result) ? result : material;
}

// The roots of the two layer stacks; after a failure the remaining stacks
// have none.
IFXRESULT CIFXView::MakeLayerGroups(IFXSceneGraph* sceneGraph) {
  for (U32 stack = 0; stack < 2; ++stack) {
    IFXPtr<IFXNode> group;
    IFXRESULT result = IFXCreateComponent(CID_CIFXGroup, group);
    if (IFXSUCCESS(result)) result = group->SetSceneGraph(sceneGraph);
    if (IFXFAILURE(result)) {
      for (U32 rest = stack; rest < 2; ++rest) m_layerGroups[rest].Reset();
      return result;
    }
    m_layerGroups[stack] = group;
  }
  return IFX_SUCCESS;
}

// One "Default Layer Material" in the material palette, shared by every view
// of the scene: found, or made when missing.
IFXRESULT CIFXView::FindLayerMaterial(IFXSceneGraph* sceneGraph) {
  IFXPtr<IFXPalette> materials;
  if (IFXFAILURE(sceneGraph->GetPalette(kMaterialPalette, materials.ReceiveTyped()))) return IFX_SUCCESS;
  U32 index = 0;
  IFXPtr<IFXMaterialResource> material;
  IFXRESULT result = materials->FindByText(kLayerMaterialName, &index);
  if (IFXSUCCESS(result)) {
    result = materials->GetResourceInterface(index, IID_IFXMaterialResource, material.Receive());
  } else if (result == IFX_E_NOT_FOUND) {
    result = IFXCreateComponent(CID_CIFXMaterialResource, material);
    if (IFXSUCCESS(result)) result = material->SetSceneGraph(sceneGraph);
    if (IFXSUCCESS(result)) result = material->SetEmission({1.0f, 1.0f, 1.0f, 1.0f});
    if (IFXSUCCESS(result)) result = material->SetAmbient({0.0f, 0.0f, 0.0f, 1.0f});
    if (IFXSUCCESS(result)) result = material->SetDiffuse({0.0f, 0.0f, 0.0f, 1.0f});
    if (IFXSUCCESS(result)) result = material->SetSpecular({0.0f, 0.0f, 0.0f, 1.0f});
    if (IFXSUCCESS(result)) result = material->SetReflectivity(0.0f);
    if (IFXSUCCESS(result)) result = materials->AddByText(kLayerMaterialName, &index);
    if (IFXSUCCESS(result)) result = materials->SetResource(index, IFXIdentityOf(material.Get()));
  }
  if (IFXFAILURE(result)) return result;
  m_layerMaterial = material;
  m_layerMaterialIndex = index;
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::NotifyReferenceDestroyed(IFXBaseInterface* object) {
  const bool sceneGraphGone = m_sceneGraph && object == m_sceneGraphIdentity;
  CIFXNode<IFXView>::NotifyReferenceDestroyed(object);
  if (m_root && (object == m_rootIdentity || sceneGraphGone)) ForgetRoot();
  if (m_nextView && (object == m_nextViewIdentity || sceneGraphGone)) ForgetNextView();
  return IFX_SUCCESS;
}

void CIFXView::ForgetRoot() {
  if (m_root) NodeReferenceRegistry::Remove(Self(), m_rootIdentity);
  m_root = nullptr;
  m_rootIdentity = nullptr;
}

void CIFXView::ForgetNextView() {
  if (m_nextView) NodeReferenceRegistry::Remove(Self(), m_nextViewIdentity);
  m_nextView = nullptr;
  m_nextViewIdentity = nullptr;
}

IFXRESULT CIFXView::SetRootNode(IFXNode* node) {
  IFXBaseInterface* identity = IFXIdentityOf(node);
  if (node && !identity) identity = node;
  if (identity) {
    const IFXRESULT result = NodeReferenceRegistry::Add(Self(), identity);
    if (IFXFAILURE(result)) return result;
  }
  ForgetRoot();
  m_root = node;
  m_rootIdentity = identity;
  return IFX_SUCCESS;
}

// A chain of views that would lead back to this one is cut where it does.
IFXRESULT CIFXView::SetNextView(IFXView* view) {
  IFXBaseInterface* self = IFXIdentityOf(Self());
  IFXBaseInterface* identity = IFXIdentityOf(view);
  if (view && !identity) identity = view;
  if (identity == self) return IFX_E_OUT_OF_RANGE;
  IFXRESULT result = IFX_SUCCESS;
  for (IFXPtr<IFXView> walk(view); walk;) {
    IFXPtr<IFXView> next;
    result = walk->GetNextView(next.ReceiveTyped());
    if (IFXFAILURE(result)) break;
    if (next && IFXIdentityOf(next.Get()) == self) {
      result = walk->SetNextView(nullptr);
      break;
    }
    walk = next;
  }
  if (identity) {
    const IFXRESULT added = NodeReferenceRegistry::Add(Self(), identity);
    if (IFXFAILURE(added)) return added;
  }
  ForgetNextView();
  m_nextView = view;
  m_nextViewIdentity = identity;
  return result;
}

IFXRESULT CIFXView::GetNextView(IFXView** out) {
  if (!out) return IFX_SUCCESS;
  *out = m_nextView;
  if (m_nextView) m_nextView->AddRef();
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::GetRootNode(IFXNode** out) { return IFXCopyOut(m_root, out); }

IFXRESULT CIFXView::GetSecondNode(IFXNode** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  *out = m_secondNode.Get();
  if (*out) (*out)->AddRef();
  return IFX_SUCCESS;
}

// The new node is referenced before the old one is released.
IFXRESULT CIFXView::SetSecondNode(IFXNode* node) {
  m_secondNode = IFXPtr<IFXNode>(node);
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// World matrix and bounds

// The view matrix is the world matrix without scale.
U64 CIFXView::RefreshWorldMatrix(U32 refresh) {
  const U64 before = m_worldStamp;
  const U64 stamp = CIFXNode<IFXView>::RefreshWorldMatrix(refresh);
  if (refresh != 0 && m_worldStamp != before) {
    m_viewMatrix = m_world;
    node_base::ForceFourthRow(m_viewMatrix);
    m_viewMatrix.RemoveScale();
  }
  return stamp;
}

F32* CIFXView::GetWorldTranslationPointer() {
  RefreshWorldMatrix(1);
  return &m_viewMatrix.m[12];
}

IFXRESULT CIFXView::UpdateBoundingSphere() {
  const IFXRESULT result = CIFXNode<IFXView>::UpdateBoundingSphere();
  m_worldNear = WorldDistance(m_nearClip);
  m_worldFar = WorldDistance(m_farClip);
  return result;
}

F32 CIFXView::WorldDistance(F32 distance) const {
  const F64 x = F64{m_world.m[8]} * distance;
  const F64 y = F64{m_world.m[9]} * distance;
  const F64 z = F64{m_world.m[10]} * distance;
  const F64 length = std::sqrt(x * x + y * y + z * z);
  return length < F64{FLT_MAX} ? static_cast<F32>(length) : FLT_MAX;
}

// ---------------------------------------------------------------------------
// Layers

IFXRESULT CIFXView::CheckStack(U32 stack) {
  if (stack > 1 || !m_layerGroups[stack]) return IFX_E_NULL_ARGUMENT;
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::CheckLayer(U32 stack, U32 position) {
  U32 count = 0;
  const IFXRESULT result = GetLayerCount(stack, &count);
  if (IFXFAILURE(result)) return result;
  if (position == 0 || position > count) return IFX_E_VIEW_LAYER_INDEX;
  return IFX_E_NOT_SUPPORTED;
}

IFXRESULT CIFXView::GetLayerCount(U32 stack, U32* count) {
  const IFXRESULT result = CheckStack(stack);
  if (IFXFAILURE(result)) return result;
  if (!count) return IFX_E_NULL_ARGUMENT;
  return m_layerGroups[stack]->GetChildCount(0, count);
}

IFXRESULT CIFXView::InsertLayer(U32 stack, U32, U32, F32, F32, F32) {
  const IFXRESULT result = CheckStack(stack);
  return IFXFAILURE(result) ? result : IFX_E_NOT_SUPPORTED;
}

IFXRESULT CIFXView::AppendLayer(U32 stack, U32, F32, F32, F32) {
  const IFXRESULT result = CheckStack(stack);
  return IFXFAILURE(result) ? result : IFX_E_NOT_SUPPORTED;
}

IFXRESULT CIFXView::RemoveLayer(U32 stack, U32 position) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::GetLayerLocation(U32 stack, U32 position, F32*, F32*) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::SetLayerLocation(U32 stack, U32 position, F32, F32) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::GetLayerTexture(U32 stack, U32 position, U32*) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::SetLayerTexture(U32 stack, U32 position, U32) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::GetLayerScale(U32 stack, U32 position, F32*) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::SetLayerScale(U32 stack, U32 position, F32) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::GetLayerRotation(U32 stack, U32 position, F32*) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::SetLayerRotation(U32 stack, U32 position, F32) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::GetLayerRegPoint(U32 stack, U32 position, F32*, F32*) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::SetLayerRegPoint(U32 stack, U32 position, F32, F32) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::GetLayerOption(U32 stack, U32 position, U32*) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::SetLayerOption(U32 stack, U32 position, U32) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::GetLayerBlend(U32 stack, U32 position, F32*) { return CheckLayer(stack, position); }
IFXRESULT CIFXView::SetLayerBlend(U32 stack, U32 position, F32) { return CheckLayer(stack, position); }

// ---------------------------------------------------------------------------
// Clearing

Vector4* CIFXView::GetFrustumPlane(U32 index) { return index < 4 ? &m_planes[index] : nullptr; }

IFXRESULT CIFXView::GetClearFlag(U32 flag, U32* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  *out = (m_clearFlags & flag) != 0 ? 1 : 0;
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::SetClearFlag(U32 flag, U32 on) {
  if (flag != kViewClearDepth && flag != kViewClearColor) return IFX_SUCCESS;
  m_clearFlags = on != 0 ? (m_clearFlags | flag) : (m_clearFlags & ~flag);
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::GetClearValue(U32 selector, void* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  F32* values = static_cast<F32*>(out);
  switch (selector) {
    case kViewClearColor:
    case kViewClearAccumulator: {
      const Vector4& color = selector == kViewClearColor ? m_clearColor : m_accumulatorColor;
      values[0] = color.x;
      values[1] = color.y;
      values[2] = color.z;
      return IFX_SUCCESS;
    }
    case kViewClearDepth:
      values[0] = m_clearDepth;
      return IFX_SUCCESS;
    case kViewClearStencil:
      std::memcpy(out, &m_clearStencil, sizeof(m_clearStencil));
      return IFX_SUCCESS;
    default:
      return IFX_E_GENERAL;
  }
}

IFXRESULT CIFXView::SetClearValue(U32 selector, const F32* values) {
  if (!values) return IFX_E_NULL_ARGUMENT;
  switch (selector) {
    case kViewClearColor:
    case kViewClearAccumulator: {
      for (U32 i = 0; i < 4; ++i) {
        if (!InUnitRange(values[i])) return IFX_E_OUT_OF_RANGE;
      }
      Vector4& color = selector == kViewClearColor ? m_clearColor : m_accumulatorColor;
      color.x = values[0];
      color.y = values[1];
      color.z = values[2];
      return IFX_SUCCESS;
    }
    case kViewClearDepth:
      if (!InUnitRange(values[0])) return IFX_E_OUT_OF_RANGE;
      m_clearDepth = values[0];
      return IFX_SUCCESS;
    case kViewClearStencil:
      // The stencil word travels in the first value's bits.
      std::memcpy(&m_clearStencil, values, sizeof(m_clearStencil));
      return IFX_SUCCESS;
    default:
      return IFX_E_GENERAL;
  }
}

// ---------------------------------------------------------------------------
// Projection and sizes

// The distance at which `size` (view units) fills the field of view.
F32 CIFXView::DistanceFor(F32 size) const {
  const F32 tangent = std::tan(m_halfFieldOfViewRadians);
  return tangent != 0.0f ? size * 0.5f / tangent : FLT_MAX;
}

IFXRESULT CIFXView::SetFarClip(F32 distance) {
  if (!(distance >= 1.0f)) return IFX_E_OUT_OF_RANGE;
  return Store(m_farClip, distance);
}

IFXRESULT CIFXView::SetNearClip(F32 distance) {
  if (!(distance >= 1.0f)) return IFX_E_OUT_OF_RANGE;
  return Store(m_nearClip, distance);
}

IFXRESULT CIFXView::SetOrthoHeight(F32 height) {
  if (!(height > 0.0f)) return IFX_E_OUT_OF_RANGE;
  return Store(m_orthoHeight, height);
}

IFXRESULT CIFXView::SetFieldOfView(F32 degrees) {
  if (!(degrees >= 0.0f && degrees <= 180.0f)) return IFX_E_OUT_OF_RANGE;
  m_halfFieldOfView = degrees * 0.5f;
  m_halfFieldOfViewRadians = m_halfFieldOfView * kDegreesToRadians;
  m_projectionDistance = DistanceFor(m_viewHeight * m_pixelScaleY);
  m_renderProjectionDistance = DistanceFor(m_renderHeight);
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::GetFieldOfView(F32* degrees) {
  if (!degrees) return IFX_E_NULL_ARGUMENT;
  *degrees = m_halfFieldOfView * 2.0f;
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::SetProjectionMode(U32 mode) {
  m_projectionMode = mode;
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::GetProjectionMode(U32* mode) { return IFXCopyOut(m_projectionMode, mode); }
IFXRESULT CIFXView::GetOrthoHeight(F32* height) { return IFXCopyOut(m_orthoHeight, height); }
IFXRESULT CIFXView::GetViewOffset(F32* x, F32* y) { return CopyPair(m_offsetX, m_offsetY, x, y); }
IFXRESULT CIFXView::GetViewSize(F32* width, F32* height) { return CopyPair(m_viewWidth, m_viewHeight, width, height); }

IFXRESULT CIFXView::GetRenderSize(F32* width, F32* height) {
  return CopyPair(m_renderWidth, m_renderHeight, width, height);
}

IFXRESULT CIFXView::SetViewOffset(F32 x, F32 y) {
  m_offsetX = x;
  m_offsetY = y;
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::SetRenderSize(F32 width, F32 height) {
  if (width == m_renderWidth && height == m_renderHeight) return IFX_SUCCESS;
  if (!(width > 0.0f) || !(height > 0.0f)) return IFX_E_OUT_OF_RANGE;
  m_renderWidth = width;
  m_renderHeight = height;
  m_sizeFollowsView = 0;
  m_renderAspect = width / height;
  m_renderProjectionDistance = DistanceFor(m_renderHeight);
  return RelayoutLayers();
}

// While the render size follows the view, it takes the new size too; the
// views chained behind this one take its pixel scales.
IFXRESULT CIFXView::SetViewSize(F32 width, F32 height) {
  if (!(width > 0.0f) || !(height > 0.0f)) return IFX_E_OUT_OF_RANGE;
  const bool changed = width != m_viewWidth || height != m_viewHeight;
  IFXRESULT result = IFX_SUCCESS;
  if (changed) {
    if (m_sizeFollowsView != 0 && width != 1.0f) result = SetRenderSize(width, height);
    m_viewWidth = width;
    m_viewHeight = height;
    m_viewAspect = m_pixelScaleX * width / (height * m_pixelScaleY);
    m_projectionDistance = DistanceFor(m_viewHeight * m_pixelScaleY);
  }
  IFXPtr<IFXView> next;
  GetNextView(next.ReceiveTyped());
  while (next && IFXSUCCESS(result)) {
    next->SetPixelScaleX(m_pixelScaleX * width / m_renderWidth);
    result = next->SetPixelScaleY(m_pixelScaleY * height / m_renderHeight);
    IFXPtr<IFXView> after;
    next->GetNextView(after.ReceiveTyped());
    next = after;
  }
  if (changed && IFXSUCCESS(result)) result = RelayoutLayers();
  return result == IFX_E_NOT_FOUND ? IFX_SUCCESS : result;
}

IFXRESULT CIFXView::SetPixelScaleX(F32 scale) {
  m_pixelScaleX = scale;
  m_viewAspect = scale * m_viewWidth / (m_viewHeight * m_pixelScaleY);
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::SetPixelScaleY(F32 scale) {
  if (scale == m_pixelScaleY) return IFX_SUCCESS;
  m_pixelScaleY = scale;
  m_viewAspect = m_viewWidth * m_pixelScaleX / (scale * m_viewHeight);
  m_projectionDistance = DistanceFor(scale * m_viewHeight);
  RelayoutLayers();
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Window and view coordinates

IFXRESULT CIFXView::WindowToViewPoint(F32 x, F32 y, Vector3* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  const F32 a = (x - (m_renderWidth - 1.0f) * 0.5f) * (m_viewAspect / m_renderAspect);
  const F32 b = (m_renderHeight - 1.0f) * 0.5f - y;
  if (m_projectionMode == kProjectionPerspective) {
    out->Set(a, b, -m_renderProjectionDistance);
  } else {
    const F32 d = m_orthoHeight / m_renderHeight;
    out->Set(a * d, b * d, -m_renderProjectionDistance);
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::ViewToWindowPoint(const Vector3* point, I32* x, I32* y) {
  if (!point || !x || !y) return IFX_E_NULL_ARGUMENT;
  if (!(point->z >= -m_farClip && point->z <= -m_nearClip)) return IFX_E_VIEW_OUTSIDE;
  const F32 d = m_projectionMode == kProjectionPerspective ? -m_renderProjectionDistance / point->z
                                                           : m_renderHeight / m_orthoHeight;
  const F32 wx = std::floor(point->x * d / (m_viewAspect / m_renderAspect) + m_renderWidth * 0.5f);
  const F32 wy = std::floor(m_renderHeight * 0.5f - point->y * d);
  if (!(wx >= 0.0f && wx < m_renderWidth) || !(wy >= 0.0f && wy < m_renderHeight)) return IFX_E_VIEW_OUTSIDE;
  *x = static_cast<I32>(wx);
  *y = static_cast<I32>(wy);
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Play-time

IFXRESULT CIFXView::PickAtPoint(F32, F32, IFXSimpleList**) { return IFX_E_NOT_SUPPORTED; }
IFXRESULT CIFXView::PickModelAtPoint(F32, F32, IFXModel**) { return IFX_E_NOT_SUPPORTED; }
IFXRESULT CIFXView::Render(IFXRenderLayer*, I32, I32) { return IFX_E_NOT_SUPPORTED; }
void CIFXView::AddToRenderList(IFXModel*) {}

// Bit 0, 1, 3 and 7 for side planes 0, 1, 2 and 3, bit 15 for the near and
// bit 31 for the far distance: each boundary the sphere crosses.
U32 CIFXView::TestSphereInFrustumFlags(const BoundingSphere* sphere, U32* flags) {
  U32 crossed = 63;
  U32 answer = 0;
  if (sphere) {
    Vector3 v = sphere->centre;
    v.Subtract(m_viewMatrix.GetColumn(3));
    const bool orthographic = m_projectionMode != kProjectionPerspective;
    const F32 hx = orthographic ? m_orthoHeight * 0.5f : 0.0f;
    const F32 hy = hx * m_viewAspect;
    const F32 r = sphere->radius;
    const F32 t = PlaneDistance(v, m_direction);
    const F32 sides[4] = {PlaneDistance(v, m_planes[0]) - hx, PlaneDistance(v, m_planes[1]) - hx,
                          PlaneDistance(v, m_planes[2]) - hy, PlaneDistance(v, m_planes[3]) - hy};
    static constexpr U32 kSideBits[4] = {1u << 0, 1u << 1, 1u << 3, 1u << 7};
    bool outside = t - r >= m_worldFar || t + r <= m_worldNear;
    crossed = 0;
    for (U32 i = 0; i < 4; ++i) {
      outside = outside || sides[i] >= r;
      if (sides[i] > -r) crossed |= kSideBits[i];
    }
    if (t - r < m_worldNear) crossed |= 1u << 15;
    if (t + r > m_worldFar) crossed |= 1u << 31;
    if (outside) {
      crossed = 63;
    } else {
      answer = crossed != 0 ? 1 : 2;
    }
  }
  if (flags) *flags = crossed;
  return answer;
}

U32 CIFXView::TestSphereInFrustum(const BoundingSphere* sphere) { return TestSphereInFrustumFlags(sphere, nullptr); }

// ---------------------------------------------------------------------------
// Fog

IFXRESULT CIFXView::GetFogEnabled(U32* enabled) { return IFXCopyOut(m_fogEnabled, enabled); }

IFXRESULT CIFXView::SetFogEnabled(U32 enabled) {
  m_fogEnabled = enabled;
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::GetFogColor(Vector4* color) { return IFXCopyOut(m_fogColor, color); }
IFXRESULT CIFXView::GetFogMode(U32* mode) { return IFXCopyOut(m_fogMode, mode); }
IFXRESULT CIFXView::GetFogNear(F32* distance) { return IFXCopyOut(m_fogNear, distance); }
IFXRESULT CIFXView::GetFogFar(F32* distance) { return IFXCopyOut(m_fogFar, distance); }
IFXRESULT CIFXView::GetFogDensity(F32* density) { return IFXCopyOut(m_fogDensity, density); }

IFXRESULT CIFXView::SetFogColor(Vector4 color) {
  m_fogColor = color;
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::SetFogMode(U32 mode) {
  m_fogMode = mode;
  RecomputeFogDensity();
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::SetFogNear(F32 distance) { return Store(m_fogNear, distance); }

IFXRESULT CIFXView::SetFogFar(F32 distance) {
  m_fogFar = distance;
  RecomputeFogDensity();
  return IFX_SUCCESS;
}

// The density at which the fog reaches 1 % at the far distance.
void CIFXView::RecomputeFogDensity() {
  switch (m_fogMode) {
    case kFogExponential:
      m_fogDensity = 4.6051702f / m_fogFar;
      break;
    case kFogExponentialSquared:
      m_fogDensity = 2.145966f / m_fogFar;
      break;
    default:
      m_fogDensity = 1.0f;
      break;
  }
}

IFXRESULT CIFXView_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXView>(iid, out); }
