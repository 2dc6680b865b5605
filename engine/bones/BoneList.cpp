/*
 * Keeps bone pointers, which it does not own, in a doubly linked list whose nodes sit in units
 * borrowed from a shared pool. Appending takes a unit and hooks it on at the tail; removing and
 * clearing go through Unlink, which joins the neighbours and gives the unit back. A count of
 * living lists decides when the pool is dropped.
 */
#include "BoneList.h"

#include <memory>
#include <new>

#include "UnitAllocator.h"

namespace {

std::unique_ptr<UnitAllocator> g_pool;
U32 g_lists = 0;

// The pool, made on demand while lists exist; null when it cannot be made.
UnitAllocator* Pool() {
  if (g_pool != nullptr) return g_pool.get();
  std::unique_ptr<UnitAllocator> pool(new (std::nothrow) UnitAllocator);
  if (pool == nullptr ||
      IFXFAILURE(pool->Initialize(sizeof(BoneList::Node), BoneList::kPoolFirstUnits, BoneList::kPoolGrowUnits))) {
    return nullptr;
  }
  g_pool = std::move(pool);
  return g_pool.get();
}

}  // namespace

BoneList::BoneList() {
  ++g_lists;
  // The result is ignored here: if the pool cannot be made, Append tries again and reports the
  // failure.
  Pool();
}

BoneList::~BoneList() {
  // Must come before the count drops, because Unlink returns units through g_pool, which the last
  // list deletes.
  Clear();
  if (--g_lists == 0) g_pool.reset();
}

IFXRESULT BoneList::Append(BoneNode* bone) {
  UnitAllocator* pool = Pool();
  void* unit = pool != nullptr ? pool->TakeUnit() : nullptr;
  if (unit == nullptr) return IFX_E_NO_MEMORY;
  Node* node = new (unit) Node{bone, m_tail, nullptr};
  if (m_tail != nullptr) {
    m_tail->next = node;
  } else {
    m_head = node;
  }
  m_tail = node;
  ++m_count;
  return IFX_SUCCESS;
}

bool BoneList::Remove(BoneNode* bone) {
  for (Node* node = m_head; node != nullptr; node = node->next) {
    if (node->item == bone) {
      Unlink(node);
      return true;
    }
  }
  return false;
}

void BoneList::Clear() {
  while (m_head != nullptr) Unlink(m_head);
}

bool BoneList::Contains(const BoneNode* bone) const {
  for (Node* node = m_head; node != nullptr; node = node->next) {
    if (node->item == bone) return true;
  }
  return false;
}

void BoneList::Unlink(Node* node) {
  (node->previous != nullptr ? node->previous->next : m_head) = node->next;
  (node->next != nullptr ? node->next->previous : m_tail) = node->previous;
  --m_count;
  g_pool->ReturnUnit(node);
}

U32 BoneList::PoolUnitsInUse() { return g_pool != nullptr ? g_pool->GetUsedUnits() : 0; }
bool BoneList::PoolExists() { return g_pool != nullptr; }
