#pragma once
// Many append-only lists of plain items sharing one pool of nodes: list i is
// a chain of nodes in the order its items were appended. Appending to any
// list costs one node, so millions of short lists cost a few blocks instead
// of one allocation each. Nodes are addressed by index, so appending never
// invalidates a walk in progress (a walk that has not reached the end of a
// list sees what is appended to it).
//
//   for (U32 node = lists.First(i); node != lists.kEnd; node = lists.Next(node))
//     use(lists.Item(node));

#include "HooksVector.h"

template <class T>
class ChainedLists {
 public:
  static constexpr U32 kEnd = 0xFFFFFFFFu;

  // `lists` empty lists; the items held before are dropped (their storage
  // kept). IFX_E_NO_MEMORY, IFX_E_OUT_OF_RANGE (then no lists).
  IFXRESULT Reset(U64 lists) {
    m_nodes.clear();
    IFXRESULT result = m_heads.Assign(lists, kEnd);
    if (IFXSUCCESS(result)) result = m_tails.Assign(lists, kEnd);
    if (IFXFAILURE(result)) Free();
    return result;
  }
  // No lists; the storage is released.
  void Free() {
    m_heads.Free();
    m_tails.Free();
    m_nodes.Free();
  }
  // Room for `items` items in all without further allocation.
  IFXRESULT Reserve(U64 items) {
    if (items >= kEnd) return IFX_E_OUT_OF_RANGE;
    return m_nodes.Reserve(items);
  }

  U64 GetListCount() const { return m_heads.size(); }
  U64 GetItemCount() const { return m_nodes.size(); }

  // Appends `item` (which may be an item of these lists) to list `list`.
  // IFX_E_OUT_OF_RANGE for a list outside the set, IFX_E_NO_MEMORY (also
  // when the pool would pass kEnd - 1 nodes); the lists are then unchanged.
  IFXRESULT Append(U64 list, const T& item) {
    if (list >= m_heads.size()) return IFX_E_OUT_OF_RANGE;
    const U64 node = m_nodes.size();
    if (node >= kEnd) return IFX_E_NO_MEMORY;
    const IFXRESULT result = m_nodes.Append(Node{item, kEnd});
    if (IFXFAILURE(result)) return result;
    const U32 index = static_cast<U32>(node);
    if (m_tails[list] == kEnd) {
      m_heads[list] = index;
    } else {
      m_nodes[m_tails[list]].next = index;
    }
    m_tails[list] = index;
    return IFX_SUCCESS;
  }

  // The first node of list `list`; kEnd for an empty list or one outside.
  U32 First(U64 list) const { return list < m_heads.size() ? m_heads[list] : kEnd; }
  U32 Next(U32 node) const { return m_nodes[node].next; }
  T& Item(U32 node) { return m_nodes[node].item; }
  const T& Item(U32 node) const { return m_nodes[node].item; }

 private:
  struct Node {
    T item;
    U32 next;
  };

  HooksVector<U32> m_heads;
  HooksVector<U32> m_tails;
  HooksVector<Node> m_nodes;
};
