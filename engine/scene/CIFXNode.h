#pragma once
// The node base behind every node component (group, light, model, view): its
// place in a single-parent tree, its local matrix and lazily refreshed world
// matrix, a world-space bounding sphere, the head of its modifier-parameter
// chain, a user property list, its collision groups and scheduler
// registrations. A component answers `Interface` (IFXNode or an interface
// built on it) through this base:
//
//   class CIFXThing final : public IFXComponent<CIFXThing, CIFXNode<IFXThing>> {...};
//
// Ownership runs downward: a parent references its first child and each
// child its next sibling. A node is torn down inside its last Release (see
// OnFinalRelease), while its virtual operations still work.

#include "BoundingSphere.h"
#include "CIFXMarker.h"
#include "CollectedModels.h"
#include "ComponentRegistry.h"
#include "IFXIdentity.h"
#include "IFXModelGroup.h"
#include "IFXModifierParam.h"
#include "IFXNode.h"
#include "IFXPalette.h"
#include "IFXProximityGroupList.h"
#include "IFXPtr.h"
#include "IFXSimpleList.h"
#include "IFXUserPropertyList.h"
#include "IFXView.h"
#include "Matrix4x4.h"
#include "NodeChildHint.h"
#include "NodeReferenceRegistry.h"
#include "NodeWorldStamp.h"
#include "RenderDrawing.h"
#include "SchedulerEntryList.h"

class IFXScheduler;

// The scene graph's debug flags for node marks.
enum NodeDebugFlags : U32 {
  kDebugNodeAxes = 0x2,
  kDebugLightAxes = 0x10,
  kDebugLightColor = 0x4,
  kDebugLightRange = 0x8,
  kDebugModelSphere = 0x40,
  kDebugModelAxes = 0x80,
  kDebugNodeSphere = 0x100,
  kDebugViewAxes = 0x200,
  kDebugViewPyramid = 0x400,
};

namespace node_base {

// Sets elements 3, 7, 11 and 15 (the fourth row) to 0, 0, 0, 1.
void ForceFourthRow(Matrix4x4& matrix);
// world = parent x local, the three axes and the translation computed
// separately, the fourth row (0, 0, 0, 1).
void ComposeWorld(const Matrix4x4& parent, const Matrix4x4& local, Matrix4x4& world);
// The scheduler of the scene graph's core services.
IFXRESULT FetchScheduler(IFXSceneGraph* sceneGraph, IFXPtr<IFXScheduler>& scheduler);
// Unregisters the entries with the key (every entry when `all`).
IFXRESULT RemoveSchedulerEntries(IFXSceneGraph* sceneGraph, SchedulerEntryList& entries, U32 key, bool all);
// A new user property list with the text " ".
IFXRESULT MakeUserPropertyList(IFXPtr<IFXUserPropertyList>& list);
// The resource at `index` of a scene palette, asked for `iid`.
// IFX_E_NOT_SET_UP without a scene graph; the palette's failure.
IFXRESULT GetPaletteResource(IFXSceneGraph* sceneGraph, ScenePalette palette, U32 index, const IFXIID& iid,
                             void** out);
// The subtree's models hit by the ray, in `list` (made, or emptied and
// reused), handed to *out with a reference when anything was hit.
IFXRESULT PickModels(IFXPalette& resources, CollectedModels& models, const Vector3& origin,
                     const Vector3& direction, IFXPtr<IFXSimpleList>& list, IFXSimpleList** out);
// A palette entry without resource, or an index that names none.
inline bool IsMissingEntry(IFXRESULT result) {
  return result == IFX_E_PALETTE_NO_RESOURCE || result == IFX_E_OUT_OF_RANGE;
}

}  // namespace node_base

template <class Interface>
class CIFXNode : public CIFXMarker<Interface>, public NodeChildHint {
 public:
  // -------------------------------------------------------------------------
  // IFXMarker

  // Registers the node with its new scene graph (so that the scene graph's
  // destruction reaches it) and passes the scene graph down the
  // modifier-parameter chain. IFX_E_NO_MEMORY when the registration cannot
  // be made (nothing changes).
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override {
    IFXBaseInterface* identity = nullptr;
    if (sceneGraph) {
      identity = IFXIdentityOf(sceneGraph);
      if (!identity) identity = sceneGraph;
      const IFXRESULT result = NodeReferenceRegistry::Add(Self(), identity);
      if (IFXFAILURE(result)) return result;
    }
    if (this->m_sceneGraph) NodeReferenceRegistry::Remove(Self(), m_sceneGraphIdentity);
    this->m_sceneGraph = sceneGraph;
    m_sceneGraphIdentity = identity;
    if (m_firstParam) m_firstParam->SetSceneGraph(sceneGraph);
    return IFX_SUCCESS;
  }

  // Marks the node, then every child in turn; the result of the last call.
  IFXRESULT Mark() override {
    IFXRESULT result = CIFXMarker<Interface>::Mark();
    if (IFXFAILURE(result)) return result;
    ForEachChild([&](IFXNode& child) {
      result = child.Mark();
      return true;
    });
    return result;
  }

  // With recursive exactly 1 the whole subtree takes the priority too.
  void SetPriority(U32 priority, U32 recursive, U32 promotionOnly) override {
    CIFXMarker<Interface>::SetPriority(priority, recursive, promotionOnly);
    if (recursive != 1) return;
    ForEachChild([&](IFXNode& child) {
      IFXPtr<IFXMarker> marker;
      if (IFXFAILURE(IFXQuery(&child, marker))) return false;
      marker->SetPriority(priority, 1, promotionOnly);
      return true;
    });
  }

  // -------------------------------------------------------------------------
  // IFXNode: values and the modifier-parameter chain

  U32 GetNodeValue() override { return m_nodeValue; }
  U32 SetNodeValue(U32 value) override { return m_nodeValue = value; }

  IFXRESULT AppendModifierParam(IFXModifierParam* param) override {
    if (!param) return IFX_E_NULL_ARGUMENT;
    if (m_firstParam) return m_firstParam->AppendParam(param);
    m_firstParam = IFXPtr<IFXModifierParam>(param);
    return IFX_SUCCESS;
  }

  IFXModifierParam* GetFirstModifierParam() override {
    if (m_firstParam) m_firstParam->AddRef();
    return m_firstParam.Get();
  }

  // The new head is referenced before the old one is released.
  void SetFirstModifierParam(IFXModifierParam* param) override { m_firstParam = IFXPtr<IFXModifierParam>(param); }

  // -------------------------------------------------------------------------
  // Play-time walks

  // Refreshes the world matrix, walks the children, then draws the debug
  // marks the scene graph's flags ask for. *next = the next sibling. The
  // first failure.
  IFXRESULT RenderTraverse(IFXRenderLayer* layer, U32 a, U32 b, IFXView* view, IFXNode** next) override {
    this->RefreshWorldMatrix(1);
    IFXRESULT result = WalkChildren([&](IFXNode& child, IFXNode** after) {
      return child.RenderTraverse(layer, a, b, view, after);
    });
    if (IFXSUCCESS(result)) result = DrawNodeMarks(layer);
    if (next) *next = m_nextSibling.Get();
    return result;
  }

  // As RenderTraverse for the part of the subtree the view may show: a
  // sphere partly inside walks its children culled, one wholly inside
  // unculled, one outside not at all. IFX_E_NULL_ARGUMENT without a view.
  IFXRESULT RenderTraverseCulled(IFXRenderLayer* layer, U32 a, U32 b, IFXView* view, IFXNode** next) override {
    if (next) *next = m_nextSibling.Get();
    if (!view) return IFX_E_NULL_ARGUMENT;
    this->RefreshWorldMatrix(1);
    const U32 inside = view->TestSphereInFrustum(&m_sphere);
    if (inside == 0) return IFX_SUCCESS;
    IFXRESULT result = WalkChildren([&](IFXNode& child, IFXNode** after) {
      return inside == 1 ? child.RenderTraverseCulled(layer, a, b, view, after)
                         : child.RenderTraverse(layer, a, b, view, after);
    });
    if (IFXSUCCESS(result)) result = DrawNodeMarks(layer);
    return result;
  }

  // The node's debug marks (flag 0x100 its sphere, flag 2 its axes).
  IFXRESULT Draw(IFXRenderLayer* layer, U32, IFXLight**, IFXView*) override { return DrawNodeMarks(layer); }

  // The subtree's models that the ray hits, nearest first, one pick object
  // each (the model's nearest hit). A ray that hits nothing leaves *out
  // alone. Resolution factors changed for the test are restored, also after
  // a failure.
  IFXRESULT Pick(const Vector3* origin, const Vector3* direction, IFXSimpleList** out) override {
    if (!out) return IFX_E_NULL_ARGUMENT;
    if (!this->m_sceneGraph) return IFX_E_NOT_SET_UP;
    IFXPtr<IFXPalette> resources;
    if (IFXFAILURE(this->m_sceneGraph->GetPalette(kModelPalette, resources.ReceiveTyped()))) return IFX_E_NOT_SET_UP;
    if (!origin || !direction) return IFX_E_NULL_ARGUMENT;
    CollectedModels models;
    ForEachChild([&](IFXNode& child) {
      child.CollectModels(&models);
      return true;
    });
    if (models.Count() == 0) return IFX_SUCCESS;
    return node_base::PickModels(*resources, models, *origin, *direction, m_pickList, out);
  }

  void CollectModels(CollectedModels* models) override {
    if (!models) return;
    ForEachChild([&](IFXNode& child) {
      child.CollectModels(models);
      return true;
    });
  }

  void CollectCollisionModels(CollectedModels* models) override {
    if (!models) return;
    ForEachChild([&](IFXNode& child) {
      child.CollectCollisionModels(models);
      return true;
    });
  }

  void AccumulateStatistic(U32 kind, U32* total) override {
    if (!total) return;
    if (m_firstChild) m_firstChild->AccumulateStatistic(kind, total);
    if (m_nextSibling) m_nextSibling->AccumulateStatistic(kind, total);
  }

  IFXRESULT GetModelGroup(IFXModelGroup** out) override {
    m_collisionModels.Reset();
    if (!out) return IFX_E_NULL_ARGUMENT;
    ForEachChild([&](IFXNode& child) {  // the node itself is not gathered
      child.CollectCollisionModels(&m_collisionModels);
      return true;
    });
    if (!m_modelGroup) return IFX_E_NOT_SET_UP;
    if (m_collisionModels.Count() == 0) return IFX_W_NO_COLLISION_MODEL;
    const IFXRESULT result = m_modelGroup->SetModels(m_collisionModels.Models(), m_collisionModels.Count());
    if (IFXSUCCESS(result)) *out = m_modelGroup.Get();
    return result;
  }

  // -------------------------------------------------------------------------
  // Bounds

  IFXRESULT GetBoundingSphere(BoundingSphere* out) override {
    if (!out) return IFX_E_NULL_ARGUMENT;
    *out = m_sphere;
    return IFX_SUCCESS;
  }

  void MergeBoundingSphere(const BoundingSphere* sphere) override { m_sphere.Merge(sphere); }

  IFXRESULT UpdateBoundingSphere() override {
    this->RefreshWorldMatrix(1);
    m_sphere.MakeEmpty();
    UpdateChildrenAndMerge();
    return IFX_SUCCESS;
  }

  // -------------------------------------------------------------------------
  // The tree

  IFXRESULT GetFirstChild(IFXNode** out) override { return HandNode(m_firstChild.Get(), out); }
  IFXRESULT GetNextSibling(IFXNode** out) override { return HandNode(m_nextSibling.Get(), out); }
  IFXRESULT GetParent(IFXNode** out) override { return HandNode(m_parent, out); }
  IFXRESULT GetPreviousSibling(IFXNode** out) override { return HandNode(m_previousSibling, out); }

  IFXRESULT GetChildCount(U32 recursive, U32* out) override {
    if (!out) return IFX_E_NULL_ARGUMENT;
    *out = 0;
    ForEachChild([&](IFXNode& child) {
      U32 below = 0;
      if (recursive != 0) child.GetChildCount(recursive, &below);
      *out += 1 + below;
      return true;
    });
    return IFX_SUCCESS;
  }

  IFXRESULT GetSceneGraph(IFXSceneGraph** out) override {
    if (!out) return IFX_E_NULL_ARGUMENT;
    if (!this->m_sceneGraph) return IFX_E_NOT_SET_UP;
    *out = this->m_sceneGraph;
    (*out)->AddRef();
    return IFX_SUCCESS;
  }

  IFXRESULT SetFirstChild(IFXNode* child) override {
    m_firstChild = IFXPtr<IFXNode>(child);
    return IFX_SUCCESS;
  }

  IFXRESULT SetNextSibling(IFXNode* sibling) override {
    m_nextSibling = IFXPtr<IFXNode>(sibling);
    return IFX_SUCCESS;
  }

  IFXRESULT SetPreviousSibling(IFXNode* sibling) override {
    m_previousSibling = sibling;
    return IFX_SUCCESS;
  }

  IFXRESULT SetParentPointer(IFXNode* parent) override {
    this->RefreshWorldMatrix(0);
    m_parent = parent;
    return IFX_SUCCESS;
  }

  IFXRESULT SetParent(IFXNode* newParent) override {
    if (!this->m_sceneGraph) return IFX_E_NOT_SET_UP;
    IFXNode* self = Self();
    IFXPtr<IFXNode> hold(self);
    for (IFXNode* above = newParent; above;) {
      if (above == self) return IFX_SUCCESS;  // a cycle: refused without an error
      IFXNode* next = nullptr;
      const IFXRESULT result = above->GetParent(&next);
      if (IFXFAILURE(result)) return result;
      above = next;
    }
    if (newParent) {
      IFXPtr<IFXSceneGraph> other;
      const IFXRESULT result = newParent->GetSceneGraph(other.ReceiveTyped());
      if (IFXFAILURE(result)) return result;
      if (IFXIdentityOf(other.Get()) != m_sceneGraphIdentity) return IFX_E_NULL_ARGUMENT;
    }
    self->DetachFromParent();
    if (newParent) {
      const IFXRESULT result = LinkAsLastChild(newParent);
      if (IFXFAILURE(result)) return result;
    }
    this->RefreshWorldMatrix(0);
    m_parent = newParent;
    return IFX_SUCCESS;
  }

  IFXRESULT DetachFromParent() override {
    IFXNode* self = Self();
    IFXPtr<IFXNode> hold(self);
    if (m_parent) NodeChildHint::Forget(m_parent, self, m_previousSibling);
    if (m_previousSibling) {
      m_previousSibling->SetNextSibling(m_nextSibling.Get());
    } else if (m_parent) {
      m_parent->SetFirstChild(m_nextSibling.Get());
    }
    if (m_nextSibling) {
      m_nextSibling->SetPreviousSibling(m_previousSibling);
      m_nextSibling.Reset();
    }
    m_parent = nullptr;
    m_previousSibling = nullptr;
    return IFX_SUCCESS;
  }

  // -------------------------------------------------------------------------
  // Matrices

  IFXRESULT GetMatrix(Matrix4x4* out) override { return CopyMatrixOut(m_local, out); }

  IFXRESULT GetMatrixPointer(Matrix4x4** out) override {
    if (!out) return IFX_E_NULL_ARGUMENT;
    *out = &m_local;
    return IFX_SUCCESS;
  }

  IFXRESULT GetSecondaryMatrix(Matrix4x4* out) override { return CopyMatrixOut(m_secondary, out); }

  IFXRESULT GetWorldMatrixPointer(Matrix4x4** out) override {
    if (!out) return IFX_E_NULL_ARGUMENT;
    this->RefreshWorldMatrix(1);
    *out = &m_world;
    return IFX_SUCCESS;
  }

  IFXRESULT GetWorldMatrix(Matrix4x4* out) override {
    if (!out) return IFX_E_NULL_ARGUMENT;
    this->RefreshWorldMatrix(1);
    return CopyMatrixOut(m_world, out);
  }

  F32* GetTranslationPointer() override { return &m_local.m[12]; }

  F32* GetWorldTranslationPointer() override {
    this->RefreshWorldMatrix(1);
    return &m_world.m[12];
  }

  IFXRESULT SetMatrix(const Matrix4x4* matrix) override {
    if (!matrix) return IFX_E_NULL_ARGUMENT;
    m_local = *matrix;
    node_base::ForceFourthRow(m_local);
    this->RefreshWorldMatrix(0);
    return IFX_SUCCESS;
  }

  IFXRESULT SetTranslation(const Vector3* translation) override {
    if (!translation) return IFX_E_NULL_ARGUMENT;
    m_local.SetColumn(3, *translation);
    this->RefreshWorldMatrix(0);
    return IFX_SUCCESS;
  }

  // A lazy cache: a change anywhere moves NodeWorldStamp on; a node
  // recomputes only when its own or an ancestor's change is newer than the
  // matrix it holds, and costs one comparison when nothing changed at all.
  U64 RefreshWorldMatrix(U32 refresh) override {
    if (refresh == 0) {
      m_changeStamp = NodeWorldStamp::Advance();
      return 0;
    }
    const U64 now = NodeWorldStamp::Current();
    if (m_seenStamp == now) return m_worldStamp;
    if (m_parent) {
      const U64 parentStamp = m_parent->RefreshWorldMatrix(1);
      if (parentStamp > m_changeStamp) m_changeStamp = parentStamp;
      if (m_changeStamp > m_worldStamp) {
        m_worldStamp = m_changeStamp;
        m_local.Recompose();  // removes numerical noise; a singular matrix stays as it is
        Matrix4x4 parentWorld;
        m_parent->GetWorldMatrix(&parentWorld);
        node_base::ComposeWorld(parentWorld, m_local, m_world);
      }
    } else if (m_changeStamp > m_worldStamp) {
      m_worldStamp = m_changeStamp;
      m_world = m_local;
      node_base::ForceFourthRow(m_world);
    }
    m_seenStamp = now;
    return m_worldStamp;
  }

  // -------------------------------------------------------------------------
  // User properties, scheduler entries, the rest

  IFXRESULT GetUserPropertyList(IFXUserPropertyList** out) override {
    if (!out) return IFX_E_NULL_ARGUMENT;
    if (!m_userProperties) {
      const IFXRESULT result = node_base::MakeUserPropertyList(m_userProperties);
      if (IFXFAILURE(result)) return result;
    }
    *out = m_userProperties.Get();
    (*out)->AddRef();
    return IFX_SUCCESS;
  }

  // The new list is referenced before the old one is released.
  IFXRESULT SetUserPropertyList(IFXUserPropertyList* list) override {
    m_userProperties = IFXPtr<IFXUserPropertyList>(list);
    return IFX_SUCCESS;
  }

  IFXRESULT AddSchedulerEntry(U32 handle, U32 key) override { return m_schedulerEntries.Append(handle, key); }

  IFXRESULT RemoveSchedulerEntries(U32 key) override {
    return node_base::RemoveSchedulerEntries(this->m_sceneGraph, m_schedulerEntries, key, false);
  }

  IFXRESULT RemoveAllSchedulerEntries() override {
    return node_base::RemoveSchedulerEntries(this->m_sceneGraph, m_schedulerEntries, 0, true);
  }

  IFXRESULT UnsupportedOperation(U32, U32) override { return IFX_E_GENERAL; }

  IFXRESULT NotifyReferenceDestroyed(IFXBaseInterface* object) override {
    if (this->m_sceneGraph && object == m_sceneGraphIdentity) this->SetSceneGraph(nullptr);
    return IFX_SUCCESS;
  }

  // Run by the last Release before the object is deleted: everything that
  // points at the node is told, then the node lets go of what it holds.
  void OnFinalRelease() {
    NodeReferenceRegistry::NotifyDestroyed(IFXIdentityOf(Self()));
    TearDownNode();
  }

 protected:
  CIFXNode() {
    IFXCreateComponent(CID_CIFXModelGroup, m_modelGroup);
    IFXCreateComponent(CID_CIFXProximityGroupList, m_proximityGroups);
  }
  ~CIFXNode() override = default;

  IFXNode* Self() { return static_cast<IFXNode*>(this); }

  // Calls `visit` on every child in order while it answers true. Each child
  // is held for the call.
  template <class Visit>
  void ForEachChild(Visit visit) {
    IFXPtr<IFXNode> child = m_firstChild;
    while (child) {
      if (!visit(*child)) return;
      IFXNode* next = nullptr;
      child->GetNextSibling(&next);
      child = IFXPtr<IFXNode>(next);
    }
  }

  // Calls `visit(child, &after)` on every child in turn, the next one being
  // what the call leaves in `after`; stops at the first failure.
  template <class Visit>
  IFXRESULT WalkChildren(Visit visit) {
    IFXRESULT result = IFX_SUCCESS;
    IFXPtr<IFXNode> child = m_firstChild;
    while (child && IFXSUCCESS(result)) {
      IFXNode* after = nullptr;
      result = visit(*child, &after);
      child = IFXPtr<IFXNode>(after);
    }
    return result;
  }

  // The scene graph's debug flags (0 without a scene graph).
  U32 DebugFlags() {
    U32 flags = 0;
    if (this->m_sceneGraph) this->m_sceneGraph->GetDebugFlags(&flags);
    return flags;
  }

  // Flag 0x100: the node's sphere; flag 2: its axes in the world transform.
  IFXRESULT DrawNodeMarks(IFXRenderLayer* layer) {
    const U32 flags = DebugFlags();
    if ((flags & (kDebugNodeSphere | kDebugNodeAxes)) == 0) return IFX_SUCCESS;
    if (!layer) return IFX_E_NULL_ARGUMENT;
    IFXRESULT result = IFX_SUCCESS;
    if (flags & kDebugNodeSphere) result = render_drawing::DrawBoundingSphere(*layer, m_sphere, Matrix4x4::Identity());
    if (IFXSUCCESS(result) && (flags & kDebugNodeAxes)) result = render_drawing::DrawAxes(*layer, m_world);
    return result;
  }

  // Walks the children's spheres into this one, then merges it into the
  // parent's.
  void UpdateChildrenAndMerge() {
    ForEachChild([](IFXNode& child) {
      child.UpdateBoundingSphere();
      return true;
    });
    if (m_parent) m_parent->MergeBoundingSphere(&m_sphere);
  }

  // The node's part of the teardown: its scheduler registrations, its
  // children, what it holds and its scene-graph link.
  void TearDownNode() {
    RemoveAllSchedulerEntries();
    ClearHint();
    IFXNode* child = m_firstChild.Get();
    while (child) {
      IFXNode* next = nullptr;
      child->GetNextSibling(&next);
      child->DetachFromParent();
      child = next;
    }
    m_userProperties.Reset();
    m_modelGroup.Reset();
    m_proximityGroups.Reset();
    m_pickList.Reset();
    m_firstParam.Reset();
    if (this->m_sceneGraph) this->SetSceneGraph(nullptr);
    m_schedulerEntries.Clear();
  }

  IFXPtr<IFXModifierParam> m_firstParam;
  IFXNode* m_parent = nullptr;
  IFXPtr<IFXNode> m_nextSibling;
  IFXNode* m_previousSibling = nullptr;
  IFXPtr<IFXNode> m_firstChild;
  Matrix4x4 m_local;
  BoundingSphere m_sphere;
  U32 m_nodeValue = 0;
  Matrix4x4 m_world;
  Matrix4x4 m_secondary;
  IFXPtr<IFXUserPropertyList> m_userProperties;
  IFXPtr<IFXSimpleList> m_pickList;
  U64 m_seenStamp = 0;
  U64 m_changeStamp = 0;
  U64 m_worldStamp = 0;
  SchedulerEntryList m_schedulerEntries;
  IFXPtr<IFXModelGroup> m_modelGroup;
  IFXPtr<IFXProximityGroupList> m_proximityGroups;
  // The identity under which the scene graph is registered.
  IFXBaseInterface* m_sceneGraphIdentity = nullptr;
  // The collision models handed to the model group, which keeps the array.
  CollectedModels m_collisionModels;

 private:
  static IFXRESULT HandNode(IFXNode* node, IFXNode** out) {
    if (!out) return IFX_E_NULL_ARGUMENT;
    *out = node;
    return IFX_SUCCESS;
  }

  static IFXRESULT CopyMatrixOut(const Matrix4x4& matrix, Matrix4x4* out) {
    if (!out) return IFX_E_NULL_ARGUMENT;
    *out = matrix;
    node_base::ForceFourthRow(*out);
    return IFX_SUCCESS;
  }

  // Links this node after the last child of `parent`. A failure leaves the
  // node detached.
  IFXRESULT LinkAsLastChild(IFXNode* parent) {
    IFXNode* self = Self();
    IFXNode* first = nullptr;
    parent->GetFirstChild(&first);
    IFXRESULT result = IFX_SUCCESS;
    if (!first) {
      result = parent->SetFirstChild(self);
    } else {
      IFXNode* last = NodeChildHint::FindLastChild(parent, first);
      IFXNode* lastParent = nullptr;
      last->GetParent(&lastParent);
      m_previousSibling = last;
      m_parent = lastParent;
      result = last->SetNextSibling(self);
      if (IFXFAILURE(result)) {
        m_previousSibling = nullptr;
        m_parent = nullptr;
      }
    }
    if (IFXSUCCESS(result)) NodeChildHint::Note(parent, self);
    return result;
  }
};
