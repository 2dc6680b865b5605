/*
 * Creates plane generator components on request, through the shared component template.
 */
#include "CIFXPlaneGenerator.h"

IFXRESULT CIFXPlaneGenerator_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXPlaneGenerator>(iid, out);
}
