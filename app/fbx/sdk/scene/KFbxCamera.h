#pragma once
// A camera. In its node's frame it looks along +x with +y up.

#include "KFbxNodeAttribute.h"
#include "KFbxTypes.h"

class KFbxCamera final : public KFbxNodeAttribute {
 public:
  using KFbxNodeAttribute::KFbxNodeAttribute;
  int AttributeType() const override { return kCamera; }

  int CameraProjectionType = 0;  // 0 perspective, 1 orthographic
  double FieldOfView = 40.0;     // full angle, degrees
  // How the field of view relates to the film: 0 it is the horizontal angle
  // as it stands, 1 the film ratio (FilmWidth * FilmSqueezeRatio / FilmHeight)
  // applies to it.
  int ApertureMode = 0;
  double NearPlane = 0.1;
  double FarPlane = 1000.0;
  double FilmWidth = 1.0;
  double FilmHeight = 1.0;
  double FilmSqueezeRatio = 1.0;
  KFbxColor BackgroundColor{0.0, 0.0, 0.0};
};
