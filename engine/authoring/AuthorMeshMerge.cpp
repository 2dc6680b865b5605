/*
 * Joins the meshes of a group into one in two passes over the sources. The first adds up their
 * descriptions to size the remap level and the target mesh; the second appends each source's faces
 * and elements behind those of the meshes before it, guided by running offsets. The remap level is
 * filled while positions are copied, and the collection of flagged base vertices can later
 * translate source positions through it, so the merge has to come first when a level is used.
 */
#include "AuthorMeshMerge.h"

#include <algorithm>
#include <cstring>

#include "ComponentRegistry.h"

namespace {

constexpr U32 kLayers = AuthorMeshDesc::kMaxLayers;

// Where the next source mesh's elements and faces go in the merged mesh.
struct MergeOffsets {
  // With sources of 8 and 5 positions this is 0 while the first mesh's faces are merged, 8 for the
  // second's, and 13 at the end.
  U32 positions = 0;
  U32 normals = 0;
  U32 texCoords[kLayers] = {};
  U32 faces = 0;
};

// Sums are kept in 64 bits so that an overflow is still visible in Describe: 3,000,000,000 and
// 2,000,000,000 positions give 5,000,000,000, which is refused instead of wrapping.
struct MergeTotals {
  U64 positions = 0;
  U64 faces = 0;
  U64 normals = 0;
  U64 texCoords[kLayers] = {};
  U8 texLayers = 0;

  void Add(const AuthorMeshDesc& desc) {
    positions += desc.positionCount;
    faces += desc.faceCount;
    normals += desc.normalCount;
    // The merged mesh has as many layers as the source with the most, not the sum: sources with 1
    // and 3 layers give 3, and each layer's count adds up only the sources that have it.
    texLayers = std::max(texLayers, desc.texCoordLayerCount);
    for (U32 k = 0; k < desc.texCoordLayerCount && k < kLayers; ++k) texCoords[k] += desc.texCoordCounts[k];
  }

  IFXRESULT Describe(AuthorMeshDesc& desc) const {
    // If the largest total fits into 32 bits, they all do, so the casts below lose nothing.
    U64 largest = std::max({positions, faces, normals, *std::max_element(texCoords, texCoords + kLayers)});
    if (largest > 0xFFFFFFFFu) return IFX_E_OUT_OF_RANGE;
    desc.Reset();
    desc.positionCount = static_cast<U32>(positions);
    desc.faceCount = static_cast<U32>(faces);
    desc.normalCount = static_cast<U32>(normals);
    desc.texCoordLayerCount = texLayers;
    for (U32 k = 0; k < kLayers; ++k) desc.texCoordCounts[k] = static_cast<U32>(texCoords[k]);
    return IFX_SUCCESS;
  }
};

IFXRESULT GetSource(IFXAuthorMeshGroup& group, U32 index, IFXPtr<IFXAuthorMesh>& mesh, AuthorMeshDesc& desc) {
  mesh = IFXPtr<IFXAuthorMesh>::Adopt(group.GetMesh(index));
  if (!mesh) return IFX_E_NULL_ARGUMENT;
  return mesh->GetDescriptor(&desc);
}

// Sizes the remap level and works out the merged description.
IFXRESULT DescribeMerge(IFXAuthorMeshGroup& group, VertexRemap& remap, AuthorMeshDesc& merged) {
  const U32 count = group.GetMeshCount();
  IFXRESULT result = remap.Allocate(count);
  MergeTotals totals;
  for (U32 i = 0; i < count && IFXSUCCESS(result); ++i) {
    IFXPtr<IFXAuthorMesh> mesh;
    AuthorMeshDesc desc;
    result = GetSource(group, i, mesh, desc);
    // Makes room for the source's positions, which MergeElements later fills with one pair each.
    if (IFXSUCCESS(result)) result = remap.AllocateMesh(i, desc.positionCount);
    totals.Add(desc);
  }
  if (IFXSUCCESS(result)) result = totals.Describe(merged);
  return result;
}

// Checks each index against its own source before moving it. In a mesh of 5 positions, index 5
// would otherwise turn into the first position of the next mesh once the offset is added, and no
// longer look wrong.
IFXRESULT MergeCorner(AuthorFaceRef& source, const AuthorMeshDesc& desc, U32 corner, const MergeOffsets& at,
                      AuthorFaceRef& target) {
  const U32 position = source.PositionIndex(corner);
  if (position >= desc.positionCount) return IFX_E_OUT_OF_RANGE;
  target.PositionIndex(corner) = position + at.positions;
  if (desc.normalCount != 0) {
    const U32 normal = source.NormalIndex(corner);
    if (normal >= desc.normalCount) return IFX_E_OUT_OF_RANGE;
    target.NormalIndex(corner) = normal + at.normals;
  }
  for (U32 k = 0; k < desc.texCoordLayerCount; ++k) {
    const U32 texCoord = source.TexCoordIndex(corner, k);
    if (texCoord >= desc.texCoordCounts[k]) return IFX_E_OUT_OF_RANGE;
    target.TexCoordIndex(corner, k) = texCoord + at.texCoords[k];
  }
  return IFX_SUCCESS;
}

// Moves only the face offset. The element offsets must still be those from before this source,
// because MergeCorner adds them to each index.
IFXRESULT MergeFaces(IFXAuthorMesh& source, const AuthorMeshDesc& desc, MergeOffsets& at, IFXAuthorMesh& merged) {
  for (U32 j = 0; j < desc.faceCount; ++j, ++at.faces) {
    AuthorFaceRef from;
    AuthorFaceRef to;
    IFXRESULT result = source.GetFace(j, &from);
    if (IFXSUCCESS(result)) result = merged.GetFace(at.faces, &to);
    for (U32 corner = 0; corner < 3 && IFXSUCCESS(result); ++corner) {
      result = MergeCorner(from, desc, corner, at, to);
    }
    if (IFXFAILURE(result)) return result;
    to.MaterialIndex() = from.MaterialIndex();
  }
  return IFX_SUCCESS;
}

IFXRESULT MergeElements(IFXAuthorMesh& source, const AuthorMeshDesc& desc, U32 meshIndex, MergeOffsets& at,
                        IFXAuthorMesh& merged, VertexRemap& remap) {
  for (U32 j = 0; j < desc.positionCount; ++j) {
    std::memcpy(merged.GetPosition(at.positions + j), source.GetPosition(j), 3 * sizeof(F32));
    // For mesh 1, vertex 2, with 8 positions merged before it, this records the pair (0, 10).
    IFXRESULT result = remap.AddPair(meshIndex, j, 0, at.positions + j);
    if (IFXFAILURE(result)) return result;
  }
  // Advanced after the loop, since the loop adds j to the offset itself.
  at.positions += desc.positionCount;
  for (U32 j = 0; j < desc.normalCount; ++j) {
    std::memcpy(merged.GetNormal(at.normals + j), source.GetNormal(j), 3 * sizeof(F32));
  }
  at.normals += desc.normalCount;
  for (U32 k = 0; k < desc.texCoordLayerCount; ++k) {
    for (U32 j = 0; j < desc.texCoordCounts[k]; ++j) {
      std::memcpy(merged.GetTexCoord(at.texCoords[k] + j, k), source.GetTexCoord(j, k), 2 * sizeof(F32));
    }
    at.texCoords[k] += desc.texCoordCounts[k];
  }
  return IFX_SUCCESS;
}

IFXRESULT MakeMergedGroup(const AuthorMeshDesc& desc, IFXPtr<IFXAuthorMeshGroup>& group, IFXPtr<IFXAuthorMesh>& mesh) {
  IFXRESULT result = IFXCreateComponent(CID_CIFXAuthorMeshGroup, group);
  if (IFXSUCCESS(result)) result = group->Allocate(1);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXAuthorMesh, mesh);
  if (IFXSUCCESS(result)) result = mesh->Allocate(&desc);
  if (IFXSUCCESS(result)) group->SetMesh(0, mesh.Get());
  return result;
}

// Appends the mesh's flagged positions to `list`, as far as it has room.
void CollectFlagged(IFXAuthorMesh& mesh, U32 meshIndex, const VertexRemap* remap, AuthorArray<U32>& list, U32& at) {
  AuthorMeshDesc desc;
  mesh.GetDescriptor(&desc);
  // The list was sized from the meshes' own base vertex counts, while this walks the flags; the
  // test against the list's length keeps the writes inside it should the two disagree.
  for (U32 k = 0; k < desc.positionCount && at < list.Count(); ++k) {
    if (mesh.GetBaseVertex(k) == 0) continue;
    const VertexRemapPair* pair = remap ? remap->GetPair(meshIndex, k, 0) : nullptr;
    list[at++] = remap == nullptr ? k : (pair ? pair->vertex : 0);
  }
}

}  // namespace

IFXRESULT MergeMeshes(IFXAuthorMeshGroup* group, IFXPtr<IFXAuthorMeshGroup>& merged, VertexRemap* remap) {
  merged.Reset();
  if (group == nullptr || remap == nullptr) return IFX_E_NULL_ARGUMENT;
  if (group->GetMeshCount() < 2) return IFX_SUCCESS;
  AuthorMeshDesc desc;
  IFXRESULT result = DescribeMerge(*group, *remap, desc);
  IFXPtr<IFXAuthorMeshGroup> newGroup;
  IFXPtr<IFXAuthorMesh> target;
  if (IFXSUCCESS(result)) result = MakeMergedGroup(desc, newGroup, target);
  // Carried through the whole loop; each source starts where the one before it ended.
  MergeOffsets at;
  for (U32 i = 0; i < group->GetMeshCount() && IFXSUCCESS(result); ++i) {
    IFXPtr<IFXAuthorMesh> source;
    AuthorMeshDesc sourceDesc;
    result = GetSource(*group, i, source, sourceDesc);
    // Faces before elements: swapped, the corners of a second mesh with 5 positions behind one
    // with 8 would be moved by 13 instead of 8.
    if (IFXSUCCESS(result)) result = MergeFaces(*source, sourceDesc, at, *target);
    if (IFXSUCCESS(result)) result = MergeElements(*source, sourceDesc, i, at, *target, *remap);
  }
  if (IFXSUCCESS(result)) merged = std::move(newGroup);
  return result;
}

IFXRESULT CollectBaseVertices(IFXAuthorMeshGroup* group, const VertexRemap* remap, MRMAuthorParams* params) {
  if (group == nullptr || params == nullptr) return IFX_E_NULL_ARGUMENT;
  // The first pass only counts, to size the list; the second fills it. Empty mesh slots are
  // skipped in both.
  U64 total = 0;
  for (U32 j = 0; j < group->GetMeshCount(); ++j) {
    IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(j));
    if (mesh) total += mesh->GetBaseVertexCount();
  }
  if (total == 0) return IFX_SUCCESS;
  if (total > 0xFFFFFFFFu) return IFX_E_OUT_OF_RANGE;
  AuthorArray<U32> list;
  IFXRESULT result = list.Allocate(total);
  if (IFXFAILURE(result)) return result;
  U32 at = 0;
  for (U32 j = 0; j < group->GetMeshCount(); ++j) {
    IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(j));
    if (mesh) CollectFlagged(*mesh, j, remap, list, at);
  }
  // Detach gives up the list's hold on the array, so that the parameters are its only owner.
  params->AdoptProtectedVertices(list.Detach(), static_cast<U32>(total));
  return IFX_SUCCESS;
}
