/*
 * Stores the editable arrays of one author mesh and hands out access to single elements. Allocate
 * copies a descriptor, derives the face layout and sizes the arrays; after that, the setters built
 * on SetCount only move a current count within the allocated size. Faces are byte records reached
 * through the layout, while vertex attributes are float arrays reached through ElementAt. Bounds
 * differ by accessor: GetFace checks the current count, whereas element getters such as
 * GetPosition check the allocated size.
 */
#include "CIFXAuthorMesh.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "IFXOutValue.h"

namespace {

// Copies the bytes because a field inside a byte buffer need not be aligned for U32, and reading
// it through a cast pointer would be undefined.
U32 ReadU32(const U8* at) {
  U32 value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
}  // namespace

IFXRESULT CIFXAuthorMesh_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXAuthorMesh>(iid, out); }

IFXRESULT CIFXAuthorMesh::Allocate(const AuthorMeshDesc* desc) {
  if (desc == nullptr) return IFX_E_NULL_ARGUMENT;
  // Checked before anything is freed, so a rejected descriptor leaves the old contents in place.
  // The limit matters because the layer loops index fixed arrays of kMaxLayers entries.
  if (desc->colorLayerCount > AuthorMeshDesc::kMaxLayers || desc->texCoordLayerCount > AuthorMeshDesc::kMaxLayers) {
    return IFX_E_OUT_OF_RANGE;
  }
  Deallocate();
  m_desc = *desc;
  m_layout = AuthorFaceLayout::Compute(m_desc);
  return AllocateArrays();
}

// Sets each current count only after its array exists, so a failure partway leaves the later
// counts at the zero that Deallocate gave them. Arrays already allocated are not freed here.
IFXRESULT CIFXAuthorMesh::AllocateArrays() {
  // Widened before multiplying: 200,000,000 faces at a stride of 40 need 8,000,000,000 bytes, more
  // than 32 bits can hold.
  IFXRESULT result = m_faces.Allocate(static_cast<U64>(m_desc.faceCount) * m_layout.stride);
  if (IFXFAILURE(result)) return result;
  m_faceCount = m_desc.faceCount;
  result = m_positions.Allocate(m_desc.positionCount);
  if (IFXFAILURE(result)) return result;
  m_positionCount = m_desc.positionCount;
  result = m_normals.Allocate(m_desc.normalCount);
  if (IFXFAILURE(result)) return result;
  m_normalCount = m_desc.normalCount;
  result = AllocateLayers();
  if (IFXFAILURE(result)) return result;
  return AllocateData();
}

IFXRESULT CIFXAuthorMesh::AllocateLayers() {
  for (U32 layer = 0; layer < m_desc.colorLayerCount; ++layer) {
    IFXRESULT result = m_colors[layer].Allocate(m_desc.colorCounts[layer]);
    if (IFXFAILURE(result)) return result;
    m_colorCounts[layer] = m_desc.colorCounts[layer];
  }
  // Set after the loop, so if a layer fails the layer count stays 0 and GetColor treats no layer
  // as present.
  m_colorLayerCount = m_desc.colorLayerCount;
  for (U32 layer = 0; layer < m_desc.texCoordLayerCount; ++layer) {
    IFXRESULT result = m_texCoords[layer].Allocate(m_desc.texCoordCounts[layer]);
    if (IFXFAILURE(result)) return result;
    m_texCoordCounts[layer] = m_desc.texCoordCounts[layer];
  }
  m_texCoordLayerCount = m_desc.texCoordLayerCount;
  return IFX_SUCCESS;
}

IFXRESULT CIFXAuthorMesh::AllocateData() {
  U64 bytes = 0;
  IFXRESULT result = AuthorArray<U8>::ByteSize(m_desc.cornerDataCount, m_desc.cornerDataSize, bytes);
  if (IFXSUCCESS(result)) result = m_cornerData.Allocate(bytes);
  if (IFXFAILURE(result)) return result;
  // An element size of 0 gives 0 bytes even for a count of 10; the count then stays 0 and promises
  // no entries without storage.
  if (!m_cornerData.Empty()) m_cornerDataCount = m_desc.cornerDataCount;
  result = AuthorArray<U8>::ByteSize(m_desc.faceDataCount, m_desc.faceDataSize, bytes);
  if (IFXSUCCESS(result)) result = m_faceData.Allocate(bytes);
  if (IFXFAILURE(result)) return result;
  if (!m_faceData.Empty()) m_faceDataCount = m_desc.faceDataCount;
  if (m_desc.hasBoneWeights) {
    result = m_weights.Allocate(m_desc.positionCount);
    if (IFXFAILURE(result)) return result;
  }
  if (m_desc.hasBaseVertexFlags) result = m_baseVertexFlags.Allocate(m_desc.positionCount);
  return result;
}

// Returns the mesh to zero counts but keeps m_desc, m_layout and both names. Limits taken from
// m_desc therefore need an Empty test on the array concerned.
IFXRESULT CIFXAuthorMesh::Deallocate() {
  m_faces.Free();
  m_positions.Free();
  m_normals.Free();
  for (auto& layer : m_colors) layer.Free();
  for (auto& layer : m_texCoords) layer.Free();
  m_cornerData.Free();
  m_faceData.Free();
  m_weights.Free();
  m_baseVertexFlags.Free();
  m_faceCount = m_positionCount = m_normalCount = 0;
  m_colorLayerCount = m_texCoordLayerCount = 0;
  std::fill(std::begin(m_colorCounts), std::end(m_colorCounts), 0u);
  std::fill(std::begin(m_texCoordCounts), std::end(m_texCoordCounts), 0u);
  m_cornerDataCount = m_faceDataCount = 0;
  return IFX_SUCCESS;
}

IFXRESULT CIFXAuthorMesh::GetDescriptor(AuthorMeshDesc* out) {
  return IFXCopyOut(m_desc, out);
}

// Changes how many elements are in use without reallocating, so lowering a count and raising it
// again brings the old data back. With 100 allocated, 40 and then 100 are accepted, and 101 fails
// with the count unchanged.
IFXRESULT CIFXAuthorMesh::SetCount(U32& current, U64 allocated, U32 count) {
  if (count > allocated) return IFX_E_OUT_OF_RANGE;
  current = count;
  return IFX_SUCCESS;
}

IFXRESULT CIFXAuthorMesh::SetFaceCount(U32 count) {
  // m_faces counts bytes, not faces, so the limit comes from the descriptor.
  return SetCount(m_faceCount, m_faces.Empty() ? 0 : m_desc.faceCount, count);
}

// Fills a view into this mesh, not a copy: writes through it change the mesh, and it must not be
// used after the next Allocate or Deallocate.
IFXRESULT CIFXAuthorMesh::GetFace(U32 index, AuthorFaceRef* out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (index >= m_faceCount) return IFX_E_OUT_OF_RANGE;
  if (m_faces.Empty()) return IFX_E_NOT_SET_UP;
  out->face = m_faces.Data() + static_cast<U64>(index) * m_layout.stride;
  out->layout = &m_layout;
  out->desc = &m_desc;
  return IFX_SUCCESS;
}

// Counts distinct material ids over the current faces by marking each in a bitset; ids 4, 7, 4
// give 2. An id of kMaxMaterials or more ends the walk with an error and leaves *count unwritten.
IFXRESULT CIFXAuthorMesh::GetMaterialCount(U32* count) {
  if (count == nullptr) return IFX_E_NULL_ARGUMENT;
  std::bitset<AuthorMeshDesc::kMaxMaterials> seen;
  U32 distinct = 0;
  for (U32 face = 0; face < m_faceCount; ++face) {
    U32 id = ReadU32(m_faces.Data() + static_cast<U64>(face) * m_layout.stride + m_layout.materialOffset);
    if (id >= AuthorMeshDesc::kMaxMaterials) return IFX_E_OUT_OF_RANGE;
    if (!seen[id]) {
      seen.set(id);
      ++distinct;
    }
  }
  *count = distinct;
  return IFX_SUCCESS;
}

// A missing layer or element yields m_unusedElement, so the result is never null, but anything
// written there belongs to no element.
template <U32 Width>
F32* CIFXAuthorMesh::ElementAt(AuthorArray<Element<Width>>* array, U32 index) {
  if (Element<Width>* element = array ? array->At(index) : nullptr) return element->value;
  // Cleared on every miss, since an earlier caller may have written to the shared buffer.
  std::fill(std::begin(m_unusedElement), std::end(m_unusedElement), 0.0f);
  return m_unusedElement;
}

IFXRESULT CIFXAuthorMesh::SetPositionCount(U32 count) { return SetCount(m_positionCount, m_positions.Count(), count); }

F32* CIFXAuthorMesh::GetPosition(U32 index) { return ElementAt(&m_positions, index); }

IFXRESULT CIFXAuthorMesh::SetNormalCount(U32 count) { return SetCount(m_normalCount, m_normals.Count(), count); }

F32* CIFXAuthorMesh::GetNormal(U32 index) { return ElementAt(&m_normals, index); }

U32 CIFXAuthorMesh::GetColorCount(U32 layer) { return layer < m_colorLayerCount ? m_colorCounts[layer] : 0; }

IFXRESULT CIFXAuthorMesh::SetColorCount(U32 count, U32 layer) {
  if (layer >= m_colorLayerCount) return IFX_E_OUT_OF_RANGE;
  return SetCount(m_colorCounts[layer], m_colors[layer].Count(), count);
}

F32* CIFXAuthorMesh::GetColor(U32 index, U32 layer) {
  return ElementAt(layer < m_colorLayerCount ? &m_colors[layer] : nullptr, index);
}

U32 CIFXAuthorMesh::GetTexCoordCount(U32 layer) { return layer < m_texCoordLayerCount ? m_texCoordCounts[layer] : 0; }

IFXRESULT CIFXAuthorMesh::SetTexCoordCount(U32 count, U32 layer) {
  if (layer >= m_texCoordLayerCount) return IFX_E_OUT_OF_RANGE;
  return SetCount(m_texCoordCounts[layer], m_texCoords[layer].Count(), count);
}

F32* CIFXAuthorMesh::GetTexCoord(U32 index, U32 layer) {
  return ElementAt(layer < m_texCoordLayerCount ? &m_texCoords[layer] : nullptr, index);
}

IFXRESULT CIFXAuthorMesh::SetCornerDataCount(U32 count) {
  return SetCount(m_cornerDataCount, m_cornerData.Empty() ? 0 : m_desc.cornerDataCount, count);
}

U8* CIFXAuthorMesh::GetCornerData(U32 index) {
  if (m_cornerData.Empty() || index >= m_desc.cornerDataCount) return nullptr;
  return m_cornerData.Data() + static_cast<U64>(index) * m_desc.cornerDataSize;
}

IFXRESULT CIFXAuthorMesh::SetFaceDataCount(U32 count) {
  return SetCount(m_faceDataCount, m_faceData.Empty() ? 0 : m_desc.faceDataCount, count);
}

U8* CIFXAuthorMesh::GetFaceData(U32 index) {
  if (m_faceData.Empty() || index >= m_desc.faceDataCount) return nullptr;
  return m_faceData.Data() + static_cast<U64>(index) * m_desc.faceDataSize;
}

IFXRESULT CIFXAuthorMesh::SetBaseVertex(U32 position, U8 flag) {
  U8* slot = m_baseVertexFlags.At(position);
  // The same code covers a mesh without flags and a position out of range.
  if (slot == nullptr) return IFX_E_NOT_SET_UP;
  *slot = flag;
  return IFX_SUCCESS;
}

U8 CIFXAuthorMesh::GetBaseVertex(U32 position) {
  const U8* slot = m_baseVertexFlags.At(position);
  return slot ? *slot : 0;
}

// Runs over every allocated position, including those above the current position count.
U32 CIFXAuthorMesh::GetBaseVertexCount() {
  return static_cast<U32>(std::count_if(m_baseVertexFlags.begin(), m_baseVertexFlags.end(), [](U8 f) { return f != 0; }));
}

// Must come before SetWeight for a position, because SetWeight only writes to entries the list
// already has.
IFXRESULT CIFXAuthorMesh::SetWeightCount(U32 position, U32 count) {
  if (m_weights.Empty()) return IFX_E_NOT_SET_UP;
  WeightList* list = m_weights.At(position);
  if (list == nullptr) return IFX_E_OUT_OF_RANGE;
  return list->Allocate(count);
}

IFXRESULT CIFXAuthorMesh::SetWeight(U32 position, U32 entry, I32 bone, F32 weight) {
  if (m_weights.Empty()) return IFX_E_NOT_SET_UP;
  WeightList* list = m_weights.At(position);
  AuthorVertexWeight* slot = list ? list->At(entry) : nullptr;
  if (slot == nullptr) return IFX_E_OUT_OF_RANGE;
  slot->boneIndex = bone;
  slot->weight = weight;
  return IFX_SUCCESS;
}

U32 CIFXAuthorMesh::GetWeightCount(U32 position) {
  const WeightList* list = m_weights.At(position);
  return list ? static_cast<U32>(list->Count()) : 0;
}

// Copies all or nothing: a list of 5 with a capacity of 4 fails before any write. The output
// arrays may be null only when the list is empty.
IFXRESULT CIFXAuthorMesh::CopyWeights(U32 position, U32 capacity, I32* bones, F32* weights) {
  if (position >= m_positions.Count()) return IFX_E_OUT_OF_RANGE;
  const WeightList* list = m_weights.At(position);
  if (list == nullptr) return IFX_E_NOT_SET_UP;
  if (list->Count() > capacity) return IFX_E_OUT_OF_RANGE;
  if (!list->Empty() && (bones == nullptr || weights == nullptr)) return IFX_E_NULL_ARGUMENT;
  for (U64 i = 0; i < list->Count(); ++i) {
    bones[i] = (*list)[i].boneIndex;
    weights[i] = (*list)[i].weight;
  }
  return IFX_SUCCESS;
}

KitString& CIFXAuthorMesh::GetName(KitString& out) {
  out = m_name;
  return out;
}

IFXRESULT CIFXAuthorMesh::SetName(const KitString& name) { return m_name.Assign(&name); }

KitString& CIFXAuthorMesh::GetSecondName(KitString& out) {
  out = m_secondName;
  return out;
}

IFXRESULT CIFXAuthorMesh::SetSecondName(const KitString& name) { return m_secondName.Assign(&name); }
