#pragma once
// The models a walk over a subtree gathers (not referenced). Each walk, or
// each node that hands the array on, owns its own collection.

#include "IFXDataTypes.h"

class IFXModel;

class CollectedModels {
 public:
  CollectedModels() = default;
  CollectedModels(const CollectedModels&) = delete;
  CollectedModels& operator=(const CollectedModels&) = delete;
  ~CollectedModels();

  // Room for 32 models at the first append, twice as much each time the
  // array is full; a model that finds no room is dropped.
  void Append(IFXModel* model);
  // Empties the collection; the array is kept for the next walk.
  void Reset() { m_count = 0; }
  U32 Count() const { return m_count; }
  IFXModel** Models() { return m_models; }
  IFXModel* At(U32 index) const { return m_models[index]; }

 private:
  IFXModel** m_models = nullptr;
  U32 m_count = 0;
  U32 m_capacity = 0;
};
