#pragma once
// One contact of the collision step: two models (referenced), the sub-step in
// which they touched, the contact time found inside it by backing off along
// the sub-step, the transforms at which they no longer overlap, the contact
// point and a normal per model. While swapped, "first" and "second" present
// model 1 and model 0.

#include "IFXComponent.h"
#include "IFXModel.h"
#include "IFXModelPair.h"
#include "IFXPtr.h"
#include "Matrix4x4.h"
#include "Vector3.h"

class CollisionTree;
class IFXCollisionObject;

class CIFXModelPair final : public IFXComponent<CIFXModelPair, IFXModelPair> {
 public:
  static constexpr U32 kUnsetTime = 0xFFFFFFFFu;

  IFXRESULT ComputeMeshContact(U32 motionGiven, Vector3* directions, const Matrix4x4* previous,
                               const Matrix4x4* current) override;
  IFXRESULT GetContactPoint(Vector3* point) override;
  IFXRESULT GetContactNormal(Vector3* normal) override;
  IFXRESULT GetModel(U32 index, IFXModel** model) override;
  IFXRESULT GetModels(IFXModel** first, IFXModel** second) override;
  IFXRESULT ApplyTransform(U32 index) override;
  IFXRESULT ApplyTransforms() override;
  IFXRESULT ContactBox(const Matrix4x4* previous, const Matrix4x4* current, const CollisionBox* boxes) override;
  IFXRESULT ContactSphereBox(const Matrix4x4* previous, const Matrix4x4* current, const F32* squaredDisplacements,
                             F32 radius, U32 swapped) override;
  IFXRESULT ContactMesh(const Matrix4x4* previous, const Matrix4x4* current) override;
  IFXRESULT ContactSphere(const Matrix4x4* previous, const Matrix4x4* current, const F32* squaredDisplacements,
                          const F32* radii) override;
  IFXRESULT SetModels(IFXModel* model0, IFXModel* model1) override;
  IFXRESULT SetTimes(F32 start, F32 end) override;
  IFXRESULT SetResponse(U32 index, U32 response) override;
  IFXRESULT GetResponse(U32 index, U32* response) override;
  IFXRESULT GetContactTime(U32* time) override;
  U32 GetUserWord() override { return m_userWord; }
  IFXRESULT SetUserWord(U32 word) override;
  IFXRESULT SetSwapped(U32 swapped) override;

  // What the computations found.
  const Matrix4x4& GetResolvedTransform(U32 index) const { return m_resolved[index]; }
  const Vector3& GetNormal(U32 index) const { return m_normals[index]; }

 private:
  // The back-off search shared by the contact computations: with the models
  // at rest the contact is the end of the sub-step; otherwise the fraction
  // steps back from 0.8 by 0.2 while `test` (run on trees placed at the
  // fraction) still reports contact, at most five times.
  template <class Test>
  IFXRESULT BackOff(const Matrix4x4* previous, const Matrix4x4* current, bool atRest, Test test);
  IFXRESULT Objects(IFXCollisionObject* (&objects)[2]);
  void SetAtRest(const Matrix4x4* current);
  // Each model's normal is its own motion over the sub-step, or the other's
  // reversed when it did not move.
  void MotionNormals(const Matrix4x4* previous, const Matrix4x4* current, const F32* squaredDisplacements);
  U32 Presented(U32 position) const { return m_swapped != 0 ? 1 - position : position; }

  U32 m_userWord = 0;
  CollisionTree* m_trees[2] = {nullptr, nullptr};  // the models' data's
  Vector3 m_contactPoint;
  Vector3 m_normals[2];
  Matrix4x4 m_resolved[2];
  IFXPtr<IFXModel> m_models[2];
  U32 m_swapped = 0;
  U32 m_responses[2] = {0, 0};
  F32 m_start = 0.0f;
  F32 m_end = 0.0f;
  U32 m_contactTime = kUnsetTime;
};
