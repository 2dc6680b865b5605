#pragma once
// One contact found by the collision step: the two models, the sub-step in
// which they touched, the contact time inside it, the transforms at which the
// two no longer overlap, the contact point and a contact normal per model.
// Transforms travel as two Matrix4x4 in a row, model 0's first. While the
// pair is swapped, "first" and "second" name model 1 and model 0.

#include "IFXBaseInterface.h"

class IFXModel;
class Matrix4x4;
struct CollisionBox;
struct Vector3;

// The same value as the pair list's identifier.
inline constexpr IFXIID IID_IFXModelPair{"b800cf31-0043-11d4-94ce-00a0c9a0fbae"};

class IFXModelPair : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModelPair;

  // The contact point and both normals from the two trees' contact records;
  // with `motionGiven` the two directions are `directions`, else they are the
  // records' motion from `previous` to `current`. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT ComputeMeshContact(U32 motionGiven, Vector3* directions, const Matrix4x4* previous,
                                       const Matrix4x4* current) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetContactPoint(Vector3* point) = 0;
  // The first model's normal. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetContactNormal(Vector3* normal) = 0;
  // No reference. IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE for an index above 1.
  virtual IFXRESULT GetModel(U32 index, IFXModel** model) = 0;
  // Both, no reference. A null pointer gives IFX_E_NULL_ARGUMENT (the other
  // is still filled).
  virtual IFXRESULT GetModels(IFXModel** first, IFXModel** second) = 0;
  // The model's collision object takes the pair's resolved transform of that
  // model (0 or 1). IFX_E_NOT_SET_UP without a collision object.
  virtual IFXRESULT ApplyTransform(U32 index) = 0;
  // Both models; nothing is applied when either has no collision object
  // (IFX_E_NOT_SET_UP).
  virtual IFXRESULT ApplyTransforms() = 0;
  // The contact computations of one sub-step, from the models' transforms
  // at its start (`previous`) and end (`current`). Each fails with
  // IFX_E_NOT_SET_UP without both collision objects, or with its test's
  // failure.
  // Boxes: the root boxes of the box test (own coordinates, minimum and
  // maximum, model 0's first).
  virtual IFXRESULT ContactBox(const Matrix4x4* previous, const Matrix4x4* current, const CollisionBox* boxes) = 0;
  // A sphere against a box: model 0 is the sphere, model 1 when `swapped`.
  virtual IFXRESULT ContactSphereBox(const Matrix4x4* previous, const Matrix4x4* current,
                                     const F32* squaredDisplacements, F32 radius, U32 swapped) = 0;
  virtual IFXRESULT ContactMesh(const Matrix4x4* previous, const Matrix4x4* current) = 0;
  virtual IFXRESULT ContactSphere(const Matrix4x4* previous, const Matrix4x4* current,
                                  const F32* squaredDisplacements, const F32* radii) = 0;
  // References both models and takes their response words and collision
  // trees. IFX_E_NULL_ARGUMENT, IFX_E_GENERAL (no collision object),
  // IFX_E_NOT_SET_UP (no attached object or data source).
  virtual IFXRESULT SetModels(IFXModel* model0, IFXModel* model1) = 0;
  // The sub-step (ms).
  virtual IFXRESULT SetTimes(F32 start, F32 end) = 0;
  // IFX_E_OUT_OF_RANGE for an index above 1.
  virtual IFXRESULT SetResponse(U32 index, U32 response) = 0;
  // The response word of model 0 or 1. IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetResponse(U32 index, U32* response) = 0;
  // IFX_E_NULL_ARGUMENT; IFX_E_NOT_SET_UP until computed.
  virtual IFXRESULT GetContactTime(U32* time) = 0;
  virtual U32 GetUserWord() = 0;
  virtual IFXRESULT SetUserWord(U32 word) = 0;
  virtual IFXRESULT SetSwapped(U32 swapped) = 0;
};
