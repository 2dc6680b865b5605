#pragma once
// The simple list component: slots from MemoryHooks, a count of the elements
// held and the last slot index. Every slot index up to the last one is valid,
// not only those below the count; the count is always the number of occupied
// slots.

#include "IFXComponent.h"
#include "IFXSimpleList.h"

class CIFXSimpleList final : public IFXComponent<CIFXSimpleList, IFXSimpleList> {
 public:
  CIFXSimpleList() = default;
  ~CIFXSimpleList();

  IFXRESULT Initialize(U32 capacity) override;
  IFXRESULT Add(IFXBaseInterface* element, U32* index) override;
  IFXRESULT Delete(U32 index) override;
  IFXRESULT Get(U32 index, IFXBaseInterface** out) override;
  IFXRESULT Set(U32 index, IFXBaseInterface* element) override;
  IFXRESULT GetCount(U32* out) override;
  IFXRESULT CopyTo(IFXSimpleList* destination) override;

  // The number of slots (0 before Initialize).
  U32 GetCapacity() const { return m_items != nullptr ? m_lastIndex + 1 : 0; }

 private:
  IFXRESULT GrowForOneMore();
  U32 FindEmptySlot() const;

  IFXBaseInterface** m_items = nullptr;
  U32 m_count = 0;
  U32 m_lastIndex = 0;
};
