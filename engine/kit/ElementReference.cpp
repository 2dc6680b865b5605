#include "ElementReference.h"

#include <cstdint>
#include <new>

std::unique_ptr<ElementReference> ElementReference::Clone(void* address) const {
  void* target = address != nullptr ? address : m_base;
  return std::unique_ptr<ElementReference>(new (std::nothrow) ElementReference(target, m_kind, m_container));
}

std::unique_ptr<ElementReference> ElementReference::Offset(std::ptrdiff_t bytes) const {
  // Computed on the integer value: the result may lie outside the element.
  const auto address = reinterpret_cast<std::uintptr_t>(m_base) + static_cast<std::uintptr_t>(bytes);
  return Clone(reinterpret_cast<void*>(address));
}
