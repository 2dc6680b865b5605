/*
 * Keeps counted references to objects in an array of slots that grows when full. A slot may be
 * empty, because Set can fill any slot in range, so m_count is the number of filled slots while
 * m_lastIndex bounds the array. Initialize makes the slots once; Add then looks for an empty one,
 * Delete closes the gap it leaves, and CopyTo feeds the filled slots to another list's Add. The
 * list holds one reference for each filled slot until the slot is replaced, deleted or the list
 * destroyed.
 */
#include "CIFXSimpleList.h"

#include <vector>

#include "CatchNoMemory.h"
#include "IFXOutValue.h"
#include "MemoryHooks.h"

CIFXSimpleList::~CIFXSimpleList() {
  for (U32 i = 0; m_items != nullptr && i <= m_lastIndex; ++i) {
    if (m_items[i] != nullptr) m_items[i]->Release();
  }
  MemoryHooks::Free(m_items);
}

IFXRESULT CIFXSimpleList::Initialize(U32 capacity) {
  // Zero is refused because m_lastIndex = capacity - 1 would wrap to the largest U32.
  if (capacity == 0) return IFX_E_OUT_OF_RANGE;
  if (m_items != nullptr) return IFX_E_ALREADY_SET_UP;
  if (U64{capacity} > SIZE_MAX / sizeof(IFXBaseInterface*)) return IFX_E_NO_MEMORY;
  void* items = MemoryHooks::Allocate(static_cast<std::size_t>(capacity) * sizeof(IFXBaseInterface*));
  if (items == nullptr) return IFX_E_NO_MEMORY;
  m_items = static_cast<IFXBaseInterface**>(items);
  for (U32 i = 0; i < capacity; ++i) m_items[i] = nullptr;
  m_lastIndex = capacity - 1;
  return IFX_SUCCESS;
}

// count + count/2 + 1 slots, the new ones empty.
IFXRESULT CIFXSimpleList::GrowForOneMore() {
  // Called with every slot filled, so m_count is also the old slot count: 4 slots become 4 + 2 + 1
  // = 7, and m_lastIndex goes from 3 to 6.
  const U64 slots = U64{m_count} + m_count / 2 + 1;
  if (slots > UINT32_MAX || slots > SIZE_MAX / sizeof(IFXBaseInterface*)) return IFX_E_NO_MEMORY;
  void* items = MemoryHooks::Reallocate(m_items, static_cast<std::size_t>(slots) * sizeof(IFXBaseInterface*));
  if (items == nullptr) return IFX_E_NO_MEMORY;
  m_items = static_cast<IFXBaseInterface**>(items);
  for (U64 i = U64{m_lastIndex} + 1; i < slots; ++i) m_items[i] = nullptr;
  m_lastIndex = static_cast<U32>(slots - 1);
  return IFX_SUCCESS;
}

// Slot `count` when empty (always so without holes), else the first empty
// slot after it, else the first before it. There is one: the list is not full.
U32 CIFXSimpleList::FindEmptySlot() const {
  for (U32 i = m_count; i <= m_lastIndex; ++i) {
    if (m_items[i] == nullptr) return i;
  }
  // Reached only with holes: in a list of 3 slots where Set filled 1 and 2, m_count is 2, slot 2
  // is taken, and this search finds slot 0.
  U32 i = 0;
  while (m_items[i] != nullptr) ++i;
  return i;
}

IFXRESULT CIFXSimpleList::Add(IFXBaseInterface* element, U32* index) {
  if (m_items == nullptr) return IFX_E_NOT_SET_UP;
  if (element == nullptr || index == nullptr) return IFX_E_NULL_ARGUMENT;
  // Growing comes before AddRef, so a failure takes no reference and leaves *index unwritten.
  if (m_count > m_lastIndex) {
    const IFXRESULT result = GrowForOneMore();
    if (IFXFAILURE(result)) return result;
  }
  const U32 slot = FindEmptySlot();
  element->AddRef();
  m_items[slot] = element;
  *index = slot;
  ++m_count;
  return IFX_SUCCESS;
}

IFXRESULT CIFXSimpleList::Delete(U32 index) {
  if (index > m_lastIndex) return IFX_E_OUT_OF_RANGE;
  if (m_items == nullptr) return IFX_E_NOT_SET_UP;
  IFXBaseInterface* removed = m_items[index];
  U32 next = index + 1;
  // Only the run up to the next empty slot moves down. Deleting index 1 from A, B, C, empty, D
  // gives A, C, empty, empty, D, so D keeps index 4. Deleting an empty slot also pulls down the
  // run behind it, but leaves m_count alone.
  for (; next <= m_lastIndex && m_items[next] != nullptr; ++next) m_items[next - 1] = m_items[next];
  m_items[next - 1] = nullptr;
  if (removed != nullptr) {
    --m_count;
    removed->Release();  // last: its teardown may call back into the list
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXSimpleList::Get(U32 index, IFXBaseInterface** out) {
  if (index > m_lastIndex) return IFX_E_OUT_OF_RANGE;
  if (m_items == nullptr) return IFX_E_NOT_SET_UP;
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = m_items[index];
  // An empty slot is no error: the caller gets null with IFX_SUCCESS and has to test for it.
  if (*out != nullptr) (*out)->AddRef();
  return IFX_SUCCESS;
}

IFXRESULT CIFXSimpleList::Set(U32 index, IFXBaseInterface* element) {
  if (index > m_lastIndex) return IFX_E_OUT_OF_RANGE;
  if (m_items == nullptr) return IFX_E_NOT_SET_UP;
  if (element == nullptr) return IFX_E_NULL_ARGUMENT;
  element->AddRef();  // first: the slot may already hold this element
  IFXBaseInterface* old = m_items[index];
  m_items[index] = element;
  if (old != nullptr) {
    old->Release();
  } else {
    ++m_count;
  }
  return IFX_SUCCESS;
}

// With holes this is not a bound for indexes: a filled slot can lie at or above the count.
IFXRESULT CIFXSimpleList::GetCount(U32* out) {
  return IFXCopyOut(m_count, out);
}

IFXRESULT CIFXSimpleList::CopyTo(IFXSimpleList* destination) {
  if (m_items == nullptr) return IFX_E_NOT_SET_UP;
  if (destination == nullptr) return IFX_E_NULL_ARGUMENT;
  // Taken first: the destination may be this list.
  std::vector<IFXBaseInterface*> elements;
  const IFXRESULT taken = CatchNoMemory([&] {
    elements.reserve(m_count);
    for (U32 i = 0; i <= m_lastIndex; ++i) {
      if (m_items[i] != nullptr) elements.push_back(m_items[i]);
    }
  });
  if (IFXFAILURE(taken)) return taken;
  // Empty slots were dropped, so the elements arrive in slot order without gaps. When an Add
  // fails, those added before it stay in the destination.
  for (IFXBaseInterface* element : elements) {
    U32 index = 0;
    const IFXRESULT result = destination->Add(element, &index);
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXSimpleList_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXSimpleList>(iid, out); }
