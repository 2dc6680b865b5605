#pragma once
// The record of one ray hit that picking hands back: the model, the mesh and
// face hit, the barycentric position and distance along the ray, the hit
// triangle (in the model's own coordinates) and its unit normal.

#include "IFXBaseInterface.h"

class IFXModel;
struct Vector3;

inline constexpr IFXIID IID_IFXPickObject{"27b05179-95fe-4df7-abed-e670d7998b6a"};

class IFXPickObject : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXPickObject;

  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetHitNormal(Vector3* normal) = 0;
  // (1 - u - v) vertex 0 + u vertex 1 + v vertex 2, in model coordinates.
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetHitPosition(Vector3* position) = 0;
  // IFX_E_NULL_ARGUMENT (nothing copied).
  virtual IFXRESULT GetHitTriangle(Vector3* vertex0, Vector3* vertex1, Vector3* vertex2) = 0;
  // Stored without a reference. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetModel(IFXModel* model) = 0;
  // Also the normal: (v1 - v0) x (v2 - v0) normalised, (0, 0, 0) when
  // shorter than 0.0001. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetHitTriangle(const Vector3* vertex0, const Vector3* vertex1, const Vector3* vertex2) = 0;
  virtual IFXRESULT SetMeshAndFace(U32 mesh, U32 face) = 0;
  // u and v weigh vertex 1 and vertex 2.
  virtual IFXRESULT SetHitParameters(F32 u, F32 v, F32 distance) = 0;
  // No reference.
  virtual IFXModel* GetModel() = 0;
  virtual F32 GetDistance() = 0;
  virtual F32 GetU() = 0;
  virtual F32 GetV() = 0;
  virtual U32 GetMeshNumber() = 0;
  virtual U32 GetFaceNumber() = 0;
};
