#pragma once
// Builds the meshes of a PrimitiveShape. The mesh group a build leaves in
// the shape belongs to the caller (the shape only points at it); a failed
// build frees what it made and leaves the shape's group pointer as it was.

#include "IFXBaseInterface.h"

struct PrimitiveShape;

inline constexpr IFXIID IID_IFXPrimitiveGenerator{"d9039c01-a75d-11d3-a0e9-00a0c9a0f93b"};

class IFXPrimitiveGenerator : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXPrimitiveGenerator;

  // The part meshes of the shape's facing (both sides for facing 2) in a
  // new group, in the order outside side, top cap, bottom cap, then the
  // inside ones. IFX_E_NULL_ARGUMENT (no shape or no mesh factory),
  // IFX_E_OUT_OF_RANGE (plane vertex counts below 2, sizes past 32 bits),
  // IFX_E_NO_MEMORY.
  virtual IFXRESULT GenerateParts(PrimitiveShape* shape) = 0;
  // GenerateParts, then every position and normal turned by the shape's
  // orientation code. Its failures.
  virtual IFXRESULT Generate(PrimitiveShape* shape) = 0;
};
