#pragma once
// A camera. In its node's frame it looks along +x with +y up.

#include "KFbxNodeAttribute.h"
#include "KFbxTypes.h"

class KFbxCamera final : public KFbxNodeAttribute {
 public:
  using KFbxNodeAttribute::KFbxNodeAttribute;
  int AttributeType() const override { return kCamera; }

  // How FieldOfView relates to the film: as the vertical angle it stands
  // (kHorizontalAndVertical, kVertical), or as a horizontal angle that the
  // film ratio (FilmWidth * FilmSqueezeRatio / FilmHeight) divides
  // (kHorizontal, kFocalLength).
  enum ApertureModeNumber { kHorizontalAndVertical = 0, kHorizontal = 1, kVertical = 2, kFocalLength = 3 };

  int CameraProjectionType = 0;  // 0 perspective, 1 orthographic
  double FieldOfView = 40.0;     // full angle, degrees
  int ApertureMode = kHorizontalAndVertical;
  double NearPlane = 0.1;
  double FarPlane = 1000.0;
  double FilmWidth = 1.0;
  double FilmHeight = 1.0;
  double FilmSqueezeRatio = 1.0;
  double OrthographicHeight = 0.0;  // what an orthographic camera shows; 0 when not known
  KFbxColor BackgroundColor{0.0, 0.0, 0.0};
};
