#pragma once
// A fixed-size table of author meshes that together make one model.

#include "IFXAuthorMesh.h"
#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXAuthorMeshGroup{"1baf34c2-0baa-11d4-8ed6-009027a6d7b4"};

class IFXAuthorMeshGroup : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXAuthorMeshGroup;

  // Releases the old meshes, then makes `count` empty slots. IFX_E_NO_MEMORY
  // leaves the group empty.
  virtual IFXRESULT Allocate(U32 count) = 0;
  // Releases every stored mesh; count 0. IFX_SUCCESS.
  virtual IFXRESULT Deallocate() = 0;
  virtual U32 GetMeshCount() = 0;
  // The slot's mesh with a reference for the caller; null for an empty slot or
  // an index at or past the count.
  virtual IFXAuthorMesh* GetMesh(U32 index) = 0;
  // Stores the mesh (one reference held by the group; a mesh already in the
  // slot is released) and returns it; null, storing nothing, for an index at
  // or past the count.
  virtual IFXAuthorMesh* SetMesh(U32 index, IFXAuthorMesh* mesh) = 0;
};
