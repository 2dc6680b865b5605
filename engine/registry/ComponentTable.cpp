/*
 * Expands the component list into one constant array pairing each name and class identifier with
 * its factory; absent components get ReturnUnsupported instead.
 */
#include "ComponentFactories.h"
#include "ComponentRegistry.h"

namespace {

#define IFX_COMPONENT(name, cid) {#name, CID_##name, name##_Factory},
#define IFX_COMPONENT_ABSENT(name, cid) {#name, CID_##name, ReturnUnsupported},
constexpr ComponentRecord kComponentTable[] = {
#include "ComponentTable.inc"
};
#undef IFX_COMPONENT
#undef IFX_COMPONENT_ABSENT

}  // namespace

std::span<const ComponentRecord> ComponentTableRecords() { return kComponentTable; }
