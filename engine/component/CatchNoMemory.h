#pragma once
// Standard containers report exhaustion by throwing; the engine reports it as
// IFX_E_NO_MEMORY. Work that grows one runs through CatchNoMemory where it is
// reached from an interface, so that no exception leaves the component.

#include <new>
#include <stdexcept>
#include <type_traits>

#include "IFXResult.h"

// work() is IFXRESULT or void (IFX_SUCCESS); IFX_E_NO_MEMORY when it throws
// std::bad_alloc or std::length_error (a size past what can be allocated).
template <class Work>
IFXRESULT CatchNoMemory(Work&& work) noexcept {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
      work();
      return IFX_SUCCESS;
    } else {
      return work();
    }
  } catch (const std::bad_alloc&) {
    return IFX_E_NO_MEMORY;
  } catch (const std::length_error&) {
    return IFX_E_NO_MEMORY;
  }
}
