/*
 * Owns at most one library handle, which loading replaces, moving transfers and destruction
 * closes.
 */
#include "PlatformLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

DynamicLibrary::~DynamicLibrary() { Unload(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Unload();
    // The source is left null, so the handle is closed only once.
    m_handle = std::exchange(other.m_handle, nullptr);
  }
  return *this;
}

bool DynamicLibrary::Load(std::initializer_list<const char*> names) {
  Unload();
  for (const char* name : names) {
    // RTLD_NOW resolves undefined functions here, so a library lacking one fails to load and the
    // next name is tried.
    m_handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (m_handle) return true;
  }
  return false;
}

void* DynamicLibrary::Find(const char* symbol) const {
  return m_handle ? ::dlsym(m_handle, symbol) : nullptr;
}

void DynamicLibrary::Unload() {
  if (m_handle) ::dlclose(std::exchange(m_handle, nullptr));
}

}  // namespace platform
