#pragma once
// A set of points that stands in for a model's meshes when its bounds are
// computed: `count` records of kStride bytes, each beginning with x, y, z as
// F32. Not owned by the model data that is given it.

#include "IFXDataTypes.h"

struct PointSource {
  static constexpr U32 kStride = 28;

  U32 count = 0;
  const U8* points = nullptr;
};
