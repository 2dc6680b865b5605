/*
 * Runs one collision step over a caller's array of models. Collide copies the world matrices into
 * the collision objects, sweeps each pair along its movement since the last step, dispatches the
 * contacts in time order and writes the resulting transforms back as local matrices. SetModels
 * must come first, and the array is borrowed, so it has to stay alive for as long as the group
 * uses it. The pair list belongs to the system task manager and is reused from step to step.
 */
#include "CIFXModelGroup.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "BoundingSphere.h"
#include "CollisionObjects.h"
#include "CollisionTree.h"
#include "ComponentRegistry.h"
#include "IFXCollisionObject.h"
#include "IFXModel.h"
#include "IFXModelPair.h"
#include "IFXModelPairList.h"
#include "IFXModelResource.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXSystemTaskManager.h"

namespace {

constexpr F32 kSmallestRadius = 1.1754944e-38f;  // the smallest normal float
constexpr U32 kPairListRoom = 100;

// Left squared, since callers compare it with a squared reach or divide it by a squared diameter.
F32 SquaredDistance(const Vector3& a, const Vector3& b) {
  const F32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

bool IsSphereLike(U32 kind) { return kind == kCollisionSphere || kind == kCollisionMesh; }

// The rest of what the sweep reads of a model it takes.
IFXRESULT ReadMotion(IFXCollisionObject& object, CollisionTree** tree, U32* kind, Matrix4x4* previous,
                     Matrix4x4* current, Vector3* centre) {
  IFXRESULT result = collision_objects::TreeOf(object, tree);
  // A tree query that succeeds without a tree counts as not set up, because the narrow phase uses
  // the pointer without a check.
  if (IFXSUCCESS(result) && !*tree) result = IFX_E_NOT_SET_UP;
  if (IFXFAILURE(result)) return result;
  *kind = object.GetResponseKind();
  result = object.GetPreviousTransform(previous);
  if (IFXSUCCESS(result)) result = object.GetCurrentTransform(current);
  if (IFXSUCCESS(result)) result = object.GetSphereCentre(centre);
  return result;
}

}  // namespace

void* CIFXModelGroup::QueryOther(const IFXIID& iid) {
  return iid == IID_IFXModelGroupAlias ? static_cast<IFXModelGroup*>(this) : nullptr;
}

U32 CIFXModelGroup::SubStepCount(F64 squaredMove, F64 radius) {
  // The ratio is of squares, so the count grows with the square of the distance: a move of 3 with
  // radius 1 gives 9 / 4 = 2.25, rounded up to 3 sub-steps. Doubles keep the squared diameter of a
  // tiny radius from vanishing to 0.
  const F64 quotient = std::ceil(squaredMove / ((2.0 * radius) * (2.0 * radius)));
  // The limit is applied before the conversion, as a NaN, infinite or huge quotient has no valid
  // integer value. A model at rest gives 0 and still gets one sub-step.
  if (!std::isfinite(quotient) || quotient >= kMaxSubSteps) return kMaxSubSteps;
  return quotient >= 2.0 ? static_cast<U32>(quotient) : 1;
}

U32 CIFXModelGroup::CountEnabledModels() {
  U32 enabled = 0;
  for (U32 i = 0; i < m_count; ++i) {
    // A model without a collision object just counts as not enabled here, whereas the stages of
    // the step treat it as an error.
    IFXCollisionObject* object = collision_objects::Of(m_models[i]);
    if (object && object->GetEnableFlag() != 0) ++enabled;
  }
  return enabled;
}

IFXRESULT CIFXModelGroup::CheckArguments(U32, const void* second) {
  return second ? IFX_SUCCESS : IFX_E_NULL_ARGUMENT;
}

IFXRESULT CIFXModelGroup::SetModels(IFXModel** models, U32 count) {
  if (!models) return IFX_E_NULL_ARGUMENT;
  // Only the pointer is stored. A count of 0 is stored as well, although it is reported as
  // IFX_E_GENERAL, and makes Collide refuse to run.
  m_models = models;
  m_count = count;
  return count == 0 ? IFX_E_GENERAL : IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// The step's three stages

IFXRESULT CIFXModelGroup::BeginStep() {
  IFXRESULT result = IFX_SUCCESS;
  for (U32 i = m_count; i-- > 0 && IFXSUCCESS(result);) {
    IFXCollisionObject* object = collision_objects::Of(m_models[i]);
    if (!object) return IFX_E_NOT_SET_UP;
    Matrix4x4 world;
    result = m_models[i]->GetWorldMatrix(&world);
    // This becomes the end of the movement to sweep; its start is the previous transform that
    // EndStep stored in the step before.
    if (IFXSUCCESS(result)) result = object->SetCurrentTransform(&world);
  }
  return result;
}

// A moved model's new local matrix puts it where its collision object's
// transform says, under its parent.
IFXRESULT CIFXModelGroup::EndStep() {
  IFXRESULT result = IFX_SUCCESS;
  for (U32 i = m_count; i-- > 0 && IFXSUCCESS(result);) {
    IFXModel* model = m_models[i];
    IFXCollisionObject* object = collision_objects::Of(model);
    if (!object) return IFX_E_NOT_SET_UP;
    IFXNode* parent = nullptr;
    // A model without a parent keeps its matrix and skips to the activation below.
    model->GetParent(&parent);
    if (parent) {
      Matrix4x4 current, parentWorld, inverse, local;
      result = object->GetCurrentTransform(&current);
      // The transform left by the contact handling becomes the start of the next step's sweep.
      if (IFXSUCCESS(result)) result = object->SetPreviousTransform(&current);
      if (IFXSUCCESS(result)) result = parent->GetWorldMatrix(&parentWorld);
      if (IFXSUCCESS(result)) {
        parentWorld.GetInverse(inverse);
        // Inverse parent times world gives the local matrix: with the parent at x = 10 and the
        // object at x = 12, the model lands at local x = 2.
        local.Multiply(inverse, current);
        // The bottom row is set exactly, so rounding in the inverse and the product cannot build
        // up over many steps.
        local.m[3] = local.m[7] = local.m[11] = 0.0f;
        local.m[15] = 1.0f;
        result = model->SetMatrix(&local);
      }
    }
    // ReadMover passes over an object until its active flag is set, so a new one sits out its
    // first sweep and takes part from the next step on.
    if (IFXSUCCESS(result) && object->GetActiveFlag() == 0) {
      result = object->UpdateState();
      if (IFXSUCCESS(result)) result = object->SetActiveFlag(1);
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Sweep

// A model with no sphere to speak of, or whose object is disabled or not yet
// active, is passed over; a missing collision object or attached modifier is
// an error.
IFXRESULT CIFXModelGroup::ReadMover(IFXModel* model, Mover& mover, bool* taking) {
  *taking = false;
  // Written at once, but the rest of the mover is filled in only as far as the checks get; callers
  // may use it only when `taking` comes back true.
  mover.model = model;
  BoundingSphere sphere;
  // The negated comparison also turns away a NaN radius. This check comes first, so a model
  // without a usable sphere is skipped even if it lacks a collision object.
  if (IFXFAILURE(model->GetBoundingSphere(&sphere)) || !(sphere.radius >= kSmallestRadius)) return IFX_SUCCESS;
  mover.radius = sphere.radius;
  mover.object = collision_objects::Of(model);
  if (!mover.object || !mover.object->GetAttachedObject()) return IFX_E_NOT_SET_UP;
  if (mover.object->GetEnableFlag() == 0 || mover.object->GetActiveFlag() == 0) return IFX_SUCCESS;
  // The sweep skips a pair in which both models have this flag set.
  mover.hold = mover.object->GetHoldFlag();
  *taking = true;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelGroup::Sweep(IFXModelPairList* pairs, F32 previousTime, F32 stepTime) {
  if (!pairs) return IFX_E_NULL_ARGUMENT;
  if (m_count <= 1) return IFX_SUCCESS;
  // The second index starts above the first, so each pair is looked at once and no model meets
  // itself.
  for (U32 i = 0; i + 1 < m_count; ++i) {
    Mover a;
    bool taking = false;
    IFXRESULT result = ReadMover(m_models[i], a, &taking);
    if (IFXFAILURE(result)) return result;
    if (!taking) continue;
    result = ReadMotion(*a.object, &a.tree, &a.kind, &a.previous, &a.current, &a.centre);
    if (IFXFAILURE(result)) return result;
    // Column 3 holds the translation, so turning on the spot counts as no movement.
    a.squaredMove = SquaredDistance(a.current.GetColumn(3), a.previous.GetColumn(3));
    const U32 firstCount = SubStepCount(a.squaredMove, a.radius);
    U32 secondCount = 1;  // the largest met in this pass
    for (U32 j = i + 1; j < m_count; ++j) {
      Mover b;
      result = ReadMover(m_models[j], b, &taking);
      if (IFXFAILURE(result)) return result;
      if (!taking || (a.hold != 0 && b.hold != 0)) continue;
      result = ReadMotion(*b.object, &b.tree, &b.kind, &b.previous, &b.current, &b.centre);
      if (IFXFAILURE(result)) return result;
      b.squaredMove = SquaredDistance(b.current.GetColumn(3), b.previous.GetColumn(3));
      // The maximum carries over to later partners: if the first partner needs 3 sub-steps and the
      // next only 1, both pairs are swept with at least 3. Pairs may thus be tested more finely
      // than they need, but not more coarsely.
      secondCount = std::max(secondCount, SubStepCount(b.squaredMove, b.radius));
      result = SweepPair(*pairs, a, b, std::max(firstCount, secondCount), previousTime, stepTime);
      if (IFXFAILURE(result)) return result;
    }
  }
  return IFX_SUCCESS;
}

// Sub-step by sub-step until the spheres overlap and the narrow phase finds
// the pair touching.
IFXRESULT CIFXModelGroup::SweepPair(IFXModelPairList& pairs, const Mover& a, const Mover& b, U32 subSteps,
                                    F32 previousTime, F32 stepTime) {
  // A step from 0 to 100 with 4 sub-steps gives windows of 25 and fractions of 0.25, 0.5, 0.75 and
  // 1.
  const F32 length = (stepTime - previousTime) / static_cast<F32>(subSteps);
  const F32 increment = 1.0f / static_cast<F32>(subSteps);
  F32 start = previousTime;
  // A single sub-step takes the step time itself and leaves the transforms as read, so no rounding
  // or interpolation enters.
  F32 end = subSteps > 1 ? previousTime + length : stepTime;
  F32 fraction = increment;
  IFXCollisionObject* objects[2] = {a.object, b.object};
  const Mover* movers[2] = {&a, &b};
  Matrix4x4 previous[2] = {a.previous, b.previous};
  Matrix4x4 current[2] = {a.current, b.current};
  IFXRESULT result = IFX_SUCCESS;
  for (U32 k = 0; k < 2 && subSteps > 1 && IFXSUCCESS(result); ++k) {
    // Interpolation starts from the movers' whole-step transforms each time and not from the last
    // sub-step, so errors do not add up.
    result = objects[k]->InterpolateTransform(fraction, &movers[k]->previous, &movers[k]->current, &current[k]);
  }
  for (U32 s = 0; s < subSteps && IFXSUCCESS(result); ++s) {
    const F32 reach = a.radius + b.radius;
    const F32 apart = SquaredDistance(current[0].TransformPoint(a.centre), current[1].TransformPoint(b.centre));
    // Spheres that just touch do not count as overlapping. Overlap alone is not a contact; if
    // Narrow finds none, the next sub-step is tried.
    if (apart < reach * reach) {
      bool contact = false;
      result = Narrow(pairs, a, b, previous, current, start, end, &contact);
      // The first contact ends the sweep of this pair, so it is recorded at most once per step,
      // with the earliest window found.
      if (IFXFAILURE(result) || contact) return result;
    } else if (subSteps == 1) {
      return IFX_SUCCESS;
    }
    if (s + 1 == subSteps) break;
    start += length;
    end += length;
    fraction += increment;
    for (U32 k = 0; k < 2 && IFXSUCCESS(result); ++k) {
      // The end of one sub-step becomes the start of the next, so Narrow gets the movement within
      // its own window.
      previous[k] = current[k];
      result = objects[k]->InterpolateTransform(fraction, &movers[k]->previous, &movers[k]->current, &current[k]);
    }
  }
  return result;
}

// The test the two response kinds call for; a contact (or a combination
// that needs no test) records the pair and computes where they touch.
IFXRESULT CIFXModelGroup::Narrow(IFXModelPairList& pairs, const Mover& a, const Mover& b, const Matrix4x4* previous,
                                 const Matrix4x4* current, F32 start, F32 end, bool* contact) {
  const F32 squaredMoves[2] = {a.squaredMove, b.squaredMove};
  const F32 radii[2] = {a.radius, b.radius};
  CollisionBox boxes[2];
  enum { kSphere, kSphereBox, kBoxSphere, kBox, kMesh, kNone } kind = kNone;
  // A test result of 1 means touching. Starting at 1 lets the sphere case through untested, since
  // the caller has already found the spheres overlapping.
  IFXRESULT test = 1;
  // A mesh against a sphere is treated as sphere against sphere; only two meshes go on to the
  // triangle test.
  if (IsSphereLike(a.kind) && IsSphereLike(b.kind) && !(a.kind == kCollisionMesh && b.kind == kCollisionMesh)) {
    kind = kSphere;
  } else if (a.kind == kCollisionSphere && b.kind == kCollisionBox) {
    kind = kSphereBox;
    // The tree that runs the test takes its transform in slot 0 and its partner in slot 1. Here
    // the box's tree runs it, so b comes first, the reverse of the other branches.
    b.tree->SetTransform(0, &current[1]);
    a.tree->SetTransform(1, &current[0]);
    F32 distance = 0.0f;
    test = b.tree->TestSphere(a.tree, a.radius * a.radius, &distance);
  } else if (a.kind == kCollisionBox && b.kind == kCollisionSphere) {
    kind = kBoxSphere;
    a.tree->SetTransform(0, &current[0]);
    b.tree->SetTransform(1, &current[1]);
    F32 distance = 0.0f;
    test = a.tree->TestSphere(b.tree, b.radius * b.radius, &distance);
  } else if (a.kind <= kCollisionMesh && b.kind <= kCollisionMesh) {
    a.tree->SetTransform(0, &current[0]);
    b.tree->SetTransform(1, &current[1]);
    if (a.kind == kCollisionMesh && b.kind == kCollisionMesh) {
      kind = kMesh;
      test = a.tree->TestTriangles(b.tree);
    } else {
      kind = kBox;
      // The boxes filled in here are what ContactBox works from later. This branch also serves a
      // box against a mesh.
      test = a.tree->TestBoxes(b.tree, boxes);
    }
  }
  if (IFXFAILURE(test)) return test;
  // A kind outside these combinations is no contact and no error.
  if (kind == kNone || test != 1) return IFX_SUCCESS;
  IFXModelPair* pair = nullptr;
  IFXRESULT result = pairs.AddPair(a.model, b.model, &pair, start, end);
  if (IFXFAILURE(result)) return result;
  switch (kind) {
    case kSphere:
      result = pair->ContactSphere(previous, current, squaredMoves, radii);
      break;
    case kSphereBox:
      // The radius is the sphere's, and the last argument is its place in the pair: 0 when a is
      // the sphere, 1 when b is.
      result = pair->ContactSphereBox(previous, current, squaredMoves, a.radius, 0);
      break;
    case kBoxSphere:
      result = pair->ContactSphereBox(previous, current, squaredMoves, b.radius, 1);
      break;
    case kBox:
      result = pair->ContactBox(previous, current, boxes);
      break;
    default:
      result = pair->ContactMesh(previous, current);
      break;
  }
  *contact = IFXSUCCESS(result);
  return result;
}

// ---------------------------------------------------------------------------
// The collision step

IFXRESULT CIFXModelGroup::Collide(const SimulationStep* step) {
  if (!step || !step->systemTaskManager) return IFX_E_NULL_ARGUMENT;
  if (m_count == 0) return IFX_E_NOT_SET_UP;
  IFXPtr<IFXSceneGraph> sceneGraph;
  // The first model's scene graph supplies the model palette for the whole group, so all models
  // are expected to belong to it.
  if (IFXFAILURE(m_models[0]->GetSceneGraph(sceneGraph.ReceiveTyped()))) return IFX_E_NOT_SET_UP;
  IFXModelPairList* pairs = nullptr;
  IFXRESULT result = PreparePairList(*step, &pairs);
  if (IFXSUCCESS(result)) result = FullResolution(*sceneGraph);
  sceneGraph.Reset();
  // The order matters: the sweep needs the transforms copied here, dispatching needs the pairs it
  // finds, and EndStep must come last to write back what the contact handling changed.
  if (IFXSUCCESS(result)) result = BeginStep();
  if (IFXSUCCESS(result) && m_count > 1) {
    result = Sweep(pairs, static_cast<F32>(step->previousSimulationTime), static_cast<F32>(step->stepTime));
  }
  if (IFXSUCCESS(result)) result = DispatchPairs(*step, *pairs);
  if (IFXSUCCESS(result)) result = EndStep();
  if (IFXFAILURE(result)) return result;
  // A last call without a pair, at the step's end time, follows the contacts once the models are
  // in place.
  return step->systemTaskManager->DispatchContact(step->stepTime, nullptr);
}

// The system manager's user object, made on the first step with room for
// 100 pairs.
IFXRESULT CIFXModelGroup::PreparePairList(const SimulationStep& step, IFXModelPairList** pairs) {
  IFXBaseInterface* user = nullptr;
  IFXRESULT result = step.systemTaskManager->GetUserObject(&user);
  if (IFXFAILURE(result)) return result;
  if (!user) {
    IFXPtr<IFXModelPairList> made;
    result = IFXCreateComponent(CID_CIFXModelPairList, made);
    if (IFXSUCCESS(result)) result = made->Initialize(kPairListRoom);
    if (IFXFAILURE(result)) return result;
    *pairs = made.Get();
    // Detach passes the reference to the system task manager; the pointer given to the caller is
    // borrowed from it.
    return step.systemTaskManager->SetUserObject(made.Detach());
  }
  IFXPtr<IFXModelPairList> list;
  result = IFXQuery(user, list);
  *pairs = list.Get();  // the system manager keeps it
  return result;
}

// Collision works on the full meshes.
IFXRESULT CIFXModelGroup::FullResolution(IFXSceneGraph& sceneGraph) {
  IFXPtr<IFXPalette> resources;
  if (IFXFAILURE(sceneGraph.GetPalette(kModelPalette, resources.ReceiveTyped()))) return IFX_E_NOT_SET_UP;
  IFXRESULT result = IFX_SUCCESS;
  for (U32 i = 0; i < m_count && IFXSUCCESS(result); ++i) {
    U32 index = 0;
    IFXPtr<IFXModelResource> resource;
    // A model without a valid resource stops the step here, before any transform has been copied.
    result = m_models[i]->GetResourceIndex(&index);
    if (IFXSUCCESS(result)) result = resources->GetResourceInterface(index, IID_IFXModelResource, resource.Receive());
    if (IFXSUCCESS(result)) result = resource->SetResolutionFactor(1.0f);
  }
  return result;
}

// The pairs in contact-time order: the first entry each time, removed once
// handled; after a failure the rest are removed unhandled.
IFXRESULT CIFXModelGroup::DispatchPairs(const SimulationStep& step, IFXModelPairList& pairs) {
  // Sorting also tells how many pairs to take, so the loop handles that fixed number.
  const U32 count = pairs.SortPairs();
  IFXRESULT result = IFX_SUCCESS;
  for (U32 n = 0; n < count; ++n) {
    if (IFXSUCCESS(result)) {
      IFXModelPair* pair = nullptr;
      pairs.GetPair(0, &pair);
      U32 time = 0;
      // A pair that cannot give a contact time is removed without being dispatched, and this is
      // not treated as a failure.
      if (pair && IFXSUCCESS(pair->GetContactTime(&time))) result = step.systemTaskManager->DispatchContact(time, pair);
    }
    // Removing entry 0 moves the next one to the front. The list outlives the step, so pairs left
    // in it would turn up again in the next one.
    pairs.RemovePair(0);
  }
  return result;
}

IFXRESULT CIFXModelGroup_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXModelGroup>(iid, out); }
