/*
 * Fills and reads one contiguous byte buffer strictly front to back, with m_written as the end of
 * the valid bytes. AppendHeader opens a group at that end and AppendEntry extends the group opened
 * last, so a group's entries must all be added before the next header. Readers step from group to
 * group by the count stored in each header, while the Write methods change values in place and
 * leave sizes and counts alone.
 */
#include "VertexWeightBlock.h"

#include <cstring>
#include <utility>

#include "MemoryHooks.h"

namespace {

// Copying bytes lets a value sit at any address, whatever its alignment, and avoids type punning.
// Values are stored in the host's byte order.
template <class T>
void Put(U8* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

template <class T>
T Get(const U8* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void PutVector(U8* at, const Vector3& v) {
  Put(at, v.x);
  Put(at + 4, v.y);
  Put(at + 8, v.z);
}

Vector3 GetVector(const U8* at) { return {Get<F32>(at), Get<F32>(at + 4), Get<F32>(at + 8)}; }

constexpr U32 kCountOffset = 28;

}  // namespace

VertexWeightBlock::VertexWeightBlock(VertexWeightBlock&& other) noexcept { *this = std::move(other); }

VertexWeightBlock& VertexWeightBlock::operator=(VertexWeightBlock&& other) noexcept {
  // Without this test a self-move would free the buffer before taking it over.
  if (this != &other) {
    Clear();
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
    m_written = std::exchange(other.m_written, 0);
    m_vertices = std::exchange(other.m_vertices, 0);
    m_weights = std::exchange(other.m_weights, 0);
    m_headers = std::exchange(other.m_headers, 0);
    m_entries = std::exchange(other.m_entries, 0);
    m_lastHeader = std::exchange(other.m_lastHeader, 0);
    // The cursor holds an offset, not a pointer, so it stays valid with the buffer's new owner.
    m_find = std::exchange(other.m_find, Cursor{});
    m_lastFound = std::exchange(other.m_lastFound, 0);
  }
  return *this;
}

VertexWeightBlock::~VertexWeightBlock() { Clear(); }

void VertexWeightBlock::Clear() {
  MemoryHooks::Free(m_data);
  m_data = nullptr;
  m_size = m_written = 0;
  m_vertices = m_weights = m_headers = m_entries = 0;
  m_lastHeader = 0;
  RewindFind();
}

void VertexWeightBlock::EmptyGroups() {
  m_written = 0;
  m_headers = m_entries = 0;
  m_lastHeader = 0;
  RewindFind();
}

IFXRESULT VertexWeightBlock::Allocate(U32 vertices, U32 weights) {
  Clear();
  // At most 40 x 2^32 bytes: no 64-bit overflow, but more than a 32-bit
  // address space holds.
  const U64 size = U64{kHeaderBytes} * vertices + U64{kEntryBytes} * weights;
  if (size > SIZE_MAX) return IFX_E_OUT_OF_RANGE;
  if (size != 0) {
    m_data = static_cast<U8*>(MemoryHooks::Allocate(static_cast<std::size_t>(size)));
    if (m_data == nullptr) return IFX_E_NO_MEMORY;
  }
  // Set only once the buffer exists, so a failure keeps the zeros left by Clear. For 3 vertices
  // and 5 weights the size is 96 + 40 = 136 bytes.
  m_size = size;
  m_vertices = vertices;
  m_weights = weights;
  return IFX_SUCCESS;
}

IFXRESULT VertexWeightBlock::AppendHeader(U32 vertex, const Vector3& position, const Vector3& normal) {
  // The first header has no predecessor to compare with, so vertex 0 is accepted there.
  if (m_headers > 0 && vertex <= Get<U32>(m_data + m_lastHeader)) return IFX_E_ALREADY_SET_UP;
  if (m_headers >= m_vertices) return IFX_E_WRITE_ERROR;
  U8* at = m_data + m_written;
  Put(at, vertex);
  PutVector(at + 4, position);
  PutVector(at + 16, normal);
  Put(at + kCountOffset, U32{0});
  m_lastHeader = m_written;
  m_written += kHeaderBytes;
  ++m_headers;
  return IFX_SUCCESS;
}

IFXRESULT VertexWeightBlock::AppendEntry(F32 weight, U16 bone) {
  if (m_headers == 0) return IFX_E_NOT_SET_UP;
  // The limit covers the whole block, not one group; together with the header limit it keeps
  // m_written within m_size.
  if (m_entries >= m_weights) return IFX_E_WRITE_ERROR;
  U8* at = m_data + m_written;
  Put(at, weight);
  Put(at + 4, bone);
  Put(at + 6, U16{0});
  // Counting at once keeps the group readable after each append: a header and two entries take
  // m_written from 0 to 48 and the count to 2.
  U8* count = m_data + m_lastHeader + kCountOffset;
  Put(count, Get<U32>(count) + 1);
  m_written += kEntryBytes;
  ++m_entries;
  return IFX_SUCCESS;
}

U32 VertexWeightBlock::GetLastVertex() const { return m_headers > 0 ? Get<U32>(m_data + m_lastHeader) : 0; }

bool VertexWeightBlock::ReadGroup(Cursor& cursor, Group& out) const {
  // The offset is compared first because the unsigned subtraction would wrap for a cursor beyond
  // the written bytes.
  if (cursor.headers >= m_headers || cursor.offset > m_written || m_written - cursor.offset < kHeaderBytes) {
    return false;
  }
  const U8* at = m_data + cursor.offset;
  const U32 count = Get<U32>(at + kCountOffset);
  if (U64{count} * kEntryBytes > m_written - cursor.offset - kHeaderBytes) return false;
  out.offset = cursor.offset;
  out.vertex = Get<U32>(at);
  out.position = GetVector(at + 4);
  out.normal = GetVector(at + 16);
  out.count = count;
  cursor.offset += kHeaderBytes + U64{count} * kEntryBytes;
  ++cursor.headers;
  return true;
}

// k is not checked; a k at or above the count would address the next group or the space after it.
VertexWeightBlock::Entry VertexWeightBlock::ReadEntry(const Group& group, U32 k) const {
  const U8* at = m_data + group.offset + kHeaderBytes + U64{k} * kEntryBytes;
  return {Get<F32>(at), Get<U16>(at + 4)};
}

void VertexWeightBlock::WriteEntry(const Group& group, U32 k, F32 weight, U16 bone) {
  U8* at = m_data + group.offset + kHeaderBytes + U64{k} * kEntryBytes;
  Put(at, weight);
  Put(at + 4, bone);
}

void VertexWeightBlock::WriteVertex(const Group& group, const Vector3& position, const Vector3& normal) {
  PutVector(m_data + group.offset + 4, position);
  PutVector(m_data + group.offset + 16, normal);
}

bool VertexWeightBlock::FindVertex(U32 vertex, Group& out) {
  if (vertex < m_lastFound || m_find.headers > m_headers) RewindFind();
  for (;;) {
    // Reading through a copy leaves m_find before the group that ends the search. With groups 2, 5
    // and 9, seeking 5 passes 2 and stops before 5, so a repeated request finds it again.
    Cursor next = m_find;
    Group group;
    if (!ReadGroup(next, group)) return false;
    m_lastFound = group.vertex;
    if (group.vertex >= vertex) {
      // Also filled on a miss: seeking 7 there returns false with group 9 in out.
      out = group;
      return group.vertex == vertex;
    }
    m_find = next;
  }
}
