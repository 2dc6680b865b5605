#pragma once
// One allocation made to fail, wherever it is asked for: the kit's hooks,
// operator new and new[] (which then throw std::bad_alloc) and their
// std::nothrow forms (which then give null). This program replaces the
// global operator new for it, so it is a program of its own.

#include "MemoryHooks.h"

class FailingNew {
 public:
  // While alive, allocations are counted from 0 and number `failing` fails
  // (none when it is negative).
  explicit FailingNew(long failing);
  ~FailingNew();
  FailingNew(const FailingNew&) = delete;
  FailingNew& operator=(const FailingNew&) = delete;

  // How many allocations were asked for while the last one was alive.
  static long Requests();

 private:
  ScopedMemoryHooks m_hooks;
};
