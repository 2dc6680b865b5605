#include "ContractionUpdatePool.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "MemoryHooks.h"
#include "PlatformMemory.h"

namespace {

// How a value is written (2 bits of an update's first byte): equal to the
// record's survivor, its removed position or the same value of the update
// before in the record (a regrouped fan gives its corners one normal), or as
// a difference from a reference: for the value after the contraction the
// update before's (nearby groups take nearby normals), for the value before
// it the survivor (corners held their own positions' normals).
constexpr U32 kIsSurvivor = 0;
constexpr U32 kIsRemoved = 1;
constexpr U32 kIsPrevious = 2;
constexpr U32 kDifference = 3;

U64 ZigZag(I64 value) { return (static_cast<U64>(value) << 1) ^ static_cast<U64>(value >> 63); }

I64 UnZigZag(U64 value) { return static_cast<I64>(value >> 1) ^ -static_cast<I64>(value & 1); }

bool Get(const U8*& p, const U8* end, U64& value) {
  value = 0;
  for (U32 shift = 0; shift < 64; shift += 7) {
    if (p == end) return false;
    const U8 byte = *p++;
    value |= static_cast<U64>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// What one value of an update may be written against.
struct References {
  I64 survivor;
  I64 removed;
  I64 previous;  // the same value of the update before
  I64 base;      // what a difference is taken from
};

U32 ModeOf(I64 value, const References& references) {
  if (value == references.survivor) return kIsSurvivor;
  if (value == references.removed) return kIsRemoved;
  if (value == references.previous) return kIsPrevious;
  return kDifference;
}

bool Value(U32 mode, const U8*& p, const U8* end, const References& references, I64& value) {
  if (mode != kDifference) {
    value = mode == kIsSurvivor ? references.survivor : mode == kIsRemoved ? references.removed : references.previous;
    return true;
  }
  U64 difference = 0;
  if (!Get(p, end, difference)) return false;
  value = references.base + UnZigZag(difference);
  return true;
}

}  // namespace

// Room for one more update and the record's byte count, compact now and
// expanded later.
bool ContractionUpdatePool::Fits(const Block& block) {
  const U64 updates = block.updates + 1;
  if (updates > (block.capacity - 16) / sizeof(ContractionUpdate)) return false;
  const U64 expanded = updates * sizeof(ContractionUpdate);
  const U64 compact = block.used + kMostBytes + kCountBytes;
  const U64 slack = std::max(block.slack, compact > expanded ? compact - expanded : 0);
  return slack <= block.capacity - 16 - expanded;
}

// A new block when the newest cannot take another update; the open record's
// bytes move along, so that each record is in one block.
bool ContractionUpdatePool::Reserve() {
  if (m_head != nullptr && Fits(*m_head)) return true;
  const U64 carried = m_head != nullptr ? m_head->used - m_recordStart : 0;
  const U64 step = m_head == nullptr ? kFirstBlock : std::min(2 * m_head->capacity, kLargestBlock);
  const U64 wanted = 2 * ((static_cast<U64>(m_recordUpdates) + 1) * sizeof(ContractionUpdate) + carried + 64);
  const U64 capacity = std::max(step, wanted);
  void* memory = MemoryHooks::Allocate(static_cast<std::size_t>(sizeof(Block) + capacity));
  if (memory == nullptr) return false;
  platform::AdviseLargePages(memory, static_cast<std::size_t>(sizeof(Block) + capacity));
  Block* block = static_cast<Block*>(memory);
  block->next = m_head;
  block->used = carried;
  block->capacity = capacity;
  block->updates = m_recordUpdates;
  block->slack = 0;
  block->endRecord = 0;
  if (carried != 0) {
    std::memcpy(block->Data(), m_head->Data() + m_recordStart, static_cast<std::size_t>(carried));
    m_head->used = m_recordStart;
    m_head->updates -= m_recordUpdates;
  }
  m_head = block;
  m_recordStart = 0;
  if (block->next != nullptr && block->next->used == 0) {
    Block* empty = block->next;
    block->next = empty->next;
    MemoryHooks::Free(empty);
  }
  return true;
}

void ContractionUpdatePool::Put(U64 value) {
  U8* bytes = m_head->Data();
  U64 used = m_head->used;
  while (value >= 0x80) {
    bytes[used++] = static_cast<U8>(value | 0x80);
    value >>= 7;
  }
  bytes[used++] = static_cast<U8>(value);
  m_head->used = used;
}

void ContractionUpdatePool::Begin(I32 survivor, I32 removed) {
  End();
  m_open = true;
  m_recordStart = m_head != nullptr ? m_head->used : 0;
  m_recordUpdates = 0;
  m_survivor = survivor;
  m_removed = removed;
  m_face = 0;
  m_after = survivor;
  m_before = survivor;
}

bool ContractionUpdatePool::Append(I32 face, I32 kind, I32 after, I32 before) {
  if (kind < 0 || kind > 15 || m_recordUpdates == std::numeric_limits<U32>::max()) return false;
  if (!m_open) Begin(0, 0);  // an update outside any record starts one
  if (!Reserve()) return false;
  U8* head = m_head->Data() + m_head->used++;
  Put(ZigZag(static_cast<I64>(face) - m_face));
  m_face = face;
  const U32 afterMode = ModeOf(after, References{m_survivor, m_removed, m_after, m_after});
  if (afterMode == kDifference) Put(ZigZag(static_cast<I64>(after) - m_after));
  m_after = after;
  const U32 beforeMode = ModeOf(before, References{m_survivor, m_removed, m_before, m_survivor});
  if (beforeMode == kDifference) Put(ZigZag(static_cast<I64>(before) - m_survivor));
  m_before = before;
  *head = static_cast<U8>(static_cast<U32>(kind) | afterMode << 4 | beforeMode << 6);
  ++m_recordUpdates;
  ++m_head->updates;
  ++m_updates;
  return true;
}

// The record's byte count goes after it, highest 7 bits first and every byte
// but the first flagged, so that it is read from its last byte back (Fits
// kept room for it). The expanded arrays must start past the bytes of the
// records up to this one.
void ContractionUpdatePool::End() {
  if (!m_open) return;
  m_open = false;
  if (m_recordUpdates == 0) return;
  Block& block = *m_head;
  U64 bytes = block.used - m_recordStart;
  U8 groups[kCountBytes];
  U32 count = 0;
  do {
    groups[count++] = static_cast<U8>(bytes & 0x7F);
    bytes >>= 7;
  } while (bytes != 0);
  for (U32 k = count; k-- > 0;) block.Data()[block.used++] = static_cast<U8>(groups[k] | (k + 1 == count ? 0 : 0x80));
  const U64 expanded = block.updates * sizeof(ContractionUpdate);
  if (block.used > expanded) block.slack = std::max(block.slack, (block.used - expanded + 15) & ~U64{15});
}

const U8* ContractionUpdatePool::Decode(const U8* p, const U8* end, I32 survivor, I32 removed, ContractionUpdate* out,
                                        U32 count) {
  I64 face = 0;
  References after{survivor, removed, survivor, survivor};
  References before{survivor, removed, survivor, survivor};
  for (U32 k = 0; k < count; ++k) {
    if (p == end) return nullptr;
    const U32 head = *p++;
    U64 difference = 0;
    if (!Get(p, end, difference)) return nullptr;
    face += UnZigZag(difference);
    I64 afterValue = 0, beforeValue = 0;
    if (!Value(head >> 4 & 3, p, end, after, afterValue) || !Value(head >> 6 & 3, p, end, before, beforeValue)) {
      return nullptr;
    }
    after.previous = after.base = afterValue;
    before.previous = beforeValue;
    out[k] = ContractionUpdate{static_cast<I32>(face), static_cast<I32>(head & 15), static_cast<I32>(afterValue),
                               static_cast<I32>(beforeValue)};
  }
  return p;
}

bool ContractionUpdatePool::Place(Block& block, const ContractionRecord& record, ContractionUpdate* to,
                                  const U8*& end) {
  const U8* const data = block.Data();
  const U8* p = end;
  U64 bytes = 0;
  for (U32 shift = 0;; shift += 7) {
    if (p == data || shift >= 64) return false;
    const U8 byte = *--p;
    bytes |= static_cast<U64>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  if (bytes > static_cast<U64>(p - data)) return false;
  const U8* start = p - bytes;
  const U32 count = record.updateCount;
  if (reinterpret_cast<const U8*>(to) >= p) {
    if (Decode(start, p, record.parentPosition, record.addedPosition, to, count) != p) return false;
  } else {
    // The array overlaps the record's own bytes: they are read out first.
    if (m_scratch.Count() < count && IFXFAILURE(m_scratch.Allocate(count))) return false;
    if (Decode(start, p, record.parentPosition, record.addedPosition, m_scratch.Data(), count) != p) return false;
    std::memcpy(static_cast<void*>(to), m_scratch.Data(), count * sizeof(ContractionUpdate));
  }
  end = start;
  return true;
}

U64 ContractionUpdatePool::ReleaseBelow(U64 end) {
  if (!m_expanded) return 0;
  while (m_head != nullptr && m_head->endRecord <= end) {
    Block* next = m_head->next;
    m_releasedBelow = m_head->endRecord;
    MemoryHooks::Free(m_head);
    m_head = next;
  }
  return m_releasedBelow;
}

void ContractionUpdatePool::Clear() {
  while (m_head != nullptr) {
    Block* next = m_head->next;
    MemoryHooks::Free(m_head);
    m_head = next;
  }
  m_updates = 0;
  m_open = false;
  m_expanded = false;
  m_releasedBelow = 0;
  m_recordStart = 0;
  m_recordUpdates = 0;
  m_scratch.Free();
}
