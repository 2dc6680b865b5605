#pragma once
// Where the skeleton display finds OpenGL: a library loaded by name and the
// addresses of its exported symbols. The library stays loaded while the
// loader lives. The system's loader opens shared libraries; tests give the
// drawer one that hands out recording functions.

#include "PlatformLibrary.h"

class GLLoader {
 public:
  virtual ~GLLoader() = default;
  // Loads the named library (replacing one loaded before). False when it
  // cannot be loaded.
  virtual bool Load(const char* name) = 0;
  // The address of `symbol` in the loaded library, or null.
  virtual void* Find(const char* symbol) = 0;
};

class SystemGLLoader final : public GLLoader {
 public:
  bool Load(const char* name) override { return m_library.Load({name}); }
  void* Find(const char* symbol) override { return m_library.Find(symbol); }

 private:
  platform::DynamicLibrary m_library;
};
