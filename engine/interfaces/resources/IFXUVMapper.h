#pragma once
// One way of generating a texture-coordinate layer of a render mesh.

#include "IFXBaseInterface.h"

class IFXMesh;
struct UVMapParams;

inline constexpr IFXIID IID_IFXUVMapper{"a5f0e2c4-188f-11d4-a121-00a0c9a0f93b"};

class IFXUVMapper : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXUVMapper;

  // Writes the parameters' layer of `mesh`, first copying the mesh into a
  // new one with enough layers when it has too few (the new layers start as
  // copies of layer 0); *out = the mesh written, which the caller owns when
  // it is not `mesh` (also after a failure of the mapping itself).
  // IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE (a layer above 7, a singular
  // transform), IFX_E_NO_MEMORY, the mapping's failure.
  virtual IFXRESULT Apply(IFXMesh* mesh, IFXMesh** out, UVMapParams* params) = 0;
  // 1 when the layer must be generated again (`newMesh`: Apply had to copy
  // the mesh); 0 without parameters.
  virtual U32 NeedsMapping(UVMapParams* params, U32 newMesh) = 0;
  // The mapper's own formula into the parameters' layer. IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE (no such layer, a singular transform), the mapper's
  // own failures.
  virtual IFXRESULT Map(IFXMesh* mesh, UVMapParams* params) = 0;
};
