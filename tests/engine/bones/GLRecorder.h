#pragma once
// A GL library for the display tests: a loader that loads only the names it
// is told to, hands out recording functions for the GL entry points, and
// logs its loads and its release; and readers of the recorded calls.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GLLoader.h"
#include "Vector3.h"

struct GLCall {
  std::string name;
  std::vector<double> args;
  std::string text;  // glCallLists' bytes
};

// The calls made since the last Clear.
std::vector<GLCall>& RecordedGLCalls();
void ClearGLCalls();
// How many calls named `name` were recorded.
size_t CountGLCalls(const std::string& name);

class FakeGLLoader final : public GLLoader {
 public:
  // `events` receives "load <name>" and "release"; only the names in
  // `loadable` load, and the symbols in `missing` are not found.
  FakeGLLoader(std::vector<std::string>* events, std::set<std::string> loadable,
               std::set<std::string> missing = {});
  ~FakeGLLoader() override;
  bool Load(const char* name) override;
  void* Find(const char* symbol) override;

 private:
  std::vector<std::string>* m_events;
  std::set<std::string> m_loadable;
  std::set<std::string> m_missing;
  bool m_loaded = false;
};

// A loader on which "libGL.so.1" loads and every symbol is found.
std::unique_ptr<GLLoader> WorkingGL(std::vector<std::string>* events = nullptr);

// One glBegin .. glEnd: its mode, vertices, the colour in force at each
// vertex (r, g, b) and the line width in force.
struct GLPrimitive {
  U32 mode = 0;
  std::vector<Vector3> vertices;
  std::vector<Vector3> colours;
  double lineWidth = 0.0;
};
std::vector<GLPrimitive> RecordedPrimitives();
