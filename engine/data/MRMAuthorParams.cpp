/*
 * Fills, copies and resets the parameter record while keeping its raw array pointers apart from
 * the two members that own arrays. Readers use the public pointers; the owning members only decide
 * what gets freed. Each setter also raises the flag bits for the values it stores, since an
 * unflagged field is ignored.
 */
#include "MRMAuthorParams.h"

MRMAuthorParams& MRMAuthorParams::operator=(const MRMAuthorParams& other) {
  // Assigning a record to itself must not reach FreeOwned, which would free arrays its own
  // pointers still refer to.
  if (this != &other) {
    FreeOwned();
    CopyFields(other);
  }
  return *this;
}

// The owning members are left out on purpose of the copy: both records then point to the same
// arrays, which stay valid only while their owner keeps them.
void MRMAuthorParams::CopyFields(const MRMAuthorParams& other) {
  size = other.size;
  flags = other.flags;
  virtualPairThreshold = other.virtualPairThreshold;
  virtualPairMode = other.virtualPairMode;
  progressCallback = other.progressCallback;
  callbackPeriod = other.callbackPeriod;
  protectedVertexCount = other.protectedVertexCount;
  protectedVertices = other.protectedVertices;
  reserved[0] = other.reserved[0];
  reserved[1] = other.reserved[1];
  metricSwitchCount = other.metricSwitchCount;
  normalMode = other.normalMode;
  creaseAngle = other.creaseAngle;
  errorOutput = other.errorOutput;
}

void MRMAuthorParams::FreeOwned() {
  m_ownedProtected.reset();
  m_ownedErrors.reset();
}

void MRMAuthorParams::Reset() {
  FreeOwned();
  size = sizeof(MRMAuthorParams);
  flags = 0;
  virtualPairThreshold = 0.0f;
  virtualPairMode = 0;
  progressCallback = nullptr;
  callbackPeriod = 0;
  protectedVertexCount = 0;
  protectedVertices = nullptr;
  reserved[0] = reserved[1] = 0;
  metricSwitchCount = 0;
  normalMode = 0;
  creaseAngle = 0.0f;
  errorOutput = nullptr;
  SetModeAndCreaseAngle(1, 75.0f);
}

void MRMAuthorParams::SetModeAndCreaseAngle(I32 mode, F32 angle) {
  flags |= kNormalMode | kCreaseAngle;
  normalMode = mode;
  creaseAngle = angle;
}

void MRMAuthorParams::AdoptProtectedVertices(U32* list, U32 count) {
  // Adopting the same list again, perhaps with another count, must not free it.
  if (m_ownedProtected.get() != list) m_ownedProtected.reset(list);
  protectedVertices = list;
  protectedVertexCount = count;
  flags |= kProtectedVertices;
}

void MRMAuthorParams::AdoptErrorOutput(F32* errors) {
  if (m_ownedErrors.get() != errors) m_ownedErrors.reset(errors);
  errorOutput = errors;
  flags |= kErrorOutput;
}
