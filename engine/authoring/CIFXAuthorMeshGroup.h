/*
 * Declares the group that owns one reference per stored mesh; the array holds plain pointers, so
 * the counting is done by hand.
 */
#pragma once
// The author mesh group component.

#include "AuthorArray.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXComponent.h"

class CIFXAuthorMeshGroup final : public IFXComponent<CIFXAuthorMeshGroup, IFXAuthorMeshGroup> {
 public:
  CIFXAuthorMeshGroup() = default;
  // Freeing the array alone would leak the references, hence this call.
  ~CIFXAuthorMeshGroup() { Deallocate(); }

  IFXRESULT Allocate(U32 count) override;
  IFXRESULT Deallocate() override;
  U32 GetMeshCount() override { return static_cast<U32>(m_meshes.Count()); }
  IFXAuthorMesh* GetMesh(U32 index) override;
  IFXAuthorMesh* SetMesh(U32 index, IFXAuthorMesh* mesh) override;

 private:
  AuthorArray<IFXAuthorMesh*> m_meshes;
};
