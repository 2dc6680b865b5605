#pragma once
// Nodes of the scheduler's linked lists come from the kit's allocation hooks,
// so that running out of memory is a result code, never an exception.

#include <new>

#include "MemoryHooks.h"

// A value-initialised node, or null when no memory is left.
template <class Node>
Node* NewSchedulerNode() {
  void* memory = MemoryHooks::Allocate(sizeof(Node));
  return memory ? new (memory) Node() : nullptr;
}

template <class Node>
void DeleteSchedulerNode(Node* node) {
  if (!node) return;
  node->~Node();
  MemoryHooks::Free(node);
}
