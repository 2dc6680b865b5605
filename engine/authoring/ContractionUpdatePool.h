#pragma once
// The records' corner updates. While the generator contracts, its graph is at
// its largest and the updates pile up beside it, so they are kept as compact
// bytes (most updates take 2 to 6 bytes instead of 16). Each block is sized
// for its updates once expanded, but only its compact front is written (and
// so takes memory) until the graph is freed; then Expand turns each block's
// bytes into the records' update arrays in place, from its end back, so that
// no second copy is ever made.
//
// An update's bytes: one with the kind (4 bits) and how each value is
// written (2 bits each), the face as a varint of its signed difference from
// the record's face before, then each value that is neither the record's
// survivor, its removed position nor the same value of the update before, as
// a varint difference. After a record's updates comes their byte count,
// readable from its last byte back. A record never straddles two blocks.

#include "AuthorArray.h"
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

  // Once expanded: frees the blocks that hold only arrays of records below
  // `end` (in the order Expand was given them), for a reader done with those
  // records. The first record whose array may still be held.
  U64 ReleaseBelow(U64 end);

  // Frees everything; the records' update arrays go with it.
  void Clear();

 private:
  struct Block {
    Block* next;
    U64 used;      // compact bytes
    U64 capacity;  // bytes, enough for the block's updates expanded
    U64 updates;
    U64 slack;  // the expanded arrays start this far in (rounded up to 16)
    U64 endRecord;  // once expanded: past the last record with its array here
    U8* Data() { return reinterpret_cast<U8*>(this + 1); }
  };
  static constexpr U64 kMostBytes = 16;  // the longest update
  static constexpr U64 kCountBytes = 10;  // the longest byte count
  static constexpr U64 kFirstBlock = U64{1} << 18;
  static constexpr U64 kLargestBlock = U64{1} << 26;

  static bool Fits(const Block& block);
  bool Reserve();
  void Put(U64 value);
  void End();
  // Decodes `count` updates from [p, end); the byte after the last, or null
  // when they do not fit.
  static const U8* Decode(const U8* p, const U8* end, I32 survivor, I32 removed, ContractionUpdate* out, U32 count);
  // Expands the record whose bytes (and count) end at `end` into `to`, and
  // moves `end` to their start. False when the bytes do not match it.
  bool Place(Block& block, const ContractionRecord& record, ContractionUpdate* to, const U8*& end);
  // The records of `block`, from `k` on; moves `k` past them.
  template <class Done>
  bool ExpandBlock(Block& block, ContractionRecord* records, U64 count, U64& k, Done& done);

  Block* m_head = nullptr;
  U64 m_updates = 0;
  bool m_open = false;
  bool m_expanded = false;
  U64 m_releasedBelow = 0;  // records whose arrays were freed
  U64 m_recordStart = 0;  // in the newest block
  U32 m_recordUpdates = 0;
  I32 m_survivor = 0;
  I32 m_removed = 0;
  I32 m_face = 0;
  I32 m_after = 0;  // the open record's last update's values
  I32 m_before = 0;
  AuthorArray<ContractionUpdate> m_scratch;
};

template <class Done>
bool ContractionUpdatePool::ExpandBlock(Block& block, ContractionRecord* records, U64 count, U64& k, Done& done) {
  const U64 first = k;
  U64 sum = 0;
  while (sum < block.updates) {
    if (k == count) return false;
    sum += records[k++].updateCount;
  }
  if (sum != block.updates || block.slack + sum * sizeof(ContractionUpdate) > block.capacity) return false;
  ContractionUpdate* base = reinterpret_cast<ContractionUpdate*>(block.Data() + block.slack);
  const U8* end = block.Data() + block.used;
  // The newest record first: its bytes are the block's last.
  for (U64 j = first; j < k; ++j) {
    ContractionRecord& record = records[j];
    record.updates = nullptr;
    if (record.updateCount != 0) {
      sum -= record.updateCount;
      if (!Place(block, record, base + sum, end)) return false;
      record.updates = base + sum;
    }
    done(record);
  }
  return end == block.Data();
}

template <class Done>
bool ContractionUpdatePool::Expand(ContractionRecord* records, U64 count, Done&& done) {
  End();
  U64 listed = 0;
  for (U64 k = 0; k < count; ++k) listed += records[k].updateCount;
  if (listed != m_updates) return false;
  U64 k = 0;
  for (Block* block = m_head; block != nullptr; block = block->next) {
    if (!ExpandBlock(*block, records, count, k, done)) return false;
    block->endRecord = k;
  }
  m_expanded = true;
  for (; k < count; ++k) {
    records[k].updates = nullptr;
    done(records[k]);
  }
  m_scratch.Free();
  return true;
}
