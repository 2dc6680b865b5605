#pragma once
// An owned block of pixel bytes from MemoryHooks, the kind of buffer the
// texture code hands to its callers. Never null once allocated: a block of
// 0 bytes still has an address.

#include <cstring>
#include <utility>

#include "IFXResult.h"
#include "MemoryHooks.h"

class PixelBlock {
 public:
  PixelBlock() = default;
  ~PixelBlock() { MemoryHooks::Free(m_data); }
  PixelBlock(PixelBlock&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
  PixelBlock& operator=(PixelBlock&& other) noexcept {
    PixelBlock(std::move(other)).Swap(*this);
    return *this;
  }
  PixelBlock(const PixelBlock&) = delete;
  PixelBlock& operator=(const PixelBlock&) = delete;

  // Replaces the block with `size` bytes of unspecified value.
  // IFX_E_NO_MEMORY (the block is then empty).
  IFXRESULT Allocate(U64 size) {
    PixelBlock().Swap(*this);
    if (size > static_cast<U64>(static_cast<std::size_t>(-1))) return IFX_E_NO_MEMORY;
    m_data = static_cast<U8*>(MemoryHooks::Allocate(size == 0 ? 1 : static_cast<std::size_t>(size)));
    if (!m_data) return IFX_E_NO_MEMORY;
    m_size = size;
    return IFX_SUCCESS;
  }
  IFXRESULT AllocateFilled(U64 size, U8 value) {
    const IFXRESULT result = Allocate(size);
    if (IFXSUCCESS(result)) std::memset(m_data, value, static_cast<std::size_t>(size));
    return result;
  }
  // Takes a MemoryHooks block of `size` bytes.
  void Adopt(U8* data, U64 size) {
    PixelBlock().Swap(*this);
    m_data = data;
    m_size = size;
  }
  // Hands the block to the caller, who frees it through MemoryHooks.
  U8* Detach() {
    m_size = 0;
    return std::exchange(m_data, nullptr);
  }
  void Swap(PixelBlock& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
  }

  U8* Data() const { return m_data; }
  U64 Size() const { return m_size; }
  bool Empty() const { return m_data == nullptr; }

 private:
  U8* m_data = nullptr;
  U64 m_size = 0;
};
