/*
 * Holds a table of function pointers that begin null and a parallel list of the names they are
 * exported under. ForEach joins the two: it hands a visitor each name with the matching pointer
 * itself, so a visitor that takes the pointer by reference can store the address it looked up. The
 * pairing is by position alone, so the name list and the visits must stay in the same order.
 * Callers then draw through the filled pointers, passing the constants from the gl namespace.
 */
#pragma once
// The OpenGL 1.1 entry points the skeleton display calls, resolved by name
// from the system's GL library at run time (the program never links it), and
// the enumerants it passes. The table's order is the order they are resolved
// in.

#include "IFXDataTypes.h"

namespace gl {

using Enum = U32;
using Bitfield = U32;
using Int = I32;
using Uint = U32;
using Sizei = I32;
using Float = F32;
using Boolean = U8;

// These values are fixed by the OpenGL standard and reach the library unchanged, so they cannot be
// renumbered.
inline constexpr Enum kPoints = 0x0000;
inline constexpr Enum kLines = 0x0001;
inline constexpr Enum kLineStrip = 0x0003;
inline constexpr Enum kTriangles = 0x0004;
inline constexpr Enum kTriangleStrip = 0x0005;
inline constexpr Enum kSrcAlpha = 0x0302;
inline constexpr Enum kOneMinusSrcAlpha = 0x0303;
inline constexpr Enum kFrontAndBack = 0x0408;
inline constexpr Enum kLineWidth = 0x0B21;
inline constexpr Enum kCullFace = 0x0B44;
inline constexpr Enum kLighting = 0x0B50;
inline constexpr Enum kLightModelTwoSide = 0x0B52;
inline constexpr Enum kDepthWritemask = 0x0B72;
inline constexpr Enum kBlendDst = 0x0BE0;
inline constexpr Enum kBlendSrc = 0x0BE1;
inline constexpr Enum kBlend = 0x0BE2;
inline constexpr Enum kUnsignedByte = 0x1401;
inline constexpr Enum kFill = 0x1B02;
// Unlike the enumerants above, these are mask bits for PushAttrib and can be joined with OR:
// kEnableBit | kListBit gives 0x00022000.
inline constexpr Bitfield kPolygonBit = 0x00000008;
inline constexpr Bitfield kEnableBit = 0x00002000;
inline constexpr Bitfield kListBit = 0x00020000;
inline constexpr Boolean kFalse = 0;

}  // namespace gl

struct GLEntryPoints {
  // Sizes kNames and must equal the number of visits in ForEach. A name too many fails to compile,
  // but a name too few leaves a null entry at the end of the list.
  static constexpr U32 kCount = 24;
  // The exported names, in table order.
  static constexpr const char* kNames[kCount] = {
      "glBegin",       "glBlendFunc", "glCallLists",  "glColor3fv",    "glColor4fv",   "glDepthMask",
      "glDisable",     "glEnable",    "glEnd",        "glGetError",    "glGetFloatv",  "glGetIntegerv",
      "glHint",        "glLightModeli", "glLineWidth", "glListBase",   "glNormal3fv",  "glPointSize",
      "glPolygonMode", "glPopAttrib", "glPushAttrib", "glRasterPos3fv", "glShadeModel", "glVertex3fv"};

  void (*Begin)(gl::Enum mode) = nullptr;
  void (*BlendFunc)(gl::Enum source, gl::Enum destination) = nullptr;
  // With type kUnsignedByte each byte is an offset added to the ListBase value: base 1000 and byte
  // 65 run list 1065.
  void (*CallLists)(gl::Sizei count, gl::Enum type, const void* lists) = nullptr;
  void (*Color3fv)(const gl::Float* colour) = nullptr;
  void (*Color4fv)(const gl::Float* colour) = nullptr;
  void (*DepthMask)(gl::Boolean flag) = nullptr;
  void (*Disable)(gl::Enum capability) = nullptr;
  void (*Enable)(gl::Enum capability) = nullptr;
  void (*End)() = nullptr;
  gl::Enum (*GetError)() = nullptr;
  void (*GetFloatv)(gl::Enum name, gl::Float* values) = nullptr;
  void (*GetIntegerv)(gl::Enum name, gl::Int* values) = nullptr;
  void (*Hint)(gl::Enum target, gl::Enum mode) = nullptr;
  void (*LightModeli)(gl::Enum name, gl::Int value) = nullptr;
  void (*LineWidth)(gl::Float width) = nullptr;
  void (*ListBase)(gl::Uint base) = nullptr;
  void (*Normal3fv)(const gl::Float* normal) = nullptr;
  void (*PointSize)(gl::Float size) = nullptr;
  void (*PolygonMode)(gl::Enum face, gl::Enum mode) = nullptr;
  void (*PopAttrib)() = nullptr;
  // Each push needs a matching PopAttrib, which restores the state groups named in the mask.
  void (*PushAttrib)(gl::Bitfield mask) = nullptr;
  void (*RasterPos3fv)(const gl::Float* position) = nullptr;
  void (*ShadeModel)(gl::Enum mode) = nullptr;
  void (*Vertex3fv)(const gl::Float* position) = nullptr;

  // Calls visit(name, entry) for every entry, in table order.
  template <class Visit>
  void ForEach(Visit&& visit) {
    // The index advances once per visit, so the third visit pairs kNames[2], "glCallLists", with
    // CallLists. The pointers differ in type, so the visitor must be generic.
    U32 i = 0;
    visit(kNames[i++], Begin);
    visit(kNames[i++], BlendFunc);
    visit(kNames[i++], CallLists);
    visit(kNames[i++], Color3fv);
    visit(kNames[i++], Color4fv);
    visit(kNames[i++], DepthMask);
    visit(kNames[i++], Disable);
    visit(kNames[i++], Enable);
    visit(kNames[i++], End);
    visit(kNames[i++], GetError);
    visit(kNames[i++], GetFloatv);
    visit(kNames[i++], GetIntegerv);
    visit(kNames[i++], Hint);
    visit(kNames[i++], LightModeli);
    visit(kNames[i++], LineWidth);
    visit(kNames[i++], ListBase);
    visit(kNames[i++], Normal3fv);
    visit(kNames[i++], PointSize);
    visit(kNames[i++], PolygonMode);
    visit(kNames[i++], PopAttrib);
    visit(kNames[i++], PushAttrib);
    visit(kNames[i++], RasterPos3fv);
    visit(kNames[i++], ShadeModel);
    visit(kNames[i++], Vertex3fv);
  }
};
