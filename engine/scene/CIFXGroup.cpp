/*
 * Supplies the factory function that creates group nodes on request.
 */
#include "CIFXGroup.h"

IFXRESULT CIFXGroup_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXGroup>(iid, out); }
