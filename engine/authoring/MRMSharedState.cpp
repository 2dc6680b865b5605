/*
 * Holds the one process-wide state, built on the first call.
 */
#include "MRMSharedState.h"

MRMSharedState& SharedMRMState() {
  static MRMSharedState state;
  return state;
}

void ResetSharedMRMStateForTests() { SharedMRMState() = MRMSharedState(); }
