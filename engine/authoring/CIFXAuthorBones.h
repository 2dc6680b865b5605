/*
 * Declares a component holding its bones in one array. GetBone points into that array, so its
 * pointer must not be kept across SetBoneCount or Clear.
 */
#pragma once
// The author bones component.

#include "AuthorArray.h"
#include "IFXAuthorBones.h"
#include "IFXComponent.h"

class CIFXAuthorBones final : public IFXComponent<CIFXAuthorBones, IFXAuthorBones> {
 public:
  CIFXAuthorBones() = default;

  IFXRESULT Clear() override;
  IFXRESULT SetBoneCount(U32 count) override;
  U32 GetBoneCount() override { return static_cast<U32>(m_bones.Count()); }
  IFXRESULT SetBone(U32 index, const AuthorBone* bone) override;
  AuthorBone* GetBone(U32 index) override { return m_bones.At(index); }

 private:
  AuthorArray<AuthorBone> m_bones;
};
