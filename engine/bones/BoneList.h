#pragma once
// The list of bone pointers that every node of the bones engine keeps for its
// children and for its IK effectors. Its nodes come from one process-wide pool
// of units, made with the first list and deleted with the last one.

#include "IFXResult.h"

class BoneNode;

class BoneList {
 public:
  struct Node {
    BoneNode* item;
    Node* previous;
    Node* next;
  };

  BoneList();
  ~BoneList();
  BoneList(const BoneList&) = delete;
  BoneList& operator=(const BoneList&) = delete;

  // Appends the bone. IFX_E_NO_MEMORY when no node can be had (unchanged).
  IFXRESULT Append(BoneNode* bone);
  // Unlinks the first node holding the bone; false when there is none.
  bool Remove(BoneNode* bone);
  // Unlinks every node whose bone the predicate accepts, in one pass.
  template <class Predicate>
  void RemoveIf(Predicate accepts) {
    for (Node* node = m_head; node != nullptr;) {
      Node* next = node->next;
      if (accepts(node->item)) Unlink(node);
      node = next;
    }
  }
  void Clear();
  bool Contains(const BoneNode* bone) const;

  Node* Head() const { return m_head; }
  Node* Tail() const { return m_tail; }
  U32 GetCount() const { return m_count; }
  bool IsEmpty() const { return m_head == nullptr; }

  // The process-wide pool, for tests: units in use and whether it exists.
  static U32 PoolUnitsInUse();
  static bool PoolExists();
  static constexpr U32 kPoolFirstUnits = 100;
  static constexpr U32 kPoolGrowUnits = 25;

 private:
  void Unlink(Node* node);

  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  U32 m_count = 0;
};
