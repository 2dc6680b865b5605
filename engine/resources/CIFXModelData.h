/*
 * Holds one mesh group together with the data that depends on it, such as update records, styles,
 * layer records, bounds and a collision tree. Members in a unique_ptr are owned here, while the
 * owner and the point source are plain pointers. The change flags and both dirty marks start set,
 * so a new instance counts as changed before anything has been stored in it.
 */
#pragma once
// The model data component: the geometry and derived data of one model
// resource or generator.

#include <memory>

#include "AuthorArray.h"
#include "BoundingSphere.h"
#include "CollisionTree.h"
#include "IFXComponent.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXPtr.h"
#include "MeshLayerRecord.h"

// ForgetOwner is not part of IFXModelData, so CIFXModelResource::TakeDataSource has to reach it
// through a dynamic_cast to this class.
class CIFXModelData final : public IFXComponent<CIFXModelData, IFXModelData> {
 public:
  CIFXModelData() = default;
  ~CIFXModelData();

  IFXRESULT GetMeshGroup(IFXMeshGroup** out) override;
  IFXRESULT SetMeshGroup(IFXMeshGroup* group, IFXSceneGraph* sceneGraph) override;
  IFXRESULT GetUpdateRecordGroup(UpdateRecordTable** out) override;
  IFXRESULT SetUpdateRecordGroup(UpdateRecordTable* records) override;
  IFXRESULT GetVertexMap(PairListTableArray** out) override;
  IFXRESULT SetVertexMap(PairListTableArray* map) override;
  IFXRESULT GetMeshLayerRecords(MeshLayerRecord** out) override;
  IFXRESULT GetMeshAdjacency(MeshAdjacency** out) override;
  IFXRESULT SetOwner(IFXModifier* owner) override;
  IFXRESULT GetOwner(IFXModifier** out) override;
  IFXRESULT GetStyle(U32 index, IFXStyle** out) override;
  IFXRESULT GetStylePalette(IFXPalette** out) override;
  IFXRESULT SetStylePalette(IFXPalette* palette) override;
  IFXRESULT InvalidateBounds() override;
  IFXRESULT GetBoundingSphere(BoundingSphere* out) override;
  IFXRESULT SetBoundingSphere(F32 x, F32 y, F32 z, F32 radius) override;
  IFXRESULT SetAutoBounds(U32 autoBounds) override;
  U32 GetDeclarationOption() override;
  IFXRESULT SetDeclarationOption(U32 option) override;
  IFXRESULT ComputeVolumes() override;
  IFXRESULT GetVolumes(F32** out) override;
  IFXRESULT GetScalarA(F32* out) override;
  IFXRESULT SetScalarA(F32 value) override;
  IFXRESULT GetScalarB(F32* out) override;
  IFXRESULT SetScalarB(F32 value) override;
  IFXRESULT GetCollisionTree(CollisionTree** out) override;
  IFXRESULT SetCollisionTree(CollisionTree* tree) override;
  IFXRESULT GetPointSource(PointSource** out) override;
  IFXRESULT SetPointSource(PointSource* source) override;
  IFXRESULT SetCollisionDirty(U32 dirty) override;
  U32 GetChangeFlags() override;
  IFXRESULT SetChangeFlags(U32 flags) override;
  IFXRESULT AddChangeFlags(U32 flags) override;

  // Called by an owner that goes away first, so that no dangling owner is
  // left behind; another modifier's call changes nothing.
  void ForgetOwner(IFXModifier* owner);

 private:
  IFXRESULT ResizeStyles(U32 meshCount, IFXSceneGraph* sceneGraph);
  IFXRESULT MakeLayerRecords();
  IFXRESULT RecomputeBounds();
  IFXRESULT MergeSkeletonBounds();
  IFXRESULT BuildAdjacency(MeshAdjacency** out);

  MeshGroupPtr m_meshGroup;
  std::unique_ptr<UpdateRecordTable> m_updateRecords;
  std::unique_ptr<PairListTableArray> m_vertexMap;
  PointSource* m_pointSource = nullptr;
  IFXPtr<IFXPalette> m_stylePalette;
  // Starts with all bits set so that the first test of any mask reports a change;
  // CIFXModifierUVGenerator's mask 0x21, for example, matches new data.
  U32 m_changeFlags = 0xFFFFFFFFu;
  AuthorArray<MeshLayerRecord> m_layerRecords;
  BoundingSphere m_bounds;  // (0, 0, 0), -1
  U32 m_collisionDirty = 1;
  // Declared after m_meshGroup: members are destroyed in reverse order, so the tree goes while the
  // mesh group member still exists.
  std::unique_ptr<CollisionTree> m_collisionTree;  // over m_meshGroup
  F32 m_scalarA = -0.02f;
  F32 m_scalarB = -0.01f;
  AuthorArray<F32> m_volumes;
  // Not counted: CIFXModelResource holds this object as its data source, and a counted pointer
  // back would form a cycle that keeps both alive.
  IFXModifier* m_owner = nullptr;
  U32 m_boundsDirty = 1;
  U32 m_autoBounds = 1;
  U32 m_declarationOption = 1;
};
