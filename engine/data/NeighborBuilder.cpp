#include "NeighborBuilder.h"

#include <algorithm>
#include <bit>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshAccess.h"
#include "MeshAdjacency.h"
#include "ScratchArray.h"
#include "VertexIndexMap.h"

namespace {

// The edge opposite corner k runs from corner k+1 to corner k+2; a face's
// edges are met opposite corners 2, 0, 1.
constexpr U32 kCornerOrder[3] = {2, 0, 1};

// One face corner on an edge: the edge's author indices (high >= low), the
// face, and its mesh shifted past the orientation bit and the corner.
struct EdgeEntry {
  U32 high;
  U32 low;
  U32 face;
  U32 meshFlags;
};
constexpr U32 kMeshShift = 3;
// Meshes whose index does not fit beside the corner bits.
constexpr U32 kMeshLimit = 1u << (32 - kMeshShift);

// The current faces of a group with the author indices of their corners,
// read straight from the buffers.
class FaceAuthors {
 public:
  // IFX_E_OUT_OF_RANGE for a mesh with more current faces than the adjacency
  // has records, or more than 2^29 meshes; IFX_E_NO_MEMORY.
  IFXRESULT Prepare(IFXMeshGroup& group, const VertexIndexMap& authors, const MeshAdjacency& adjacency,
                    U32 meshCount, U64& faces) {
    faces = 0;
    if (meshCount > kMeshLimit) return IFX_E_OUT_OF_RANGE;
    if (IFXFAILURE(m_meshes.Allocate(meshCount))) return IFX_E_NO_MEMORY;
    for (U32 m = 0; m < meshCount; ++m) {
      IFXMesh* mesh = group.GetMesh(m);
      Mesh& entry = m_meshes[m];
      if (mesh == nullptr) continue;
      entry.faces = GetFaceBuffer(*mesh);
      entry.count = ReadableFaceCount(*mesh);
      entry.authors = authors.GetAuthorIndices(m);
      entry.vertexCount = authors.GetVertexCount(m);
      if (entry.count > adjacency.GetFaceCount(m)) return IFX_E_OUT_OF_RANGE;
      faces += entry.count;
    }
    return IFX_SUCCESS;
  }

  // Calls visit(mesh, face, authors) for every current face, meshes and
  // faces in order. IFX_E_OUT_OF_RANGE for a corner without an author index.
  template <class Visit>
  IFXRESULT ForEach(Visit visit) const {
    // Author indices are met in a scattered order; asking for those of a
    // face some way ahead keeps several misses in flight.
    constexpr U32 kAhead = 16;
    for (U32 m = 0; m < m_meshes.Count(); ++m) {
      const Mesh& mesh = m_meshes[m];
      for (U32 f = 0; f < mesh.count; ++f) {
        U32 vertices[3];
        if (f + kAhead < mesh.count && mesh.faces.Read(f + kAhead, vertices)) {
          for (U32 v : vertices) {
            if (v < mesh.vertexCount) __builtin_prefetch(mesh.authors + v);
          }
        }
        if (!mesh.faces.Read(f, vertices)) return IFX_E_OUT_OF_RANGE;
        U32 a[3];
        for (int i = 0; i < 3; ++i) {
          if (vertices[i] >= mesh.vertexCount) return IFX_E_OUT_OF_RANGE;
          a[i] = mesh.authors[vertices[i]];
        }
        visit(m, f, a);
      }
    }
    return IFX_SUCCESS;
  }

 private:
  struct Mesh {
    FaceBuffer faces;
    U32 count = 0;
    const U32* authors = nullptr;
    U32 vertexCount = 0;
  };
  AuthorArray<Mesh> m_meshes;
};

// The entries filed by the top bits of their larger index, each bucket a
// chain of fixed-size chunks of one pool, entries kept in the order they came:
// one pass writes every entry once, through as many streams as there are
// buckets, which the caches hold.
class EdgeBuckets {
 public:
  static constexpr U32 kChunk = 512;  // entries
  static constexpr U32 kMaxBucketBits = 10;

  // For indices below `indexCount` and `entryCount` entries. IFX_E_NO_MEMORY,
  // IFX_E_OUT_OF_RANGE.
  IFXRESULT Allocate(U32 indexCount, U64 entryCount) {
    U32 bits = 0;
    while (bits < 32 && (U64{1} << bits) < indexCount) ++bits;
    const U32 bucketBits = std::min(bits, kMaxBucketBits);
    m_shift = bits - bucketBits;
    const U64 buckets = U64{1} << bucketBits;
    const U64 chunks = (entryCount + kChunk - 1) / kChunk + buckets;
    IFXRESULT result = m_pool.Allocate(chunks * kChunk);
    if (IFXSUCCESS(result)) result = m_nextChunk.Allocate(chunks);
    if (IFXSUCCESS(result)) result = m_buckets.Allocate(buckets);
    if (IFXFAILURE(result)) return result;
    for (Bucket& bucket : m_buckets) bucket = Bucket{kNoChunk, kNoChunk, 0};
    return IFX_SUCCESS;
  }

  U64 BucketCount() const { return m_buckets.Count(); }
  U64 Size(U64 bucket) const { return m_buckets[bucket].count; }

  void Append(const EdgeEntry& entry) {
    Bucket& bucket = m_buckets[entry.high >> m_shift];
    const U32 fill = static_cast<U32>(bucket.count % kChunk);
    if (fill == 0) {
      const U32 chunk = m_usedChunks++;
      m_nextChunk[chunk] = kNoChunk;
      if (bucket.last == kNoChunk) {
        bucket.first = chunk;
      } else {
        m_nextChunk[bucket.last] = chunk;
      }
      bucket.last = chunk;
    }
    m_pool[U64{bucket.last} * kChunk + fill] = entry;
    ++bucket.count;
  }

  // Calls visit(entry) for a bucket's entries in the order they came.
  template <class Visit>
  void ForEachEntry(U64 bucket, Visit visit) const {
    U64 left = m_buckets[bucket].count;
    for (U32 chunk = m_buckets[bucket].first; left > 0; chunk = m_nextChunk[chunk]) {
      const EdgeEntry* entries = m_pool.Data() + U64{chunk} * kChunk;
      const U64 take = std::min<U64>(left, kChunk);
      for (U64 i = 0; i < take; ++i) visit(entries[i]);
      left -= take;
    }
  }

 private:
  static constexpr U32 kNoChunk = 0xFFFFFFFFu;
  struct Bucket {
    U32 first;
    U32 last;
    U64 count;
  };
  ScratchArray<EdgeEntry> m_pool;
  ScratchArray<U32> m_nextChunk;
  ScratchArray<Bucket> m_buckets;
  U32 m_usedChunks = 0;
  U32 m_shift = 0;
};

// Links the entries of one bucket, taken in the order they came: each entry
// from the entry met before it on the same edge, and the last of each edge
// to its first, the edges found through a small table that the caches hold.
class BucketLinker {
 public:
  explicit BucketLinker(AdjacencyFaceRecord* const* records) : m_records(records) {}

  // For buckets of at most `largest` entries. IFX_E_NO_MEMORY.
  IFXRESULT Allocate(U64 largest) {
    U64 capacity = 16;
    while (capacity < 2 * largest) capacity *= 2;
    IFXRESULT result = m_slots.Allocate(capacity);
    if (IFXSUCCESS(result)) result = m_edges.Allocate(largest);
    if (IFXFAILURE(result)) return IFX_E_NO_MEMORY;
    for (Slot& slot : m_slots) slot.stamp = 0;
    m_hashShift = 64 - static_cast<U32>(std::countr_zero(capacity));
    return IFX_SUCCESS;
  }

  void Link(const EdgeBuckets& buckets, U64 bucket) {
    ++m_stamp;
    U64 edges = 0;
    const U64 mask = m_slots.Count() - 1;
    buckets.ForEachEntry(bucket, [&](const EdgeEntry& entry) {
      const Corner corner{entry.face, entry.meshFlags};
      // Its record is written when the edge's next entry comes, or at the end.
      __builtin_prefetch(m_records[entry.meshFlags >> kMeshShift] + entry.face, 1);
      U64 index = (((U64{entry.high} << 32) | entry.low) * 0x9E3779B97F4A7C15ull) >> m_hashShift;
      for (;;) {
        Slot& slot = m_slots[index];
        if (slot.stamp != m_stamp) {
          slot = Slot{entry.high, entry.low, m_stamp, corner, corner};
          m_edges[edges++] = static_cast<U32>(index);
          return;
        }
        if (slot.high == entry.high && slot.low == entry.low) {
          Write(slot.last, corner);
          slot.last = corner;
          return;
        }
        index = (index + 1) & mask;
      }
    });
    for (U64 e = 0; e < edges; ++e) Write(m_slots[m_edges[e]].last, m_slots[m_edges[e]].first);
  }

 private:
  struct Corner {
    U32 face;
    U32 meshFlags;
  };
  struct Slot {
    U32 high;
    U32 low;
    U32 stamp;  // the bucket it belongs to; a slot of an earlier one is free
    Corner first;
    Corner last;
  };

  void Write(const Corner& from, const Corner& to) {
    AdjacencyFaceRecord& record = m_records[from.meshFlags >> kMeshShift][from.face];
    const U32 corner = from.meshFlags & kAdjacencyCornerMask;
    record.neighborMesh[corner] = to.meshFlags >> kMeshShift;
    record.neighborFace[corner] = to.face;
    record.cornerFlags[corner] =
        static_cast<U8>((from.meshFlags & kAdjacencyOrientation) | (to.meshFlags & kAdjacencyCornerMask));
  }

  AdjacencyFaceRecord* const* m_records;
  ScratchArray<Slot> m_slots;
  ScratchArray<U32> m_edges;  // the slots of the bucket's edges, in the order first met
  U32 m_stamp = 0;
  U32 m_hashShift = 0;  // the top bits of a multiplicative hash pick the slot
};

// Files every face corner by the top bits of the larger author index of its
// edge, keeping the order the corners were met in, then links each bucket's
// corners edge by edge.
IFXRESULT LinkEdges(MeshAdjacency& adjacency, const FaceAuthors& faces, U64 faceCount, U32 authorCount,
                    U32 meshCount) {
  EdgeBuckets buckets;
  AuthorArray<AdjacencyFaceRecord*> records;
  IFXRESULT result = buckets.Allocate(authorCount, 3 * faceCount);
  if (IFXSUCCESS(result)) result = records.Allocate(meshCount);
  if (IFXFAILURE(result)) return result == IFX_E_OUT_OF_RANGE ? result : IFX_E_NO_MEMORY;
  for (U32 m = 0; m < meshCount; ++m) records[m] = adjacency.GetFaceRecords(m);

  result = faces.ForEach([&](U32 mesh, U32 face, const U32(&a)[3]) {
    for (U32 corner : kCornerOrder) {
      const U32 from = a[kNextCorner[corner]];
      const U32 to = a[kPreviousCorner[corner]];
      const U32 orientation = to < from ? kAdjacencyOrientation : 0;
      const U32 meshFlags = (mesh << kMeshShift) | orientation | corner;
      buckets.Append(EdgeEntry{std::max(from, to), std::min(from, to), face, meshFlags});
    }
  });
  if (IFXFAILURE(result)) return result;

  U64 largest = 0;
  for (U64 b = 0; b < buckets.BucketCount(); ++b) largest = std::max(largest, buckets.Size(b));
  BucketLinker linker(records.Data());
  if (IFXFAILURE(linker.Allocate(largest))) return IFX_E_NO_MEMORY;
  for (U64 b = 0; b < buckets.BucketCount(); ++b) linker.Link(buckets, b);
  return IFX_SUCCESS;
}

}  // namespace

IFXRESULT NeighborBuilder::Build(MeshAdjacency* adjacency, IFXMeshGroup* group, const PairListTableArray* vertexMap) {
  if (adjacency == nullptr || group == nullptr) return IFX_E_NULL_ARGUMENT;
  VertexIndexMap authors;
  IFXRESULT result = vertexMap ? authors.Build(group, vertexMap) : authors.BuildFromPositions(group);
  const U32 meshCount = std::min(group->GetNumMeshes(), adjacency->GetMeshCount());
  FaceAuthors faces;
  U64 faceCount = 0;
  if (IFXSUCCESS(result)) result = faces.Prepare(*group, authors, *adjacency, meshCount, faceCount);
  if (IFXFAILURE(result)) return result;
  return LinkEdges(*adjacency, faces, faceCount, authors.GetAuthorIndexCount(), meshCount);
}
