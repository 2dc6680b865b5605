#pragma once
// What the typed kit containers hand out for a new or an indexed element: a
// value that holds a reference on the element, or nothing.

#include <optional>

#include "ElementReference.h"

class ElementHandle {
 public:
  ElementHandle() = default;
  ElementHandle(void* element, const void* kind, const void* container);

  // Handle on element `element` of type T from a container of kind `container`.
  template <class T>
  static ElementHandle On(T* element, const void* container) {
    if (element == nullptr) return {};
    return ElementHandle(element, ElementKind<T>::Marker(), container);
  }

  bool IsEmpty() const { return !m_reference.has_value(); }
  const ElementReference* Reference() const { return m_reference ? &*m_reference : nullptr; }
  // The element as a T; null when the handle is empty or holds another kind.
  template <class T>
  T* Get() const {
    if (!m_reference || m_reference->Kind() != ElementKind<T>::Marker()) return nullptr;
    return static_cast<T*>(m_reference->Element());
  }

 private:
  std::optional<ElementReference> m_reference;
};

// Container markers.
struct ContainerKind {
  static constexpr char list = 0;
  static constexpr char objectArray = 0;
};
