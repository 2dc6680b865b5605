#pragma once
// The vertex resolver component: for every author vertex the render vertices
// made from it, and for every render vertex the author vertices behind it.

#include "AuthorArray.h"
#include "HooksVector.h"
#include "IFXAuthorVertexResolver.h"
#include "IFXComponent.h"
#include "VertexRemap.h"

class CIFXAuthorVertexResolver final : public IFXComponent<CIFXAuthorVertexResolver, IFXAuthorVertexResolver> {
 public:
  CIFXAuthorVertexResolver() = default;

  IFXRESULT Resolve(IFXAuthorMeshGroup* authorMeshes, IFXMeshGroup* meshes, U32 levelCount,
                    const VertexRemap* levels) override;
  U32 GetMeshVertexCount(U32 authorMesh, U32 authorVertex) override;
  IFXRESULT GetMeshVertex(U32 authorMesh, U32 authorVertex, U32 k, U32* mesh, U32* vertex) override;
  U32 GetAuthorVertexCount(U32 mesh, U32 vertex) override;
  IFXRESULT GetAuthorVertex(U32 mesh, U32 vertex, U32 k, U32* authorMesh, U32* authorVertex) override;

 private:
  // Per mesh, per vertex, a list of (mesh, vertex) pairs, stored flat: the
  // lists of all vertices one after the other.
  class Side {
   public:
    // `vertexCounts` per mesh; every list empty.
    IFXRESULT Allocate(const AuthorArray<U32>& vertexCounts);
    bool Has(U32 mesh, U32 vertex) const;
    U32 Count(U32 mesh, U32 vertex) const;
    const VertexRemapPair* Pairs(U32 mesh, U32 vertex) const;
    // The pairs, grouped by (mesh, vertex) in order of `from`, each group in
    // the order given. Counts every pair first, then places them.
    IFXRESULT Fill(const HooksVector<VertexRemapPair>& from, const HooksVector<VertexRemapPair>& to);
    void Free();

   private:
    U64 Slot(U32 mesh, U32 vertex) const { return m_firstSlot[mesh] + vertex; }

    AuthorArray<U64> m_firstSlot;  // per mesh, its first vertex's slot; one more at the end
    AuthorArray<U64> m_start;      // per vertex slot, its first pair; one more at the end
    AuthorArray<VertexRemapPair> m_pairs;
  };

  IFXRESULT Trace(U32 levelCount, const VertexRemap* levels, U32 mesh, U32 vertex);

  Side m_authorSide;
  Side m_renderSide;
  // The work of one Resolve: every final (author, render) pair in order.
  HooksVector<VertexRemapPair> m_from;
  HooksVector<VertexRemapPair> m_to;
  HooksVector<VertexRemapPair> m_work;
  HooksVector<VertexRemapPair> m_next;
};
