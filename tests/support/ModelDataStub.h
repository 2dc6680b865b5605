/*
 * Supplies stateless defaults for the whole interface, so code under test that reaches an
 * operation its fake did not override gets an error result, or 0 where the return type is a plain
 * U32. Nothing is stored and no argument is read, so a fake that needs a value to survive from a
 * setter to its getter must override both and hold the value itself.
 */
#pragma once
// Every IFXModelData operation answering IFX_E_NOT_SUPPORTED (or 0), for
// fakes that override only what their test needs:
//
//   class FakeData final : public IFXComponent<FakeData, ModelDataStub> {
//    public:
//     using Answered = IFXInterfaceList<IFXModelData>;
//     ...
//   };

#include "IFXModelData.h"

class ModelDataStub : public IFXModelData {
 public:
  // Leaves the output pointer unwritten, as do the other getters here that take one. A caller has
  // to check the result before using its variable, which may still be uninitialized.
  IFXRESULT GetMeshGroup(IFXMeshGroup**) override { return IFX_E_NOT_SUPPORTED; }
  // The passed objects are neither kept nor released, so their ownership is unchanged by the call.
  IFXRESULT SetMeshGroup(IFXMeshGroup*, IFXSceneGraph*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetUpdateRecordGroup(UpdateRecordTable**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetUpdateRecordGroup(UpdateRecordTable*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetVertexMap(PairListTableArray**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetVertexMap(PairListTableArray*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetMeshLayerRecords(MeshLayerRecord**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetMeshAdjacency(MeshAdjacency**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetOwner(IFXModifier*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetOwner(IFXModifier**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetStyle(U32, IFXStyle**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetStylePalette(IFXPalette**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetStylePalette(IFXPalette*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT InvalidateBounds() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBoundingSphere(BoundingSphere*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBoundingSphere(F32, F32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetAutoBounds(U32) override { return IFX_E_NOT_SUPPORTED; }
  // Has no error channel: 0 here may mean unsupported or a real option of 0.
  U32 GetDeclarationOption() override { return 0; }
  IFXRESULT SetDeclarationOption(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ComputeVolumes() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetVolumes(F32**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetScalarA(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetScalarA(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetScalarB(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetScalarB(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetCollisionTree(CollisionTree**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetCollisionTree(CollisionTree*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetPointSource(PointSource**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetPointSource(PointSource*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetCollisionDirty(U32) override { return IFX_E_NOT_SUPPORTED; }
  // Stays 0 even after SetChangeFlags or AddChangeFlags, which reject their argument. A test that
  // watches for changes must override this together with the calls that set the flags.
  U32 GetChangeFlags() override { return 0; }
  IFXRESULT SetChangeFlags(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AddChangeFlags(U32) override { return IFX_E_NOT_SUPPORTED; }
};
