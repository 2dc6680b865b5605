#pragma once
// A scene node: its place in a single-parent tree, its local and world
// matrices, a world-space bounding sphere, its modifier-parameter chain, user
// properties, collision groups and scheduler registrations, and the
// play-time walks. Parents hold their first child and each child its next
// sibling; parent and previous-sibling links hold no reference.

#include "IFXMarker.h"

class CollectedModels;
class IFXLight;
class IFXModelGroup;
class IFXModifierParam;
class IFXRenderLayer;
class IFXSimpleList;
class IFXUserPropertyList;
class IFXView;
class Matrix4x4;
struct BoundingSphere;
struct Vector3;

inline constexpr IFXIID IID_IFXNode{"4517c9f3-b31e-11d3-94b1-00a0c9a0fbae"};

class IFXNode : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXNode;

  virtual U32 GetNodeValue() = 0;
  // Returns the stored value.
  virtual U32 SetNodeValue(U32 value) = 0;
  // Appends to the modifier-parameter chain (which keeps a reference).
  // IFX_E_NULL_ARGUMENT; the chain head's AppendParam failure.
  virtual IFXRESULT AppendModifierParam(IFXModifierParam* param) = 0;
  // The chain head with a reference added; null when none.
  virtual IFXModifierParam* GetFirstModifierParam() = 0;
  // Replaces the chain head (null clears the chain).
  virtual void SetFirstModifierParam(IFXModifierParam* param) = 0;
  // Play-time drawing walks; *next receives the node's next sibling.
  virtual IFXRESULT RenderTraverse(IFXRenderLayer* layer, U32 a, U32 b, IFXView* view, IFXNode** next) = 0;
  virtual IFXRESULT RenderTraverseCulled(IFXRenderLayer* layer, U32 a, U32 b, IFXView* view, IFXNode** next) = 0;
  // Appends every model of the subtree below the node (a model after its own
  // subtree) to `models`; null gathers nothing.
  virtual void CollectModels(CollectedModels* models) = 0;
  // The same for the models whose collision word is set.
  virtual void CollectCollisionModels(CollectedModels* models) = 0;
  // Adds the statistic `kind` of the node's subtree and of its following
  // siblings to *total (a null total: nothing).
  virtual void AccumulateStatistic(U32 kind, U32* total) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetBoundingSphere(BoundingSphere* out) = 0;
  // No reference. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetFirstChild(IFXNode** out) = 0;
  // Fourth row forced to (0, 0, 0, 1). IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSecondaryMatrix(Matrix4x4* out) = 0;
  // Always IFX_E_GENERAL.
  virtual IFXRESULT UnsupportedOperation(U32 a, U32 b) = 0;
  // The local matrix, fourth row forced to (0, 0, 0, 1). IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetMatrix(Matrix4x4* out) = 0;
  // The address of the local matrix. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetMatrixPointer(Matrix4x4** out) = 0;
  // Refreshes, then the address of the world matrix. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetWorldMatrixPointer(Matrix4x4** out) = 0;
  // recursive 0: the direct children; otherwise every node below this one.
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetChildCount(U32 recursive, U32* out) = 0;
  // With a reference. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP.
  virtual IFXRESULT GetSceneGraph(IFXSceneGraph** out) = 0;
  // No reference. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetNextSibling(IFXNode** out) = 0;
  virtual IFXRESULT GetParent(IFXNode** out) = 0;
  // The local matrix's translation column (three f32).
  virtual F32* GetTranslationPointer() = 0;
  // No reference. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetPreviousSibling(IFXNode** out) = 0;
  // With a reference; made on first use with the text " ".
  // IFX_E_NULL_ARGUMENT, the creation's failure, IFX_E_NO_MEMORY.
  virtual IFXRESULT GetUserPropertyList(IFXUserPropertyList** out) = 0;
  // Refreshes, then copies with the fourth row forced to (0, 0, 0, 1).
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetWorldMatrix(Matrix4x4* out) = 0;
  // Refreshes; the world translation (three f32).
  virtual F32* GetWorldTranslationPointer() = 0;
  // Grows the node's sphere to hold the argument (null: nothing).
  virtual void MergeBoundingSphere(const BoundingSphere* sphere) = 0;
  // Play-time ray pick of the subtree's models. IFX_E_NULL_ARGUMENT,
  // IFX_E_NOT_SET_UP.
  virtual IFXRESULT Pick(const Vector3* origin, const Vector3* direction, IFXSimpleList** out) = 0;
  // Unlinks the node from its parent and siblings. IFX_SUCCESS.
  virtual IFXRESULT DetachFromParent() = 0;
  // Play-time drawing of the node itself.
  virtual IFXRESULT Draw(IFXRenderLayer* layer, U32 lightCount, IFXLight** lights, IFXView* view) = 0;
  // Recomputes the spheres of the subtree and merges the result into the
  // parent's. IFX_SUCCESS.
  virtual IFXRESULT UpdateBoundingSphere() = 0;
  // References the new first child, releases the old one. IFX_SUCCESS.
  virtual IFXRESULT SetFirstChild(IFXNode* child) = 0;
  // Copies the matrix, fourth row forced to (0, 0, 0, 1), and invalidates
  // the world matrix. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetMatrix(const Matrix4x4* matrix) = 0;
  // 0 invalidates the world matrix; otherwise brings it up to date and
  // returns the stamp it was computed for.
  virtual U64 RefreshWorldMatrix(U32 refresh) = 0;
  // References the new next sibling, releases the old one. IFX_SUCCESS.
  virtual IFXRESULT SetNextSibling(IFXNode* sibling) = 0;
  // Makes the node the last child of the argument (null: a root). A parent
  // that is this node or below it changes nothing (IFX_SUCCESS).
  // IFX_E_NOT_SET_UP without a scene graph or for a parent without one,
  // IFX_E_NULL_ARGUMENT for a parent of another scene graph.
  virtual IFXRESULT SetParent(IFXNode* parent) = 0;
  // Stores the parent link only and invalidates. IFX_SUCCESS.
  virtual IFXRESULT SetParentPointer(IFXNode* parent) = 0;
  // Sets the local translation and invalidates. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetTranslation(const Vector3* translation) = 0;
  // Stores the link, no reference. IFX_SUCCESS.
  virtual IFXRESULT SetPreviousSibling(IFXNode* sibling) = 0;
  // Replaces the list (null allowed). IFX_SUCCESS.
  virtual IFXRESULT SetUserPropertyList(IFXUserPropertyList* list) = 0;
  // Gathers the subtree's collision models into the node's model group;
  // *out = the group, no reference. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP (no
  // group), IFX_W_NO_COLLISION_MODEL (nothing gathered, *out unchanged), the
  // group's failure.
  virtual IFXRESULT GetModelGroup(IFXModelGroup** out) = 0;
  // IFX_E_NO_MEMORY.
  virtual IFXRESULT AddSchedulerEntry(U32 handle, U32 key) = 0;
  // Unregisters and removes the entries with the key; stops at the first
  // failing unregistration and returns it.
  virtual IFXRESULT RemoveSchedulerEntries(U32 key) = 0;
  // Unregisters and removes every entry; the last result.
  virtual IFXRESULT RemoveAllSchedulerEntries() = 0;
  // An object the node points at (its scene graph, a view's root or next
  // view) is being destroyed; the node drops its link and its registry pair.
  virtual IFXRESULT NotifyReferenceDestroyed(IFXBaseInterface* object) = 0;
};
