#pragma once
// The pairs of models that touched during one simulation step; the list
// holds a reference to each pair it made.

#include "IFXBaseInterface.h"

class IFXModel;
class IFXModelPair;

inline constexpr IFXIID IID_IFXModelPairList{"b800cf31-0043-11d4-94ce-00a0c9a0fbae"};

class IFXModelPairList : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModelPairList;

  // Room for `capacity` pairs, none held. IFX_E_NO_MEMORY.
  virtual IFXRESULT Initialize(U32 capacity) = 0;
  // *out = the pair of the smallest contact time (the earliest on a tie),
  // no reference, and 1; pairs whose contact time is unset are removed on
  // the way. 0 for an empty list. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT FindMinimumPair(IFXModelPair** out) = 0;
  // No reference (null past the count). IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetPair(U32 index, IFXModelPair** out) = 0;
  // A new pair of the two models over the sub-step, appended; *out = it, no
  // reference. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP (never initialised),
  // IFX_E_NO_MEMORY, the pair's SetModels failure (no pair is added).
  virtual IFXRESULT AddPair(IFXModel* model0, IFXModel* model1, IFXModelPair** out, F32 start, F32 end) = 0;
  // Releases the pair; the later pairs move down one place.
  // IFX_E_OUT_OF_RANGE at or past the count (the count is kept).
  virtual IFXRESULT RemovePair(U32 index) = 0;
  // Orders the pairs by contact time, smallest first; the count.
  virtual U32 SortPairs() = 0;
  virtual U32 GetCapacity() = 0;
};
