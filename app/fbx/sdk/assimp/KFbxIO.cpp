/*
 * Answers with fixed numbers; a null pointer skips its part.
 */
#include "KFbxIO.h"

void KFbxIO::GetSdkVersion(int* major, int* minor, int* revision) {
  if (major) *major = 2006;
  if (minor) *minor = 11;
  if (revision) *revision = 1;
}
