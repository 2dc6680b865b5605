/*
 * Draws the scene below a root node into a render layer, with a stack of flat textured layers
 * behind it and another in front. A frame gathers the lights, sets up the viewport, draws the
 * backdrops, lets the root's traversal report models back to the view, fits the depth range to
 * them, draws them and ends with the overlays. Layers are ordinary models under two private group
 * nodes, so every change to a stack must keep the layer records, the sibling links and the palette
 * entries in step. The root and the next view are plain pointers, watched through the reference
 * registry and dropped when their object is destroyed. Sizes, pixel scales and field of view feed
 * cached aspects and projection distances, which the setters recompute and which layer layout,
 * window conversion, picking and culling read.
 */
#include "CIFXView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "CatchNoMemory.h"
#include "IFXGenerator.h"
#include "IFXModelData.h"
#include "IFXModifier.h"
#include "IFXOutValue.h"
#include "IFXPalette.h"
#include "IFXParameterTable.h"
#include "IFXPickObject.h"
#include "IFXRenderLayer.h"
#include "IFXSimpleList.h"
#include "IFXStyle.h"
#include "IFXTextureImage.h"
#include "IFXTextureObject.h"
#include "Pi.h"

namespace {

constexpr F32 kDegreesToRadians = 0.017453292f;
constexpr char kLayerMaterialName[] = "Default Layer Material";

// NaN fails both comparisons, so it counts as out of range like any other bad value.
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

// The plane's w takes no part, so v must already be relative to the view position; the result is
// signed, positive on the side the normal points to.
F32 PlaneDistance(const Vector3& v, const Vector4& plane) { return v.x * plane.x + v.y * plane.y + v.z * plane.z; }

}  // namespace

// These initialisers read other members, and DistanceFor also reads m_halfFieldOfViewRadians.
// Members are initialised in declaration order, so the angle, the sizes and the pixel scale must
// stay declared ahead of the distances computed from them.
CIFXView::CIFXView()
    : m_halfFieldOfViewRadians(m_halfFieldOfView * kDegreesToRadians),
      m_projectionDistance(DistanceFor(m_viewHeight * m_pixelScaleY)),
      m_renderProjectionDistance(DistanceFor(m_renderHeight)),
      m_farClip(FLT_MAX),
      m_worldFar(FLT_MAX) {}

// The registry entries go first, while Self() can still name this view, and the records go before
// the groups whose models they point to. The base class runs last because it finishes the release
// of the node itself.
void CIFXView::OnFinalRelease() {
  ForgetNextView();
  ForgetRoot();
  for (std::vector<LayerRecord>& layers : m_layers) layers.clear();
  for (IFXPtr<IFXNode>& group : m_layerGroups) group.Reset();
  m_layerMaterial.Reset();
  m_layerMaterialIndex = 0;
  m_secondNode.Reset();
  CIFXNode<IFXView>::OnFinalRelease();
}

// ---------------------------------------------------------------------------
// Scene graph and references

IFXRESULT CIFXView::SetSceneGraph(IFXSceneGraph* sceneGraph) {
  // A null scene graph ends here with the groups and the material as they were. Otherwise the
  // material is looked up even when making the groups failed, and the group failure is the one
  // reported.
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
  for (std::vector<LayerRecord>& layers : m_layers) layers.clear();  // they belonged to the old groups
  for (U32 stack = 0; stack < 2; ++stack) {
    IFXPtr<IFXNode> group;
    IFXRESULT result = IFXCreateComponent(CID_CIFXGroup, group);
    if (IFXSUCCESS(result)) result = group->SetSceneGraph(sceneGraph);
    if (IFXFAILURE(result)) {
      // A failure for stack 0 leaves both groups empty, one for stack 1 leaves the first group in
      // place. CheckStack then turns away calls on a stack without a group.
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
  // A scene graph without a material palette is no failure: the view simply has no layer material,
  // which DrawLayers tests for before it sets an opacity.
  if (IFXFAILURE(sceneGraph->GetPalette(kMaterialPalette, materials.ReceiveTyped()))) return IFX_SUCCESS;
  U32 index = 0;
  IFXPtr<IFXMaterialResource> material;
  IFXRESULT result = materials->FindByText(kLayerMaterialName, &index);
  if (IFXSUCCESS(result)) {
    result = materials->GetResourceInterface(index, IID_IFXMaterialResource, material.Receive());
  } else if (result == IFX_E_NOT_FOUND) {
    result = IFXCreateComponent(CID_CIFXMaterialResource, material);
    if (IFXSUCCESS(result)) result = material->SetSceneGraph(sceneGraph);
    // Full white emission with black ambient, diffuse and specular keeps the colour of the
    // material independent of the lights in the scene.
    if (IFXSUCCESS(result)) result = material->SetEmission({1.0f, 1.0f, 1.0f, 1.0f});
    if (IFXSUCCESS(result)) result = material->SetAmbient({0.0f, 0.0f, 0.0f, 1.0f});
    if (IFXSUCCESS(result)) result = material->SetDiffuse({0.0f, 0.0f, 0.0f, 1.0f});
    if (IFXSUCCESS(result)) result = material->SetSpecular({0.0f, 0.0f, 0.0f, 1.0f});
    if (IFXSUCCESS(result)) result = material->SetReflectivity(0.0f);
    if (IFXSUCCESS(result)) result = materials->AddByText(kLayerMaterialName, &index);
    if (IFXSUCCESS(result)) result = materials->SetResource(index, IFXIdentityOf(material.Get()));
  }
  if (IFXFAILURE(result)) return result;
  // The members are set only after every step has succeeded, so m_layerMaterial being set also
  // means that m_layerMaterialIndex is valid.
  m_layerMaterial = material;
  m_layerMaterialIndex = index;
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::NotifyReferenceDestroyed(IFXBaseInterface* object) {
  // Worked out before the base class call, since that call may forget the scene graph and the
  // comparison could no longer be made. Root and next view are dropped along with the scene graph,
  // not just when they are destroyed themselves.
  const bool sceneGraphGone = m_sceneGraph && object == m_sceneGraphIdentity;
  CIFXNode<IFXView>::NotifyReferenceDestroyed(object);
  if (m_root && (object == m_rootIdentity || sceneGraphGone)) ForgetRoot();
  if (m_nextView && (object == m_nextViewIdentity || sceneGraphGone)) ForgetNextView();
  return IFX_SUCCESS;
}

// Drops the registration and then the pointer; the registry entry is found by the identity, so
// that is cleared last. No reference is released, because the view holds none on its root. Calling
// this without a root does nothing harmful.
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
  // A node that yields no identity is registered under its own pointer, so that a root which is
  // set has a non-null identity for NotifyReferenceDestroyed to compare with.
  if (node && !identity) identity = node;
  if (identity) {
    // The new node is registered before the old one is forgotten: when the registry refuses it,
    // the previous root is still in place and still watched. A null node skips this step and just
    // clears the root.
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
  // A view cannot follow itself; the comparison is by identity because the same object may be
  // reached through different interface pointers.
  if (identity == self) return IFX_E_OUT_OF_RANGE;
  IFXRESULT result = IFX_SUCCESS;
  // Follows the chain that starts at the new view. With B followed by C and C followed by this
  // view, setting B here makes the walk reach C, see this view as its next and clear that link,
  // leaving this view, B, C. Without the cut, the loop in SetViewSize would never reach an end.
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
    // As in SetRootNode, the registration comes before the old view is forgotten, so a refusal
    // keeps the old link.
    const IFXRESULT added = NodeReferenceRegistry::Add(Self(), identity);
    if (IFXFAILURE(added)) return added;
  }
  ForgetNextView();
  m_nextView = view;
  m_nextViewIdentity = identity;
  return result;
}

// The caller receives a counted reference, or null at the end of the chain. The walks in
// SetNextView and SetViewSize rely on that null to stop. A null `out` is accepted and does
// nothing.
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
  // The view matrix is rebuilt only when the base class call has moved the world stamp, so methods
  // can ask for a refresh each time they need the matrix without paying for it when nothing moved.
  if (refresh != 0 && m_worldStamp != before) {
    m_viewMatrix = m_world;
    node_base::ForceFourthRow(m_viewMatrix);
    m_viewMatrix.RemoveScale();
  }
  return stamp;
}

F32* CIFXView::GetWorldTranslationPointer() {
  RefreshWorldMatrix(1);
  // Element 12 is the start of the fourth column, the translation. The pointer leads into the
  // view's own matrix: it is good as long as the view lives, and the values behind it change with
  // a later refresh.
  return &m_viewMatrix.m[12];
}

IFXRESULT CIFXView::UpdateBoundingSphere() {
  const IFXRESULT result = CIFXNode<IFXView>::UpdateBoundingSphere();
  // The clip distances in world units are computed here and nowhere else after construction.
  // SetNearClip and SetFarClip store only the local distance, so a new value reaches culling and
  // the depth range with the next call of this method.
  m_worldNear = WorldDistance(m_nearClip);
  m_worldFar = WorldDistance(m_farClip);
  return result;
}

// Scales a distance along the view's z axis by the length of the world matrix's third column: with
// a scale of 2, a clip distance of 10 becomes 20. The sum is done in F64 because squaring FLT_MAX
// would overflow an F32, and a length at or above FLT_MAX comes back as FLT_MAX, so an unlimited
// far clip stays unlimited.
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
  // Stack 0 holds the overlays and stack 1 the backdrops. The group is missing until a scene graph
  // has been set, and after MakeLayerGroups has failed for that stack.
  if (stack > 1 || !m_layerGroups[stack]) return IFX_E_NULL_ARGUMENT;
  return IFX_SUCCESS;
}

namespace {

constexpr const char* kLayerModelNames[2] = {"Overlay", "Backdrop"};
constexpr const char* kLayerShaderNames[2] = {"OverlayShader", "BackdropShader"};
constexpr U32 kFacingBack = 1;
constexpr U32 kFacingDown = 3;

// A new entry for the resource under the name, or under a copy name when the
// name is taken (the palette's copy naming on for that addition only).
IFXRESULT AddNamed(IFXPalette& palette, const char* name, IFXBaseInterface* resource, U32* index) {
  U32 found = 0;
  const bool taken = palette.FindByText(name, &found) == IFX_SUCCESS;
  if (taken) palette.EnableCopyNaming();
  IFXRESULT result = palette.AddByText(name, index);
  if (taken) palette.DisableCopyNaming();
  if (IFXFAILURE(result)) return result;
  result = palette.SetResource(*index, IFXIdentityOf(resource));
  // Without its resource the new entry would stay in the palette as an empty name, so it is taken
  // out again and the caller has nothing to undo after a failure.
  if (IFXFAILURE(result)) palette.DeleteByIndex(*index);
  return result;
}

// The style the model has in model-resource entry 0.
IFXRESULT DefaultModelStyle(IFXSceneGraph& sceneGraph, IFXModel& model, IFXStyle** style) {
  // The layers share the resource in entry 0; what tells them apart is the style index read from
  // the model, which picks that model's style from the shared data.
  U32 styleIndex = 0;
  IFXPtr<IFXModifier> resource;
  IFXRESULT result = model.GetStyleIndex(&styleIndex);
  if (IFXSUCCESS(result)) {
    result = node_base::GetPaletteResource(&sceneGraph, kModelPalette, 0, IID_IFXModifier, resource.Receive());
  }
  if (IFXFAILURE(result)) return result;
  IFXPtr<IFXBaseInterface> source = IFXPtr<IFXBaseInterface>::Adopt(resource->GetDataSource());
  IFXPtr<IFXModelData> modelData;
  result = source ? IFXQuery(source.Get(), modelData) : IFX_E_NOT_SET_UP;
  if (IFXSUCCESS(result)) result = modelData->GetStyle(styleIndex, style);
  return result;
}

// A parameter of the image of a texture, as a u32; 1 when it cannot be read.
U32 ImageParameter(IFXTextureObject& texture, const char* name) {
  IFXPtr<IFXTextureImage> image;
  IFXPtr<IFXParameterTable> parameters;
  U32 key = 0;
  U32 value = 0;
  const char* const names[] = {name};
  // A key of 0 counts as not found. The fallback of 1 gives a layer a plane one pixel wide or high
  // instead of one with no extent.
  if (IFXFAILURE(texture.GetImage(0, image.ReceiveTyped())) || IFXFAILURE(IFXQuery(image.Get(), parameters)) ||
      IFXFAILURE(parameters->FindKeys(names, 1, &key)) || key == 0 ||
      IFXFAILURE(parameters->GetValue(key, sizeof value, &value))) {
    return 1;
  }
  return value;
}

void ScaleColumn(Matrix4x4& m, U32 column, F32 factor) {
  // Columns lie one after the other, four values each, so column 1 starts at element 4. The fourth
  // row is left alone.
  for (U32 row = 0; row < 3; ++row) m.m[4 * column + row] *= factor;
}

}  // namespace

IFXRESULT CIFXView::FindLayer(U32 stack, U32 position, LayerRecord** record) {
  const IFXRESULT result = CheckStack(stack);
  if (IFXFAILURE(result)) return result;
  // Positions count from 1, so position 3 is element 2 of the vector. The record handed out points
  // into that vector and is good only until a layer is inserted or removed in the same stack.
  if (position == 0 || position > m_layers[stack].size()) return IFX_E_VIEW_LAYER_INDEX;
  *record = &m_layers[stack][position - 1];
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::GetLayerCount(U32 stack, U32* count) {
  const IFXRESULT result = CheckStack(stack);
  if (IFXFAILURE(result)) return result;
  if (!count) return IFX_E_NULL_ARGUMENT;
  // Counts the group's children, not the records; the two agree because inserting and removing a
  // layer change both.
  return m_layerGroups[stack]->GetChildCount(0, count);
}

IFXRESULT CIFXView::AppendLayer(U32 stack, U32 textureId, F32 x, F32 y, F32 rotation) {
  const IFXRESULT result = CheckStack(stack);
  if (IFXFAILURE(result)) return result;
  return InsertLayer(stack, static_cast<U32>(m_layers[stack].size()) + 1, textureId, x, y, rotation);
}

// Before the layer now at `position`, or after the last one when the
// position is beyond them.
IFXRESULT CIFXView::InsertLayer(U32 stack, U32 position, U32 textureId, F32 x, F32 y, F32 rotation) {
  IFXRESULT result = CheckStack(stack);
  if (IFXFAILURE(result)) return result;
  if (position == 0) return IFX_E_VIEW_LAYER_INDEX;
  // With three layers, position 9 becomes 4 and appends, while position 2 stays 2 and pushes the
  // old second and third layers one place back.
  const U32 at = std::min(position, static_cast<U32>(m_layers[stack].size()) + 1);
  LayerRecord record;
  record.x = x;
  record.y = y;
  record.rotation = rotation;
  U32 shaderIndex = 0;
  // The model is made and linked before its record goes into the vector, because LinkLayerModel
  // finds the neighbours in the vector as it was without the new layer.
  result = MakeLayer(stack, at, textureId, record, &shaderIndex);
  if (IFXFAILURE(result)) return result;
  // Growing the vector may run out of memory; the exception is turned into a result so that the
  // model, already linked and listed in the palettes, can be taken out again.
  result = CatchNoMemory([&] { m_layers[stack].insert(m_layers[stack].begin() + (at - 1), record); });
  if (IFXFAILURE(result)) {
    TakeOutLayer(stack, record, shaderIndex);
    return result;
  }
  // These two calls find the record by position, so it must be in the vector by now. They store
  // the values it already has; what matters is the layout they trigger, and a failure there undoes
  // the whole insertion.
  result = SetLayerLocation(stack, at, x, y);
  if (IFXSUCCESS(result)) result = SetLayerRotation(stack, at, rotation);
  if (IFXFAILURE(result)) {
    m_layers[stack].erase(m_layers[stack].begin() + (at - 1));
    TakeOutLayer(stack, record, shaderIndex);
  }
  return result;
}

// The layer's model (named in the node palette, linked among the group's
// children at `at`) and its shader (named in the shader palette, with the
// layer material and the texture); what was made is taken out again after a
// failure.
IFXRESULT CIFXView::MakeLayer(U32 stack, U32 at, U32 textureId, LayerRecord& record, U32* shaderIndex) {
  IFXPtr<IFXPalette> nodes, shaders;
  IFXRESULT result = m_sceneGraph->GetPalette(kNodePalette, nodes.ReceiveTyped());
  if (IFXSUCCESS(result)) result = m_sceneGraph->GetPalette(kShaderPalette, shaders.ReceiveTyped());
  IFXPtr<IFXModel> model;
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXModel, model);
  if (IFXSUCCESS(result)) result = model->SetSceneGraph(m_sceneGraph);
  if (IFXSUCCESS(result)) result = model->SetParentPointer(m_layerGroups[stack].Get());
  if (IFXSUCCESS(result)) result = AddNamed(*nodes, kLayerModelNames[stack], model.Get(), &record.nodeIndex);
  // Up to here the model has a parent pointer but no sibling links and no palette entry, as
  // AddNamed removes its own entry on failure. Clearing the parent pointer is therefore enough.
  if (IFXFAILURE(result)) {
    if (model) model->SetParentPointer(nullptr);
    return result;
  }
  record.model = model.Get();
  // Once linked, a model needs the fuller undoing of TakeOutLayer, which works from record.model
  // and record.nodeIndex; both are filled in before this point.
  result = LinkLayerModel(stack, at, model.Get());
  if (IFXFAILURE(result)) {
    model->SetParentPointer(nullptr);
    nodes->DeleteByIndex(record.nodeIndex);
    return result;
  }
  IFXPtr<IFXShaderLitTexture> shader;
  *shaderIndex = 0;
  result = IFXCreateComponent(CID_CIFXShaderLitTexture, shader);
  if (IFXSUCCESS(result)) result = shader->SetSceneGraph(m_sceneGraph);
  if (IFXSUCCESS(result)) result = AddNamed(*shaders, kLayerShaderNames[stack], shader.Get(), shaderIndex);
  // The resource index is set before the style is looked up, because DefaultModelStyle applies the
  // model's style index to entry 0.
  if (IFXSUCCESS(result)) result = model->SetResourceIndex(0);
  IFXPtr<IFXStyle> style;
  if (IFXSUCCESS(result)) result = DefaultModelStyle(*m_sceneGraph, *model, style.ReceiveTyped());
  U32 unused = 0;
  // The first mesh for which GetShaderIndex fails marks the end of the meshes; that failure ends
  // the loop without becoming the result. All meshes get the same shader, which is why LayerShader
  // may ask for mesh 0 alone.
  for (U32 mesh = 0; IFXSUCCESS(result) && IFXSUCCESS(style->GetShaderIndex(mesh, &unused)); ++mesh) {
    result = style->SetShaderIndex(mesh, *shaderIndex);
  }
  if (IFXSUCCESS(result)) result = shader->SetMaterialID(m_layerMaterialIndex);
  if (IFXSUCCESS(result)) result = shader->SetTextureID(kChannelBase, textureId);
  if (IFXSUCCESS(result)) result = shader->SetBlendFunction(kChannelBase, kBlendReplace);
  // *shaderIndex is still 0 when the shader never reached its palette, and TakeOutLayer then
  // leaves that palette alone.
  if (IFXFAILURE(result)) TakeOutLayer(stack, record, *shaderIndex);
  return result;
}

// Puts the model into the group's sibling chain, and needs m_layers still without it. With layers
// A, B and C and `at` 2, the next sibling is element 1, B, and the previous one element 0, A. At
// position 1 there is no previous sibling and the group's first child changes instead; beyond the
// last layer only the last one is touched.
IFXRESULT CIFXView::LinkLayerModel(U32 stack, U32 at, IFXModel* model) {
  std::vector<LayerRecord>& layers = m_layers[stack];
  IFXNode* group = m_layerGroups[stack].Get();
  if (layers.empty()) return group->SetFirstChild(model);
  if (at > layers.size()) {
    IFXModel* last = layers.back().model;
    model->SetPreviousSibling(last);
    return last->SetNextSibling(model);
  }
  IFXModel* next = layers[at - 1].model;
  IFXModel* previous = at > 1 ? layers[at - 2].model : nullptr;
  IFXRESULT result = model->SetNextSibling(next);
  if (IFXSUCCESS(result)) result = next->SetPreviousSibling(model);
  if (IFXSUCCESS(result)) result = model->SetPreviousSibling(previous);
  if (IFXSUCCESS(result)) result = previous ? previous->SetNextSibling(model) : group->SetFirstChild(model);
  return result;
}

// The layer's shader entry (when given), its node entry and its model.
void CIFXView::TakeOutLayer(U32 stack, const LayerRecord& record, U32 shaderIndex) {
  // Deleting the node palette entry may release the last other reference to the model, which is
  // still needed below to unlink it, so one is held here until the end.
  IFXPtr<IFXModel> hold(record.model);
  IFXPtr<IFXPalette> nodes, shaders;
  if (shaderIndex != 0 && IFXSUCCESS(m_sceneGraph->GetPalette(kShaderPalette, shaders.ReceiveTyped()))) {
    shaders->DeleteByIndex(shaderIndex);
  }
  if (IFXSUCCESS(m_sceneGraph->GetPalette(kNodePalette, nodes.ReceiveTyped()))) nodes->DeleteByIndex(record.nodeIndex);
  IFXNode* parent = nullptr;
  hold->GetParent(&parent);
  IFXNode* first = nullptr;
  if (parent) parent->GetFirstChild(&first);
  IFXNode* previous = nullptr;
  hold->GetPreviousSibling(&previous);
  // Linked when it has a previous sibling or is the group's first child.
  if (previous || first == hold.Get()) {
    hold->DetachFromParent();
  } else {
    hold->SetParentPointer(nullptr);
  }
  (void)stack;
}

IFXRESULT CIFXView::RemoveLayer(U32 stack, U32 position) {
  LayerRecord* found = nullptr;
  const IFXRESULT result = FindLayer(stack, position, &found);
  if (IFXFAILURE(result)) return result;
  // A copy, because erasing the element below would leave `found` pointing at another layer or
  // past the end. The shader index is also read now, while the model and its style are still
  // there.
  const LayerRecord record = *found;
  U32 shaderIndex = 0;
  IFXPtr<IFXStyle> style;
  if (IFXSUCCESS(DefaultModelStyle(*m_sceneGraph, *record.model, style.ReceiveTyped()))) {
    style->GetShaderIndex(0, &shaderIndex);
  }
  m_layers[stack].erase(m_layers[stack].begin() + (position - 1));
  TakeOutLayer(stack, record, shaderIndex);
  return IFX_SUCCESS;
}

// Goes from the model's style to the shader index of mesh 0 and from there to the shader palette.
// A missing step is returned as a failure, which RelayoutLayer tolerates and the texture methods
// pass on.
IFXRESULT CIFXView::LayerShader(const LayerRecord& record, IFXShaderLitTexture** shader) {
  IFXPtr<IFXStyle> style;
  U32 shaderIndex = 0;
  IFXRESULT result = DefaultModelStyle(*m_sceneGraph, *record.model, style.ReceiveTyped());
  if (IFXSUCCESS(result)) result = style->GetShaderIndex(0, &shaderIndex);
  if (IFXFAILURE(result)) return result;
  return IFXReceiveAs(shader, [&](void** slot) {
    return node_base::GetPaletteResource(m_sceneGraph, kShaderPalette, shaderIndex, IID_IFXShaderLitTexture, slot);
  });
}

// The plane shows the texture at its size before any resize, in render
// pixels, placed at the location by its registration point and turned by
// the rotation (degrees, clockwise on screen).
IFXRESULT CIFXView::RelayoutLayer(const LayerRecord& record) {
  // Factors from render pixels to the units DrawLayers projects in: a view 320 wide at pixel scale
  // 1 with a render width of 640 gives 0.5. When the texture or its image cannot be reached, the
  // layer is still laid out, as a plane of 1 by 1.
  const F32 sx = m_viewWidth * m_pixelScaleX / m_renderWidth;
  const F32 sy = m_viewHeight * m_pixelScaleY / m_renderHeight;
  F32 width = 1.0f, height = 1.0f;
  IFXPtr<IFXShaderLitTexture> shader;
  U32 textureId = 0;
  IFXPtr<IFXTextureObject> texture;
  if (IFXSUCCESS(LayerShader(record, shader.ReceiveTyped())) &&
      IFXSUCCESS(shader->GetTextureID(kChannelBase, &textureId)) &&
      IFXSUCCESS(node_base::GetPaletteResource(m_sceneGraph, kTexturePalette, textureId, IID_IFXTextureObject,
                                               texture.Receive()))) {
    width = static_cast<F32>(ImageParameter(*texture, "originalwidth"));
    height = static_cast<F32>(ImageParameter(*texture, "originalheight"));
  }
  // Locations run from the top left with y downwards, while the matrix has its origin in the
  // middle with y upwards and places the centre of the plane. At 640 by 480, a 64 by 32 texture at
  // location 0, 0 with scale 1 gets tx = 0 - 320 + 32 = -288 and ty = 240 - 0 - 16 = 224.
  const F32 tx = record.x - m_renderWidth / 2.0f + width * record.scale / 2.0f - record.registrationX;
  const F32 ty = m_renderHeight / 2.0f - record.y - height * record.scale / 2.0f + record.registrationY;
  Matrix4x4 matrix;
  matrix.SetColumn(3, {tx * sx, ty * sy, 0.0f});
  // The rotation goes in before the columns are scaled, so the plane is stretched along its own
  // axes and then turned; the other order would skew it. The sign is negative because a positive
  // angle about z turns counterclockwise.
  matrix.RotateLocalZ(-record.rotation * kDegreesToRadians);
  ScaleColumn(matrix, 0, width * record.scale * sx);
  ScaleColumn(matrix, 1, height * record.scale * sy);
  IFXPtr<IFXGenerator> generator;
  U32 facing = 0;
  node_base::GetPaletteResource(m_sceneGraph, kModelPalette, 0, IID_IFXGenerator, generator.Receive());
  if (generator && IFXSUCCESS(generator->GetFacing(&facing))) {
    // These turns make up for the direction in which the shared plane was generated. Being local
    // and added last, they act on the plane first, before its scale and placement. Without a
    // generator the plane is used as it is.
    if (facing == kFacingBack) matrix.RotateLocalY(kPi);
    if (facing == kFacingDown) matrix.RotateLocalX(-kPi / 2.0f);
  }
  return record.model->SetMatrix(&matrix);
}

IFXRESULT CIFXView::RelayoutLayers() {
  IFXRESULT result = IFX_SUCCESS;
  for (const std::vector<LayerRecord>& layers : m_layers) {
    for (const LayerRecord& record : layers) {
      // After the first failure the remaining layers keep their old matrices.
      if (IFXSUCCESS(result)) result = RelayoutLayer(record);
    }
  }
  return result;
}

IFXRESULT CIFXView::GetLayerLocation(U32 stack, U32 position, F32* x, F32* y) {
  LayerRecord* record = nullptr;
  const IFXRESULT result = FindLayer(stack, position, &record);
  return IFXFAILURE(result) ? result : CopyPair(record->x, record->y, x, y);
}

IFXRESULT CIFXView::SetLayerLocation(U32 stack, U32 position, F32 x, F32 y) {
  LayerRecord* record = nullptr;
  const IFXRESULT result = FindLayer(stack, position, &record);
  if (IFXFAILURE(result)) return result;
  record->x = x;
  record->y = y;
  return RelayoutLayer(*record);
}

IFXRESULT CIFXView::GetLayerTexture(U32 stack, U32 position, U32* textureId) {
  LayerRecord* record = nullptr;
  IFXPtr<IFXShaderLitTexture> shader;
  IFXRESULT result = FindLayer(stack, position, &record);
  if (IFXSUCCESS(result) && !textureId) result = IFX_E_NULL_ARGUMENT;
  if (IFXSUCCESS(result)) result = LayerShader(*record, shader.ReceiveTyped());
  if (IFXSUCCESS(result)) result = shader->GetTextureID(kChannelBase, textureId);
  return result;
}

IFXRESULT CIFXView::SetLayerTexture(U32 stack, U32 position, U32 textureId) {
  LayerRecord* record = nullptr;
  IFXPtr<IFXShaderLitTexture> shader;
  IFXRESULT result = FindLayer(stack, position, &record);
  if (IFXSUCCESS(result)) result = LayerShader(*record, shader.ReceiveTyped());
  if (IFXSUCCESS(result)) result = shader->SetTextureID(kChannelBase, textureId);
  // The plane takes its size from the texture's image, so a new texture needs a new layout.
  return IFXFAILURE(result) ? result : RelayoutLayer(*record);
}

// One float field of a record.
#define W3D_LAYER_VALUE(Name, field)                                                  \
  IFXRESULT CIFXView::GetLayer##Name(U32 stack, U32 position, F32* value) {           \
    LayerRecord* record = nullptr;                                                    \
    const IFXRESULT result = FindLayer(stack, position, &record);                     \
    return IFXFAILURE(result) ? result : IFXCopyOut(record->field, value);            \
  }                                                                                   \
  IFXRESULT CIFXView::SetLayer##Name(U32 stack, U32 position, F32 value) {            \
    LayerRecord* record = nullptr;                                                    \
    const IFXRESULT result = FindLayer(stack, position, &record);                     \
    if (IFXFAILURE(result)) return result;                                            \
    record->field = value;                                                            \
    return RelayoutLayer(*record);                                                    \
  }
// Scale and rotation take effect through the layout that each setter runs. Blend does not enter
// the matrix; DrawLayers reads it from the record when it sets the opacity.
W3D_LAYER_VALUE(Scale, scale)
W3D_LAYER_VALUE(Rotation, rotation)
W3D_LAYER_VALUE(Blend, blend)
#undef W3D_LAYER_VALUE

IFXRESULT CIFXView::GetLayerRegPoint(U32 stack, U32 position, F32* x, F32* y) {
  LayerRecord* record = nullptr;
  const IFXRESULT result = FindLayer(stack, position, &record);
  return IFXFAILURE(result) ? result : CopyPair(record->registrationX, record->registrationY, x, y);
}

IFXRESULT CIFXView::SetLayerRegPoint(U32 stack, U32 position, F32 x, F32 y) {
  LayerRecord* record = nullptr;
  const IFXRESULT result = FindLayer(stack, position, &record);
  if (IFXFAILURE(result)) return result;
  record->registrationX = x;
  record->registrationY = y;
  return RelayoutLayer(*record);
}

// The option word has no meaning: only the checks are made.
IFXRESULT CIFXView::GetLayerOption(U32 stack, U32 position, U32*) {
  LayerRecord* record = nullptr;
  return FindLayer(stack, position, &record);
}

IFXRESULT CIFXView::SetLayerOption(U32 stack, U32 position, U32) {
  LayerRecord* record = nullptr;
  return FindLayer(stack, position, &record);
}

// A stack's layers, drawn flat in front of the projection distance through
// the layer material at each layer's opacity.
IFXRESULT CIFXView::DrawLayers(IFXRenderLayer& layer, U32 stack) {
  if (stack > 1) return IFX_E_OUT_OF_RANGE;
  if (m_layers[stack].empty()) return IFX_SUCCESS;
  const F32 d = m_projectionDistance;
  Matrix4x4 transform;
  transform.SetColumn(3, {0.0f, 0.0f, -d});
  void* centred = nullptr;
  // The queries only ask whether the render layer has one of the two interfaces. The reference
  // that comes with a yes is given back at once, and the half-unit shift is applied for such
  // layers.
  if (IFXSUCCESS(layer.QueryInterface(IID_IFXRenderLayerPixelCentred, &centred)) ||
      IFXSUCCESS(layer.QueryInterface(IID_IFXRenderLayerPixelCentredToo, &centred))) {
    static_cast<IFXBaseInterface*>(centred)->Release();
    transform.Translate(-0.5f, 0.5f, 0.0f);
  }
  // The orthographic height is the same scaled view height that RelayoutLayer sizes the planes
  // with. They lie at the projection distance d, in the middle of a depth range of d - 1 to d + 1.
  IFXRESULT result = layer.SetOrthographic(m_viewHeight * m_pixelScaleY);
  if (IFXSUCCESS(result)) result = layer.Disable(kRenderFog, 0);
  if (IFXSUCCESS(result)) result = layer.SetDepthRange(d - 1.0f, d + 1.0f);
  if (IFXSUCCESS(result)) result = layer.Disable(kRenderLighting, 0);
  if (IFXSUCCESS(result)) result = layer.SetViewTransform(&transform);
  for (const LayerRecord& record : m_layers[stack]) {
    if (IFXFAILURE(result)) break;
    if (m_layerMaterial) {
      // All layers share one material, so the opacity has to be set right before each draw. Blend
      // is a percentage: 50 becomes an opacity of 0.5.
      result = m_layerMaterial->SetOpacity(record.blend * 0.01f);
      if (IFXSUCCESS(result)) result = m_layerMaterial->SetReflectivity(0.0f);
    }
    if (IFXSUCCESS(result)) result = record.model->Draw(&layer, 0, nullptr, this);
  }
  return result;
}


// ---------------------------------------------------------------------------
// Clearing

Vector4* CIFXView::GetFrustumPlane(U32 index) { return index < 4 ? &m_planes[index] : nullptr; }

IFXRESULT CIFXView::GetClearFlag(U32 flag, U32* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  *out = (m_clearFlags & flag) != 0 ? 1 : 0;
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::SetClearFlag(U32 flag, U32 on) {
  // Exactly one of the two flags is accepted. Other values, the two combined included, change
  // nothing and still return success.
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
      // A colour writes three values, so `out` must have room for three floats; the depth writes a
      // single one.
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
      // All four values must lie in the range although only three are kept, so the caller has to
      // supply four. The check comes before any assignment, and a rejected colour leaves the old
      // one whole.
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
  // With a field of view of 90 degrees the half angle has tangent 1, so a size of 480 gives a
  // distance of 240. A field of view of 0 would divide by zero and gets FLT_MAX instead.
  const F32 tangent = std::tan(m_halfFieldOfViewRadians);
  return tangent != 0.0f ? size * 0.5f / tangent : FLT_MAX;
}

IFXRESULT CIFXView::SetFarClip(F32 distance) {
  // Written as a negated comparison so that NaN is rejected too; SetNearClip, SetOrthoHeight and
  // the size setters use the same form.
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
  // Both cached distances depend on the angle. The layers need no new layout, because their
  // matrices do not use the angle and DrawLayers reads the projection distance when it draws.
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
  // Any value is stored. The methods that read it compare with kProjectionPerspective and treat
  // everything else as orthographic.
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
  // An unchanged size returns before m_sizeFollowsView is touched. A new size clears it, also when
  // the call comes from SetViewSize.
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
    // SetRenderSize lays out the layers while the old view size is still stored; the
    // RelayoutLayers call near the end of this method puts them right for the new one.
    if (m_sizeFollowsView != 0 && width != 1.0f) result = SetRenderSize(width, height);
    m_viewWidth = width;
    m_viewHeight = height;
    m_viewAspect = m_pixelScaleX * width / (height * m_pixelScaleY);
    m_projectionDistance = DistanceFor(m_viewHeight * m_pixelScaleY);
  }
  IFXPtr<IFXView> next;
  GetNextView(next.ReceiveTyped());
  while (next && IFXSUCCESS(result)) {
    // The chained views all get scales computed from this view, not from the one before them. A
    // view 320 wide at pixel scale 1 with a render width of 640 hands on 0.5. This also runs when
    // the size has not changed, so setting the same size again passes the scales to a view chained
    // since.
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
  // Measured from the middle of the pixel grid: at 640 by 480, x = 0 gives -319.5 and y = 0 gives
  // 239.5, with y turned upwards. The ratio of the aspects corrects x when view and render size
  // have different shapes.
  const F32 a = (x - (m_renderWidth - 1.0f) * 0.5f) * (m_viewAspect / m_renderAspect);
  const F32 b = (m_renderHeight - 1.0f) * 0.5f - y;
  if (m_projectionMode == kProjectionPerspective) {
    // At the render projection distance one view unit is one render pixel, so no further scale is
    // needed. In the orthographic case d is the units per pixel: a height of 48 over 480 pixels
    // gives 0.1.
    out->Set(a, b, -m_renderProjectionDistance);
  } else {
    const F32 d = m_orthoHeight / m_renderHeight;
    out->Set(a * d, b * d, -m_renderProjectionDistance);
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXView::ViewToWindowPoint(const Vector3* point, I32* x, I32* y) {
  if (!point || !x || !y) return IFX_E_NULL_ARGUMENT;
  // The view looks along -z, so visible points have a negative z between the far and the near
  // clip. This also keeps the division by z below away from zero. On failure x and y are left as
  // they were.
  if (!(point->z >= -m_farClip && point->z <= -m_nearClip)) return IFX_E_VIEW_OUTSIDE;
  const F32 d = m_projectionMode == kProjectionPerspective ? -m_renderProjectionDistance / point->z
                                                           : m_renderHeight / m_orthoHeight;
  // Undoes WindowToViewPoint. At 640 by 480 with equal aspects, pixel 0, 0 became -319.5, 239.5;
  // here that gives 0.5 and 0.5, which floor takes back to 0, 0.
  const F32 wx = std::floor(point->x * d / (m_viewAspect / m_renderAspect) + m_renderWidth * 0.5f);
  const F32 wy = std::floor(m_renderHeight * 0.5f - point->y * d);
  if (!(wx >= 0.0f && wx < m_renderWidth) || !(wy >= 0.0f && wy < m_renderHeight)) return IFX_E_VIEW_OUTSIDE;
  *x = static_cast<I32>(wx);
  *y = static_cast<I32>(wy);
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Play-time

IFXRESULT CIFXView::Render(IFXRenderLayer* layer, I32 x, I32 y) {
  // The matrix refresh and the frame count happen even when the call then fails for want of a
  // root, layer or scene graph.
  RefreshWorldMatrix(1);
  ++m_frameCount;
  if (!m_root || !layer || !m_sceneGraph) return IFX_E_NULL_ARGUMENT;
  // The bounding spheres are updated from here only when the root differs from that of the
  // previous frame, so that a newly set root is not culled with spheres that were never computed.
  if (m_rootIdentity != m_lastRoot) {
    m_lastRoot = m_rootIdentity;
    m_root->UpdateBoundingSphere();
  }
  IFXRESULT result = m_frame.GatherLights(m_root);  // every frame: lights come and go
  if (IFXSUCCESS(result)) result = BeginFrame(*layer, x, y);
  // Backdrops come before the scene and overlays after it. DrawLayers leaves its own projection,
  // depth range and disabled lighting and fog behind, so the calls that follow set each of these
  // again for the models.
  if (IFXSUCCESS(result)) result = DrawLayers(*layer, 1);
  if (IFXSUCCESS(result)) result = layer->Enable(kRenderLighting, 0);
  if (IFXSUCCESS(result)) result = SetProjection(*layer);
  if (IFXSUCCESS(result)) result = SetFog(*layer);
  // A wide range to start with; FitDepthRange narrows it once the visible models are known.
  if (IFXSUCCESS(result)) result = layer->SetDepthRange(1.0f, 100000.0f);
  if (IFXSUCCESS(result)) {
    m_frame.Begin();
    // Must come before the traversal: AddToRenderList and the sphere test read the direction and
    // the planes set here.
    PrepareFrustum();
    IFXNode* next = nullptr;
    result = m_root->RenderTraverseCulled(layer, 0, 0, this, &next);
  }
  // AddToRenderList returns nothing, so a failure while collecting models can only be learnt from
  // the frame afterwards.
  if (IFXSUCCESS(result)) result = m_frame.Result();
  if (IFXSUCCESS(result)) result = FitDepthRange(*layer);
  if (IFXSUCCESS(result)) result = m_frame.Split(*m_sceneGraph, ViewPosition());
  if (IFXSUCCESS(result)) result = DrawModels(*layer);
  // Not guarded by the result, so the frame is begun anew after a failed draw as well.
  m_frame.Begin();
  if (IFXSUCCESS(result)) result = DrawLayers(*layer, 0);
  return result;
}

// The viewport in render pixels, then the buffers the clear flags name.
IFXRESULT CIFXView::BeginFrame(IFXRenderLayer& layer, I32 x, I32 y) {
  IFXRESULT result = layer.SetViewport((static_cast<F32>(x) + m_offsetX) * m_pixelScaleX,
                                       (static_cast<F32>(y) + m_offsetY) * m_pixelScaleY,
                                       m_viewWidth * m_pixelScaleX, m_viewHeight * m_pixelScaleY);
  // Without clear flags nothing is cleared and no clear value is passed on. With any flag the
  // colour is set, the depth value only when the depth is to be cleared.
  if (IFXFAILURE(result) || m_clearFlags == 0) return result;
  const F32 color[3] = {m_clearColor.x, m_clearColor.y, m_clearColor.z};
  result = layer.SetClearValue(kViewClearColor, color);
  if (IFXSUCCESS(result) && (m_clearFlags & kViewClearDepth)) result = layer.SetClearValue(kViewClearDepth, &m_clearDepth);
  if (IFXSUCCESS(result)) result = layer.Clear(m_clearFlags);
  return result;
}

// Every non-zero mode draws orthographically. The layer sees the world
// from the view: the inverse of the view matrix, half a step off in an
// orthographic view whose height is the view's own.
IFXRESULT CIFXView::SetProjection(IFXRenderLayer& layer) {
  const bool orthographic = m_projectionMode != kProjectionPerspective;
  IFXRESULT result = orthographic ? layer.SetOrthographic(m_orthoHeight) : layer.SetPerspective(m_halfFieldOfView * 2.0f);
  Matrix4x4 inverse;
  m_viewMatrix.GetInverse(inverse);
  if (orthographic && m_orthoHeight == m_viewHeight) inverse.Translate(-0.1f, -0.1f, 0.0f);
  if (IFXSUCCESS(result)) result = layer.SetViewTransform(&inverse);
  return result;
}

IFXRESULT CIFXView::SetFog(IFXRenderLayer& layer) {
  if (m_fogEnabled == 0) return layer.Disable(kRenderFog, 0);
  RenderFog fog;
  fog.color = m_fogColor;
  fog.nearDistance = m_fogNear;
  fog.farDistance = m_fogFar;
  fog.density = m_fogDensity;
  // Any mode other than linear or squared exponential is drawn as plain exponential.
  fog.mode = m_fogMode == kFogLinear               ? kRenderFogLinear
             : m_fogMode == kFogExponentialSquared ? kRenderFogExponentialSquared
                                                   : kRenderFogExponential;
  const IFXRESULT result = layer.SetFog(&fog);
  return IFXFAILURE(result) ? result : layer.Enable(kRenderFog, 0);
}

// The view direction and the four side planes (unit outward normals; 0 and
// 1 bound the vertical extent, 2 and 3 the horizontal) of this frame.
void CIFXView::PrepareFrustum() {
  // The matrix's third column points backwards, so its negative is the direction of view. It is
  // stored with unit length, which lets AddToRenderList and the sphere test read dot products with
  // it as distances.
  Vector3 forward = m_viewMatrix.GetColumn(2);
  forward.Scale(-1.0f);
  forward.Normalize();
  m_direction.Set(forward.x, forward.y, forward.z, 1.0f);
  Vector3 up = m_viewMatrix.GetColumn(1);
  Vector3 right = m_viewMatrix.GetColumn(0);
  up.Normalize();
  right.Normalize();
  F32 cosV = 1.0f, sinV = 0.0f, cosH = 1.0f, sinH = 0.0f;
  if (m_projectionMode == kProjectionPerspective) {
    const F64 vertical = m_halfFieldOfViewRadians;
    // The field of view is vertical; the horizontal half angle follows from the aspect through the
    // tangent. A vertical half angle of 45 degrees at aspect 2 gives atan(2), about 63.4 degrees.
    // In an orthographic view the angles stay 0 and the planes face straight sideways.
    const F64 horizontal = std::atan(std::tan(vertical) * m_viewAspect);
    cosV = static_cast<F32>(std::cos(vertical));
    sinV = static_cast<F32>(std::sin(vertical));
    cosH = static_cast<F32>(std::cos(horizontal));
    sinH = static_cast<F32>(std::sin(horizontal));
  }
  auto plane = [&](const Vector3& side, F32 c, F32 s) {
    // Tilts the side direction back by the half angle. At 45 degrees the upper normal is 0.707 up
    // - 0.707 forward: a point straight ahead gets a negative distance and is inside, a point as
    // far up as ahead gets 0 and lies on the plane.
    return Vector4{c * side.x - s * forward.x, c * side.y - s * forward.y, c * side.z - s * forward.z, 1.0f};
  };
  const Vector3 down{-up.x, -up.y, -up.z};
  const Vector3 left{-right.x, -right.y, -right.z};
  m_planes[0] = plane(up, cosV, sinV);
  m_planes[1] = plane(down, cosV, sinV);
  m_planes[2] = plane(right, cosH, sinH);
  m_planes[3] = plane(left, cosH, sinH);
}

// Without debug flags the depth range hugs what the frame found, within the
// world clip distances.
IFXRESULT CIFXView::FitDepthRange(IFXRenderLayer& layer) {
  if (DebugFlags() != 0 || !m_frame.HasVisible()) return IFX_SUCCESS;
  // Visible models from 100 to 200 have a span of 100, giving a range of 90 to 250 before the clip
  // distances limit it. With nothing visible the wide range from Render stays.
  const F32 span = m_frame.Farthest() - m_frame.Nearest();
  const F32 nearest = std::max(m_frame.Nearest() - 0.1f * span, m_worldNear);
  const F32 farthest = std::min(m_frame.Farthest() + 0.5f * span, m_worldFar);
  return layer.SetDepthRange(nearest, farthest);
}

IFXRESULT CIFXView::DrawModels(IFXRenderLayer& layer) {
  IFXRESULT result = IFX_SUCCESS;
  auto draw = [&](IFXModel* model) {
    // SelectLights fills the list that Draw receives through Applied, so it has to run for each
    // model right before it is drawn.
    result = m_frame.SelectLights(layer, *model);
    if (IFXSUCCESS(result)) result = model->Draw(&layer, m_frame.AppliedCount(), m_frame.Applied(), this);
  };
  // Opaque models go first so that the transparent ones blend over them. After a failure both
  // loops run on without drawing, and the first failure is returned.
  for (IFXModel* model : m_frame.Opaque()) {
    if (IFXSUCCESS(result)) draw(model);
  }
  for (const ViewFrame::Transparent& entry : m_frame.TransparentModels()) {
    if (IFXSUCCESS(result)) draw(entry.model);
  }
  return result;
}

void CIFXView::AddToRenderList(IFXModel* model) {
  if (!model) return;
  BoundingSphere sphere;
  model->GetOwnBoundingSphere(&sphere);
  Vector3 offset = sphere.centre;
  offset.Subtract(ViewPosition());
  // The depth is how far the sphere's centre lies along the view direction, not its straight
  // distance: a centre 3 aside and 4 ahead has depth 4. The length test covers a direction that is
  // still zero, where the division would have no meaning.
  const Vector3 direction{m_direction.x, m_direction.y, m_direction.z};
  const F32 length = direction.DotProduct(direction);
  const F32 depth = length > 0.0f ? offset.DotProduct(direction) / length : 0.0f;
  m_frame.AddVisible(model, depth, sphere.radius);
}

IFXRESULT CIFXView::Draw(IFXRenderLayer* layer, U32, IFXLight**, IFXView*) {
  RefreshWorldMatrix(1);
  const U32 flags = DebugFlags();
  // A view shows nothing of itself except these debug drawings. A missing render layer is
  // therefore an error only when one of them is wanted.
  if ((flags & (kDebugNodeSphere | kDebugViewAxes | kDebugViewPyramid)) == 0) return IFX_SUCCESS;
  if (!layer) return IFX_E_NULL_ARGUMENT;
  IFXRESULT result = IFX_SUCCESS;
  if (flags & kDebugNodeSphere) result = render_drawing::DrawBoundingSphere(*layer, m_sphere, Matrix4x4::Identity());
  if (IFXSUCCESS(result) && (flags & kDebugViewAxes)) result = render_drawing::DrawAxes(*layer, m_viewMatrix);
  if (IFXSUCCESS(result) && (flags & kDebugViewPyramid)) {
    result = render_drawing::DrawPyramid(*layer, m_viewMatrix, m_viewWidth * m_pixelScaleX * 0.5f,
                                         m_viewHeight * m_pixelScaleY * 0.5f, m_projectionDistance);
  }
  return result;
}

// From the view position through the window point in perspective; along the
// view's -z axis from the point itself otherwise.
IFXRESULT CIFXView::PickAtPoint(F32 x, F32 y, IFXSimpleList** out) {
  if (!out || !m_root) return IFX_E_NULL_ARGUMENT;
  RefreshWorldMatrix(1);
  Vector3 point;
  WindowToViewPoint(x, y, &point);
  Vector3 origin, direction;
  // Both branches end with two world points on the ray, whose difference is the direction. In
  // perspective that direction is as long as the point is far from the view and is not normalised;
  // in the orthographic case it comes from two points one unit apart in z.
  if (m_projectionMode == kProjectionPerspective) {
    origin = ViewPosition();
    direction = m_viewMatrix.TransformPoint(point);
  } else {
    origin = m_viewMatrix.TransformPoint({point.x, point.y, 0.0f});
    direction = m_viewMatrix.TransformPoint({point.x, point.y, -1.0f});
  }
  direction.Subtract(origin);
  return m_root->Pick(&origin, &direction, out);
}

IFXRESULT CIFXView::PickModelAtPoint(F32 x, F32 y, IFXModel** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  IFXPtr<IFXSimpleList> picks;
  IFXRESULT result = PickAtPoint(x, y, picks.ReceiveTyped());
  if (IFXFAILURE(result) || !picks) return result;
  IFXPtr<IFXBaseInterface> first;
  IFXPtr<IFXPickObject> pick;
  // The first entry of the pick list decides. *out is written only when a pick object was found
  // there, so a caller that wants to test it must clear it beforehand. The model is returned with
  // a reference of its own.
  result = picks->Get(0, first.ReceiveTyped());
  if (IFXSUCCESS(result)) result = IFXQuery(first.Get(), pick);
  if (IFXFAILURE(result)) return result;
  IFXModel* model = pick->GetModel();
  if (model) model->AddRef();
  *out = model;
  return IFX_SUCCESS;
}


// Bit 0, 1, 3 and 7 for side planes 0, 1, 2 and 3, bit 15 for the near and
// bit 31 for the far distance: each boundary the sphere crosses.
U32 CIFXView::TestSphereInFrustumFlags(const BoundingSphere* sphere, U32* flags) {
  // The answer is 0 for a sphere outside or a null one, 1 for a sphere that crosses a boundary and
  // 2 for one wholly inside. In the first case the flags are 63 and name no boundary.
  U32 crossed = 63;
  U32 answer = 0;
  if (sphere) {
    Vector3 v = sphere->centre;
    v.Subtract(m_viewMatrix.GetColumn(3));
    const bool orthographic = m_projectionMode != kProjectionPerspective;
    // In perspective the side planes pass through the view position and need no offset. In an
    // orthographic view they are moved out by half the extent: a height of 100 at aspect 2 gives
    // 50 for planes 0 and 1 and 100 for planes 2 and 3.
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
      // The normals point outwards, so a distance of at least the radius puts the sphere outside
      // and one above minus the radius makes it cross. With an offset of 50 and radius 10, a
      // centre 45 up has distance -5 and crosses, while one 60 up has distance 10 and is outside.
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
  // The density is derived from mode and far distance together, so SetFogFar recomputes it as
  // well. The near distance has no part in it.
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
      // e to the power of -4.6051702 is 0.01, so the product of density and far distance must be
      // that number: a far distance of 100 gives about 0.046. The squared mode squares the product
      // first and uses the square root, 2.145966. Other modes get a fixed 1.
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
