/*
 * Keeps one ray hit as the setters hand it over and derives two values from it: the normal when
 * the triangle is set, the position each time it is asked for. The position mixes the corners by u
 * and v, so SetHitTriangle and SetHitParameters must both have run before GetHitPosition gives the
 * hit.
 */
#include "CIFXPickObject.h"

#include "IFXOutValue.h"

IFXRESULT CIFXPickObject::GetHitNormal(Vector3* normal) { return IFXCopyOut(m_normal, normal); }

IFXRESULT CIFXPickObject::GetHitPosition(Vector3* position) {
  if (!position) return IFX_E_NULL_ARGUMENT;
  // m_u weighs the second corner, m_v the third, and the first gets the rest: u = 0.25 and v = 0.5
  // give 0.25, 0.25 and 0.5.
  const F32 w = 1.0f - m_u - m_v;
  const Vector3* v = m_vertices;
  m_position.Set(w * v[0].x + m_u * v[1].x + m_v * v[2].x, w * v[0].y + m_u * v[1].y + m_v * v[2].y,
                 w * v[0].z + m_u * v[1].z + m_v * v[2].z);
  *position = m_position;
  return IFX_SUCCESS;
}

IFXRESULT CIFXPickObject::GetHitTriangle(Vector3* vertex0, Vector3* vertex1, Vector3* vertex2) {
  if (!vertex0 || !vertex1 || !vertex2) return IFX_E_NULL_ARGUMENT;
  *vertex0 = m_vertices[0];
  *vertex1 = m_vertices[1];
  *vertex2 = m_vertices[2];
  return IFX_SUCCESS;
}

IFXRESULT CIFXPickObject::SetModel(IFXModel* model) {
  if (!model) return IFX_E_NULL_ARGUMENT;
  m_model = model;
  return IFX_SUCCESS;
}

IFXRESULT CIFXPickObject::SetHitTriangle(const Vector3* vertex0, const Vector3* vertex1, const Vector3* vertex2) {
  if (!vertex0 || !vertex1 || !vertex2) return IFX_E_NULL_ARGUMENT;
  m_vertices[0] = *vertex0;
  m_vertices[1] = *vertex1;
  m_vertices[2] = *vertex2;
  // The order of the corners picks the side: swapping vertex1 and vertex2 turns the normal round.
  m_normal = Cross(Minus(*vertex1, *vertex0), Minus(*vertex2, *vertex0));
  m_normal.Normalize();  // shorter than 0.0001: (0, 0, 0)
  return IFX_SUCCESS;
}

IFXRESULT CIFXPickObject::SetMeshAndFace(U32 mesh, U32 face) {
  m_mesh = mesh;
  m_face = face;
  return IFX_SUCCESS;
}

IFXRESULT CIFXPickObject::SetHitParameters(F32 u, F32 v, F32 distance) {
  m_u = u;
  m_v = v;
  m_distance = distance;
  return IFX_SUCCESS;
}

IFXRESULT CIFXPickObject_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXPickObject>(iid, out); }
