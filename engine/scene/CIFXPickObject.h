#pragma once
// The record of one ray hit of picking: the model (not referenced), the mesh
// and face hit, u, v and the distance along the ray, the hit triangle in the
// model's own coordinates and its unit normal.

#include "IFXComponent.h"
#include "IFXPickObject.h"
#include "Vector3.h"

class CIFXPickObject final : public IFXComponent<CIFXPickObject, IFXPickObject> {
 public:
  IFXRESULT GetHitNormal(Vector3* normal) override;
  IFXRESULT GetHitPosition(Vector3* position) override;
  IFXRESULT GetHitTriangle(Vector3* vertex0, Vector3* vertex1, Vector3* vertex2) override;
  IFXRESULT SetModel(IFXModel* model) override;
  IFXRESULT SetHitTriangle(const Vector3* vertex0, const Vector3* vertex1, const Vector3* vertex2) override;
  IFXRESULT SetMeshAndFace(U32 mesh, U32 face) override;
  IFXRESULT SetHitParameters(F32 u, F32 v, F32 distance) override;
  IFXModel* GetModel() override { return m_model; }
  F32 GetDistance() override { return m_distance; }
  F32 GetU() override { return m_u; }
  F32 GetV() override { return m_v; }
  U32 GetMeshNumber() override { return m_mesh; }
  U32 GetFaceNumber() override { return m_face; }

 private:
  Vector3 m_position;
  Vector3 m_normal;
  Vector3 m_vertices[3];
  IFXModel* m_model = nullptr;
  U32 m_mesh = 0;
  U32 m_face = 0;
  F32 m_u = 0.0f;
  F32 m_v = 0.0f;
  F32 m_distance = 0.0f;
};
