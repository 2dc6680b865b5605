#pragma once
// Shares one record among the bones engine's nodes and characters: each
// holder counts as one user, and the last one to let go deletes the record.
// Records derive from SharedCount; the count is not atomic (one thread).

#include <new>
#include <utility>

#include "IFXDataTypes.h"

class SharedCount {
 public:
  U32 GetUserCount() const { return m_users; }

 private:
  template <class T>
  friend class SharedRef;
  U32 m_users = 0;
};

template <class T>
class SharedRef {
 public:
  SharedRef() = default;
  // A new value-initialised record with this as its one user; empty when out
  // of memory.
  static SharedRef Make() { return SharedRef(new (std::nothrow) T()); }

  SharedRef(const SharedRef& other) : SharedRef(other.m_record) {}
  SharedRef(SharedRef&& other) noexcept : m_record(std::exchange(other.m_record, nullptr)) {}
  SharedRef& operator=(SharedRef other) noexcept {
    std::swap(m_record, other.m_record);
    return *this;
  }
  ~SharedRef() { Reset(); }

  void Reset() {
    T* record = std::exchange(m_record, nullptr);
    if (record != nullptr && --record->m_users == 0) delete record;
  }

  T* Get() const { return m_record; }
  T* operator->() const { return m_record; }
  T& operator*() const { return *m_record; }
  explicit operator bool() const { return m_record != nullptr; }

 private:
  explicit SharedRef(T* record) : m_record(record) {
    if (m_record != nullptr) ++m_record->m_users;
  }

  T* m_record = nullptr;
};
