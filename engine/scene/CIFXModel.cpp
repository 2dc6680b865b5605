/*
 * Places a model resource in the scene graph by palette index and forwards drawing, marking,
 * bounds and face counts to it. The resource is looked up afresh for each operation, so the node
 * holds just an index and copes with an entry that is missing. World bounds are kept as two
 * spheres, the model's own and one merged with its children, which culling uses in turn. The style
 * is bound by name in the resource's own style palette, so a change of resource or name leads to
 * RebindStyle, which finds the style or makes it with the old shader choices.
 */
#include "CIFXModel.h"

#include <algorithm>
#include <cmath>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXModifier.h"
#include "IFXOutValue.h"
#include "IFXPalette.h"
#include "IFXStyle.h"

namespace {

// A model resource's data source and its style palette.
struct ResourceData {
  // Filled together by OpenResourceData; after a failure either one may still be empty.
  IFXPtr<IFXModelData> modelData;
  IFXPtr<IFXPalette> styles;
};

IFXRESULT OpenResourceData(IFXPalette& resources, U32 index, ResourceData& data) {
  IFXPtr<IFXModifier> resource;
  IFXRESULT result = resources.GetResourceInterface(index, IID_IFXModifier, resource.Receive());
  if (IFXFAILURE(result)) return result;
  // Adopt takes over the reference that GetDataSource hands out, so it is released when this
  // function returns.
  IFXPtr<IFXBaseInterface> source = IFXPtr<IFXBaseInterface>::Adopt(resource->GetDataSource());
  if (!source) return IFX_E_NOT_SET_UP;
  result = IFXQuery(source.Get(), data.modelData);
  if (IFXSUCCESS(result)) result = data.modelData->GetStylePalette(data.styles.ReceiveTyped());
  return result;
}

IFXRESULT GetMeshGroup(IFXModelData& modelData, IFXMeshGroup*& group) {
  group = nullptr;
  return modelData.GetMeshGroup(&group);
}

// A resource can answer successfully with no mesh group, which counts as no meshes.
U32 MeshCountOf(IFXMeshGroup* group) { return group ? group->GetNumMeshes() : 0; }

// A new style named `name` for `meshCount` meshes: mesh i takes the old
// style's shader for mesh i while i < oldCount, else shader 0. A half-made
// entry is taken out again.
IFXRESULT MakeStyle(IFXPalette& styles, const KitString& name, U32 meshCount, IFXSceneGraph* sceneGraph,
                    IFXStyle* old, U32 oldCount, U32* index) {
  // The new style has to sit in the palette before its shaders are set, so each later failure must
  // delete the entry again; otherwise the next lookup by name would find an unfinished style.
  U32 entry = 0;
  IFXRESULT result = styles.Add(&name, &entry);
  if (IFXFAILURE(result)) return result;
  IFXPtr<IFXStyle> style;
  result = IFXCreateComponent(CID_CIFXStyle, style);
  if (IFXSUCCESS(result)) result = styles.SetResource(entry, IFXIdentityOf(style.Get()));
  if (IFXSUCCESS(result)) result = style->SetSize(meshCount, sceneGraph);
  for (U32 mesh = 0; mesh < meshCount && IFXSUCCESS(result); ++mesh) {
    U32 shader = 0;
    // With 4 new meshes and an old count of 2, meshes 0 and 1 keep their old shaders, and meshes 2
    // and 3 get shader 0.
    if (old && mesh < oldCount) result = old->GetShaderIndex(mesh, &shader);
    if (IFXSUCCESS(result)) result = style->SetShaderIndex(mesh, shader);
  }
  if (IFXFAILURE(result)) {
    styles.DeleteByIndex(entry);
    return result;
  }
  *index = entry;
  return IFX_SUCCESS;
}

}  // namespace

// ---------------------------------------------------------------------------
// IFXMarker

IFXRESULT CIFXModel::Mark() {
  // The node is marked first and the resource after it. A palette entry without a resource is no
  // failure, because a model may stand in the scene before its resource exists.
  if (!m_sceneGraph) return IFX_E_NOT_SET_UP;
  IFXRESULT result = CIFXNode<IFXModel>::Mark();
  if (IFXFAILURE(result)) return result;
  IFXPtr<IFXMarker> resource;
  result = node_base::GetPaletteResource(m_sceneGraph, kModelPalette, m_resourceIndex, IID_IFXMarker,
                                         resource.Receive());
  if (IFXSUCCESS(result)) result = resource->Mark();
  return node_base::IsMissingEntry(result) ? IFX_SUCCESS : result;
}

// The resource's priority is only ever lowered.
void CIFXModel::SetPriority(U32 priority, U32 recursive, U32 promotionOnly) {
  if (!m_sceneGraph) return;
  CIFXNode<IFXModel>::SetPriority(priority, recursive, promotionOnly);
  // The resource is touched only when the caller asks for recursion with exactly 1 and an index
  // has been set.
  if (recursive != 1 || m_resourceIndex == kUnset) return;
  IFXPtr<IFXMarker> resource;
  if (IFXSUCCESS(node_base::GetPaletteResource(m_sceneGraph, kModelPalette, m_resourceIndex, IID_IFXMarker,
                                               resource.Receive()))) {
    // The last argument forces promotion only, whatever the caller passed: other models may share
    // this resource and need the priority it already has.
    resource->SetPriority(priority, 1, 1);
  }
}

// ---------------------------------------------------------------------------
// IFXNode

IFXRESULT CIFXModel::RenderTraverse(IFXRenderLayer* layer, U32 a, U32 b, IFXView* view, IFXNode** next) {
  // The sibling is handed out before anything can fail, so a caller walking the list can go on
  // past this node.
  if (next) *next = m_nextSibling.Get();
  if (!view) return IFX_E_NULL_ARGUMENT;
  view->AddToRenderList(this);
  return WalkChildren([&](IFXNode& child, IFXNode** after) { return child.RenderTraverse(layer, a, b, view, after); });
}

// Partly inside: the model goes when it has no children or its own sphere
// is not wholly outside, and the children are walked culled; wholly inside:
// the model goes and the children are walked unculled.
IFXRESULT CIFXModel::RenderTraverseCulled(IFXRenderLayer* layer, U32 a, U32 b, IFXView* view, IFXNode** next) {
  if (next) *next = m_nextSibling.Get();
  if (!view) return IFX_E_NULL_ARGUMENT;
  // The frustum test needs world spheres that match the current matrices, so the refresh comes
  // before it.
  RefreshWorldMatrix(1);
  // The answer is 0 for outside, 1 for partly inside and 2 for wholly inside. The node's sphere
  // covers the children too, so 0 rejects the whole subtree at once.
  const U32 inside = view->TestSphereInFrustum(&m_sphere);
  if (inside == 0) return IFX_SUCCESS;
  // A childless model skips the second test, as the node's sphere then stands for the model alone.
  // With children that sphere may reach into view while the model itself does not.
  if (inside == 2 || !m_firstChild || view->TestSphereInFrustum(&m_ownSphere) != 0) view->AddToRenderList(this);
  return WalkChildren([&](IFXNode& child, IFXNode** after) {
    return inside == 1 ? child.RenderTraverseCulled(layer, a, b, view, after)
                       : child.RenderTraverse(layer, a, b, view, after);
  });
}

IFXRESULT CIFXModel::Draw(IFXRenderLayer* layer, U32 lightCount, IFXLight** lights, IFXView* view) {
  if (!m_sceneGraph) return IFX_E_NOT_SET_UP;
  if (!layer) return IFX_E_NULL_ARGUMENT;
  IFXPtr<IFXModifier> resource;
  IFXRESULT result = GetResource(resource);
  if (IFXSUCCESS(result)) {
    result = resource->Render(layer, this, m_firstParam.Get(), lightCount, lights, view);
  } else if (node_base::IsMissingEntry(result) || m_resourceIndex == kUnset) {
    result = IFX_SUCCESS;
  }
  if (IFXSUCCESS(result)) result = DrawModelMarks(*layer);
  return result;
}

// The debug-draw flag or flag 0x40: the own sphere; 0x100: the node's
// sphere; the debug-draw flag or 0x80: the axes.
IFXRESULT CIFXModel::DrawModelMarks(IFXRenderLayer& layer) {
  const U32 flags = DebugFlags();
  IFXRESULT result = IFX_SUCCESS;
  if (m_debugDraw != 0 || (flags & kDebugModelSphere)) {
    // Both spheres are already in world space, hence the identity matrix; the axes are drawn in
    // the model's world matrix instead.
    result = render_drawing::DrawBoundingSphere(layer, m_ownSphere, Matrix4x4::Identity());
  }
  if (IFXSUCCESS(result) && (flags & kDebugNodeSphere)) {
    result = render_drawing::DrawBoundingSphere(layer, m_sphere, Matrix4x4::Identity());
  }
  if (IFXSUCCESS(result) && (m_debugDraw != 0 || (flags & kDebugModelAxes))) {
    result = render_drawing::DrawAxes(layer, m_world);
  }
  return result;
}

void CIFXModel::CollectModels(CollectedModels* models) {
  if (!models) return;
  CIFXNode<IFXModel>::CollectModels(models);
  // The model is appended after whatever the base class collects, so the order of the list depends
  // on this call coming second.
  models->Append(this);
}

void CIFXModel::CollectCollisionModels(CollectedModels* models) {
  if (!models) return;
  CIFXNode<IFXModel>::CollectCollisionModels(models);
  // The collision word decides only about this model; the base class's collection has already run
  // either way.
  if (m_collision != 0) models->Append(this);
}

// Kind 1 counts the faces of the model's meshes.
void CIFXModel::AccumulateStatistic(U32 kind, U32* total) {
  if (!m_sceneGraph || !total) return;
  CIFXNode<IFXModel>::AccumulateStatistic(kind, total);
  // The base class has accumulated its share by now, so the early returns below leave a valid
  // total that merely lacks this model's faces.
  if (kind != 1) return;
  IFXPtr<IFXModifier> resource;
  if (IFXFAILURE(GetResource(resource))) return;
  IFXPtr<IFXBaseInterface> source = IFXPtr<IFXBaseInterface>::Adopt(resource->GetDataSource());
  IFXPtr<IFXModelData> modelData;
  IFXMeshGroup* group = nullptr;
  if (!source || IFXFAILURE(IFXQuery(source.Get(), modelData)) || IFXFAILURE(GetMeshGroup(*modelData, group))) return;
  for (U32 mesh = 0; mesh < MeshCountOf(group); ++mesh) {
    // An empty slot in the mesh group is skipped, and the count is added to the total and does not
    // replace it.
    if (IFXMesh* faces = group->GetMesh(mesh)) *total += faces->GetNumFaces();
  }
}

IFXRESULT CIFXModel::GetBoundingSphere(BoundingSphere* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  // An empty sphere means not yet computed; one that is not empty is returned as it stands,
  // without a check against later movement.
  if (m_sphere.IsEmpty()) UpdateBoundingSphere();
  *out = m_sphere;
  return IFX_SUCCESS;
}

// The model's own world sphere, or empty when its resource cannot give one;
// then the children's spheres.
IFXRESULT CIFXModel::UpdateBoundingSphere() {
  RefreshWorldMatrix(1);
  bool known = false;
  IFXPtr<IFXModifier> resource;
  // The resource is updated with this model's parameters before its data source is asked for the
  // sphere, so that the bounds match the current state of the modifiers.
  if (IFXSUCCESS(GetResource(resource)) && IFXSUCCESS(resource->Update(this, m_firstParam.Get()))) {
    IFXPtr<IFXBaseInterface> source = IFXPtr<IFXBaseInterface>::Adopt(resource->GetDataSource());
    IFXPtr<IFXModelData> modelData;
    known = source && IFXSUCCESS(IFXQuery(source.Get(), modelData)) &&
            IFXSUCCESS(GetWorldBoundingSphere(modelData.Get()));
  }
  if (known) {
    // The merge below adds to m_sphere, so it must first be reset to the model's own sphere or to
    // empty; children that have moved inward would otherwise never shrink it.
    m_sphere = m_ownSphere;
  } else {
    m_sphere.MakeEmpty();
  }
  UpdateChildrenAndMerge();
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// IFXModel

IFXRESULT CIFXModel::GetShaderIndex(U32* index) {
  return IFXCopyOut(m_shaderIndex, index);
}

IFXRESULT CIFXModel::SetShaderIndex(U32 index) {
  m_shaderIndex = index;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModel::GetResourceIndex(U32* index) {
  // A null pointer gives IFX_E_GENERAL here, where the style getters give IFX_E_NULL_ARGUMENT.
  if (!index) return IFX_E_GENERAL;
  *index = m_resourceIndex;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModel::SetResourceIndex(U32 index) {
  // Setting the same index again keeps the modifier parameters and the collision word; a real
  // change drops both, as they belonged to the old resource.
  if (index == m_resourceIndex) return IFX_SUCCESS;
  SetFirstModifierParam(nullptr);
  m_collision = 0;
  // Both indices are passed because m_styleIndex still refers to the old resource's style palette
  // at this point. The new index is stored even if the rebind reports a failure.
  const IFXRESULT result = RebindStyle(m_resourceIndex, index);
  m_resourceIndex = index;
  return result;
}

IFXRESULT CIFXModel::GetStyleIndex(U32* index) {
  if (!index) return IFX_E_NULL_ARGUMENT;
  IFXRESULT result = IFX_SUCCESS;
  // An unset style is bound on demand, so a model whose resource was not ready earlier gets
  // another try with each call. The index written can still be 0xFFFFFFFF on success.
  if (m_styleIndex == kUnset) result = RebindStyle(m_resourceIndex, m_resourceIndex);
  *index = m_styleIndex;
  return result;
}

IFXRESULT CIFXModel::RefreshStyle(U32 index) {
  // The index is cleared first and set again only at the end, so a failure on the way leaves the
  // model without a style.
  m_styleIndex = kUnset;
  if (!m_sceneGraph) return IFX_E_NOT_SET_UP;
  IFXRESULT result = IFX_SUCCESS;
  if (m_resourceIndex != kUnset) {
    IFXPtr<IFXPalette> resources;
    ResourceData data;
    KitString name;
    result = m_sceneGraph->GetPalette(kModelPalette, resources.ReceiveTyped());
    if (IFXSUCCESS(result)) result = OpenResourceData(*resources, m_resourceIndex, data);
    // The name is read back from the palette so that name and index agree; a later rebind searches
    // by name and would otherwise return to the former style. Without a resource the index is
    // taken unchecked.
    if (IFXSUCCESS(result)) result = data.styles->GetName(index, &name);
    if (IFXSUCCESS(result)) result = m_styleName.Assign(&name);
  }
  if (IFXSUCCESS(result)) m_styleIndex = index;
  return result;
}

IFXRESULT CIFXModel::GetStyleName(KitString* name) {
  if (!name) return IFX_E_NULL_ARGUMENT;
  // RebindStyle takes the node's palette name when no style name is set, which is how a name can
  // appear here.
  if (!HasStyleName()) {
    const IFXRESULT result = RebindStyle(m_resourceIndex, m_resourceIndex);
    if (IFXFAILURE(result)) return result;
  }
  // A model that has no name yet (no scene graph) answers the empty text.
  return m_styleName.HasBuffer() ? name->Assign(&m_styleName) : name->Assign("");
}

IFXRESULT CIFXModel::SetStyleName(const KitString* name) {
  if (!name) return IFX_E_NULL_ARGUMENT;
  // An equal name is left alone, which also spares the rebind.
  if (m_styleName.HasBuffer() && m_styleName == *name) return IFX_SUCCESS;
  const IFXRESULT result = m_styleName.Assign(name);
  if (IFXFAILURE(result)) return result;
  // Old and new index are the same, so the style under the former name lends its shaders if one
  // has to be made under the new name. An empty name is replaced by the node's palette name.
  return RebindStyle(m_resourceIndex, m_resourceIndex);
}

IFXRESULT CIFXModel::GetCollisionFlag(CollisionWord* word) {
  return IFXCopyOut(m_collision, word);
}

IFXRESULT CIFXModel::SetCollisionFlag(CollisionWord word) {
  m_collision = word;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModel::SetVisibility(U32 visibility) {
  m_visibility = visibility;
  return IFX_SUCCESS;
}

// centre = world x (centre, 1); radius x the largest axis length.
IFXRESULT CIFXModel::GetWorldBoundingSphere(IFXModelData* modelData) {
  if (!modelData) return IFX_E_NULL_ARGUMENT;
  RefreshWorldMatrix(1);
  BoundingSphere sphere;
  const IFXRESULT result = modelData->GetBoundingSphere(&sphere);
  if (IFXFAILURE(result)) return result;
  // The own sphere is written only after the resource has answered, so a failure keeps the
  // previous one.
  m_ownSphere.centre = m_world.TransformPoint(sphere.centre);
  F32 largest = 0.0f;
  for (U32 axis = 0; axis < 3; ++axis) {
    const Vector3 column = m_world.GetColumn(axis);
    // Squared lengths are compared and one root is taken at the end. Axes of length 1, 2 and 3
    // give a largest square of 9, so a sphere of radius 2 becomes one of radius 6, which still
    // covers the model under uneven scaling.
    largest = std::max(largest, column.DotProduct(column));
  }
  m_ownSphere.radius = sphere.radius * std::sqrt(largest);
  return IFX_SUCCESS;
}

IFXRESULT CIFXModel::GetOwnBoundingSphere(BoundingSphere* out) {
  return IFXCopyOut(m_ownSphere, out);
}

// ---------------------------------------------------------------------------
// Style

IFXRESULT CIFXModel::GetResource(IFXPtr<IFXModifier>& resource) {
  return node_base::GetPaletteResource(m_sceneGraph, kModelPalette, m_resourceIndex, IID_IFXModifier,
                                       resource.Receive());
}

// A style that cannot be found or made leaves the model without one; only
// want of memory is told, as the model would otherwise lose its shaders
// without a word.
IFXRESULT CIFXModel::RebindStyle(U32 oldIndex, U32 newIndex) {
  IFXRESULT result = IFX_SUCCESS;
  if (!HasStyleName()) result = m_sceneGraph ? TakeNodePaletteName() : IFX_E_NOT_SET_UP;
  if (IFXSUCCESS(result)) result = BindStyle(oldIndex, newIndex);
  // BindStyle can fail before it clears the index, and the old index must not be used with another
  // resource's palette.
  if (IFXFAILURE(result)) m_styleIndex = kUnset;
  return result == IFX_E_NO_MEMORY ? result : IFX_SUCCESS;
}

// The node's own name in the node palette becomes the style name.
IFXRESULT CIFXModel::TakeNodePaletteName() {
  IFXPtr<IFXPalette> nodes;
  U32 index = 0;
  KitString name;
  IFXRESULT result = m_sceneGraph->GetPalette(kNodePalette, nodes.ReceiveTyped());
  // The search goes by object identity, so it fails for a node that has not been entered in the
  // palette.
  if (IFXSUCCESS(result)) result = nodes->FindByResource(IFXIdentityOf(this), &index);
  if (IFXSUCCESS(result)) result = nodes->GetName(index, &name);
  if (IFXSUCCESS(result)) result = m_styleName.Assign(&name);
  return result;
}

IFXRESULT CIFXModel::BindStyle(U32 oldIndex, U32 newIndex) {
  if (!m_sceneGraph) return IFX_E_NOT_SET_UP;
  IFXPtr<IFXPalette> resources;
  IFXRESULT result = m_sceneGraph->GetPalette(kModelPalette, resources.ReceiveTyped());
  if (IFXFAILURE(result)) return result;

  // The old style is fetched before m_styleIndex is cleared, because that index is the only way to
  // it. The pointer also keeps a reference while the new style is being made.
  IFXPtr<IFXStyle> oldStyle;
  U32 oldCount = 0;
  if (oldIndex != kUnset && m_styleIndex != kUnset) {
    ResourceData old;
    IFXMeshGroup* group = nullptr;
    result = OpenResourceData(*resources, oldIndex, old);
    if (IFXSUCCESS(result)) result = old.styles->GetResourceInterface(m_styleIndex, IID_IFXStyle, oldStyle.Receive());
    if (IFXSUCCESS(result)) result = GetMeshGroup(*old.modelData, group);
    // An old style that cannot be read ends the binding, so its shader choices are not silently
    // replaced by shader 0.
    if (IFXFAILURE(result)) return result;
    oldCount = MeshCountOf(group);
  }
  m_styleIndex = kUnset;
  // No new resource means no style, and this is a success.
  if (newIndex == kUnset) return IFX_SUCCESS;

  ResourceData data;
  U32 index = 0;
  result = OpenResourceData(*resources, newIndex, data);
  // An existing style of this name wins and is shared as it is; the old shader choices are not
  // copied into it.
  if (IFXSUCCESS(result)) result = data.styles->Find(&m_styleName, &index);
  if (IFXSUCCESS(result)) {
    m_styleIndex = index;
    return IFX_SUCCESS;
  }
  if (result != IFX_E_NOT_FOUND) return result;
  IFXMeshGroup* group = nullptr;
  result = GetMeshGroup(*data.modelData, group);
  const U32 meshCount = MeshCountOf(group);
  // Without meshes there is nothing to assign shaders to, so no style is made and the index stays
  // unset until a later call tries again.
  if (IFXFAILURE(result) || meshCount == 0) return result;
  result = MakeStyle(*data.styles, m_styleName, meshCount, m_sceneGraph, oldStyle.Get(), oldCount, &index);
  if (IFXSUCCESS(result)) m_styleIndex = index;
  return result;
}

IFXRESULT CIFXModel_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXModel>(iid, out); }
