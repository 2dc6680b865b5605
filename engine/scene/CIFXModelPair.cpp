/*
 * Works out when, where and along which normals two colliding models touch within one sub-step,
 * and keeps the result for later queries. SetModels and SetTimes supply the collision trees and
 * the time span. A contact computation then runs BackOff, which places both models at earlier and
 * earlier fractions of the sub-step until its test reports no overlap. This leaves the transforms
 * in m_resolved and the time in m_contactTime, from which the contact point and, for most shapes,
 * the normals are derived. ApplyTransform and ApplyTransforms write the resolved transforms back
 * to the collision objects, so they belong after a computation.
 */
#include "CIFXModelPair.h"

#include <cfloat>
#include <cmath>

#include "BoundingSphere.h"
#include "CollisionObjects.h"
#include "CollisionTree.h"
#include "IFXCollisionObject.h"
#include "IFXOutValue.h"

namespace {

constexpr F32 kAtRestEntry = 0.0001f;
// Compared mostly with squared lengths, where it stands for a distance of 0.001. BackOff also uses
// it to catch the rounding residue of its fraction.
constexpr F32 kStill = 1e-6f;
constexpr F32 kShort = 0.0001f;
constexpr F32 kFlatBoxExtent = 10.0f;
// Tied to the start of 0.8 and the step of 0.2 in BackOff: five attempts are just enough to reach
// fraction 0.
constexpr U32 kAttempts = 5;

Vector3 Times(const Vector3& a, F32 s) { return {a.x * s, a.y * s, a.z * s}; }

Vector3 Normalised(const Vector3& v) {
  const F32 length = std::sqrt(Dot(v, v));
  // A vector shorter than kShort becomes exactly zero instead of being divided by a tiny length.
  // ComputeMeshContact depends on that exact zero to recognise a missing direction.
  return length < kShort ? Vector3{} : Times(v, 1.0f / length);
}

Vector3 Translation(const Matrix4x4& m) { return m.GetColumn(3); }

F32 Component(const Vector4& v, U32 axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
F32 Component(const Vector3& v, U32 axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Both models' previous transforms within 0.0001 of their current ones,
// entry by entry.
bool AtRest(const Matrix4x4* previous, const Matrix4x4* current) {
  for (U32 k = 0; k < 2; ++k) {
    for (U32 e = 0; e < 16; ++e) {
      // The negated comparison makes a NaN entry count as movement, so such a pair goes through
      // the search rather than being taken as resting.
      if (!(std::fabs(previous[k].m[e] - current[k].m[e]) <= kAtRestEntry)) return false;
    }
  }
  return true;
}

// Milliseconds truncated to an unsigned integer; what cannot be one becomes
// the nearest that can (never the "unset" value).
U32 Milliseconds(F32 time) {
  // Catches NaN as well as zero and negative times, none of which may reach the cast below.
  if (!(time > 0.0f)) return 0;
  // The literal rounds to 2^32 as a float, so every value that passes fits in 32 bits. The cap is
  // one below kUnsetTime because GetContactTime would otherwise report a huge time as not set up.
  if (!(time < 4294967295.0f)) return 0xFFFFFFFEu;
  return static_cast<U32>(time);
}

// The eight corners of a box, each axis without extent widened to [-10, 10].
void Corners(const CollisionBox& box, Vector3 (&corners)[8]) {
  F32 low[3], high[3];
  for (U32 k = 0; k < 3; ++k) {
    low[k] = Component(box.minimum, k);
    high[k] = Component(box.maximum, k);
    if (low[k] == high[k]) low[k] = -kFlatBoxExtent, high[k] = kFlatBoxExtent;
  }
  // The bits of c choose low or high for x, y and z, so corner 5 is high x, low y, high z. Corner
  // 0 is all low and corner 7 all high, and BoxContactPoint takes the centre and the extents from
  // those two.
  for (U32 c = 0; c < 8; ++c) corners[c].Set(c & 1 ? high[0] : low[0], c & 2 ? high[1] : low[1], c & 4 ? high[2] : low[2]);
}

// The corner of `other` (placed by `otherMatrix`) with the smallest positive
// distance in front of a face plane of `box` (placed by `boxMatrix`: centre
// by the whole matrix, the orthonormal frame as axes, half extents times the
// scale factors). False when every corner lies behind every plane.
bool BoxContactPoint(const CollisionBox& box, const Matrix4x4& boxMatrix, const CollisionBox& other,
                     const Matrix4x4& otherMatrix, Vector3* point) {
  Vector3 corners[8];
  Corners(box, corners);
  const Vector3 centre = boxMatrix.TransformPoint(Times(Plus(corners[0], corners[7]), 0.5f));
  Vector3 axes[3];
  F32 half[3];
  for (U32 k = 0; k < 3; ++k) {
    Vector3 column = boxMatrix.GetColumn(k);
    const F32 length = std::sqrt(Dot(column, column));
    // Removes the parts along the axes already built, so that a sheared matrix still yields
    // perpendicular axes. The length was taken before this step and therefore remains the scale of
    // the original column.
    for (U32 before = 0; before < k; ++before) column = Minus(column, Times(axes[before], Dot(column, axes[before])));
    axes[k] = Normalised(column);
    const F32 size = Component(corners[7], k) - Component(corners[0], k);
    // A column length below 1 counts as 1. An extent of 4 with a column length of 3 gives a half
    // extent of 6, and with a length of 0.5 it gives 2.
    half[k] = size / 2.0f * (length < 1.0f ? 1.0f : length);
  }
  Vector3 otherCorners[8];
  Corners(other, otherCorners);
  F32 best = FLT_MAX;
  bool found = false;
  for (const Vector3& corner : otherCorners) {
    const Vector3 placed = otherMatrix.TransformPoint(corner);
    for (U32 k = 0; k < 3; ++k) {
      const F32 s = Dot(Minus(placed, centre), axes[k]);
      // Distances in front of the two opposite faces on this axis. With s = 3 and a half extent of
      // 2 they are 1 and -5, and only the positive one can become the best.
      for (const F32 distance : {s - half[k], -s - half[k]}) {
        if (distance > 0.0f && distance < best) {
          best = distance;
          *point = placed;
          found = true;
        }
      }
    }
  }
  return found;
}

// The records of a tree's side list after the ones at its head whose point
// is (nearly) the origin, and their count.
const ContactRecord* UsableRecords(CollisionTree* tree, U32 side, U32* count) {
  // A missing tree is treated like an empty list, so callers get null and a count of 0.
  const ContactRecord* record = tree ? tree->GetContacts(side) : nullptr;
  auto nearOrigin = [](const Vector3& p) {
    return std::fabs(p.x) < kShort && std::fabs(p.y) < kShort && std::fabs(p.z) < kShort;
  };
  while (record && nearOrigin(record->points[0])) record = record->next;
  *count = 0;
  // Only the head of the list is filtered; a record near the origin further along is still counted
  // and still visited by the callers.
  for (const ContactRecord* r = record; r; r = r->next) ++*count;
  return record;
}

}  // namespace

// ---------------------------------------------------------------------------
// Models and words

IFXRESULT CIFXModelPair::SetModels(IFXModel* model0, IFXModel* model1) {
  // Checked before anything is stored, so a null argument leaves the pair as it was.
  if (!model0 || !model1) return IFX_E_NULL_ARGUMENT;
  m_models[0] = IFXPtr<IFXModel>(model0);
  m_models[1] = IFXPtr<IFXModel>(model1);
  IFXRESULT result = IFX_SUCCESS;
  for (U32 k = 0; k < 2 && IFXSUCCESS(result); ++k) {
    m_trees[k] = nullptr;
    IFXCollisionObject* object = collision_objects::Of(m_models[k].Get());
    if (!object) return IFX_E_GENERAL;
    // The object's flag is only the starting value; a later SetResponse replaces it for this pair
    // without touching the object.
    m_responses[k] = object->GetResponseFlag();
    result = collision_objects::TreeOf(*object, &m_trees[k]);
  }
  return result;
}

IFXRESULT CIFXModelPair::SetTimes(F32 start, F32 end) {
  // Must be set before a contact computation, since BackOff turns its fraction into a time between
  // these two values.
  m_start = start;
  m_end = end;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelPair::SetResponse(U32 index, U32 response) {
  // The index here follows the stored order of the models and ignores m_swapped, unlike GetModel
  // and GetModels.
  if (index > 1) return IFX_E_OUT_OF_RANGE;
  m_responses[index] = response;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelPair::GetResponse(U32 index, U32* response) {
  if (!response) return IFX_E_NULL_ARGUMENT;
  if (index > 1) return IFX_E_OUT_OF_RANGE;
  *response = m_responses[index];
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelPair::GetContactTime(U32* time) {
  if (!time) return IFX_E_NULL_ARGUMENT;
  if (m_contactTime == kUnsetTime) return IFX_E_NOT_SET_UP;
  *time = m_contactTime;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelPair::SetUserWord(U32 word) {
  m_userWord = word;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelPair::SetSwapped(U32 swapped) {
  m_swapped = swapped;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelPair::GetContactPoint(Vector3* point) { return IFXCopyOut(m_contactPoint, point); }

// Gives the normal of the model presented first, so swapping the pair switches to the other
// model's normal.
IFXRESULT CIFXModelPair::GetContactNormal(Vector3* normal) { return IFXCopyOut(m_normals[Presented(0)], normal); }

IFXRESULT CIFXModelPair::GetModel(U32 index, IFXModel** model) {
  if (!model) return IFX_E_NULL_ARGUMENT;
  if (index > 1) return IFX_E_OUT_OF_RANGE;
  *model = m_models[Presented(index)].Get();
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelPair::GetModels(IFXModel** first, IFXModel** second) {
  // Each output that is given gets filled even when the other is null, although the call then
  // returns an error.
  if (first) *first = m_models[Presented(0)].Get();
  if (second) *second = m_models[Presented(1)].Get();
  return first && second ? IFX_SUCCESS : IFX_E_NULL_ARGUMENT;
}

IFXRESULT CIFXModelPair::ApplyTransform(U32 index) {
  if (index > 1) return IFX_E_OUT_OF_RANGE;
  IFXCollisionObject* object = collision_objects::Of(m_models[index].Get());
  if (!object) return IFX_E_NOT_SET_UP;
  // Uses the stored order, not the presented one: index 0 is model 0 even while the pair is
  // swapped.
  return object->SetCurrentTransform(&m_resolved[index]);
}

IFXRESULT CIFXModelPair::ApplyTransforms() {
  IFXCollisionObject* objects[2] = {nullptr, nullptr};
  const IFXRESULT result = Objects(objects);
  if (IFXFAILURE(result)) return result;
  const IFXRESULT first = objects[0]->SetCurrentTransform(&m_resolved[0]);
  // Runs even if the first call failed, so one model's failure does not keep the other from its
  // resolved transform. The first failure is the one returned.
  const IFXRESULT second = objects[1]->SetCurrentTransform(&m_resolved[1]);
  return IFXFAILURE(first) ? first : second;
}

IFXRESULT CIFXModelPair::Objects(IFXCollisionObject* (&objects)[2]) {
  for (U32 k = 0; k < 2; ++k) {
    objects[k] = collision_objects::Of(m_models[k].Get());
    if (!objects[k]) return IFX_E_NOT_SET_UP;
  }
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Contact computations

void CIFXModelPair::SetAtRest(const Matrix4x4* current) {
  // Without motion there is no direction to back off along, so the contact is put at the end of
  // the sub-step with fixed opposite normals on the z axis and the current transforms as the
  // resolved ones.
  m_contactTime = Milliseconds(m_end);
  m_normals[0].Set(0.0f, 0.0f, 1.0f);
  m_normals[1].Set(0.0f, 0.0f, -1.0f);
  m_contactPoint = Times(Plus(Translation(current[0]), Translation(current[1])), 0.5f);
  m_resolved[0] = current[0];
  m_resolved[1] = current[1];
}

template <class Test>
IFXRESULT CIFXModelPair::BackOff(const Matrix4x4* previous, const Matrix4x4* current, bool atRest, Test test) {
  IFXCollisionObject* objects[2] = {nullptr, nullptr};
  IFXRESULT result = Objects(objects);
  if (IFXFAILURE(result)) return result;
  if (atRest) {
    SetAtRest(current);
    return IFX_SUCCESS;
  }
  F32 fraction = 0.8f;
  for (U32 attempt = 0; attempt < kAttempts; ++attempt) {
    // Recomputed on each attempt so that the time always belongs to the same fraction as
    // m_resolved. For a sub-step from 0 to 10 the attempts give about 8, 6, 4, 2 and 0.
    m_contactTime = Milliseconds(m_start + (m_end - m_start) * fraction);
    for (U32 k = 0; k < 2 && IFXSUCCESS(result); ++k) {
      result = objects[k]->InterpolateTransform(fraction, &previous[k], &current[k], &m_resolved[k]);
    }
    if (IFXSUCCESS(result)) result = test();
    if (IFXFAILURE(result)) return result;
    // The test's result carries two meanings: a failure has already returned above, zero means the
    // models are apart, and another success value means they still overlap.
    if (result == 0) break;
    fraction -= 0.2f;
    // Repeated subtraction of 0.2 may leave a tiny residue; snapping it makes the last attempt use
    // exactly the start of the sub-step. If that attempt still overlaps, its transforms and time
    // are kept and the call succeeds.
    if (fraction < kStill) fraction = 0.0f;
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelPair::ContactBox(const Matrix4x4* previous, const Matrix4x4* current, const CollisionBox* boxes) {
  if (!previous || !current || !boxes) return IFX_E_NULL_ARGUMENT;
  const IFXRESULT result = BackOff(previous, current, AtRest(previous, current), [&]() -> IFXRESULT {
    if (!m_trees[0] || !m_trees[1]) return IFX_E_NOT_SET_UP;
    m_trees[0]->SetTransform(0, &m_resolved[0]);
    m_trees[1]->SetTransform(1, &m_resolved[1]);
    return m_trees[0]->TestBoxes(m_trees[1], nullptr);
  });
  // A resting pair leaves here so that the midpoint chosen by SetAtRest is not overwritten by a
  // corner.
  if (IFXFAILURE(result) || AtRest(previous, current)) return result;
  Vector3 point;
  if (BoxContactPoint(boxes[0], m_resolved[0], boxes[1], m_resolved[1], &point)) m_contactPoint = point;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelPair::ContactSphereBox(const Matrix4x4* previous, const Matrix4x4* current,
                                          const F32* squaredDisplacements, F32 radius, U32 swapped) {
  if (!previous || !current || !squaredDisplacements) return IFX_E_NULL_ARGUMENT;
  // This argument tells which model is the sphere and is independent of m_swapped. With 1, model 1
  // is the sphere and model 0 the box.
  const U32 sphere = swapped != 0 ? 1 : 0;
  const U32 box = 1 - sphere;
  const bool atRest = AtRest(previous, current);
  const IFXRESULT result = BackOff(previous, current, atRest, [&]() -> IFXRESULT {
    if (!m_trees[0] || !m_trees[1]) return IFX_E_NOT_SET_UP;
    // The box's tree runs the test, so it takes side 0 and the sphere's tree side 1, whatever
    // their order in the pair.
    m_trees[box]->SetTransform(0, &m_resolved[box]);
    m_trees[sphere]->SetTransform(1, &m_resolved[sphere]);
    F32 distance = 0.0f;
    return m_trees[box]->TestSphere(m_trees[sphere], radius * radius, &distance);
  });
  if (IFXFAILURE(result) || atRest) return result;
  MotionNormals(previous, current, squaredDisplacements);
  BoundingSphere bounds;
  m_models[sphere]->GetBoundingSphere(&bounds);
  m_contactPoint = Plus(bounds.centre, Times(m_normals[sphere], radius));
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelPair::ContactSphere(const Matrix4x4* previous, const Matrix4x4* current,
                                       const F32* squaredDisplacements, const F32* radii) {
  if (!previous || !current || !squaredDisplacements || !radii) return IFX_E_NULL_ARGUMENT;
  IFXCollisionObject* objects[2] = {nullptr, nullptr};
  Objects(objects);  // BackOff fails without both
  // Judged by displacement alone, unlike the other computations: spheres that merely turn in place
  // count as resting. Both values are squared lengths.
  const bool atRest = squaredDisplacements[0] < kStill && squaredDisplacements[1] < kStill;
  const IFXRESULT result = BackOff(previous, current, atRest, [&]() -> IFXRESULT {
    Vector3 centres[2];
    for (U32 k = 0; k < 2; ++k) {
      const IFXRESULT read = objects[k]->GetSphereCentre(&centres[k]);
      if (IFXFAILURE(read)) return read;
      centres[k] = m_resolved[k].TransformPoint(centres[k]);
    }
    const Vector3 between = Minus(centres[1], centres[0]);
    const F32 reach = radii[0] + radii[1];
    // Strict, so spheres that just touch count as apart and end the search. Radii 1 and 2 with
    // centres 3 apart compare 9 with 9 and give 0.
    return Dot(between, between) < reach * reach ? 1 : 0;
  });
  if (IFXFAILURE(result) || atRest) return result;
  MotionNormals(previous, current, squaredDisplacements);
  const Vector3 surface0 = Plus(Translation(m_resolved[0]), Times(m_normals[0], radii[0]));
  const Vector3 surface1 = Plus(Translation(m_resolved[1]), Times(m_normals[1], radii[1]));
  // Halfway between the two surface points. Translations at x = 0 and x = 5, radii of 2 and
  // normals facing each other give points at 2 and 3, hence a contact at 2.5.
  m_contactPoint = Times(Plus(surface0, surface1), 0.5f);
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelPair::ContactMesh(const Matrix4x4* previous, const Matrix4x4* current) {
  if (!previous || !current) return IFX_E_NULL_ARGUMENT;
  const bool atRest = AtRest(previous, current);
  const IFXRESULT result = BackOff(previous, current, atRest, [&]() -> IFXRESULT {
    if (!m_trees[0] || !m_trees[1]) return IFX_E_NOT_SET_UP;
    m_trees[0]->SetTransform(0, &m_resolved[0]);
    m_trees[1]->SetTransform(1, &m_resolved[1]);
    return m_trees[0]->TestTriangles(m_trees[1]);
  });
  if (IFXFAILURE(result) || atRest) return result;
  Vector3 directions[2];
  // Here the direction comes from the translations only, so a model that just rotates gets a zero
  // direction.
  for (U32 k = 0; k < 2; ++k) directions[k] = Normalised(Minus(Translation(current[k]), Translation(previous[k])));
  return ComputeMeshContact(1, directions, previous, current);
}

void CIFXModelPair::MotionNormals(const Matrix4x4* previous, const Matrix4x4* current,
                                  const F32* squaredDisplacements) {
  const Vector3 motions[2] = {Minus(Translation(current[0]), Translation(previous[0])),
                              Minus(Translation(current[1]), Translation(previous[1]))};
  for (U32 k = 0; k < 2; ++k) {
    // If model 0 moves by (2, 0, 0) and model 1 stands still, the normals become (1, 0, 0) and
    // (-1, 0, 0).
    const Vector3 motion = squaredDisplacements[k] > kStill ? motions[k] : Times(motions[1 - k], -1.0f);
    m_normals[k] = Normalised(motion);
  }
}

// The contact point is the mean centroid of model 0's touching triangles,
// each normal the sum of its model's touching triangles' normals that face
// the other model's motion. A side without usable records falls back on the
// models' motion (and the point on the midpoint of the resolved
// translations).
IFXRESULT CIFXModelPair::ComputeMeshContact(U32 motionGiven, Vector3* directions, const Matrix4x4* previous,
                                            const Matrix4x4* current) {
  if (!directions || !previous || !current) return IFX_E_NULL_ARGUMENT;
  U32 counts[2] = {0, 0};
  const ContactRecord* records[2] = {UsableRecords(m_trees[0], 0, &counts[0]),
                                     UsableRecords(m_trees[1], 1, &counts[1])};
  // With 0 the caller's directions are output only: they are overwritten with the motion of each
  // side's first usable contact point, which includes the effect of rotation. Any other value
  // means they are read as given.
  if (motionGiven == 0) {
    for (U32 k = 0; k < 2; ++k) {
      directions[k] = Vector3{};
      if (!records[k]) continue;
      const Vector3& point = records[k]->points[0];
      directions[k] = Normalised(Minus(current[k].TransformPoint(point), previous[k].TransformPoint(point)));
    }
    const Vector3 zero;
    // A side without records or without noticeable motion borrows the reverse of the other side's
    // direction. If both are zero, neither gains a usable one.
    if (directions[0] == zero) {
      directions[0] = Times(directions[1], -1.0f);
    } else if (directions[1] == zero) {
      directions[1] = Times(directions[0], -1.0f);
    }
  }
  if (records[0]) {
    Vector3 sum;
    for (const ContactRecord* r = records[0]; r; r = r->next) sum = Plus(sum, r->points[0]);
    m_contactPoint = Times(sum, 1.0f / (3.0f * static_cast<F32>(counts[0])));
  } else {
    // Reads m_resolved, so the transforms must have been resolved before this is reached.
    m_contactPoint = Times(Plus(Translation(m_resolved[0]), Translation(m_resolved[1])), 0.5f);
  }
  for (U32 k = 0; k < 2; ++k) {
    const Vector3& facing = directions[1 - k];
    Vector3 sum;
    for (const ContactRecord* r = records[k]; r; r = r->next) {
      // Keeps only triangles whose normal opposes the other model's motion. If that direction is
      // zero, no dot product is negative and the sum stays zero.
      if (Dot(r->normal, facing) < 0.0f) sum = Plus(sum, r->normal);
    }
    // Reached not only with an empty list, but also when no triangle faces the motion or the
    // chosen normals cancel out.
    if (Dot(sum, sum) < kStill) {
      sum = Dot(directions[k], directions[k]) < kStill ? directions[1 - k] : Times(directions[k], -1.0f);
    }
    m_normals[k] = Normalised(sum);
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelPair_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXModelPair>(iid, out); }
