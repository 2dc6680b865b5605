/*
 * Stands in for an OpenGL library by logging calls instead of drawing. FakeGLLoader hands out
 * function pointers from a recording table, code under test calls through them, and each call is
 * appended with its arguments to one log. Tests then read the log directly, count calls by name,
 * or have it replayed into primitives. The log is shared by all loaders and outlives them, so it
 * has to be cleared before a test that counts from zero.
 */
#include "GLRecorder.h"

#include <map>

#include "GLEntryPoints.h"

namespace {

// The log is global because the table entries are plain function pointers: lambdas that convert to
// them cannot capture, so they have nowhere to carry a recorder.
std::vector<GLCall> g_calls;

void Log(const char* name, std::vector<double> args = {}) { g_calls.push_back({name, std::move(args), {}}); }
// The values are copied out, since the caller's array may be gone by the time the log is read.
std::vector<double> Three(const F32* v) { return {v[0], v[1], v[2]}; }

// What the fake context answers to queries.
constexpr F32 kSavedLineWidth = 3.0f;
// Names without a case answer 0. The callers write a single value, so a query that expects several
// would get just its first element filled.
gl::Int Answer(gl::Enum name) {
  switch (name) {
    case gl::kBlendSrc:
      return 0x0302;
    case gl::kBlendDst:
      return 0x0303;
    case gl::kDepthWritemask:
      return 1;
    default:
      return 0;
  }
}

GLEntryPoints RecordingTable() {
  GLEntryPoints t;
  t.Begin = [](gl::Enum mode) { Log("glBegin", {double(mode)}); };
  t.BlendFunc = [](gl::Enum s, gl::Enum d) { Log("glBlendFunc", {double(s), double(d)}); };
  t.CallLists = [](gl::Sizei n, gl::Enum type, const void* lists) {
    Log("glCallLists", {double(n), double(type)});
    // The entry must be logged first, because back() has to be this call. The lists are read as n
    // single bytes whatever type is passed, which turns bitmap text back into a readable string.
    g_calls.back().text.assign(static_cast<const char*>(lists), static_cast<size_t>(n));
  };
  t.Color3fv = [](const gl::Float* c) { Log("glColor3fv", Three(c)); };
  t.Color4fv = [](const gl::Float* c) { Log("glColor4fv", {c[0], c[1], c[2], c[3]}); };
  t.DepthMask = [](gl::Boolean flag) { Log("glDepthMask", {double(flag)}); };
  t.Disable = [](gl::Enum cap) { Log("glDisable", {double(cap)}); };
  t.Enable = [](gl::Enum cap) { Log("glEnable", {double(cap)}); };
  t.End = [] { Log("glEnd"); };
  // Without the explicit return type the literal 0 would make the lambda return int, and it would
  // not convert to a function pointer returning gl::Enum.
  t.GetError = []() -> gl::Enum {
    Log("glGetError");
    return 0;
  };
  t.GetFloatv = [](gl::Enum name, gl::Float* v) {
    Log("glGetFloatv", {double(name)});
    *v = kSavedLineWidth;
  };
  t.GetIntegerv = [](gl::Enum name, gl::Int* v) {
    Log("glGetIntegerv", {double(name)});
    *v = Answer(name);
  };
  t.Hint = [](gl::Enum target, gl::Enum mode) { Log("glHint", {double(target), double(mode)}); };
  t.LightModeli = [](gl::Enum name, gl::Int value) { Log("glLightModeli", {double(name), double(value)}); };
  t.LineWidth = [](gl::Float width) { Log("glLineWidth", {width}); };
  t.ListBase = [](gl::Uint base) { Log("glListBase", {double(base)}); };
  t.Normal3fv = [](const gl::Float* n) { Log("glNormal3fv", Three(n)); };
  t.PointSize = [](gl::Float size) { Log("glPointSize", {size}); };
  t.PolygonMode = [](gl::Enum face, gl::Enum mode) { Log("glPolygonMode", {double(face), double(mode)}); };
  t.PopAttrib = [] { Log("glPopAttrib"); };
  t.PushAttrib = [](gl::Bitfield mask) { Log("glPushAttrib", {double(mask)}); };
  t.RasterPos3fv = [](const gl::Float* p) { Log("glRasterPos3fv", Three(p)); };
  t.ShadeModel = [](gl::Enum mode) { Log("glShadeModel", {double(mode)}); };
  t.Vertex3fv = [](const gl::Float* p) { Log("glVertex3fv", Three(p)); };
  return t;
}

// Built once, on first use, by letting the table pair each symbol name with its entry. The void
// pointers have lost their signatures, so a caller must cast each back to the exact type before
// calling it.
const std::map<std::string, void*>& RecordingSymbols() {
  static const std::map<std::string, void*> symbols = [] {
    std::map<std::string, void*> out;
    GLEntryPoints table = RecordingTable();
    table.ForEach([&](const char* name, auto entry) { out[name] = reinterpret_cast<void*>(entry); });
    return out;
  }();
  return symbols;
}

// Needs at least three values; a fourth, such as the alpha of glColor4fv, is dropped.
Vector3 AsVector(const std::vector<double>& a) { return {F32(a[0]), F32(a[1]), F32(a[2])}; }

}  // namespace

// This is the live log, not a copy: later calls extend it and a clear empties it, so references to
// its elements do not survive either.
std::vector<GLCall>& RecordedGLCalls() { return g_calls; }
void ClearGLCalls() { g_calls.clear(); }

size_t CountGLCalls(const std::string& name) {
  size_t count = 0;
  for (const GLCall& call : g_calls) count += call.name == name ? 1 : 0;
  return count;
}

// The event list is borrowed and may be null. When given, it must outlive the loader, because the
// destructor still writes to it.
FakeGLLoader::FakeGLLoader(std::vector<std::string>* events, std::set<std::string> loadable,
                           std::set<std::string> missing)
    : m_events(events), m_loadable(std::move(loadable)), m_missing(std::move(missing)) {}

FakeGLLoader::~FakeGLLoader() {
  if (m_events != nullptr) m_events->push_back("release");
}

bool FakeGLLoader::Load(const char* name) {
  if (m_events != nullptr) m_events->push_back(std::string("load ") + name);
  // The latest attempt decides: a failed load after a successful one makes Find return null again.
  m_loaded = m_loadable.count(name) != 0;
  return m_loaded;
}

void* FakeGLLoader::Find(const char* symbol) {
  // Null has three causes: no library loaded, a symbol listed as missing, or a name the recording
  // table does not have. The missing set lets a test take away a symbol the table does provide.
  if (!m_loaded || m_missing.count(symbol) != 0) return nullptr;
  const auto found = RecordingSymbols().find(symbol);
  return found != RecordingSymbols().end() ? found->second : nullptr;
}

std::unique_ptr<GLLoader> WorkingGL(std::vector<std::string>* events) {
  // Loading succeeds for this one name, so code that tries several library names logs its failed
  // attempts before reaching it.
  return std::make_unique<FakeGLLoader>(events, std::set<std::string>{"libGL.so.1"});
}

std::vector<GLPrimitive> RecordedPrimitives() {
  std::vector<GLPrimitive> primitives;
  // White and width 1 are OpenGL's initial state, used until the log sets something else.
  Vector3 colour{1.0f, 1.0f, 1.0f};
  double width = 1.0;
  GLPrimitive* open = nullptr;
  for (const GLCall& call : g_calls) {
    if (call.name == "glColor3fv" || call.name == "glColor4fv") colour = AsVector(call.args);
    if (call.name == "glLineWidth") width = call.args[0];
    if (call.name == "glBegin") {
      // The line width is fixed at glBegin, whereas the colour is taken vertex by vertex. Red,
      // vertex, blue, vertex gives one primitive with a red and a blue vertex.
      primitives.push_back({U32(call.args[0]), {}, {}, width});
      // Adding a primitive can move the vector's storage, so the pointer is taken again after each
      // push and dropped at glEnd. Vertices sent while none is open are ignored.
      open = &primitives.back();
    }
    if (call.name == "glEnd") open = nullptr;
    if (call.name == "glVertex3fv" && open != nullptr) {
      open->vertices.push_back(AsVector(call.args));
      open->colours.push_back(colour);
    }
  }
  return primitives;
}
