#pragma once
// What a model takes part in collision through: the object whose pointer the
// model keeps as its collision word (IFXModel::GetCollisionFlag). It is
// called on that pointer without a query, so it has no identifier. In this
// system no component implements it; these are the operations the collision
// code relies on, in table order.

#include "IFXBaseInterface.h"

class IFXModifier;
class Matrix4x4;
struct Vector3;

// How a model answers contact: by its sphere, its tree's root box, or its
// triangles.
enum CollisionResponseKind : U32 { kCollisionSphere = 0, kCollisionBox = 1, kCollisionMesh = 2 };

class IFXCollisionObject : public IFXBaseInterface {
 public:
  // The modifier it drives, without a reference; its data source is the
  // model's IFXModelData. Null when none.
  virtual IFXModifier* GetAttachedObject() = 0;
  // Brings the object's own state up to date before it first takes part.
  virtual IFXRESULT UpdateState() = 0;
  // The centre of the collision sphere in the model's own coordinates.
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSphereCentre(Vector3* centre) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetCurrentTransform(Matrix4x4* transform) = 0;
  virtual IFXRESULT GetPreviousTransform(Matrix4x4* transform) = 0;
  // The transform at `fraction` (0 previous, 1 current) of the way between
  // the two. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT InterpolateTransform(F32 fraction, const Matrix4x4* previous, const Matrix4x4* current,
                                         Matrix4x4* out) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetCurrentTransform(const Matrix4x4* transform) = 0;
  virtual IFXRESULT SetPreviousTransform(const Matrix4x4* transform) = 0;
  // CollisionResponseKind.
  virtual U32 GetResponseKind() = 0;
  // 0: the model takes no part.
  virtual U32 GetEnableFlag() = 0;
  // Non-zero: no contact response ever moves the model.
  virtual U32 GetHoldFlag() = 0;
  // 0 until the end of the model's first step.
  virtual U32 GetActiveFlag() = 0;
  // Copied into a model pair when the pair is formed.
  virtual U32 GetResponseFlag() = 0;
  virtual IFXRESULT SetActiveFlag(U32 active) = 0;
};
