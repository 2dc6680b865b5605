#pragma once
// The bones of a skinned author model, filled by the readers in place through
// GetBone and handed to the geometry compiler.

#include "AuthorBone.h"
#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXAuthorBones{"965f4a25-3265-11d4-8736-a8e64865d570"};

class IFXAuthorBones : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXAuthorBones;

  // Frees every bone; count 0. IFX_SUCCESS.
  virtual IFXRESULT Clear() = 0;
  // Frees the old bones, then makes `count` bones with the defaults.
  // IFX_E_NO_MEMORY leaves no bones.
  virtual IFXRESULT SetBoneCount(U32 count) = 0;
  virtual U32 GetBoneCount() = 0;
  // Copies every field of `bone`. IFX_E_NULL_ARGUMENT; IFX_E_OUT_OF_RANGE at
  // or past the count; IFX_E_NO_MEMORY when the name cannot be copied (the
  // other fields are copied).
  virtual IFXRESULT SetBone(U32 index, const AuthorBone* bone) = 0;
  // The bone record, to be filled in place; null at or past the count.
  virtual AuthorBone* GetBone(U32 index) = 0;
};
