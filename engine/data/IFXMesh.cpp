/*
 * Holds a renderable mesh as two zero-filled blocks, interleaved vertices and 12-byte triangles,
 * and hands out strided iterators that point straight into them. The attribute word decides the
 * layout, and the layout's stride decides the size of the vertex block, so attributes and layout
 * have to be in place before buffers are allocated. Growing or reallocating replaces a block,
 * after which pointers taken earlier are stale. Copies pick a whole-block or a per-vertex path by
 * comparing the two meshes' attributes.
 */
#include "IFXMesh.h"

#include <algorithm>
#include <cstring>

#include "MemoryHooks.h"

namespace {

constexpr U32 kFaceBytes = 12;
constexpr U32 kPositionBytes = 12;
constexpr U32 kNormalBytes = 12;
constexpr U32 kColourBytes = 4;
constexpr U32 kLayerBytes = 8;

// A zeroed block of at least one byte, so that an allocated mesh always has
// both buffers; null when refused.
U8* AllocateZeroed(U64 bytes) {
  const U64 size = bytes == 0 ? 1 : bytes;
  void* block = MemoryHooks::Allocate(static_cast<std::size_t>(size));
  if (block != nullptr) std::memset(block, 0, static_cast<std::size_t>(size));
  return static_cast<U8*>(block);
}

// Takes the pointer by reference to null it, so a second call does nothing and a null buffer goes
// on meaning "not allocated".
void FreeBlock(U8*& block) {
  if (block != nullptr) MemoryHooks::Free(block);
  block = nullptr;
}

// Copies `length` bytes when both sides hold them; nothing otherwise.
void CopyWithin(U8* to, U64 toBytes, U64 toOffset, const U8* from, U64 fromBytes, U64 fromOffset, U64 length) {
  if (to == nullptr || from == nullptr || length == 0) return;
  // The length is compared with the room left after the offset, because offset plus length could
  // wrap around. The first test keeps the subtraction from going below zero.
  if (toOffset > toBytes || length > toBytes - toOffset) return;
  if (fromOffset > fromBytes || length > fromBytes - fromOffset) return;
  std::memcpy(to + toOffset, from + fromOffset, static_cast<std::size_t>(length));
}

// Has to agree with the stride from ComputeLayout: GrowVertices sizes the buffer with this sum
// while the iterators step by the layout's stride. Positions, normals, diffuse and two layers give
// 12 + 12 + 4 + 16 = 44.
U32 StrideOf(MeshAttributes attributes) {
  U32 stride = 0;
  if (attributes & kMeshPositions) stride += kPositionBytes;
  if (attributes & kMeshNormals) stride += kNormalBytes;
  if (attributes & kMeshDiffuse) stride += kColourBytes;
  if (attributes & kMeshSpecular) stride += kColourBytes;
  return stride + kLayerBytes * MeshLayerCount(attributes);
}

}  // namespace

IFXMesh::IFXMesh() = default;

// Only the two buffers are released; the factory is merely referred to and stays alive.
IFXMesh::~IFXMesh() { FreeBuffers(); }

U32 IFXMesh::GetNumFaces() { return m_numFaces; }
// Moves the current count only. Neither the buffer nor the capacity follows, so callers keep the
// count within GetMaxNumFaces.
void IFXMesh::SetNumFaces(U32 count) { m_numFaces = count; }
U32 IFXMesh::GetNumVertices() { return m_numVertices; }
void IFXMesh::SetNumVertices(U32 count) { m_numVertices = count; }
U32 IFXMesh::GetMaxNumVertices() { return m_maxVertices; }
U32 IFXMesh::GetMaxNumFaces() { return m_maxFaces; }

MeshAttributes& IFXMesh::GetAttributes(MeshAttributes& out) {
  out = m_attributes;
  return out;
}

// Succeeds even on a mesh without buffers, with a null pointer in the iterator;
// CopyForeignIntoEmpty tests that pointer for this reason.
IFXRESULT IFXMesh::GetFaceIterator(MeshIterator& out) {
  out.SetStride(kFaceBytes);
  out.SetPointer(m_faces);
  return IFX_SUCCESS;
}

// Specular colours have no iterator of their own, so this record is where a caller finds their
// offset.
IFXRESULT IFXMesh::GetVertexLayout(VertexLayout& out) {
  out.stride = m_layout.stride;
  out.vertices = m_vertices;
  out.attributes = m_attributes;
  out.positionOffset = m_layout.position;
  out.unused = m_layout.unused;
  out.normalOffset = m_layout.normal;
  out.diffuseOffset = m_layout.diffuse;
  out.specularOffset = m_layout.specular;
  out.texCoordOffset = m_layout.texCoord;
  out.strideByte = m_layout.stride;
  out.spare = 0;
  return IFX_SUCCESS;
}

namespace {
void SetIterator(MeshIterator& out, U32 stride, U8* vertices, U32 offset) {
  out.SetStride(stride);
  // Null stays null here: adding an offset to it would give a pointer that passes a caller's null
  // test.
  out.SetPointer(vertices ? vertices + offset : nullptr);
}
}  // namespace

IFXRESULT IFXMesh::GetPositionIterator(MeshIterator& out) {
  SetIterator(out, m_layout.stride, m_vertices, m_layout.position);
  return IFX_SUCCESS;
}

IFXRESULT IFXMesh::GetNormalIterator(MeshIterator& out) {
  SetIterator(out, m_layout.stride, m_vertices, m_layout.normal);
  return IFX_SUCCESS;
}

IFXRESULT IFXMesh::GetDiffuseIterator(MeshIterator& out) {
  SetIterator(out, m_layout.stride, m_vertices, m_layout.diffuse);
  return IFX_SUCCESS;
}

IFXRESULT IFXMesh::GetTexCoordIterator(MeshIterator& out, U32 layer) {
  if (layer >= MeshLayerCount(m_attributes)) {
    SetIterator(out, m_layout.stride, nullptr, 0);
    return IFX_E_OUT_OF_RANGE;
  }
  // The layers of one vertex lie side by side, so layer 2 starts 16 bytes after layer 0.
  SetIterator(out, m_layout.stride, m_vertices, m_layout.texCoord + kLayerBytes * layer);
  return IFX_SUCCESS;
}

void IFXMesh::SetMeshFactory(MeshFactory* factory) { m_factory = factory; }
MeshFactory* IFXMesh::GetMeshFactory() { return m_factory; }

// ---------------------------------------------------------------------------
// Layout

IFXMesh::Layout IFXMesh::ComputeLayout(MeshAttributes attributes) {
  // Each offset is the one before it plus the size of the attribute before it, if present, so an
  // absent attribute shares its offset with the next. Positions, normals and one layer give normal
  // 12, diffuse, specular and texCoord all 24, and stride 32.
  Layout layout;
  layout.position = 0;
  layout.normal = (attributes & kMeshPositions) ? kPositionBytes : 0;
  layout.diffuse = layout.normal + ((attributes & kMeshNormals) ? kNormalBytes : 0);
  layout.specular = layout.diffuse + ((attributes & kMeshDiffuse) ? kColourBytes : 0);
  layout.texCoord = layout.specular + ((attributes & kMeshSpecular) ? kColourBytes : 0);
  layout.stride = static_cast<U8>(layout.texCoord + kLayerBytes * MeshLayerCount(attributes));
  return layout;
}

U32 IFXMesh::ComputeVertexFormat(MeshAttributes attributes) {
  const bool positions = (attributes & kMeshPositions) != 0;
  const bool normals = (attributes & kMeshNormals) != 0;
  const U32 layers = MeshLayerCount(attributes);
  // The colour bits play no part, so two meshes with the same format number can still differ in
  // stride.
  if (positions && normals) return layers == 0 ? 1 : 3;
  if (positions && layers == 1) return 2;
  return 0;
}

// Every layout kind lays vertices out from the attributes: no factory makes
// another kind, and a stride of 0 would leave the iterators reading past the
// buffer.
void IFXMesh::SetLayoutFromAttributes() {
  // This byte does not come from the attributes and ComputeLayout would reset it to 0, so it is
  // carried across.
  const U8 unused = m_layout.unused;
  m_layout = ComputeLayout(m_attributes);
  m_layout.unused = unused;
}

// ---------------------------------------------------------------------------
// Buffers

void IFXMesh::FreeBuffers() {
  // The byte sizes drop to 0 together with the blocks, since the copy checks rely on them. The
  // four counts are left to the caller.
  FreeBlock(m_vertices);
  FreeBlock(m_faces);
  m_vertexBytes = 0;
  m_faceBytes = 0;
}

IFXRESULT IFXMesh::AllocateBuffers(U32 vertexCount, U32 faceCount) {
  // The old blocks go before the new ones are requested, so the previous contents are lost even
  // when the allocation fails.
  FreeBuffers();
  // Widened before multiplying: 200,000,000 vertices of 32 bytes need 6,400,000,000 bytes, more
  // than 32 bits can hold.
  const U64 vertexBytes = static_cast<U64>(vertexCount) * m_layout.stride;
  const U64 faceBytes = static_cast<U64>(faceCount) * kFaceBytes;
  m_vertices = AllocateZeroed(vertexBytes);
  m_faces = AllocateZeroed(faceBytes);
  // If one block is refused the other is released too, so the mesh ends with both buffers or with
  // none.
  if (m_vertices == nullptr || m_faces == nullptr) {
    FreeBuffers();
    m_numVertices = m_maxVertices = 0;
    m_numFaces = m_maxFaces = 0;
    return IFX_E_NO_MEMORY;
  }
  m_vertexBytes = vertexBytes;
  m_faceBytes = faceBytes;
  return IFX_SUCCESS;
}

IFXRESULT IFXMesh::Allocate(MeshAttributes attributes, U32 vertexCount, U32 faceCount) {
  m_numVertices = m_maxVertices = vertexCount;
  m_numFaces = m_maxFaces = faceCount;
  m_attributes = attributes;
  SetLayoutFromAttributes();
  m_vertexFormat = ComputeVertexFormat(attributes);
  return AllocateBuffers(vertexCount, faceCount);
}

IFXRESULT IFXMesh::GrowFaces(U32 faceCount) {
  if (faceCount <= m_maxFaces) return IFX_SUCCESS;
  const U64 bytes = static_cast<U64>(faceCount) * kFaceBytes;
  // The larger block is obtained before the old one is freed, so a refusal leaves the mesh as it
  // was.
  U8* grown = AllocateZeroed(bytes);
  if (grown == nullptr) return IFX_E_NO_MEMORY;
  // Bytes past the old contents stay zero, which makes the added triangles 0, 0, 0. Without an
  // earlier buffer nothing is copied.
  CopyWithin(grown, bytes, 0, m_faces, m_faceBytes, 0, std::min<U64>(m_faceBytes, bytes));
  FreeBlock(m_faces);
  m_faces = grown;
  m_faceBytes = bytes;
  m_maxFaces = faceCount;
  return IFX_SUCCESS;
}

IFXRESULT IFXMesh::GrowVertices(U32 vertexCount) {
  if (vertexCount <= m_maxVertices) return IFX_SUCCESS;
  // The attributes do not change here, so the stride stays the same and the old bytes can move as
  // one block without being laid out again.
  const U64 bytes = static_cast<U64>(vertexCount) * StrideOf(m_attributes);
  U8* grown = AllocateZeroed(bytes);
  if (grown == nullptr) return IFX_E_NO_MEMORY;
  CopyWithin(grown, bytes, 0, m_vertices, m_vertexBytes, 0, std::min<U64>(m_vertexBytes, bytes));
  FreeBlock(m_vertices);
  m_vertices = grown;
  m_vertexBytes = bytes;
  m_maxVertices = vertexCount;
  return IFX_SUCCESS;
}

IFXRESULT IFXMesh::Resize(U32 faceCount, U32 vertexCount) {
  // A count of 0 never exceeds the capacity and leaves that buffer alone; Copy passes 0 for a
  // range it skips.
  IFXRESULT result = GrowFaces(faceCount);
  if (IFXSUCCESS(result)) result = GrowVertices(vertexCount);
  return result;
}

// ---------------------------------------------------------------------------
// Copies

IFXMesh* IFXMesh::Own(IFXMesh* mesh) {
  // Asks the object itself instead of casting at once, because only a mesh that answers to this
  // class's code has the private layout and byte sizes the copies read. Null means a null mesh or
  // another implementation.
  void* implementation = nullptr;
  if (mesh == nullptr || IFXFAILURE(mesh->GetImplementation(kImplementationCode, &implementation))) return nullptr;
  return static_cast<IFXMesh*>(implementation);
}

// Copies the attributes present in both layouts (never specular) of one
// vertex, each from its own offset in the source to its own offset here.
void IFXMesh::CopyCommonVertex(const IFXMesh& source, U32 sourceVertex, U32 vertex, MeshAttributes common) {
  // Each side uses its own stride: vertex 2 starts at byte 64 in a 32-byte layout but at 48 in a
  // 24-byte one.
  const U64 from = static_cast<U64>(sourceVertex) * source.m_layout.stride;
  const U64 to = static_cast<U64>(vertex) * m_layout.stride;
  auto copy = [&](U32 toOffset, U32 fromOffset, U32 length) {
    CopyWithin(m_vertices, m_vertexBytes, to + toOffset, source.m_vertices, source.m_vertexBytes, from + fromOffset,
               length);
  };
  if (common & kMeshPositions) copy(m_layout.position, source.m_layout.position, kPositionBytes);
  if (common & kMeshNormals) copy(m_layout.normal, source.m_layout.normal, kNormalBytes);
  if (common & kMeshDiffuse) copy(m_layout.diffuse, source.m_layout.diffuse, kColourBytes);
  const U32 layers = MeshLayerCount(common);
  for (U32 k = 0; k < layers; ++k) {
    copy(m_layout.texCoord + kLayerBytes * k, source.m_layout.texCoord + kLayerBytes * k, kLayerBytes);
  }
}

IFXRESULT IFXMesh::Copy(IFXMesh* sourceMesh, U32 firstVertex, U32 lastVertex, U32 firstFace, U32 lastFace) {
  IFXMesh* own = Own(sourceMesh);
  // A last index below its first switches that part off, so a vertex range of 1 to 0 copies faces
  // only.
  bool copyVertices = lastVertex >= firstVertex;
  bool copyFaces = lastFace >= firstFace;
  if (own == nullptr || (!copyVertices && !copyFaces)) return IFX_SUCCESS;
  const IFXMesh& source = *own;

  // A mesh without vertices takes over the source's layout, and with it the swap flags, since the
  // colour bytes arrive in the source's order. This comes before Resize, which sizes vertices from
  // the attributes.
  if (m_vertices == nullptr) {
    m_attributes = source.m_attributes;
    m_layout = source.m_layout;
    m_factory = source.m_factory;
    m_vertexFormat = source.m_vertexFormat;
    m_diffuseSwapped = source.m_diffuseSwapped;
    m_specularSwapped = source.m_specularSwapped;
  }
  const bool equal = (m_attributes & 0xFF) == (source.m_attributes & 0xFF);
  // Layer counts are joined with min and turned back into bits, because ANDing counts such as 2
  // and 1 would give 0 shared layers instead of 1.
  const MeshAttributes bits = m_attributes & source.m_attributes & 0x0F;
  const MeshAttributes common =
      bits | MeshLayerBits(std::min(MeshLayerCount(m_attributes), MeshLayerCount(source.m_attributes)));

  if (copyVertices) {
    // Ranges are cut to what the source has allocated, not to its current counts, so data above
    // its current resolution can be copied too.
    if (firstVertex >= source.m_maxVertices) copyVertices = false;
    // For a source with capacity 0 the subtraction wraps to 0xFFFFFFFF, but the test above has
    // already switched the copy off.
    lastVertex = std::min(lastVertex, source.m_maxVertices - 1);
  }
  if (copyFaces) {
    if (firstFace >= source.m_maxFaces) copyFaces = false;
    lastFace = std::min(lastFace, source.m_maxFaces - 1);
  }
  // Data keeps its indices, so the capacity needed is the last index plus one: the range 10 to 19
  // needs 20, not 10. The current counts are not changed by this copy; the caller sets them.
  if (IFXFAILURE(Resize(copyFaces ? lastFace + 1 : 0, copyVertices ? lastVertex + 1 : 0))) return IFX_SUCCESS;

  if (copyFaces) {
    const U64 offset = static_cast<U64>(firstFace) * kFaceBytes;
    const U64 length = (static_cast<U64>(lastFace) - firstFace + 1) * kFaceBytes;
    CopyWithin(m_faces, m_faceBytes, offset, source.m_faces, source.m_faceBytes, offset, length);
  }
  // Equal attributes put every vertex at the same byte offset on both sides, so the range moves as
  // one block. Otherwise each vertex is filled attribute by attribute, and what the source lacks
  // keeps its old value here.
  if (copyVertices && equal) {
    const U64 offset = static_cast<U64>(firstVertex) * m_layout.stride;
    const U64 length = (static_cast<U64>(lastVertex) - firstVertex + 1) * m_layout.stride;
    CopyWithin(m_vertices, m_vertexBytes, offset, source.m_vertices, source.m_vertexBytes, offset, length);
  } else if (copyVertices) {
    for (U64 v = firstVertex; v <= lastVertex; ++v) {
      CopyCommonVertex(source, static_cast<U32>(v), static_cast<U32>(v), common);
    }
  }
  return IFX_SUCCESS;
}

// Into a mesh without buffers: take the source's counts and attributes and
// copy both buffers whole.
IFXRESULT IFXMesh::CopyIntoEmpty(IFXMesh& source) {
  // Tested before any field changes, so an empty source leaves this mesh as it was.
  if (source.m_vertices == nullptr || source.m_faces == nullptr) return IFX_E_NULL_ARGUMENT;
  m_attributes = source.m_attributes;
  SetLayoutFromAttributes();
  m_vertexFormat = source.m_vertexFormat;
  m_numVertices = source.m_numVertices;
  m_numFaces = source.m_numFaces;
  m_maxVertices = source.m_maxVertices;
  m_maxFaces = source.m_maxFaces;
  // Sized by the capacities rather than the current counts, so a source at reduced resolution
  // still brings all its data. On failure the counts set above go back to 0.
  const IFXRESULT result = AllocateBuffers(m_maxVertices, m_maxFaces);
  if (IFXFAILURE(result)) return result;
  CopyWithin(m_vertices, m_vertexBytes, 0, source.m_vertices, source.m_vertexBytes, 0,
             std::min(m_vertexBytes, source.m_vertexBytes));
  CopyWithin(m_faces, m_faceBytes, 0, source.m_faces, source.m_faceBytes, 0, std::min(m_faceBytes, source.m_faceBytes));
  return IFX_SUCCESS;
}

// The same for a mesh of another implementation, reached through its
// operations; its vertices must be laid out as this mesh lays them out.
IFXRESULT IFXMesh::CopyForeignIntoEmpty(IFXMesh& source) {
  VertexLayout layout;
  MeshIterator faces;
  source.GetVertexLayout(layout);
  source.GetFaceIterator(faces);
  if (layout.vertices == nullptr || faces.GetPointer() == nullptr) return IFX_E_NULL_ARGUMENT;
  MeshAttributes attributes = 0;
  m_attributes = source.GetAttributes(attributes);
  SetLayoutFromAttributes();
  // The vertices are copied raw and then read through this mesh's offsets, so a different vertex
  // size ends the call before counts or buffers change.
  if (layout.stride != m_layout.stride) return IFX_E_NOT_SUPPORTED;
  m_vertexFormat = source.GetVertexFormat();
  m_numVertices = source.GetNumVertices();
  m_numFaces = source.GetNumFaces();
  m_maxVertices = source.GetMaxNumVertices();
  m_maxFaces = source.GetMaxNumFaces();
  const IFXRESULT result = AllocateBuffers(m_maxVertices, m_maxFaces);
  if (IFXFAILURE(result)) return result;
  // The lengths come from the capacities the source reported, so its buffers must span them.
  if (m_vertexBytes != 0) std::memcpy(m_vertices, layout.vertices, static_cast<std::size_t>(m_vertexBytes));
  if (m_faceBytes != 0) std::memcpy(m_faces, faces.GetPointer(), static_cast<std::size_t>(m_faceBytes));
  return IFX_SUCCESS;
}

// Both allocated, sizes or layouts differ: the current counts follow the
// source (within this mesh's capacity); the common part of the smaller
// capacities is copied, the common attributes vertex by vertex.
void IFXMesh::CopyAcrossLayouts(const IFXMesh& source) {
  // This mesh keeps its capacity, so a source showing 500 vertices leaves a mesh with room for 300
  // showing 300.
  m_numVertices = std::min(source.m_numVertices, m_maxVertices);
  m_numFaces = std::min(source.m_numFaces, m_maxFaces);
  const U32 faces = std::min(m_maxFaces, source.m_maxFaces);
  CopyWithin(m_faces, m_faceBytes, 0, source.m_faces, source.m_faceBytes, 0, static_cast<U64>(faces) * kFaceBytes);
  const MeshAttributes common =
      (m_attributes & source.m_attributes & (kMeshPositions | kMeshNormals | kMeshDiffuse)) |
      MeshLayerBits(std::min(MeshLayerCount(m_attributes), MeshLayerCount(source.m_attributes)));
  const U32 vertices = std::min(m_maxVertices, source.m_maxVertices);
  for (U32 v = 0; v < vertices; ++v) CopyCommonVertex(source, v, v, common);
}

IFXRESULT IFXMesh::CopyMesh(IFXMesh* sourceMesh) {
  if (sourceMesh == nullptr) return IFX_E_NULL_ARGUMENT;
  IFXMesh* own = Own(sourceMesh);
  const bool allocated = m_vertices != nullptr && m_faces != nullptr;
  // A mesh lacking buffers can still adopt a layout and so accepts either kind of source; an
  // allocated one keeps its own and needs the source's private fields to convert.
  if (!allocated) return own ? CopyIntoEmpty(*own) : CopyForeignIntoEmpty(*sourceMesh);
  if (own == nullptr) return IFX_E_NOT_SUPPORTED;
  const IFXMesh& source = *own;
  // Equal capacities and equal low eight attribute bits make the blocks match byte for byte, which
  // the whole-buffer copies below depend on.
  const bool sameShape = source.m_maxVertices == m_maxVertices && source.m_maxFaces == m_maxFaces &&
                         (source.m_attributes & 0xFF) == (m_attributes & 0xFF);
  if (!sameShape) {
    CopyAcrossLayouts(source);
    return IFX_SUCCESS;
  }
  SetLayoutFromAttributes();
  m_vertexFormat = source.m_vertexFormat;
  CopyWithin(m_vertices, m_vertexBytes, 0, source.m_vertices, source.m_vertexBytes, 0,
             std::min(m_vertexBytes, source.m_vertexBytes));
  CopyWithin(m_faces, m_faceBytes, 0, source.m_faces, source.m_faceBytes, 0, std::min(m_faceBytes, source.m_faceBytes));
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Queries and colours

IFXRESULT IFXMesh::GetImplementation(U32 code, void** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (code != kImplementationCode) {
    *out = nullptr;
    return IFX_E_GENERAL;
  }
  *out = this;
  return IFX_SUCCESS;
}

U32 IFXMesh::GetVertexFormat() { return m_vertexFormat; }
U32 IFXMesh::IsDiffuseSwapped() { return m_diffuseSwapped; }
U32 IFXMesh::IsSpecularSwapped() { return m_specularSwapped; }

void IFXMesh::SwapRedBlue(U8 offset) {
  // Runs over the capacity, not the current count, so vertices that appear when the resolution
  // rises have the same byte order as the rest.
  for (U32 v = 0; v < m_maxVertices; ++v) {
    const U64 at = static_cast<U64>(v) * m_layout.stride + offset;
    if (m_vertices == nullptr || at + kColourBytes > m_vertexBytes) return;
    U32 word = 0;
    std::memcpy(&word, m_vertices + at, sizeof word);
    // Bytes 1 and 3 stay while 0 and 2 trade places: 0xAABBCCDD becomes 0xAADDCCBB.
    word = (word & 0xFF00FF00u) | ((word & 0xFFu) << 16) | ((word >> 16) & 0xFFu);
    std::memcpy(m_vertices + at, &word, sizeof word);
  }
}

IFXRESULT IFXMesh::SwapDiffuseRedBlue() {
  // An absent colour shares its offset with the next attribute, so swapping without this test
  // would scramble that attribute's bytes.
  if ((m_attributes & kMeshDiffuse) == 0) return IFX_SUCCESS;
  SwapRedBlue(m_layout.diffuse);
  // Toggled rather than set, because a second swap restores the original order.
  m_diffuseSwapped ^= 1;
  return IFX_SUCCESS;
}

IFXRESULT IFXMesh::SwapSpecularRedBlue() {
  // Without specular, this offset is where the first texture layer begins.
  if ((m_attributes & kMeshSpecular) == 0) return IFX_SUCCESS;
  SwapRedBlue(m_layout.specular);
  m_specularSwapped ^= 1;
  return IFX_SUCCESS;
}
