#pragma once
// A shared library loaded at run time and released when the holder goes.

#include <initializer_list>
#include <string>

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  // Loads the first name that loads; false when none does.
  bool Load(std::initializer_list<const char*> names);
  bool IsLoaded() const { return m_handle != nullptr; }
  // The address of `symbol`, or null.
  void* Find(const char* symbol) const;
  void Unload();

 private:
  void* m_handle = nullptr;
};

}  // namespace platform
