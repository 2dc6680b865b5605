#pragma once
// A reference to one element of a kit container: the element's address, the
// base address that offsets are taken from, and two markers that tell what
// kind of element and what kind of container it came from. Markers are
// constant addresses, one per type; they only distinguish kinds.

#include <cstddef>
#include <memory>

#include "IFXDataTypes.h"

// The marker of element type T.
template <class T>
struct ElementKind {
  static constexpr char marker = 0;
  static constexpr const void* Marker() { return &marker; }
};

class ElementReference {
 public:
  ElementReference(void* element, const void* kind, const void* container)
      : m_kind(kind), m_container(container), m_element(element), m_base(element) {}

  // A new reference on `address`, or on the base address when it is null,
  // with the same markers. Null when it cannot be allocated.
  std::unique_ptr<ElementReference> Clone(void* address) const;
  // A new reference on the base address moved by `bytes`. Null when it cannot
  // be allocated.
  std::unique_ptr<ElementReference> Offset(std::ptrdiff_t bytes) const;

  void* Element() const { return m_element; }
  void* Base() const { return m_base; }
  const void* Kind() const { return m_kind; }
  const void* Container() const { return m_container; }

 private:
  const void* m_kind;
  const void* m_container;
  void* m_element;
  void* m_base;
};
