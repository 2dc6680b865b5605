#include "BoundingSphere.h"

void BoundingSphere::Merge(const BoundingSphere* other) {
  if (!other || other->IsEmpty()) return;
  if (IsEmpty()) {
    *this = *other;
    return;
  }
  Vector3 d = centre;
  d.Subtract(other->centre);
  const F32 length = d.CalcMagnitude();
  if (length + other->radius <= radius) return;  // other lies inside
  if (length + radius < other->radius) {         // this lies inside
    *this = *other;
    return;
  }
  if (length == 0.0f) return;
  // The new sphere touches the far sides of both along the line of centres.
  const F32 k = (radius - other->radius) / length;
  Vector3 shift = d;
  shift.Scale(k);
  shift.Add(d);
  shift.Scale(0.5f);
  centre = other->centre;
  centre.Add(shift);
  radius = (radius + other->radius + length) * 0.5f;
}
