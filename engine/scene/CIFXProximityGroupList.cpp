/*
 * Gives bounds-checked reads of an array that SetGroups points it at; the array must outlive its
 * use here and hold at least count entries.
 */
#include "CIFXProximityGroupList.h"

IFXRESULT CIFXProximityGroupList::GetGroup(U32 index, U32* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (index >= m_count) return IFX_E_OUT_OF_RANGE;
  *out = m_groups[index];
  return IFX_SUCCESS;
}

IFXRESULT CIFXProximityGroupList::SetGroups(U32* groups, U32 count) {
  if (!groups) return IFX_E_NULL_ARGUMENT;
  m_groups = groups;
  m_count = count;
  return IFX_SUCCESS;
}

IFXRESULT CIFXProximityGroupList_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXProximityGroupList>(iid, out);
}
