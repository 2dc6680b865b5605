#include "NeighborBuilder.h"

#include <algorithm>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshAccess.h"
#include "MeshAdjacency.h"
#include "VertexIndexMap.h"

namespace {

// One face corner on one edge: the edge's key (smaller author index in the
// high word), where it was met, and the corner with its orientation.
struct EdgeEntry {
  U64 key;
  U64 order;
  U32 mesh;
  U32 face;
  U8 cornerFlags;
};

U64 EdgeKey(U32 a, U32 b) {
  const U32 low = std::min(a, b);
  const U32 high = std::max(a, b);
  return (static_cast<U64>(low) << 32) | high;
}

IFXRESULT CountFaces(MeshAdjacency& adjacency, IFXMeshGroup& group, U32 meshCount, U64& faces) {
  faces = 0;
  for (U32 m = 0; m < meshCount; ++m) {
    IFXMesh* mesh = group.GetMesh(m);
    const U32 count = mesh ? ReadableFaceCount(*mesh) : 0;
    if (count > adjacency.GetFaceCount(m)) return IFX_E_OUT_OF_RANGE;
    faces += count;
  }
  return IFX_SUCCESS;
}

IFXRESULT CollectEntries(IFXMeshGroup& group, const VertexIndexMap& authors, U32 meshCount,
                         AuthorArray<EdgeEntry>& entries) {
  // The edge opposite corner k runs from corner k+1 to corner k+2.
  static constexpr U32 kCornerOrder[3] = {2, 0, 1};
  U64 next = 0;
  for (U32 m = 0; m < meshCount; ++m) {
    IFXMesh* mesh = group.GetMesh(m);
    const U32 count = mesh ? ReadableFaceCount(*mesh) : 0;
    for (U32 f = 0; f < count; ++f) {
      U32 vertices[3];
      U32 a[3];
      if (!ReadFace(*mesh, f, vertices)) return IFX_E_OUT_OF_RANGE;
      for (int i = 0; i < 3; ++i) {
        if (IFXFAILURE(authors.GetAuthorIndex(m, vertices[i], a[i]))) return IFX_E_OUT_OF_RANGE;
      }
      for (U32 corner : kCornerOrder) {
        const U32 from = a[kNextCorner[corner]];
        const U32 to = a[kPreviousCorner[corner]];
        const U8 orientation = to < from ? kAdjacencyOrientation : 0;
        entries[next] = EdgeEntry{EdgeKey(from, to), next, m, f, static_cast<U8>(corner | orientation)};
        ++next;
      }
    }
  }
  return IFX_SUCCESS;
}

// Each run of entries on one edge becomes a ring, every entry linked to the
// one after it and the last to the first.
void LinkRings(MeshAdjacency& adjacency, const AuthorArray<EdgeEntry>& entries) {
  U64 start = 0;
  while (start < entries.Count()) {
    U64 end = start + 1;
    while (end < entries.Count() && entries[end].key == entries[start].key) ++end;
    for (U64 i = start; i < end; ++i) {
      const EdgeEntry& entry = entries[i];
      const EdgeEntry& following = entries[i + 1 < end ? i + 1 : start];
      AdjacencyFaceRecord& record = *adjacency.GetFaceRecord(entry.mesh, entry.face);
      const U32 corner = entry.cornerFlags & kAdjacencyCornerMask;
      record.neighborMesh[corner] = following.mesh;
      record.neighborFace[corner] = following.face;
      record.cornerFlags[corner] = static_cast<U8>((entry.cornerFlags & kAdjacencyOrientation) |
                                                   (following.cornerFlags & kAdjacencyCornerMask));
    }
    start = end;
  }
}

}  // namespace

IFXRESULT NeighborBuilder::Build(MeshAdjacency* adjacency, IFXMeshGroup* group, const PairListTableArray* vertexMap) {
  if (adjacency == nullptr || group == nullptr) return IFX_E_NULL_ARGUMENT;
  VertexIndexMap authors;
  IFXRESULT result = vertexMap ? authors.Build(group, vertexMap) : authors.BuildFromPositions(group);
  const U32 meshCount = std::min(group->GetNumMeshes(), adjacency->GetMeshCount());
  U64 faces = 0;
  if (IFXSUCCESS(result)) result = CountFaces(*adjacency, *group, meshCount, faces);
  AuthorArray<EdgeEntry> entries;
  if (IFXSUCCESS(result) && IFXFAILURE(entries.Allocate(3 * faces))) result = IFX_E_NO_MEMORY;
  if (IFXSUCCESS(result)) result = CollectEntries(*group, authors, meshCount, entries);
  if (IFXFAILURE(result)) return result;
  std::sort(entries.begin(), entries.end(), [](const EdgeEntry& x, const EdgeEntry& y) {
    return x.key != y.key ? x.key < y.key : x.order < y.order;
  });
  LinkRings(*adjacency, entries);
  return IFX_SUCCESS;
}
