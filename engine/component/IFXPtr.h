#pragma once
// RAII holder for an IFX interface pointer: one reference per holder, taken on
// copy and dropped on destruction. Application code and tests hold every
// interface through it.

#include <utility>

#include "IFXBaseInterface.h"

template <class T>
class IFXPtr {
 public:
  IFXPtr() = default;
  IFXPtr(std::nullptr_t) {}
  // Takes a new reference on `raw`.
  explicit IFXPtr(T* raw) : m_raw(raw) {
    if (m_raw) m_raw->AddRef();
  }
  IFXPtr(const IFXPtr& other) : IFXPtr(other.m_raw) {}
  IFXPtr(IFXPtr&& other) noexcept : m_raw(std::exchange(other.m_raw, nullptr)) {}
  ~IFXPtr() { Reset(); }

  IFXPtr& operator=(const IFXPtr& other) {
    IFXPtr(other).Swap(*this);
    return *this;
  }
  IFXPtr& operator=(IFXPtr&& other) noexcept {
    IFXPtr(std::move(other)).Swap(*this);
    return *this;
  }

  // Adopts a pointer that already carries a reference for this holder.
  static IFXPtr Adopt(T* raw) {
    IFXPtr p;
    p.m_raw = raw;
    return p;
  }

  void Reset() {
    if (T* raw = std::exchange(m_raw, nullptr)) raw->Release();
  }
  // Hands the reference to the caller.
  T* Detach() { return std::exchange(m_raw, nullptr); }
  // The slot for an out argument: drops what is held, and takes what the call
  // stored when the full expression ends.
  class OutSlot {
   public:
    explicit OutSlot(IFXPtr& owner) : m_owner(owner) {}
    ~OutSlot() { m_owner.m_raw = static_cast<T*>(m_value); }
    OutSlot(const OutSlot&) = delete;
    OutSlot& operator=(const OutSlot&) = delete;
    operator void**() { return &m_value; }

   private:
    IFXPtr& m_owner;
    void* m_value = nullptr;
  };
  OutSlot Receive() {
    Reset();
    return OutSlot(*this);
  }
  T** ReceiveTyped() {
    Reset();
    return &m_raw;
  }
  void Swap(IFXPtr& other) noexcept { std::swap(m_raw, other.m_raw); }

  T* Get() const { return m_raw; }
  T* operator->() const { return m_raw; }
  T& operator*() const { return *m_raw; }
  explicit operator bool() const { return m_raw != nullptr; }
  friend bool operator==(const IFXPtr& a, const IFXPtr& b) { return a.m_raw == b.m_raw; }
  friend bool operator==(const IFXPtr& a, std::nullptr_t) { return a.m_raw == nullptr; }

  // Asks the held object for interface U.
  template <class U>
  IFXRESULT Query(IFXPtr<U>& out) const {
    if (!m_raw) return IFX_E_NOT_SET_UP;
    return m_raw->QueryInterface(U::kIID, out.Receive());
  }

 private:
  T* m_raw = nullptr;
};

// Asks any interface pointer for interface U.
template <class U, class T>
IFXRESULT IFXQuery(T* object, IFXPtr<U>& out) {
  if (!object) return IFX_E_NULL_ARGUMENT;
  return object->QueryInterface(U::kIID, out.Receive());
}
