/*
 * Stores model pairs in a growing array whose first m_count slots are in use. Initialize must
 * succeed before AddPair accepts anything; AddPair then creates the pair component and puts it
 * after the last one, adding 64 slots when the array is full. FindMinimumPair and SortPairs both
 * go by contact times asked from the pairs themselves.
 */
#include "CIFXModelPairList.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "CatchNoMemory.h"
#include "ComponentRegistry.h"

CIFXModelPairList::~CIFXModelPairList() { ReleaseAll(); }

void CIFXModelPairList::ReleaseAll() {
  for (U32 i = 0; i < m_count; ++i) {
    if (IFXModelPair* pair = std::exchange(m_pairs[i], nullptr)) pair->Release();
  }
  m_count = 0;
}

IFXRESULT CIFXModelPairList::Initialize(U32 capacity) {
  ReleaseAll();
  const IFXRESULT result = m_pairs.Allocate(capacity);
  m_initialized = IFXSUCCESS(result);
  return result;
}

U32 CIFXModelPairList::ContactTime(IFXModelPair* pair) {
  // As the largest U32, the failure value sorts unreadable pairs to the end.
  U32 time = 0xFFFFFFFFu;
  if (!pair || IFXFAILURE(pair->GetContactTime(&time))) return 0xFFFFFFFFu;
  return time;
}

// A pair whose time cannot be read is removed, and the pair moved into its
// place is read next.
IFXRESULT CIFXModelPairList::FindMinimumPair(IFXModelPair** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  IFXRESULT result = IFX_SUCCESS;
  IFXModelPair* best = nullptr;
  U32 bestTime = 0;
  const U32 entries = m_count;
  U32 index = 0;
  for (U32 seen = 0; seen < entries && index < m_count; ++seen) {
    IFXModelPair* pair = m_pairs[index];
    U32 time = 0;
    const IFXRESULT read = pair ? pair->GetContactTime(&time) : IFX_E_NOT_SET_UP;
    if (IFXFAILURE(read)) {
      result = read;
      RemovePair(index);
      continue;
    }
    if (!best || time < bestTime) {
      best = pair;
      bestTime = time;
    }
    ++index;
  }
  // A failed read is reported only when no pair is left to choose. An empty list gives IFX_SUCCESS
  // with *out untouched, a found pair gives 1.
  if (!best) return result;
  *out = best;
  return 1;
}

IFXRESULT CIFXModelPairList::GetPair(U32 index, IFXModelPair** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  *out = index < m_count ? m_pairs[index] : nullptr;
  // An index past the end still succeeds, so callers must test the pointer.
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelPairList::AddPair(IFXModel* model0, IFXModel* model1, IFXModelPair** out, F32 start, F32 end) {
  if (!model0 || !model1 || !out) return IFX_E_NULL_ARGUMENT;
  if (!m_initialized) return IFX_E_NOT_SET_UP;
  if (m_count == m_pairs.Count()) {
    const IFXRESULT result = m_pairs.Resize(m_pairs.Count() + kGrowth);
    if (IFXFAILURE(result)) return result;
  }
  IFXPtr<IFXModelPair> pair;
  IFXRESULT result = IFXCreateComponent(CID_CIFXModelPair, pair);
  if (IFXSUCCESS(result)) result = pair->SetModels(model0, model1);
  if (IFXFAILURE(result)) return result;  // the new pair goes with `pair`
  pair->SetTimes(start, end);
  *out = pair.Get();
  // The list takes over the creation reference; *out is handed over without one of its own.
  m_pairs[m_count++] = pair.Detach();
  return result;
}

IFXRESULT CIFXModelPairList::RemovePair(U32 index) {
  if (index >= m_count || !m_pairs[index]) return IFX_E_OUT_OF_RANGE;
  m_pairs[index]->Release();
  std::move(m_pairs.Data() + index + 1, m_pairs.Data() + m_count, m_pairs.Data() + index);
  // Removing index 1 of 4 moves slots 2 and 3 down; slot 3 would otherwise still name the pair now
  // held through slot 2.
  m_pairs[--m_count] = nullptr;
  return IFX_SUCCESS;
}

// Position by position, every later pair with a smaller contact time is
// exchanged into it (equal times are not exchanged). Without room to keep the
// times they are asked for at each comparison: the same order.
U32 CIFXModelPairList::SortPairs() {
  if (m_count < 2) return m_count;
  std::vector<U32> times;
  const bool kept = IFXSUCCESS(CatchNoMemory([&] { times.resize(m_count); }));
  for (U32 i = 0; kept && i < m_count; ++i) times[i] = ContactTime(m_pairs[i]);
  const auto time = [&](U32 i) { return kept ? times[i] : ContactTime(m_pairs[i]); };
  // Equal times can still change places: with 2, 2, 1 the first exchange puts the 1 in front and
  // the first 2 behind the second. A library sort may order them differently.
  for (U32 i = 0; i + 1 < m_count; ++i) {
    for (U32 j = i + 1; j < m_count; ++j) {
      if (time(j) < time(i)) {
        if (kept) std::swap(times[i], times[j]);
        std::swap(m_pairs[i], m_pairs[j]);
      }
    }
  }
  return m_count;
}

IFXRESULT CIFXModelPairList_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXModelPairList>(iid, out);
}
