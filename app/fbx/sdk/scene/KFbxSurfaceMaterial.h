#pragma once
// Materials. Every material of a scene is a Lambert surface or a Phong
// surface (a Lambert surface with a specular highlight); the properties are
// plain values, and each factor scales its colour.

#include "KFbxObject.h"
#include "KFbxTypes.h"

class KFbxSurfaceLambert;
class KFbxSurfacePhong;

class KFbxSurfaceMaterial : public KFbxObject {
 public:
  using KFbxObject::KFbxObject;

  // The class tests: null when the material is not of that class.
  virtual const KFbxSurfaceLambert* AsLambert() const { return nullptr; }
  virtual const KFbxSurfacePhong* AsPhong() const { return nullptr; }
};

class KFbxSurfaceLambert : public KFbxSurfaceMaterial {
 public:
  using KFbxSurfaceMaterial::KFbxSurfaceMaterial;
  const KFbxSurfaceLambert* AsLambert() const override { return this; }

  KFbxColor AmbientColor{0.0, 0.0, 0.0};
  double AmbientFactor = 1.0;
  KFbxColor DiffuseColor{0.8, 0.8, 0.8};
  double DiffuseFactor = 1.0;
  // Grey level = how much light passes: black is opaque, white invisible.
  KFbxColor TransparentColor{0.0, 0.0, 0.0};
  double TransparencyFactor = 1.0;
  KFbxColor EmissiveColor{0.0, 0.0, 0.0};
  double EmissiveFactor = 1.0;
};

class KFbxSurfacePhong : public KFbxSurfaceLambert {
 public:
  using KFbxSurfaceLambert::KFbxSurfaceLambert;
  const KFbxSurfacePhong* AsPhong() const override { return this; }

  KFbxColor SpecularColor{0.2, 0.2, 0.2};
  double SpecularFactor = 1.0;
  double ShininessExponent = 20.0;
};
