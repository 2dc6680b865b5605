#pragma once
// The data source of a model resource or generator: it owns the compiled
// geometry (mesh group, resolution update records, the compiler's vertex map,
// per-mesh texture-layer records) and keeps the style palette, the bounds,
// the per-mesh volumes, the collision tree and the change flags. The objects
// handed out are the model data's own (no reference, except for interfaces).

#include "IFXBaseInterface.h"

class CollisionTree;
class IFXMeshGroup;
class IFXModifier;
class IFXPalette;
class IFXSceneGraph;
class IFXStyle;
class MeshAdjacency;
class PairListTableArray;
class UpdateRecordTable;
struct BoundingSphere;
struct MeshLayerRecord;
struct PointSource;

inline constexpr IFXIID IID_IFXModelData{"fc01da02-0c4a-11d4-8479-00a0c939b104"};

class IFXModelData : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModelData;

  // Every getter with a null out returns IFX_E_NULL_ARGUMENT.

  // The mesh group (null when there is none).
  virtual IFXRESULT GetMeshGroup(IFXMeshGroup** out) = 0;
  // Takes the group (freeing a different one held before, and the vertex
  // map), resizes the styles to its mesh count and makes one layer record per
  // mesh. IFX_E_NULL_ARGUMENT for a null scene graph (the group is still
  // taken); a style's failure; IFX_E_NO_MEMORY (no layer records).
  virtual IFXRESULT SetMeshGroup(IFXMeshGroup* group, IFXSceneGraph* sceneGraph) = 0;
  // The resolution update records (null when there are none).
  virtual IFXRESULT GetUpdateRecordGroup(UpdateRecordTable** out) = 0;
  // Takes the records, freeing different ones held before.
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetUpdateRecordGroup(UpdateRecordTable* records) = 0;
  // The compiler's vertex map (null when there is none).
  virtual IFXRESULT GetVertexMap(PairListTableArray** out) = 0;
  // Takes the map (null accepted), freeing a different one held before.
  virtual IFXRESULT SetVertexMap(PairListTableArray* map) = 0;
  // One record per mesh of the group (null before a mesh group).
  virtual IFXRESULT GetMeshLayerRecords(MeshLayerRecord** out) = 0;
  // The group's adjacency, brought to the owner's current resolution; built
  // from positions when the group has none and there are no update records
  // (null and IFX_SUCCESS when there are records but no adjacency).
  // IFX_E_NULL_ARGUMENT also without a mesh group; the build's failure.
  virtual IFXRESULT GetMeshAdjacency(MeshAdjacency** out) = 0;
  // The modifier holding this model data, kept without a reference.
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetOwner(IFXModifier* owner) = 0;
  virtual IFXRESULT GetOwner(IFXModifier** out) = 0;
  // Style palette entry `index` as IFXStyle, with a reference.
  // IFX_E_NOT_SET_UP without a style palette; the palette's failure.
  virtual IFXRESULT GetStyle(U32 index, IFXStyle** out) = 0;
  // The style palette, made on first use, with a reference. The palette's
  // creation failure.
  virtual IFXRESULT GetStylePalette(IFXPalette** out) = 0;
  // Keeps the palette with a reference. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetStylePalette(IFXPalette* palette) = 0;
  // The bounding sphere is recomputed at the next GetBoundingSphere.
  virtual IFXRESULT InvalidateBounds() = 0;
  // The sphere around the current geometry (and the skeleton's bones).
  // IFX_E_NULL_ARGUMENT for a null out or a sphere that cannot be computed,
  // IFX_E_NO_MEMORY (the sphere is computed again at the next call).
  virtual IFXRESULT GetBoundingSphere(BoundingSphere* out) = 0;
  // Stores the sphere as up to date.
  virtual IFXRESULT SetBoundingSphere(F32 x, F32 y, F32 z, F32 radius) = 0;
  // 0 stops GetBoundingSphere from recomputing.
  virtual IFXRESULT SetAutoBounds(U32 autoBounds) = 0;
  // The option the progressive-geometry declaration carries (1 at creation).
  virtual U32 GetDeclarationOption() = 0;
  virtual IFXRESULT SetDeclarationOption(U32 option) = 0;
  // One volume per mesh from the current faces. IFX_E_NOT_SET_UP without a
  // mesh group, IFX_E_NO_MEMORY.
  virtual IFXRESULT ComputeVolumes() = 0;
  // The volumes (one F32 per mesh), computed when absent or made for another
  // mesh count. IFX_E_NO_MEMORY, IFX_E_GENERAL when they cannot be computed
  // otherwise.
  virtual IFXRESULT GetVolumes(F32** out) = 0;
  // Two values kept for the caller.
  virtual IFXRESULT GetScalarA(F32* out) = 0;
  virtual IFXRESULT SetScalarA(F32 value) = 0;
  virtual IFXRESULT GetScalarB(F32* out) = 0;
  virtual IFXRESULT SetScalarB(F32 value) = 0;
  // The collision tree of the meshes (the model data's own; null when they
  // have no faces), built again first when the mesh group or the update
  // records were replaced (or SetCollisionDirty(1)). The build's failure
  // (IFX_E_NULL_ARGUMENT without a mesh group); IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetCollisionTree(CollisionTree** out) = 0;
  // Takes the tree over (a different one held before is destroyed).
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetCollisionTree(CollisionTree* tree) = 0;
  // Points that stand in for the meshes when the bounds are computed (not
  // owned).
  virtual IFXRESULT GetPointSource(PointSource** out) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetPointSource(PointSource* source) = 0;
  // 1: the collision tree is rebuilt at its next request.
  virtual IFXRESULT SetCollisionDirty(U32 dirty) = 0;
  // The change-flag word (0: up to date; 0xFFFFFFFF at creation).
  virtual U32 GetChangeFlags() = 0;
  virtual IFXRESULT SetChangeFlags(U32 flags) = 0;
  // ORs `flags` into the word.
  virtual IFXRESULT AddChangeFlags(U32 flags) = 0;
};
