/*
 * Frees unreferenced nodes, following their forward links in a loop.
 */
#include "ListNode.h"

void ListNode::Release() {
  ListNode* node = this;
  while (node != nullptr && --node->refCount == 0) {
    ListNode* forward = node->forward;
    delete node;
    node = forward;
  }
}
