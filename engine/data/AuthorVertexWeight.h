#pragma once
// One entry of a position's bone-weight list.

#include "IFXDataTypes.h"

struct AuthorVertexWeight {
  I32 boneIndex = -1;  // -1 while unset
  F32 weight = 0.0f;
};
