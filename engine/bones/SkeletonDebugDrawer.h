#pragma once
// Draws the bones engine's display geometry (coloured points, lines,
// triangles and text) with OpenGL immediate-mode calls. It loads the GL
// library and resolves its entry points when it is made, and keeps the
// library loaded for as long as it lives. When the library or any entry point
// is missing it stays in the failed state: every drawing call then answers
// IFX_E_NOT_SET_UP and calls nothing.

#include <memory>

#include "GLEntryPoints.h"
#include "GLLoader.h"
#include "IFXResult.h"
#include "Vector3.h"

class SkeletonDebugDrawer {
 public:
  // The library names tried, in order.
  static constexpr const char* kLibraryNames[2] = {"libGL.so.1", "libGL.so"};

  // Loads GL through the system's loader.
  SkeletonDebugDrawer();
  // Loads GL through `loader` (null: the failed state).
  explicit SkeletonDebugDrawer(std::unique_ptr<GLLoader> loader);
  virtual ~SkeletonDebugDrawer();
  SkeletonDebugDrawer(const SkeletonDebugDrawer&) = delete;
  SkeletonDebugDrawer& operator=(const SkeletonDebugDrawer&) = delete;

  // glPointSize.
  virtual void SetPointSize(F32 size);
  // The points, each in its own colour with `perVertexColours`, else all in
  // colours[0] (the current colour when `colours` is null).
  virtual IFXRESULT DrawPoints(const Vector3* points, U32 count, bool perVertexColours, const Vector3* colours);
  // Lines between pairs of points, or one strip through them all, at the
  // given width; colours as for points. The line width is put back after.
  virtual IFXRESULT DrawLines(const Vector3* points, U32 count, bool strip, bool perVertexColours,
                              const Vector3* colours, F32 width);
  // Filled triangles (or a strip), lit on both sides; with an alpha other
  // than 1 blended without writing depth.
  virtual IFXRESULT DrawTriangles(const Vector3* positions, const Vector3* normals, U32 count, bool strip,
                                  bool perVertexColours, const Vector3* colours, F32 alpha);
  // The text at the position through the font's display lists; nothing
  // without a list base of 1 or more.
  virtual IFXRESULT DrawText(const Vector3& position, const char* text, const Vector3& colour);

  // IFX_SUCCESS once every entry point is resolved, else IFX_E_NOT_SET_UP.
  IFXRESULT GetStatus() const { return m_status; }
  // The first display list of a bitmap font (0: no text is drawn).
  void SetListBase(I32 base) { m_listBase = base; }
  I32 GetListBase() const { return m_listBase; }

 private:
  void Resolve();
  void Colour(const Vector3& colour, F32 alpha);

  I32 m_listBase = 0;
  IFXRESULT m_status = IFX_E_NOT_SET_UP;
  GLEntryPoints m_gl;
  std::unique_ptr<GLLoader> m_loader;
};
