#pragma once
// The process-wide change counter of the nodes' world-matrix caches: every
// change of a local matrix or a parent link moves it on, and a node whose
// cache was built at the current value knows that nothing changed since.
// 64 bits, so that it never wraps.

#include "IFXDataTypes.h"

class NodeWorldStamp {
 public:
  static U64 Current() { return s_stamp; }
  // Moves the counter on and returns the new value.
  static U64 Advance() { return ++s_stamp; }

 private:
  static inline U64 s_stamp = 0;
};
