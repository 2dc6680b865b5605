#include "CIFXShaderParticle.h"

IFXRESULT CIFXShaderParticle_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXShaderParticle>(iid, out);
}
