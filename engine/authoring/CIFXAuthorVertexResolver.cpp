/*
 * Builds a two-way lookup between author vertices and the vertices of the final meshes. Resolve
 * counts the vertices on both sides, follows each author vertex through the remap levels with
 * Trace, and collects the matches in m_from and m_to. Fill then packs them twice, once keyed by
 * author vertex and once, with the two lists swapped, by mesh vertex. The query methods use just
 * these packed tables.
 */
#include "CIFXAuthorVertexResolver.h"

#include "IFXAuthorMeshGroup.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXPtr.h"

// Gives each vertex of each mesh a slot number. Counts of 3 and 2 give first slots 0 and 3 and the
// end mark 5, and m_start gets 6 entries so that each slot has an end as well as a start.
IFXRESULT CIFXAuthorVertexResolver::Side::Allocate(const AuthorArray<U32>& vertexCounts) {
  Free();
  IFXRESULT result = m_firstSlot.Allocate(vertexCounts.Count() + 1);
  U64 slots = 0;
  for (U64 m = 0; m < vertexCounts.Count() && IFXSUCCESS(result); ++m) {
    m_firstSlot[m] = slots;
    slots += vertexCounts[m];
  }
  if (IFXSUCCESS(result)) {
    m_firstSlot[vertexCounts.Count()] = slots;
    result = m_start.Allocate(slots + 1);
  }
  if (IFXFAILURE(result)) Free();
  return result;
}

void CIFXAuthorVertexResolver::Side::Free() {
  m_firstSlot.Free();
  m_start.Free();
  m_pairs.Free();
}

bool CIFXAuthorVertexResolver::Side::Has(U32 mesh, U32 vertex) const {
  // Widened first so that a mesh index of 0xFFFFFFFF does not wrap to 0 and pass.
  return static_cast<U64>(mesh) + 1 < m_firstSlot.Count() && vertex < m_firstSlot[mesh + 1] - m_firstSlot[mesh];
}

U32 CIFXAuthorVertexResolver::Side::Count(U32 mesh, U32 vertex) const {
  if (!Has(mesh, vertex)) return 0;
  const U64 slot = Slot(mesh, vertex);
  return static_cast<U32>(m_start[slot + 1] - m_start[slot]);
}

const VertexRemapPair* CIFXAuthorVertexResolver::Side::Pairs(U32 mesh, U32 vertex) const {
  return Has(mesh, vertex) ? m_pairs.Data() + m_start[Slot(mesh, vertex)] : nullptr;
}

// Groups the entries of to by the slot of the matching entry in from, as a counting sort. For
// slots 2, 0, 2 out of three, the counts 0, 1, 0, 2 sum to starts 0, 1, 1, 3, so slot 2 owns pairs
// 1 and 2. Needs m_start all zero on entry and each from pair within range.
IFXRESULT CIFXAuthorVertexResolver::Side::Fill(const HooksVector<VertexRemapPair>& from,
                                               const HooksVector<VertexRemapPair>& to) {
  for (U64 i = 0; i < from.size(); ++i) ++m_start[Slot(from[i].mesh, from[i].vertex) + 1];
  for (U64 s = 1; s < m_start.Count(); ++s) m_start[s] += m_start[s - 1];
  AuthorArray<U64> cursor;
  IFXRESULT result = cursor.Allocate(m_start.Count());
  if (IFXSUCCESS(result)) result = m_pairs.Allocate(from.size());
  if (IFXFAILURE(result)) return result;
  // A separate cursor advances while filling, since m_start must keep the final starts.
  for (U64 s = 0; s < m_start.Count(); ++s) cursor[s] = m_start[s];
  for (U64 i = 0; i < from.size(); ++i) m_pairs[cursor[Slot(from[i].mesh, from[i].vertex)]++] = to[i];
  return IFX_SUCCESS;
}

// Follows one author vertex through every level; the lists may fan out
// without bound.
IFXRESULT CIFXAuthorVertexResolver::Trace(U32 levelCount, const VertexRemap* levels, U32 mesh, U32 vertex) {
  m_work.clear();
  IFXRESULT result = m_work.Append(VertexRemapPair{mesh, vertex});
  // A vertex with no pairs at some level drops out; two paths to the same vertex are both kept.
  // With no levels, the author vertex maps to itself.
  for (U32 l = 0; l < levelCount && IFXSUCCESS(result); ++l) {
    m_next.clear();
    for (U64 i = 0; i < m_work.size() && IFXSUCCESS(result); ++i) {
      const VertexRemapPair at = m_work[i];
      const U32 count = levels[l].GetPairCount(at.mesh, at.vertex);
      for (U32 k = 0; k < count && IFXSUCCESS(result); ++k) {
        result = m_next.Append(*levels[l].GetPair(at.mesh, at.vertex, k));
      }
    }
    std::swap(m_work, m_next);
  }
  for (U64 i = 0; i < m_work.size() && IFXSUCCESS(result); ++i) {
    // Fill would index outside its table for a vertex the meshes do not have, so such ends are
    // dropped. This is why Resolve allocates m_renderSide before tracing.
    if (!m_renderSide.Has(m_work[i].mesh, m_work[i].vertex)) continue;
    result = m_from.Append(VertexRemapPair{mesh, vertex});
    if (IFXSUCCESS(result)) result = m_to.Append(m_work[i]);
  }
  return result;
}

IFXRESULT CIFXAuthorVertexResolver::Resolve(IFXAuthorMeshGroup* authorMeshes, IFXMeshGroup* meshes, U32 levelCount,
                                            const VertexRemap* levels) {
  if (authorMeshes == nullptr || meshes == nullptr || (levelCount != 0 && levels == nullptr)) {
    return IFX_E_NULL_ARGUMENT;
  }
  m_authorSide.Free();
  m_renderSide.Free();
  m_from.Free();
  m_to.Free();
  AuthorArray<U32> authorCounts, renderCounts;
  IFXRESULT result = authorCounts.Allocate(authorMeshes->GetMeshCount());
  for (U32 a = 0; a < authorCounts.Count() && IFXSUCCESS(result); ++a) {
    IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(authorMeshes->GetMesh(a));
    // A missing mesh counts as 0 vertices but keeps its place, so later mesh indices still line
    // up.
    authorCounts[a] = mesh ? mesh->GetPositionCount() : 0;
  }
  if (IFXSUCCESS(result)) result = renderCounts.Allocate(meshes->GetNumMeshes());
  for (U32 m = 0; m < renderCounts.Count() && IFXSUCCESS(result); ++m) {
    IFXMesh* mesh = meshes->GetMesh(m);
    renderCounts[m] = mesh ? mesh->GetNumVertices() : 0;
  }
  if (IFXSUCCESS(result)) result = m_authorSide.Allocate(authorCounts);
  if (IFXSUCCESS(result)) result = m_renderSide.Allocate(renderCounts);
  for (U32 a = 0; a < authorCounts.Count() && IFXSUCCESS(result); ++a) {
    for (U32 v = 0; v < authorCounts[a] && IFXSUCCESS(result); ++v) result = Trace(levelCount, levels, a, v);
  }
  if (IFXSUCCESS(result)) result = m_authorSide.Fill(m_from, m_to);
  if (IFXSUCCESS(result)) result = m_renderSide.Fill(m_to, m_from);
  m_from.Free();
  m_to.Free();
  m_work.Free();
  m_next.Free();
  // A half-built table must not be queried; once freed, both sides report a count of 0.
  if (IFXFAILURE(result)) {
    m_authorSide.Free();
    m_renderSide.Free();
  }
  return result;
}

U32 CIFXAuthorVertexResolver::GetMeshVertexCount(U32 authorMesh, U32 authorVertex) {
  return m_authorSide.Count(authorMesh, authorVertex);
}

IFXRESULT CIFXAuthorVertexResolver::GetMeshVertex(U32 authorMesh, U32 authorVertex, U32 k, U32* mesh, U32* vertex) {
  // Count is 0 for an unknown mesh or vertex, so this test also keeps the null result of Pairs
  // from being used.
  if (k >= m_authorSide.Count(authorMesh, authorVertex)) return IFX_E_OUT_OF_RANGE;
  if (mesh == nullptr || vertex == nullptr) return IFX_E_NULL_ARGUMENT;
  const VertexRemapPair& pair = m_authorSide.Pairs(authorMesh, authorVertex)[k];
  *mesh = pair.mesh;
  *vertex = pair.vertex;
  return IFX_SUCCESS;
}

U32 CIFXAuthorVertexResolver::GetAuthorVertexCount(U32 mesh, U32 vertex) { return m_renderSide.Count(mesh, vertex); }

IFXRESULT CIFXAuthorVertexResolver::GetAuthorVertex(U32 mesh, U32 vertex, U32 k, U32* authorMesh,
                                                    U32* authorVertex) {
  if (k >= m_renderSide.Count(mesh, vertex)) return IFX_E_OUT_OF_RANGE;
  if (authorMesh == nullptr || authorVertex == nullptr) return IFX_E_NULL_ARGUMENT;
  const VertexRemapPair& pair = m_renderSide.Pairs(mesh, vertex)[k];
  *authorMesh = pair.mesh;
  *authorVertex = pair.vertex;
  return IFX_SUCCESS;
}

IFXRESULT CIFXAuthorVertexResolver_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXAuthorVertexResolver>(iid, out);
}
