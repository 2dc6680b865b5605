#pragma once
// One bone of the skeleton that skins an author model, as the readers fill it
// and the skeleton takes it. The constructor gives every field its default.

#include "KitString.h"
#include "Quaternion.h"
#include "Vector3.h"

struct AuthorBone {
  KitString name{"<unnamed>"};
  I32 parent = -1;  // index in the same table; -1: a child of the skeleton's root
  F32 length = 1.0f;
  Vector3 displacement;  // from the parent; (0, 0, 0)
  Quaternion rotation;   // w first; (1, 0, 0, 0)
  // Bits 0-5: the six joint-constraint switches, one per limit; bits 6 (0x40)
  // and 7 (0x80): each switches one bone option off; bit 8 (0x100): the bone is
  // linked to `linkTarget`.
  U32 flags = 0;
  // The six joint limits in their stored order: limit 4, 1, 5, 2, 6, 3 (upper
  // and lower value interleaved per axis). LimitSlot gives the place of each.
  F32 limits[6] = {};
  F32 spareValues[2] = {0.0f, 1.0f};  // carried along; the skeleton does not read them
  F32 jointPoints[4][2] = {};         // four joint points, x then y
  I32 linkTarget = 0;                 // with flag 0x100, the bone this one is linked to

  // The slot of `limits` that holds limit 1..6; 6 (past the end) for any other.
  static constexpr U32 LimitSlot(U32 limit) {
    if (limit >= 1 && limit <= 3) return 2 * limit - 1;
    if (limit >= 4 && limit <= 6) return 2 * (limit - 4);
    return 6;
  }
};
