#pragma once
// The factory of every built component, as the component table names it.

#include "IFXGuid.h"
#include "IFXResult.h"

#define IFX_COMPONENT(name, cid) IFXRESULT name##_Factory(const IFXIID& iid, void** out);
#define IFX_COMPONENT_ABSENT(name, cid)
#include "ComponentTable.inc"
#undef IFX_COMPONENT
#undef IFX_COMPONENT_ABSENT
