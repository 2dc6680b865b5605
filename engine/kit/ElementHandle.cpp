/*
 * Builds a handle that already holds a reference, constructed in place.
 */
#include "ElementHandle.h"

ElementHandle::ElementHandle(void* element, const void* kind, const void* container)
    : m_reference(std::in_place, element, kind, container) {}
