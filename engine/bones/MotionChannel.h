#pragma once
// What drives one bone in a motion mixer: which key track of which motion,
// and how the mixer's clock maps onto the track's time.

#include "KeyTrack.h"

class IFXMotion;

struct MotionChannel {
  // Track time = (clock - mixer time offset) x timeScale + offset, then
  // wrapped into the range when looping.
  F32 timeScale = 1.0f;
  F32 offset = 0.0f;
  F32 rangeStart = 0.0f;
  F32 rangeLength = 1.0f;
  U8 loop = 0;
  // Wraps like loop and runs backwards on every odd pass.
  U8 pingPong = 0;
  // The sampled displacement goes to the bone's IK target position only.
  U8 positionOnly = 0;
  // The bone is driven by its reference pose.
  U8 defaultPose = 0;
  IFXMotion* motion = nullptr;
  I32 trackIndex = 0;
  KeyCursor cursor;

  // Every field to its starting value.
  void Reset() { *this = MotionChannel{}; }
  // The track of the channel's motion, or null when it has none.
  KeyTrack* GetTrack() const;
  // Clock-relative time x on the track: scaled, offset and wrapped.
  F32 MapTime(F32 x) const;
  // A track time wrapped into the range when looping or ping-ponging.
  F32 Wrap(F32 t) const;
};
