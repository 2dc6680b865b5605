#include "CIFXPrimitiveGenerator.h"

#include "IFXMeshGroup.h"
#include "PrimitiveMeshes.h"
#include "PrimitiveShape.h"

using namespace primitive_meshes;

IFXRESULT CIFXPrimitiveGenerator_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXPrimitiveGenerator>(iid, out);
}

namespace {

// One side of the surface of the shape's kind. IFX_E_NOT_SUPPORTED for a
// kind without a builder.
IFXRESULT BuildSide(PrimitiveShape& shape, U32 facing) {
  switch (shape.kind) {
    case kPrimitivePlane:
      return BuildPlane(shape, facing);
    case kPrimitiveCylinder:
      return BuildCylinder(shape, facing);
    default:
      return IFX_E_NOT_SUPPORTED;
  }
}

}  // namespace

// Both sides of facing 2 are built one after the other, the plane's inside
// first, the cylinder's outside first; the group lists the outside first
// either way.
IFXRESULT CIFXPrimitiveGenerator::GenerateParts(PrimitiveShape* shape) {
  if (shape == nullptr) return IFX_E_NULL_ARGUMENT;
  FreeParts(*shape);
  U32 passes[2] = {shape->facing, shape->facing};
  U32 passCount = 1;
  if (shape->facing == kFacingBoth) {
    const bool insideFirst = shape->kind == kPrimitivePlane;
    passes[0] = insideFirst ? kFacingInside : kFacingOutside;
    passes[1] = insideFirst ? kFacingOutside : kFacingInside;
    passCount = 2;
  }
  IFXRESULT result = IFX_SUCCESS;
  for (U32 pass = 0; pass < passCount && IFXSUCCESS(result); ++pass) result = BuildSide(*shape, passes[pass]);
  if (IFXSUCCESS(result)) result = CollectParts(*shape);
  if (IFXFAILURE(result)) FreeParts(*shape);
  return result;
}

IFXRESULT CIFXPrimitiveGenerator::Generate(PrimitiveShape* shape) {
  const IFXRESULT result = GenerateParts(shape);
  if (IFXSUCCESS(result)) Reorient(*shape->meshGroup, shape->kind, shape->orientation);
  return result;
}
