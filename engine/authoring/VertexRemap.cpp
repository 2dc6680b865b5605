/*
 * Keeps the pairs in nested arrays indexed by mesh, vertex and pair, sized from the outside in:
 * Allocate, then AllocateMesh, then AddPair. Lookups turn an index outside the level into an
 * error, a zero or a null.
 */
#include "VertexRemap.h"

IFXRESULT VertexRemap::Allocate(U32 meshCount) { return m_meshes.Allocate(meshCount); }

IFXRESULT VertexRemap::AllocateMesh(U32 mesh, U32 vertexCount) {
  Mesh* lists = m_meshes.At(mesh);
  if (lists == nullptr) return IFX_E_OUT_OF_RANGE;
  return lists->Allocate(vertexCount);
}

IFXRESULT VertexRemap::AddPair(U32 mesh, U32 vertex, U32 toMesh, U32 toVertex) {
  Mesh* lists = m_meshes.At(mesh);
  List* list = lists ? lists->At(vertex) : nullptr;
  if (list == nullptr) return IFX_E_OUT_OF_RANGE;
  // Capacity doubles through 1, 2, 4 and 8, so five pairs take four resizes. The used count rises
  // only after the resize succeeds.
  if (list->count == list->pairs.Count()) {
    IFXRESULT result = list->pairs.Resize(list->count == 0 ? 1 : static_cast<U64>(list->count) * 2);
    if (IFXFAILURE(result)) return result;
  }
  list->pairs[list->count++] = VertexRemapPair{toMesh, toVertex};
  return IFX_SUCCESS;
}

const VertexRemap::List* VertexRemap::FindList(U32 mesh, U32 vertex) const {
  const Mesh* lists = m_meshes.At(mesh);
  return lists ? lists->At(vertex) : nullptr;
}

U32 VertexRemap::GetVertexCount(U32 mesh) const {
  const Mesh* lists = m_meshes.At(mesh);
  return lists ? static_cast<U32>(lists->Count()) : 0;
}

U32 VertexRemap::GetPairCount(U32 mesh, U32 vertex) const {
  const List* list = FindList(mesh, vertex);
  return list ? list->count : 0;
}

const VertexRemapPair* VertexRemap::GetPair(U32 mesh, U32 vertex, U32 pair) const {
  const List* list = FindList(mesh, vertex);
  // Tested against the used count, since the array may hold spare slots beyond it.
  if (list == nullptr || pair >= list->count) return nullptr;
  return &list->pairs[pair];
}
