#pragma once
// Class identifiers of every component in the component table: CID_<name>.

#include "IFXGuid.h"

#define IFX_COMPONENT(name, cid) inline constexpr IFXCID CID_##name{cid};
#define IFX_COMPONENT_ABSENT(name, cid) IFX_COMPONENT(name, cid)
#include "ComponentTable.inc"
#undef IFX_COMPONENT
#undef IFX_COMPONENT_ABSENT
