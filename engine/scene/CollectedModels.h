#pragma once
// The process-wide array in which nodes gather the models of a subtree (the
// models are not referenced). Only what the scene graph needs so far is
// declared here: it frees the array when it is destroyed.

#include "IFXDataTypes.h"

class IFXModel;

class CollectedModels {
 public:
  // Frees the array; the next append starts afresh with capacity 32.
  static void Free();

 private:
  static inline IFXModel** s_models = nullptr;
  static inline U32 s_count = 0;
  static inline U32 s_capacity = 32;
};
