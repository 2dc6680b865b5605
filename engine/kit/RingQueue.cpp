/*
 * Pushes, pops and searches words in a ring of slots. Push gets its room from Grow, which calls
 * Enlarge when all slots are used; m_top, m_base and m_size then tell which slots hold words.
 */
#include "RingQueue.h"

IFXRESULT RingQueue::Reset() {
  m_words.Deallocate();
  m_top = m_base = m_size = 0;
  return m_words.Reserve(4);
}

IFXRESULT RingQueue::Grow() {
  // Keeps m_size + 1 from wrapping to 0.
  if (m_size == UINT32_MAX) return IFX_E_OUT_OF_RANGE;
  if (m_size + 1 > m_words.GetCount()) {
    const IFXRESULT result = Enlarge();
    if (IFXFAILURE(result)) return result;
  }
  ++m_size;
  return IFX_SUCCESS;
}

// Constructs every slot up to the (new) capacity, then moves the words from
// base to the old end up to the new end, copying from the last one backwards.
IFXRESULT RingQueue::Enlarge() {
  const U32 oldSlots = m_words.GetCount();
  IFXRESULT result = m_words.Reserve(m_size + 1);
  if (IFXSUCCESS(result)) result = m_words.Resize(m_words.GetCapacity());
  if (IFXFAILURE(result)) return result;
  const U32 newSlots = m_words.GetCount();
  const U32 growth = newSlots - oldSlots;
  // With 8 full slots, base 4 and top 3, growing to 16 moves slots 4-7 to 12-15; base becomes 12
  // and top stays 3.
  for (U32 k = 1; oldSlots > m_base && k <= oldSlots - m_base; ++k) Slot(newSlots - k) = Slot(oldSlots - k);
  if (m_top > m_base) m_top += growth;
  m_base = (m_base + growth) % newSlots;
  return IFX_SUCCESS;
}

IFXRESULT RingQueue::Push(U32 word) {
  const IFXRESULT result = Grow();
  if (IFXFAILURE(result)) return result;
  // The first word goes where top already stands, which is also base; stepping then would part the
  // two.
  if (m_size > 1) m_top = (m_top + 1) % GetCapacity();
  Slot(m_top) = word;
  return IFX_SUCCESS;
}

IFXRESULT RingQueue::Pop(U32* word) {
  if (word == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_size == 0) return IFX_E_NOT_FOUND;
  *word = Slot(m_top);
  --m_size;
  if (m_size > 0) m_top = m_top == 0 ? GetCapacity() - 1 : m_top - 1;
  return IFX_SUCCESS;
}

bool RingQueue::Contains(U32 word) const {
  U32 index = m_top;
  for (U32 i = 0; i < m_size; ++i) {
    if (Slot(index) == word) return true;
    index = index == 0 ? GetCapacity() - 1 : index - 1;
  }
  return false;
}

U32 RingQueue::GetSlot(U32 index) const {
  const U32* word = m_words.GetElement(index);
  return word != nullptr ? *word : 0;
}
