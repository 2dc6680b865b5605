#pragma once
// Where a motion mixer finds its motions by index. The skeleton modifier
// answers it from the motion palette; the mixer only reads what it is given.

#include "IFXDataTypes.h"

class IFXMotion;

class MotionSource {
 public:
  virtual ~MotionSource() = default;
  // The motion at `index`, or null when there is none.
  virtual IFXMotion* GetMotion(I32 index) = 0;
};
