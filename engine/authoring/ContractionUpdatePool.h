#pragma once
// The records' corner updates. While the generator contracts, its graph is at
// its largest and the updates pile up beside it, so they are kept as compact
// bytes (most updates take 2 to 6 bytes instead of 16). Once the graph is
// freed, Expand writes them out as the records' update arrays, freeing the
// compact blocks as it goes.
//
// An update's bytes: one with the kind (4 bits) and how each value is
// written (2 bits each), the face as a varint of its signed difference from
// the record's face before, then each value that is neither the record's
// survivor, its removed position nor the same value of the update before, as
// a varint difference. A record's bytes never straddle two blocks.

#include "ContractionRecord.h"

class ContractionUpdatePool {
 public:
  ContractionUpdatePool() = default;
  ~ContractionUpdatePool() { Clear(); }
  ContractionUpdatePool(const ContractionUpdatePool&) = delete;
  ContractionUpdatePool& operator=(const ContractionUpdatePool&) = delete;

  // Starts the next record's updates (ending the one before); `survivor` and
  // `removed` are its contraction's, as Expand will find them in the record.
  void Begin(I32 survivor, I32 removed);
  // One update of the record begun last; kinds 0 to 15. False when out of
  // memory.
  bool Append(I32 face, I32 kind, I32 after, I32 before);

  // Gives every record its update array: `records` are the records in the
  // reverse of the order they were begun in, with their survivor, removed
  // position and update count as when begun. `done(record)` is called on
  // each record as soon as its updates are in place. False when out of
  // memory or when the records do not match what was stored.
  template <class Done>
  bool Expand(ContractionRecord* records, U64 count, Done&& done);

  // Frees everything; the records' update arrays go with it.
  void Clear();

 private:
  struct Block {
    Block* next;
    U64 used;
    U64 capacity;
    U64 updates;
    U8* Data() { return reinterpret_cast<U8*>(this + 1); }
  };
  static constexpr U64 kMostBytes = 16;  // the longest update
  static constexpr U64 kFirstBlock = U64{1} << 16;
  static constexpr U64 kLargestBlock = U64{1} << 23;

  bool Reserve();
  void Put(U64 value);
  // Decodes `count` updates from [p, end); the byte after the last, or null
  // when they do not fit.
  static const U8* Decode(const U8* p, const U8* end, I32 survivor, I32 removed, ContractionUpdate* out, U32 count);
  bool AllocateExpanded(ContractionRecord* records, U64 count);
  // The records of the newest block, from `k` on: decodes them and moves `k`
  // past them. Null when they do not match the block.
  template <class Done>
  bool ExpandBlock(ContractionRecord* records, U64 count, U64& k, Done& done);
  void FreeHead();

  Block* m_head = nullptr;
  U64 m_updates = 0;
  U64 m_recordStart = 0;  // in the newest block
  U32 m_recordUpdates = 0;
  I32 m_survivor = 0;
  I32 m_removed = 0;
  I32 m_face = 0;
  I32 m_after = 0;  // the open record's last update's values
  I32 m_before = 0;
  ContractionUpdate* m_expanded = nullptr;
  U64 m_below = 0;  // updates not yet expanded, at the front of m_expanded
};

template <class Done>
bool ContractionUpdatePool::ExpandBlock(ContractionRecord* records, U64 count, U64& k, Done& done) {
  Block& block = *m_head;
  const U64 first = k;
  U64 sum = 0;
  while (sum < block.updates) {
    if (k == count) return false;
    sum += records[k++].updateCount;
  }
  if (sum != block.updates || sum > m_below) return false;
  m_below -= sum;
  // Within the block the records are in the order they were begun.
  const U8* p = block.Data();
  const U8* end = p + block.used;
  ContractionUpdate* to = m_expanded + m_below;
  for (U64 j = k; j-- > first;) {
    ContractionRecord& record = records[j];
    record.updates = nullptr;
    if (record.updateCount != 0) {
      p = Decode(p, end, record.parentPosition, record.addedPosition, to, record.updateCount);
      if (p == nullptr) return false;
      record.updates = to;
      to += record.updateCount;
    }
    done(record);
  }
  return p == end;
}

template <class Done>
bool ContractionUpdatePool::Expand(ContractionRecord* records, U64 count, Done&& done) {
  if (!AllocateExpanded(records, count)) return false;
  U64 k = 0;
  while (m_head != nullptr) {
    if (!ExpandBlock(records, count, k, done)) return false;
    FreeHead();
  }
  for (; k < count; ++k) {
    if (records[k].updateCount != 0) return false;
    records[k].updates = nullptr;
    done(records[k]);
  }
  return m_below == 0;
}
