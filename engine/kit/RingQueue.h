#pragma once
// A stack of 32-bit words kept in a ring over an ObjectArray: top is the most
// recently pushed word, base the oldest. When a push finds the ring full it
// grows (twice the size, at least the need and 4) and moves the words from
// base to the old end up to the new end, so the ring order is kept.

#include "ObjectArray.h"

class RingQueue {
 public:
  // Empties the ring: a table of capacity 4, top, base and size 0.
  // IFX_E_NO_MEMORY leaves it without table.
  IFXRESULT Reset();
  // Makes room for one more word (size + 1), growing when full. The caller
  // then places the word (see Push). IFX_E_NO_MEMORY leaves everything as it
  // was.
  IFXRESULT Grow();

  // Grows, steps top forward when it holds more than one word, stores the word
  // at top. IFX_E_NO_MEMORY as Grow.
  IFXRESULT Push(U32 word);
  // The word at top; top steps back when words remain. IFX_E_NULL_ARGUMENT,
  // IFX_E_NOT_FOUND when empty.
  IFXRESULT Pop(U32* word);
  // Whether `word` is among the held words (searched from top backwards).
  bool Contains(U32 word) const;

  U32 GetSize() const { return m_size; }
  U32 GetTop() const { return m_top; }
  U32 GetBase() const { return m_base; }
  // The number of slots of the ring.
  U32 GetCapacity() const { return m_words.GetCount(); }
  // The word in slot `index` of the ring; 0 outside.
  U32 GetSlot(U32 index) const;

 private:
  U32& Slot(U32 index) const { return *m_words.GetElement(index); }
  IFXRESULT Enlarge();

  ObjectArray<U32> m_words;
  U32 m_top = 0;
  U32 m_base = 0;
  U32 m_size = 0;
};
