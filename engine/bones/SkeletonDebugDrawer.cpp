/*
 * Draws points, lines, triangles and text in immediate-mode OpenGL through entry points looked up
 * at run time. Construction resolves the whole table or none of it, and m_status records the
 * outcome; the drawing calls check it first, because without success the pointers are not usable.
 * Each call sets the GL state it needs, sends its vertices and then puts back state it saved.
 */
#include "SkeletonDebugDrawer.h"

#include <cstring>
#include <new>
#include <type_traits>

// When the allocation fails the loader is null, and Resolve returns without loading anything.
SkeletonDebugDrawer::SkeletonDebugDrawer() : SkeletonDebugDrawer(std::unique_ptr<GLLoader>(new (std::nothrow) SystemGLLoader)) {}

SkeletonDebugDrawer::SkeletonDebugDrawer(std::unique_ptr<GLLoader> loader) : m_loader(std::move(loader)) { Resolve(); }

SkeletonDebugDrawer::~SkeletonDebugDrawer() = default;

// The entry points are only valid while the library stays loaded, so the
// loader is kept for the drawer's lifetime; without a full table it is let go.
void SkeletonDebugDrawer::Resolve() {
  if (m_loader == nullptr) return;
  bool loaded = false;
  // The names are tried in order and the first library that loads is used.
  for (const char* name : kLibraryNames) {
    if (m_loader->Load(name)) {
      loaded = true;
      break;
    }
  }
  bool complete = loaded;
  if (loaded) {
    m_gl.ForEach([&](const char* name, auto& entry) {
      void* address = m_loader->Find(name);
      // A single missing function is enough to reject the library; the table is then cleared, so
      // no half-filled set is left behind.
      if (address == nullptr) complete = false;
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(address);
    });
  }
  if (!complete) {
    m_gl = GLEntryPoints{};
    m_loader.reset();
    return;
  }
  m_status = IFX_SUCCESS;
}

void SkeletonDebugDrawer::Colour(const Vector3& colour, F32 alpha) {
  // The three-component call sets alpha to 1 by itself.
  if (alpha == 1.0f) {
    const F32 rgb[3] = {colour.x, colour.y, colour.z};
    m_gl.Color3fv(rgb);
  } else {
    const F32 rgba[4] = {colour.x, colour.y, colour.z, alpha};
    m_gl.Color4fv(rgba);
  }
}

void SkeletonDebugDrawer::SetPointSize(F32 size) {
  if (IFXSUCCESS(m_status)) m_gl.PointSize(size);
}

IFXRESULT SkeletonDebugDrawer::DrawPoints(const Vector3* points, U32 count, bool perVertexColours,
                                          const Vector3* colours) {
  if (IFXFAILURE(m_status)) return m_status;
  m_gl.Disable(gl::kLighting);
  m_gl.Begin(gl::kPoints);
  // With one colour for all, only colours[0] is read, and it is set once before the loop. With
  // null colours GL's current colour is used.
  const bool each = perVertexColours && colours != nullptr;
  if (!each && colours != nullptr) Colour(colours[0], 1.0f);
  for (U32 i = 0; i < count; ++i) {
    if (each) Colour(colours[i], 1.0f);
    m_gl.Vertex3fv(&points[i].x);
  }
  m_gl.End();
  m_gl.Enable(gl::kLighting);
  return IFX_SUCCESS;
}

IFXRESULT SkeletonDebugDrawer::DrawLines(const Vector3* points, U32 count, bool strip, bool perVertexColours,
                                         const Vector3* colours, F32 width) {
  if (IFXFAILURE(m_status)) return m_status;
  m_gl.Disable(gl::kLighting);
  F32 savedWidth = 1.0f;
  // The width is read and set before Begin, since GL does not allow these calls between Begin and
  // End.
  m_gl.GetFloatv(gl::kLineWidth, &savedWidth);
  m_gl.LineWidth(width);
  m_gl.Begin(strip ? gl::kLineStrip : gl::kLines);
  const bool each = perVertexColours && colours != nullptr;
  if (!each && colours != nullptr) Colour(colours[0], 1.0f);
  for (U32 i = 0; i < count; ++i) {
    if (each) Colour(colours[i], 1.0f);
    m_gl.Vertex3fv(&points[i].x);
  }
  m_gl.End();
  m_gl.Enable(gl::kLighting);
  m_gl.LineWidth(savedWidth);
  return IFX_SUCCESS;
}

IFXRESULT SkeletonDebugDrawer::DrawTriangles(const Vector3* positions, const Vector3* normals, U32 count, bool strip,
                                             bool perVertexColours, const Vector3* colours, F32 alpha) {
  if (IFXFAILURE(m_status)) return m_status;
  // Saves the enable flags and polygon mode, so PopAttrib undoes the culling, blending and fill
  // changes made below.
  m_gl.PushAttrib(gl::kEnableBit | gl::kPolygonBit);
  m_gl.PolygonMode(gl::kFrontAndBack, gl::kFill);
  m_gl.Enable(gl::kCullFace);
  m_gl.LightModeli(gl::kLightModelTwoSide, 1);
  const bool blended = alpha != 1.0f;
  gl::Int source = 0, destination = 0, depthMask = 0;
  if (blended) {
    // The blend function and depth mask are not in the attribute groups pushed above, so they are
    // saved and restored by hand.
    m_gl.GetIntegerv(gl::kBlendSrc, &source);
    m_gl.GetIntegerv(gl::kBlendDst, &destination);
    m_gl.GetIntegerv(gl::kDepthWritemask, &depthMask);
    // With depth writes off, translucent triangles do not hide what is drawn behind them later.
    m_gl.DepthMask(gl::kFalse);
    m_gl.Enable(gl::kBlend);
    m_gl.BlendFunc(gl::kSrcAlpha, gl::kOneMinusSrcAlpha);
  }
  m_gl.Begin(strip ? gl::kTriangleStrip : gl::kTriangles);
  const bool each = perVertexColours && colours != nullptr;
  if (!each && colours != nullptr) Colour(colours[0], alpha);
  for (U32 i = 0; i < count; ++i) {
    if (each) Colour(colours[i], alpha);
    // GL attaches the current colour and normal when the vertex is sent, so both must come before
    // it.
    m_gl.Normal3fv(&normals[i].x);
    m_gl.Vertex3fv(&positions[i].x);
  }
  m_gl.End();
  if (blended) {
    m_gl.BlendFunc(static_cast<gl::Enum>(source), static_cast<gl::Enum>(destination));
    m_gl.DepthMask(static_cast<gl::Boolean>(depthMask != 0));
  }
  m_gl.PopAttrib();
  return IFX_SUCCESS;
}

IFXRESULT SkeletonDebugDrawer::DrawText(const Vector3& position, const char* text, const Vector3& colour) {
  if (IFXFAILURE(m_status)) return m_status;
  // Without display lists to draw from, or without text, the call does nothing and still succeeds.
  if (m_listBase < 1 || text == nullptr) return IFX_SUCCESS;
  // Must precede RasterPos3fv, which captures the current colour for the bitmaps that follow.
  Colour(colour, 1.0f);
  m_gl.RasterPos3fv(&position.x);
  m_gl.PushAttrib(gl::kListBit);
  m_gl.ListBase(static_cast<gl::Uint>(m_listBase));
  // Each byte of the text is added to the list base to pick a display list: with base 1000, the
  // letter A (65) runs list 1065.
  m_gl.CallLists(static_cast<gl::Sizei>(std::strlen(text)), gl::kUnsignedByte, text);
  m_gl.PopAttrib();
  return IFX_SUCCESS;
}
