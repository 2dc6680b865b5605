#pragma once
// The pairs of models that touched during one simulation step. The list
// holds the reference of every pair it made and releases them when they are
// removed or the list goes; removing a pair closes the gap, keeping order.

#include "AuthorArray.h"
#include "IFXComponent.h"
#include "IFXModelPair.h"
#include "IFXModelPairList.h"

class CIFXModelPairList final : public IFXComponent<CIFXModelPairList, IFXModelPairList> {
 public:
  static constexpr U32 kGrowth = 64;

  ~CIFXModelPairList();

  IFXRESULT Initialize(U32 capacity) override;
  IFXRESULT FindMinimumPair(IFXModelPair** out) override;
  IFXRESULT GetPair(U32 index, IFXModelPair** out) override;
  IFXRESULT AddPair(IFXModel* model0, IFXModel* model1, IFXModelPair** out, F32 start, F32 end) override;
  IFXRESULT RemovePair(U32 index) override;
  U32 SortPairs() override;
  U32 GetCapacity() override { return static_cast<U32>(m_pairs.Count()); }

 private:
  void ReleaseAll();
  // The pair's contact time, 0xFFFFFFFF when it cannot be read.
  static U32 ContactTime(IFXModelPair* pair);

  AuthorArray<IFXModelPair*> m_pairs;  // the first m_count hold a reference each
  U32 m_count = 0;
  bool m_initialized = false;
};
