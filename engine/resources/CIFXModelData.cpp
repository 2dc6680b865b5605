/*
 * Holds a model's mesh group together with what is derived from it: layer records, adjacency,
 * bounding sphere, volumes and collision tree. Setting a group remakes the layer records at once,
 * while the other derived data is made when asked for. The collision tree and the bounds each have
 * a dirty flag; geometry setters raise the collision flag, but the bounds are made again only
 * after InvalidateBounds. The owner gives access to the modifier chain, where a skeleton may widen
 * the sphere, and to the resolution machinery that the adjacency depends on.
 */
#include "CIFXModelData.h"

#include <cmath>
#include <cstring>
#include <new>

#include "AuthorBone.h"
#include "ComponentRegistry.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelResource.h"
#include "IFXOutValue.h"
#include "IFXPalette.h"
#include "IFXSkeleton.h"
#include "IFXSkeletonModifier.h"
#include "IFXStyle.h"
#include "MeshAccess.h"
#include "MeshAdjacency.h"
#include "NeighborBuilder.h"
#include "PairListTableArray.h"
#include "PointSource.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "UpdateRecordTable.h"

IFXRESULT CIFXModelData_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXModelData>(iid, out); }

// Defined here, where the owned types are complete, because their smart pointers need that to
// delete them.
CIFXModelData::~CIFXModelData() = default;

// ---------------------------------------------------------------------------
// Geometry

IFXRESULT CIFXModelData::GetMeshGroup(IFXMeshGroup** out) {
  return IFXCopyOut(m_meshGroup.get(), out);
}

// The group is taken over even when an error is returned, for instance for a missing scene graph,
// so the caller must not delete it after a failure.
IFXRESULT CIFXModelData::SetMeshGroup(IFXMeshGroup* group, IFXSceneGraph* sceneGraph) {
  m_collisionDirty = 1;
  IFXRESULT result = sceneGraph ? IFX_SUCCESS : IFX_E_NULL_ARGUMENT;
  if (group != nullptr && IFXSUCCESS(result)) {
    // The old count must be read before the group is replaced; styles are resized only when the
    // number of meshes changes.
    const U32 current = m_meshGroup ? m_meshGroup->GetNumMeshes() : 0;
    if (group->GetNumMeshes() != current) result = ResizeStyles(group->GetNumMeshes(), sceneGraph);
  }
  // Resetting to the pointer already held would destroy the group still in use.
  if (group != m_meshGroup.get()) m_meshGroup.reset(group);
  // The records point at the group's meshes, so they are remade even after an earlier failure; the
  // first failure is the one reported.
  const IFXRESULT records = MakeLayerRecords();
  if (IFXSUCCESS(result)) result = records;
  // The map is dropped even if the same group is set again, so SetVertexMap has to come after this
  // call.
  m_vertexMap.reset();
  return result;
}

// Every style of the palette gets one shader index per mesh.
IFXRESULT CIFXModelData::ResizeStyles(U32 meshCount, IFXSceneGraph* sceneGraph) {
  if (!m_stylePalette) return IFX_SUCCESS;
  IFXRESULT result = IFX_SUCCESS;
  U32 entry = 0;
  IFXRESULT walk = m_stylePalette->First(&entry);
  while (IFXSUCCESS(walk)) {
    IFXPtr<IFXStyle> style;
    // An entry that gives no style is passed over, and a style that fails to resize does not stop
    // the walk; the first such failure is kept.
    if (IFXSUCCESS(m_stylePalette->GetResourceInterface(entry, IID_IFXStyle, style.Receive()))) {
      const IFXRESULT sized = style->SetSize(meshCount, sceneGraph);
      if (IFXSUCCESS(result)) result = sized;
    }
    walk = m_stylePalette->Next(&entry);
  }
  // IFX_E_PALETTE_END is the normal end of the walk and not an error.
  if (walk != IFX_E_PALETTE_END && IFXSUCCESS(result)) result = walk;
  return result;
}

IFXRESULT CIFXModelData::MakeLayerRecords() {
  const U32 count = m_meshGroup ? m_meshGroup->GetNumMeshes() : 0;
  if (IFXFAILURE(m_layerRecords.Allocate(count))) return IFX_E_NO_MEMORY;
  for (U32 i = 0; i < count; ++i) m_layerRecords[i].mesh = m_meshGroup->GetMesh(i);
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelData::GetUpdateRecordGroup(UpdateRecordTable** out) {
  return IFXCopyOut(m_updateRecords.get(), out);
}

IFXRESULT CIFXModelData::SetUpdateRecordGroup(UpdateRecordTable* records) {
  m_collisionDirty = 1;
  if (records == nullptr) return IFX_E_NULL_ARGUMENT;
  // The table is owned from here on; the comparison keeps a repeated call from deleting it.
  if (records != m_updateRecords.get()) m_updateRecords.reset(records);
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelData::GetVertexMap(PairListTableArray** out) {
  return IFXCopyOut(m_vertexMap.get(), out);
}

IFXRESULT CIFXModelData::SetVertexMap(PairListTableArray* map) {
  // Null is accepted and clears the map.
  if (map != m_vertexMap.get()) m_vertexMap.reset(map);
  return IFX_SUCCESS;
}

// The array stays this object's own, and the pointer should not be kept across a SetMeshGroup,
// which allocates the records again.
IFXRESULT CIFXModelData::GetMeshLayerRecords(MeshLayerRecord** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = m_layerRecords.Data();
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelData::GetMeshAdjacency(MeshAdjacency** out) {
  if (out == nullptr || m_meshGroup == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = nullptr;
  MeshAdjacency* adjacency = m_meshGroup->GetMeshAdjacency();
  if (adjacency == nullptr) {
    // With update records present, a missing adjacency is not built: the call succeeds and leaves
    // a null pointer, which callers must check for.
    return m_updateRecords ? IFX_SUCCESS : BuildAdjacency(out);
  }
  IFXPtr<IFXModelResource> resource;
  // Before an existing adjacency is handed out, the update builder is set to the controller's
  // current resolution. If the owner is no model resource, or cannot supply both objects, the
  // adjacency is returned as it stands.
  if (m_updateRecords != nullptr && m_owner != nullptr && IFXSUCCESS(IFXQuery(m_owner, resource))) {
    ResolutionController* controller = nullptr;
    ResolutionUpdateBuilder* builder = nullptr;
    if (IFXSUCCESS(resource->GetResolutionController(&controller)) &&
        IFXSUCCESS(resource->GetUpdateBuilder(&builder))) {
      const IFXRESULT result = builder->SetResolution(controller->GetResolution());
      if (IFXFAILURE(result)) return result;
    }
  }
  *out = adjacency;
  return IFX_SUCCESS;
}

// An adjacency of the group from positions, attached to the group; nothing
// is left behind when it cannot be built.
IFXRESULT CIFXModelData::BuildAdjacency(MeshAdjacency** out) {
  std::unique_ptr<MeshAdjacency> made(new (std::nothrow) MeshAdjacency());
  if (made == nullptr) return IFX_E_NO_MEMORY;
  MeshAdjacency* adjacency = made.get();
  IFXRESULT result = adjacency->Allocate(m_meshGroup.get());
  if (IFXSUCCESS(result)) result = NeighborBuilder::Build(adjacency, m_meshGroup.get(), nullptr);
  if (IFXFAILURE(result)) return result;
  // Attached only after both steps have succeeded, so the next GetMeshAdjacency finds it on the
  // group and does not build again.
  m_meshGroup->SetMeshAdjacency(made.release());
  *out = adjacency;
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Owner and styles

IFXRESULT CIFXModelData::SetOwner(IFXModifier* owner) {
  if (owner == nullptr) return IFX_E_NULL_ARGUMENT;
  m_owner = owner;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelData::GetOwner(IFXModifier** out) {
  return IFXCopyOut(m_owner, out);
}

void CIFXModelData::ForgetOwner(IFXModifier* owner) {
  // Only the present owner is forgotten, so a former owner that calls late cannot unset its
  // successor.
  if (m_owner == owner) m_owner = nullptr;
}

IFXRESULT CIFXModelData::GetStyle(U32 index, IFXStyle** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!m_stylePalette) return IFX_E_NOT_SET_UP;
  return IFXReceiveAs(out, [&](void** slot) { return m_stylePalette->GetResourceInterface(index, IID_IFXStyle, slot); });
}

IFXRESULT CIFXModelData::GetStylePalette(IFXPalette** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!m_stylePalette) {
    IFXPtr<IFXPalette> palette;
    IFXRESULT result = IFXCreateComponent(CID_CIFXPalette, palette);
    // The palette becomes a member only once initialized; after a failure the next call starts
    // afresh. The caller receives a reference of its own and has to release it.
    if (IFXSUCCESS(result)) result = palette->Initialize(10, 0);
    if (IFXFAILURE(result)) return result;
    m_stylePalette = palette;
  }
  *out = m_stylePalette.Get();
  (*out)->AddRef();
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelData::SetStylePalette(IFXPalette* palette) {
  if (palette == nullptr) return IFX_E_NULL_ARGUMENT;
  m_stylePalette = IFXPtr<IFXPalette>(palette);
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Bounds

IFXRESULT CIFXModelData::InvalidateBounds() {
  m_boundsDirty = 1;
  return IFX_SUCCESS;
}

// Recomputes only when both flags are exactly 1; otherwise the stored sphere is returned,
// including one given through SetBoundingSphere.
IFXRESULT CIFXModelData::GetBoundingSphere(BoundingSphere* out) {
  IFXRESULT result = IFX_SUCCESS;
  if (m_boundsDirty == 1 && m_autoBounds == 1) {
    result = RecomputeBounds();
    if (IFXSUCCESS(result)) {
      m_boundsDirty = 0;
      result = MergeSkeletonBounds();
      // Bounds cut short are made again when next asked for.
      if (IFXFAILURE(result)) m_boundsDirty = 1;
    }
  }
  // The null check comes after the refresh, so a call without an output still updates the bounds.
  // Failures other than lack of memory are reported as IFX_E_NULL_ARGUMENT: with neither a point
  // source nor a mesh group, IFX_E_NOT_SET_UP becomes that code.
  if (out == nullptr || (IFXFAILURE(result) && result != IFX_E_NO_MEMORY)) return IFX_E_NULL_ARGUMENT;
  if (IFXFAILURE(result)) return result;
  *out = m_bounds;
  return IFX_SUCCESS;
}

namespace {

// The box of a set of points and the sphere made from it.
struct Box {
  Vector3 low;
  Vector3 high;
  U64 count = 0;

  void Add(const Vector3& p) {
    // The first point sets both corners, so the box does not take in the origin by accident.
    if (count++ == 0) {
      low = high = p;
      return;
    }
    // fmin and fmax return the other operand when one is NaN, so a NaN coordinate in a later point
    // does not spread into the box.
    low.Set(std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z));
    high.Set(std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z));
  }
  Vector3 Centre() const {
    return Vector3{(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f};
  }
};

F32 Distance(const Vector3& a, const Vector3& b) {
  Vector3 d = a;
  d.Subtract(b);
  return d.CalcMagnitude();
}

// Calls visit(position) for every readable vertex of every mesh.
template <class Visit>
void ForEachPosition(IFXMeshGroup& group, Visit visit) {
  for (U32 m = 0; m < group.GetNumMeshes(); ++m) {
    IFXMesh* mesh = group.GetMesh(m);
    const U32 count = mesh ? ReadableVertexCount(*mesh) : 0;
    for (U32 v = 0; v < count; ++v) {
      Vector3 p;
      ReadPosition(*mesh, v, p);
      visit(p);
    }
  }
}

}  // namespace

// From the point source when there is one (half the box's diagonal), else
// from the current vertices (the farthest from the box's midpoint).
IFXRESULT CIFXModelData::RecomputeBounds() {
  Box box;
  if (m_pointSource != nullptr) {
    for (U32 i = 0; m_pointSource->points != nullptr && i < m_pointSource->count; ++i) {
      F32 xyz[3];
      // The index is widened before the multiplication so that large offsets do not wrap at 32
      // bits, and memcpy asks no alignment of the source.
      std::memcpy(xyz, m_pointSource->points + static_cast<U64>(i) * PointSource::kStride, sizeof xyz);
      box.Add(Vector3{xyz[0], xyz[1], xyz[2]});
    }
    m_bounds.centre = box.count ? box.Centre() : Vector3{};
    // For corners (0,0,0) and (2,4,4) the centre is (1,2,2) and the radius 3, the square root of 1
    // + 4 + 4.
    m_bounds.radius = box.count ? Distance(m_bounds.centre, box.low) : 0.0f;
    return IFX_SUCCESS;
  }
  if (m_meshGroup == nullptr) return IFX_E_NOT_SET_UP;
  ForEachPosition(*m_meshGroup, [&](const Vector3& p) { box.Add(p); });
  m_bounds.centre = box.count ? box.Centre() : Vector3{};
  F32 radius = 0.0f;
  // A second pass, because distances need the final centre. It can give a tighter sphere than the
  // diagonal: points at ±1 on the x and y axes give radius 1, not 1.41.
  ForEachPosition(*m_meshGroup, [&](const Vector3& p) { radius = std::fmax(radius, Distance(m_bounds.centre, p)); });
  m_bounds.radius = radius;
  return IFX_SUCCESS;
}

// The bones of a skeleton further down the owner's chain reach a sphere
// around the origin; the centre is first moved back by the root bone's
// displacement. A skeleton without bones leaves the sphere as it is.
IFXRESULT CIFXModelData::MergeSkeletonBounds() {
  if (m_owner == nullptr) return IFX_SUCCESS;
  constexpr U32 kLongestChain = 1u << 16;  // a chain closed into a circle ends here
  IFXPtr<IFXModifier> link(m_owner);
  // The walk starts at the owner itself and ends at the first skeleton modifier found; later ones
  // are not consulted.
  for (U32 steps = 0; link && steps < kLongestChain; ++steps) {
    IFXPtr<IFXSkeletonModifier> skeleton;
    if (IFXSUCCESS(IFXQuery(link.Get(), skeleton))) {
      IFXPtr<IFXSkeleton> bones;
      AuthorBone root;
      if (IFXFAILURE(IFXQuery(skeleton.Get(), bones))) return IFX_SUCCESS;
      // A skeleton without bones adds nothing; one that cannot be read for
      // want of memory leaves the bounds to be made again.
      const IFXRESULT read = bones->GetBoneInfo(0, &root);
      if (IFXFAILURE(read)) return read == IFX_E_NO_MEMORY ? read : IFX_SUCCESS;
      // The shift does not add up over repeated calls, since RecomputeBounds sets the centre anew
      // before each merge.
      m_bounds.centre.Subtract(root.displacement);
      BoundingSphere reach;
      reach.radius = skeleton->GetFullResolutionValue();
      // A negative reach is treated as lack of memory, which makes GetBoundingSphere mark the
      // bounds dirty again.
      if (reach.radius < 0.0f) return IFX_E_NO_MEMORY;
      m_bounds.Merge(&reach);
      return IFX_SUCCESS;
    }
    // Adopt takes over the reference that came with the returned modifier without adding another.
    link = IFXPtr<IFXModifier>::Adopt(link->GetNextModifier());
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelData::SetBoundingSphere(F32 x, F32 y, F32 z, F32 radius) {
  m_bounds.centre.Set(x, y, z);
  m_bounds.radius = radius;
  // Clearing the flag lets the given sphere stand until InvalidateBounds is called with automatic
  // bounds switched on.
  m_boundsDirty = 0;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelData::SetAutoBounds(U32 autoBounds) {
  m_autoBounds = autoBounds;
  return IFX_SUCCESS;
}

U32 CIFXModelData::GetDeclarationOption() { return m_declarationOption; }

IFXRESULT CIFXModelData::SetDeclarationOption(U32 option) {
  m_declarationOption = option;
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Volumes

namespace {

// One sixth of the unsigned volumes of the tetrahedra from the origin to
// each current face.
F32 MeshVolume(IFXMesh& mesh) {
  F32 sum = 0.0f;
  const U32 faces = ReadableFaceCount(mesh);
  for (U32 f = 0; f < faces; ++f) {
    U32 corners[3];
    Vector3 p[3];
    if (!ReadFace(mesh, f, corners) || !ReadPosition(mesh, corners[0], p[0]) || !ReadPosition(mesh, corners[1], p[1]) ||
        !ReadPosition(mesh, corners[2], p[2])) {
      continue;
    }
    Vector3 e1 = p[1];
    e1.Subtract(p[0]);
    Vector3 e2 = p[2];
    e2.Subtract(p[0]);
    Vector3 n = Cross(e1, e2);
    n.Normalize();
    Vector3 s = Cross(p[0], p[1]);
    s.Add(Cross(p[1], p[2]));
    s.Add(Cross(p[2], p[0]));
    // The first factor is twice the face's area and the second its plane's distance from the
    // origin, so the product is six times the tetrahedron's volume. For corners (1,0,0), (0,1,0)
    // and (0,0,1), s is (1,1,1), the factors are √3 and 1/√3, and the product 1 ends as 1/6.
    sum += std::fabs(n.DotProduct(s)) * std::fabs(p[0].DotProduct(n));
  }
  return sum * (1.0f / 6.0f);
}

}  // namespace

IFXRESULT CIFXModelData::ComputeVolumes() {
  if (m_meshGroup == nullptr) return IFX_E_NOT_SET_UP;
  AuthorArray<F32> volumes;
  if (IFXFAILURE(volumes.Allocate(m_meshGroup->GetNumMeshes()))) return IFX_E_NO_MEMORY;
  for (U32 m = 0; m < volumes.Count(); ++m) {
    IFXMesh* mesh = m_meshGroup->GetMesh(m);
    volumes[m] = mesh ? MeshVolume(*mesh) : 0.0f;
  }
  // Moved in only when complete, so a failed allocation keeps the previous volumes.
  m_volumes = static_cast<AuthorArray<F32>&&>(volumes);
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelData::GetVolumes(F32** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  const U64 meshes = m_meshGroup ? m_meshGroup->GetNumMeshes() : 0;
  // Stored volumes count as current while their number matches the meshes; ComputeVolumes makes
  // them anew regardless.
  if (m_volumes.Empty() || m_volumes.Count() != meshes) {
    if (ComputeVolumes() == IFX_E_NO_MEMORY) return IFX_E_NO_MEMORY;
  }
  // Catches what the call above let through: without a mesh group the answer here is
  // IFX_E_GENERAL.
  if (m_volumes.Empty() || m_volumes.Count() != meshes) return IFX_E_GENERAL;
  *out = m_volumes.Data();
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Plain values

IFXRESULT CIFXModelData::GetScalarA(F32* out) {
  return IFXCopyOut(m_scalarA, out);
}

IFXRESULT CIFXModelData::SetScalarA(F32 value) {
  m_scalarA = value;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelData::GetScalarB(F32* out) {
  return IFXCopyOut(m_scalarB, out);
}

IFXRESULT CIFXModelData::SetScalarB(F32 value) {
  m_scalarB = value;
  return IFX_SUCCESS;
}

// Built again while the geometry is newer than the tree; a failed build is
// tried again at the next request.
IFXRESULT CIFXModelData::GetCollisionTree(CollisionTree** out) {
  IFXRESULT result = IFX_SUCCESS;
  if (m_collisionDirty == 1) {
    // The old tree goes first, so a failed build cannot leave one that belongs to earlier
    // geometry.
    m_collisionTree.reset();
    CollisionTree* built = nullptr;
    result = CollisionTree::Build(&built, 0, m_meshGroup.get());
    m_collisionTree.reset(built);
    if (IFXSUCCESS(result)) m_collisionDirty = 0;
  }
  // Checked after the build, so a call without an output still brings the tree up to date.
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = m_collisionTree.get();
  return result;
}

IFXRESULT CIFXModelData::SetCollisionTree(CollisionTree* tree) {
  if (tree == nullptr) return IFX_E_NULL_ARGUMENT;
  // The dirty flag is left alone: if it is 1, the next GetCollisionTree replaces this tree, so
  // SetCollisionDirty(0) is needed to keep it.
  if (tree != m_collisionTree.get()) m_collisionTree.reset(tree);
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelData::GetPointSource(PointSource** out) {
  return IFXCopyOut(m_pointSource, out);
}

IFXRESULT CIFXModelData::SetPointSource(PointSource* source) {
  if (source == nullptr) return IFX_E_NULL_ARGUMENT;
  // Held as a plain pointer, so the source must outlive its use here. It takes precedence over the
  // meshes in RecomputeBounds, but only once the bounds are dirty.
  m_pointSource = source;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelData::SetCollisionDirty(U32 dirty) {
  m_collisionDirty = dirty;
  return IFX_SUCCESS;
}

U32 CIFXModelData::GetChangeFlags() { return m_changeFlags; }

IFXRESULT CIFXModelData::SetChangeFlags(U32 flags) {
  m_changeFlags = flags;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelData::AddChangeFlags(U32 flags) {
  // Adds to the bits already set, where SetChangeFlags replaces them: with 1 stored, adding 4
  // gives 5, while setting 4 gives 4.
  m_changeFlags |= flags;
  return IFX_SUCCESS;
}
