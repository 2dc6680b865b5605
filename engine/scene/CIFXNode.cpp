/*
 * Does the node work that needs no interface type: composing matrices, unregistering scheduler
 * entries, looking up palette resources and picking models with a ray. A pick starts in
 * PickModels, which normalizes the direction and prepares the result list, runs HitModel on one
 * model after another, sorts the hits by distance and turns each into a pick object through
 * MakePick. The result list stays with the caller's list pointer and is used again by the next
 * pick, so its contents last only until then.
 */
#include "CIFXNode.h"

#include <algorithm>
#include <vector>

#include "CatchNoMemory.h"
#include "CollisionTree.h"
#include "IFXCoreServices.h"
#include "IFXModel.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXPalette.h"
#include "IFXPickObject.h"
#include "IFXScheduler.h"
#include "KitString.h"

namespace {

// The model's nearest hit, if any.
struct ModelHit {
  // Held without a reference; the record beside it is a copy of what the tree returned.
  IFXModel* model = nullptr;
  ContactRecord record;
};

// Whether the ray (unit direction) can meet the sphere.
bool RayMayMeetSphere(const BoundingSphere& sphere, const Vector3& origin, const Vector3& direction) {
  Vector3 v = sphere.centre;
  v.Subtract(origin);
  const F32 t = v.DotProduct(direction);
  const F32 s = v.DotProduct(v);
  const F32 r2 = sphere.radius * sphere.radius;
  // t is the distance along the ray to the point nearest the centre, s the squared distance from
  // origin to centre, so s - t * t is the squared distance from centre to line. With the centre 10
  // ahead and 3 aside, s = 109 and 109 - 100 = 9: radius 2 misses, radius 4 may hit. A centre
  // behind the origin counts only when the origin lies inside the sphere.
  return !((t < 0.0f && s > r2) || r2 < s - t * t);
}

// Sets a model resource to full resolution for the length of a test.
class FullResolution {
 public:
  explicit FullResolution(IFXModifier& resource) {
    if (IFXFAILURE(IFXQuery(&resource, m_resource))) return;
    if (IFXFAILURE(m_resource->GetResolutionFactor(&m_factor))) {
      // Without a known old factor the resource is dropped, so the destructor does not write the
      // default 1.0 as if it were the old value.
      m_resource.Reset();
      return;
    }
    m_resource->SetResolutionFactor(1.0f);
  }
  ~FullResolution() {
    if (m_resource) m_resource->SetResolutionFactor(m_factor);
  }
  FullResolution(const FullResolution&) = delete;
  FullResolution& operator=(const FullResolution&) = delete;

 private:
  IFXPtr<IFXModelResource> m_resource;
  F32 m_factor = 1.0f;
};

// The ray against one model's tree, placed by its world matrix.
IFXRESULT HitModel(IFXPalette& resources, IFXModel& model, const Vector3& origin, const Vector3& direction,
                   std::vector<ModelHit>& hits) {
  Matrix4x4 world;
  U32 index = 0;
  IFXRESULT result = model.GetWorldMatrix(&world);
  if (IFXSUCCESS(result)) result = model.GetResourceIndex(&index);
  // A model with no resource index is skipped with the successful result, and the pick goes on to
  // the next model.
  if (IFXFAILURE(result) || index == 0xFFFFFFFFu) return result;
  IFXPtr<IFXModifier> resource;
  if (IFXFAILURE(resources.GetResourceInterface(index, IID_IFXModifier, resource.Receive()))) return IFX_E_NOT_SET_UP;
  IFXPtr<IFXBaseInterface> source = IFXPtr<IFXBaseInterface>::Adopt(resource->GetDataSource());
  IFXPtr<IFXModelData> modelData;
  if (!source || IFXFAILURE(IFXQuery(source.Get(), modelData))) return IFX_E_NOT_SET_UP;
  // Declared before the sphere and the tree are asked for, so both are read at full resolution,
  // and every return below restores the factor.
  const FullResolution full(*resource);
  BoundingSphere sphere;
  result = model.GetBoundingSphere(&sphere);
  if (IFXFAILURE(result) || !RayMayMeetSphere(sphere, origin, direction)) return result;
  CollisionTree* tree = nullptr;
  result = modelData->GetCollisionTree(&tree);
  if (IFXFAILURE(result) || !tree) return result;
  tree->SetTransform(0, &world);
  ContactRecord* first = nullptr;
  result = tree->IntersectRay(&origin, &direction, &first);
  if (IFXFAILURE(result)) return result;
  // Exactly 1 means a hit. At most one record is added per model, which is why the model count is
  // enough slots for the result list.
  return result == 1 && first ? CatchNoMemory([&] { hits.push_back({&model, *first}); }) : IFX_SUCCESS;
}

// A pick object for the hit.
IFXRESULT MakePick(const ModelHit& hit, IFXPtr<IFXPickObject>& pick) {
  IFXRESULT result = IFXCreateComponent(CID_CIFXPickObject, pick);
  if (IFXFAILURE(result)) return result;
  const ContactRecord& r = hit.record;
  pick->SetHitParameters(r.u, r.v, r.distance);
  pick->SetMeshAndFace(r.mesh, r.face);
  result = pick->SetModel(hit.model);
  if (IFXSUCCESS(result)) result = pick->SetHitTriangle(&r.points[0], &r.points[1], &r.points[2]);
  return result;
}

// The list emptied from its last element down; replaced when it has fewer
// slots than `needed`, made when there is none.
IFXRESULT PrepareList(IFXPtr<IFXSimpleList>& list, U32 needed) {
  if (list) {
    U32 count = 0;
    list->GetCount(&count);
    // Going from the end keeps the indices still to be deleted valid.
    for (U32 i = count; i-- > 0;) list->Delete(i);
    if (count < needed) list.Reset();
  }
  if (list) return IFX_SUCCESS;
  IFXPtr<IFXSimpleList> made;
  IFXRESULT result = IFXCreateComponent(CID_CIFXSimpleList, made);
  if (IFXSUCCESS(result)) result = made->Initialize(needed);
  // Assigned only after Initialize succeeds, so a failure leaves the list pointer empty and the
  // next pick tries again.
  if (IFXSUCCESS(result)) list = made;
  return result;
}

}  // namespace

namespace node_base {

void ForceFourthRow(Matrix4x4& matrix) {
  matrix.m[3] = 0.0f;
  matrix.m[7] = 0.0f;
  matrix.m[11] = 0.0f;
  matrix.m[15] = 1.0f;
}

// The result must not share storage with either input, since elements are written while both are
// still being read.
void ComposeWorld(const Matrix4x4& parent, const Matrix4x4& local, Matrix4x4& world) {
  const F32* p = parent.m;
  const F32* l = local.m;
  F32* w = world.m;
  for (U32 column = 0; column < 4; ++column) {
    for (U32 row = 0; row < 3; ++row) {
      F32 value = p[row] * l[4 * column] + p[4 + row] * l[4 * column + 1] + p[8 + row] * l[4 * column + 2];
      // Only the translation column takes in the parent's translation: without rotation or scale,
      // a parent at x = 10 and a local x of 2 give 2 + 10 = 12.
      if (column == 3) value += p[12 + row];
      w[4 * column + row] = value;
    }
  }
  ForceFourthRow(world);
}

// The scene graph must not be null here; RemoveSchedulerEntries tests it before calling.
IFXRESULT FetchScheduler(IFXSceneGraph* sceneGraph, IFXPtr<IFXScheduler>& scheduler) {
  IFXPtr<IFXCoreServices> services;
  IFXRESULT result = sceneGraph->GetCoreServices(services.ReceiveTyped());
  if (IFXSUCCESS(result)) result = services->GetScheduler(IID_IFXScheduler, scheduler.Receive());
  return result;
}

IFXRESULT RemoveSchedulerEntries(IFXSceneGraph* sceneGraph, SchedulerEntryList& entries, U32 key, bool all) {
  if (entries.Count() == 0) return IFX_SUCCESS;
  if (!sceneGraph) {
    // Nobody to unregister from: the entries are only forgotten.
    if (all) entries.Clear();
    return IFX_SUCCESS;
  }
  IFXPtr<IFXScheduler> scheduler;
  IFXRESULT result = FetchScheduler(sceneGraph, scheduler);
  if (IFXFAILURE(result)) return result;
  if (all) {
    // A failure does not stop this loop; the result returned is that of the last entry.
    for (U32 i = 0; i < entries.Count(); ++i) result = scheduler->Unregister(entries.At(i).handle);
    entries.Clear();
    return result;
  }
  for (U32 i = 0; i < entries.Count();) {
    if (entries.At(i).key != key) {
      ++i;
      continue;
    }
    result = scheduler->Unregister(entries.At(i).handle);
    // Entries already unregistered are gone from the list by now, while this one and those after
    // it stay for another call.
    if (IFXFAILURE(result)) return result;
    // The index is not advanced, because the next entry moves into this place.
    entries.RemoveAt(i);
  }
  return IFX_SUCCESS;
}

IFXRESULT MakeUserPropertyList(IFXPtr<IFXUserPropertyList>& list) {
  IFXPtr<IFXUserPropertyList> made;
  IFXRESULT result = IFXCreateComponent(CID_CIFXUserPropertyList, made);
  if (IFXSUCCESS(result)) {
    const KitString blank(" ");
    // The string's constructor returns no result, so a failed allocation shows only as a missing
    // buffer.
    result = blank.HasBuffer() ? made->SetText(&blank) : IFX_E_NO_MEMORY;
  }
  if (IFXSUCCESS(result)) list = made;
  return result;
}

IFXRESULT PickModels(IFXPalette& resources, CollectedModels& models, const Vector3& origin,
                     const Vector3& direction, IFXPtr<IFXSimpleList>& list, IFXSimpleList** out) {
  Vector3 unit = direction;
  unit.Normalize();  // shorter than 0.0001: (0, 0, 0)
  IFXRESULT result = PrepareList(list, models.Count());
  std::vector<ModelHit> hits;
  // The first failing model ends the search, and the hits found before it are not handed out.
  for (U32 i = 0; i < models.Count() && IFXSUCCESS(result); ++i) {
    result = HitModel(resources, *models.At(i), origin, unit, hits);
  }
  // Nearest first; a hit as far as an earlier one after it.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const ModelHit& a, const ModelHit& b) { return a.record.distance < b.record.distance; });
  for (const ModelHit& hit : hits) {
    if (IFXFAILURE(result)) break;
    IFXPtr<IFXPickObject> pick;
    U32 slot = 0;
    result = MakePick(hit, pick);
    if (IFXSUCCESS(result)) result = list->Add(pick.Get(), &slot);
  }
  if (IFXSUCCESS(result) && !hits.empty()) {
    *out = list.Get();
    // This reference is the caller's; `list` keeps its own for the next pick.
    list->AddRef();
  }
  return result;
}

IFXRESULT GetPaletteResource(IFXSceneGraph* sceneGraph, ScenePalette palette, U32 index, const IFXIID& iid,
                             void** out) {
  if (!sceneGraph) return IFX_E_NOT_SET_UP;
  // The palette is held only for the lookup; what `out` receives comes from the palette entry.
  IFXPtr<IFXPalette> entries;
  IFXRESULT result = sceneGraph->GetPalette(palette, entries.ReceiveTyped());
  if (IFXSUCCESS(result)) result = entries->GetResourceInterface(index, iid, out);
  return result;
}

}  // namespace node_base
