#pragma once
// What the progressive-mesh generator keeps for the whole process rather than
// per generation. Only one generation runs at a time (one thread); the
// counters below deliberately carry over from one generation to the next.

#include "IFXDataTypes.h"

struct MRMSharedState {
  static constexpr U32 kNoVertex = 0xFFFFFFFFu;

  U32 jitterCursor = 0;    // next CostJitterTable read; wraps at 2048
  U32 stepCounter = 0;     // contraction steps since the last progress callback
  U32 invalidPops = 0;     // consecutive pops postponed as invalid
  U32 pendingSurvivor = kNoVertex;  // survivor of the last contraction
};

// The one copy.
MRMSharedState& SharedMRMState();

// Puts every counter back to its state at process start. Tests only.
void ResetSharedMRMStateForTests();
