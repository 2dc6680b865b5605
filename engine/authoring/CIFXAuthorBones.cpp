/*
 * Keeps author bones in one array that is sized as a whole and then filled slot by slot.
 * SetBoneCount has to come before SetBone, which refuses an index outside the array.
 */
#include "CIFXAuthorBones.h"

#include <cstring>


IFXRESULT CIFXAuthorBones_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXAuthorBones>(iid, out); }

IFXRESULT CIFXAuthorBones::Clear() {
  m_bones.Free();
  return IFX_SUCCESS;
}

IFXRESULT CIFXAuthorBones::SetBoneCount(U32 count) {
  IFXRESULT result = m_bones.Allocate(count);
  if (IFXFAILURE(result)) return result;
  for (const AuthorBone& bone : m_bones) {
    // A bone without a name buffer is taken as out of memory, and the whole array is dropped
    // rather than kept with unusable names.
    if (!bone.name.HasBuffer()) {
      m_bones.Free();
      return IFX_E_NO_MEMORY;
    }
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXAuthorBones::SetBone(U32 index, const AuthorBone* bone) {
  if (bone == nullptr) return IFX_E_NULL_ARGUMENT;
  AuthorBone* slot = m_bones.At(index);
  if (slot == nullptr) return IFX_E_OUT_OF_RANGE;
  // The caller may pass back the pointer it got from GetBone; there is nothing to copy then.
  if (slot == bone) return IFX_SUCCESS;
  IFXRESULT result = slot->name.Assign(&bone->name);
  slot->parent = bone->parent;
  slot->length = bone->length;
  slot->displacement = bone->displacement;
  slot->rotation = bone->rotation;
  slot->flags = bone->flags;
  std::memcpy(slot->limits, bone->limits, sizeof slot->limits);
  std::memcpy(slot->spareValues, bone->spareValues, sizeof slot->spareValues);
  std::memcpy(slot->jointPoints, bone->jointPoints, sizeof slot->jointPoints);
  slot->linkTarget = bone->linkTarget;
  // Only a lack of memory for the name is reported; the other fields have been copied by then in
  // either case.
  return result == IFX_E_NO_MEMORY ? result : IFX_SUCCESS;
}
