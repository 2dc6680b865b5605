#pragma once
// Generates texture-coordinate layers with the mapper of the parameters'
// mode, made when the mode changes and kept otherwise.

#include "IFXBaseInterface.h"

class IFXMesh;
class IFXMeshGroup;
struct MeshLayerRecord;
struct UVMapParams;

inline constexpr IFXIID IID_IFXUVGenerator{"e1969931-b25d-11d3-a0eb-00a0c9a0f93b"};

class IFXUVGenerator : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXUVGenerator;

  // The mapper's Apply (IFXUVMapper). IFX_E_NULL_ARGUMENT,
  // IFX_E_NOT_SUPPORTED (a mode above 6), the mapper's creation failure.
  virtual IFXRESULT Generate(IFXMesh* mesh, IFXMesh** out, UVMapParams* params) = 0;
  // Generate for every mesh of the group with its layer record (records may
  // be null: none); a mesh handed back in place of one of the group takes
  // its place. The first failure ends the walk. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GenerateMeshGroup(IFXMeshGroup* group, UVMapParams* params, MeshLayerRecord* records) = 0;
};
