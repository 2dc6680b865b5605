#pragma once
// The typed kit list: a ListBase of T pointers that may own its items. An
// owning list deletes its items when it is destroyed (or by DeleteAll); any
// other list only unlinks its nodes.

#include <new>

#include "ElementHandle.h"
#include "ListBase.h"

template <class T>
class List : private ListBase {
 public:
  explicit List(bool ownsItems = false) : m_ownsItems(ownsItems) {}
  ~List() {
    if (m_ownsItems) DeleteAll();
  }

  bool OwnsItems() const { return m_ownsItems; }
  void SetOwnsItems(bool ownsItems) { m_ownsItems = ownsItems; }

  // The new node's item slot, or null when the node cannot be allocated.
  void** InsertNode(bool before, ListIterator* position, T* item) {
    return ListBase::InsertNode(before, position, item);
  }
  void** Append(T* item) { return ListBase::Append(item); }
  bool Remove(T* item) { return ListBase::Remove(item); }
  T* GetAt(U32 index) const { return static_cast<T*>(ListBase::GetAt(index)); }
  T* SeekFirst(ListIterator& iterator) const { return static_cast<T*>(ListBase::SeekFirst(iterator)); }
  T* SeekLast(ListIterator& iterator) const { return static_cast<T*>(ListBase::SeekLast(iterator)); }
  T* StepForward(ListIterator& iterator) const { return static_cast<T*>(ListBase::StepForward(iterator)); }
  T* StepBackward(ListIterator& iterator) const { return static_cast<T*>(ListBase::StepBackward(iterator)); }
  using ListBase::GetCount;
  using ListBase::Head;
  using ListBase::RemoveAll;
  using ListBase::RemoveNode;
  using ListBase::Tail;

  // Unlinks every node from the head and deletes its item.
  void DeleteAll() {
    while (ListNode* head = Head()) {
      T* item = static_cast<T*>(head->item);
      RemoveNode(head);
      delete item;
    }
  }

  // A new value-initialised item, appended; an empty handle when either
  // allocation fails (nothing is left behind). The list deletes the item
  // only when it owns its items.
  ElementHandle AddNew() {
    T* item = new (std::nothrow) T();
    if (item == nullptr) return {};
    if (Append(item) == nullptr) {
      delete item;
      return {};
    }
    return ElementHandle::On(item, &ContainerKind::list);
  }
  // A handle on the item at `index`, or an empty handle.
  ElementHandle Get(U32 index) const { return ElementHandle::On(GetAt(index), &ContainerKind::list); }

 private:
  bool m_ownsItems;
};
