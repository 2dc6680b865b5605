#pragma once
// A generator that builds its model data from an author mesh it holds. No
// component of this system makes one; the W3D writer reads one that a model
// resource's chain holds.

#include "IFXModifier.h"

class IFXAuthorMesh;

inline constexpr IFXIID IID_IFXMeshGenerator{"8e57eed4-86bd-46f2-8063-060c88d2676c"};

class IFXMeshGenerator : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMeshGenerator;

  // The author mesh, with a reference. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP
  // when it holds none.
  virtual IFXRESULT GetAuthorMesh(IFXAuthorMesh** mesh) = 0;
};
