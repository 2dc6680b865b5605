#pragma once
// Follows the vertex remaps of one compile from every vertex of the caller's
// author meshes to the render vertices finally made from it, and back.

#include "IFXBaseInterface.h"

class IFXAuthorMeshGroup;
class IFXMeshGroup;
class VertexRemap;

// The same value as IFXAuthorBones' identifier: the resolver answers it with
// this interface.
inline constexpr IFXIID IID_IFXAuthorVertexResolver{"965f4a25-3265-11d4-8736-a8e64865d570"};

class IFXAuthorVertexResolver : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXAuthorVertexResolver;

  // Maps every position of every author mesh through the `levelCount` levels
  // in order onto the render meshes (what was resolved before is dropped).
  // IFX_E_NULL_ARGUMENT (also for a null level array with levels);
  // IFX_E_NO_MEMORY.
  virtual IFXRESULT Resolve(IFXAuthorMeshGroup* authorMeshes, IFXMeshGroup* meshes, U32 levelCount,
                            const VertexRemap* levels) = 0;
  // Render vertices made from the author vertex; 0 outside the resolved sizes.
  virtual U32 GetMeshVertexCount(U32 authorMesh, U32 authorVertex) = 0;
  // The k-th of them. IFX_E_OUT_OF_RANGE, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetMeshVertex(U32 authorMesh, U32 authorVertex, U32 k, U32* mesh, U32* vertex) = 0;
  // Author vertices behind the render vertex; 0 outside the resolved sizes.
  virtual U32 GetAuthorVertexCount(U32 mesh, U32 vertex) = 0;
  // The k-th of them. IFX_E_OUT_OF_RANGE, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetAuthorVertex(U32 mesh, U32 vertex, U32 k, U32* authorMesh, U32* authorVertex) = 0;
};
