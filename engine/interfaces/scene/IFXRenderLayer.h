#pragma once
// The drawing back end that the play-time drawing operations of nodes, views,
// modifiers, shaders, lights and textures receive from their caller. Nothing
// on the conversion road draws: NullRenderLayer (engine/bases) draws nothing.
// Every operation answers a result code; a layer may refuse what it cannot do.

#include <cstdint>

#include "IFXBaseInterface.h"
#include "Matrix4x4.h"
#include "Vector3.h"
#include "Vector4.h"

class IFXMesh;
class IFXTextureMap;

inline constexpr IFXIID IID_IFXRenderLayer{"14cef83f-aaf4-485d-b01e-c0c7948d88f9"};
// Two further interfaces a layer may answer: such a layer draws the layer
// stacks half a pixel off, to hit pixel centres.
inline constexpr IFXIID IID_IFXRenderLayerPixelCentred{"0b4b4866-da96-11d3-a115-00a0c9a0f93b"};
inline constexpr IFXIID IID_IFXRenderLayerPixelCentredToo{"0b4b4867-da96-11d3-a115-00a0c9a0f93b"};
// Answered by a layer that draws through the process's current OpenGL
// context: what draws with GL calls of its own (the skeleton display) draws
// only on such a layer.
inline constexpr IFXIID IID_IFXRenderLayerOpenGL{"0b4b4865-da96-11d3-a115-00a0c9a0f93b"};

// The states Enable and Disable switch; the index names a light or a texture
// unit where the state has several.
enum RenderFeature : U32 {
  kRenderLight = 1,         // light `index`
  kRenderTexture = 2,       // texture unit `index`
  kRenderDepthTest = 3,
  kRenderFog = 4,
  kRenderLighting = 5,
  kRenderBlending = 6,
  kRenderMaterial = 7,      // the material's colours instead of the vertices'
  kRenderShaderOption = 8,  // what a lit-texture shader's channel bit 0x2000 asks for
};

// GetDeviceValue queries.
enum RenderDeviceQuery : U32 {
  kRenderMaxTextureWidth = 4,
  kRenderMaxTextureHeight = 5,
};

// Notify events: the texture manager tells the device that textures may have
// changed (3, 0).
inline constexpr U32 kRenderNotifyTextures = 3;

// Front-face windings.
enum RenderWinding : U32 { kRenderClockwise = 0x900, kRenderCounterClockwise = 0x901 };

// What the triangles become.
enum RenderDrawMode : U32 { kRenderFill = 0, kRenderLines = 1, kRenderPoints = 2 };

// The fog modes of the layer (OpenGL's).
enum RenderFogMode : U32 { kRenderFogLinear = 0, kRenderFogExponential = 1, kRenderFogExponentialSquared = 2 };

struct RenderFog {
  Vector4 color;
  F32 nearDistance = 0.0f;
  F32 farDistance = 0.0f;
  F32 density = 0.0f;
  U32 mode = kRenderFogExponential;
};

// A light in the current transform: position w 0 for a direction.
struct RenderLight {
  Vector4 position;
  Vector3 spotDirection;
  Vector4 ambient;
  Vector4 diffuse;
  Vector4 specular;
  F32 attenuation[3] = {1.0f, 0.0f, 0.0f};  // constant, linear, quadratic
  F32 spotCutoff = 180.0f;                  // degrees
  F32 spotExponent = 0.0f;
  F32 intensity = 1.0f;
};

struct RenderMaterial {
  Vector4 emission;
  Vector4 ambient;
  Vector4 diffuse;
  Vector4 specular;
  F32 shininess = 0.0f;
};

// How a texture unit combines its texture.
struct RenderTextureUnit {
  U32 blendFunction = 2;  // the lit-texture shader's BlendFunction
  U32 blendSource = 1;    // its BlendSource
  F32 blendConstant = 0.5f;
  U32 repeat = 1;         // 0 clamps
  Matrix4x4 textureTransform;
  Matrix4x4 wrapTransform;
};

// Points with a size and colour each (the particle shader's).
struct RenderPoints {
  U32 count = 0;
  const F32* sizes = nullptr;         // null: every point `size`
  F32 size = 1.0f;
  const Vector4* colors = nullptr;    // null: every point `color`
  Vector4 color;
  const U8* positions = nullptr;      // three f32 at every `positionStride` bytes
  U32 positionStride = 12;
  std::uintptr_t words[5] = {0, 0, 0, 0, 0};  // the particle list's own
};

class IFXRenderLayer : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXRenderLayer;

  // A value of the device (RenderDeviceQuery). IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetDeviceValue(U32 query, U32* value) = 0;
  // Tells the device of an event.
  virtual IFXRESULT Notify(U32 event, U32 value) = 0;
  virtual IFXRESULT Enable(U32 feature, U32 index) = 0;
  virtual IFXRESULT Disable(U32 feature, U32 index) = 0;

  // Frame set-up.
  virtual IFXRESULT SetViewport(F32 x, F32 y, F32 width, F32 height) = 0;
  // 0x4000: the colour (red, green, blue); 0x100: the depth (one f32).
  virtual IFXRESULT SetClearValue(U32 selector, const F32* values) = 0;
  // Clears the buffers the flags name (0x4000 colour, 0x100 depth).
  virtual IFXRESULT Clear(U32 flags) = 0;
  virtual IFXRESULT SetPerspective(F32 fieldOfViewDegrees) = 0;
  virtual IFXRESULT SetOrthographic(F32 height) = 0;
  // World to eye. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetViewTransform(const Matrix4x4* transform) = 0;
  virtual IFXRESULT SetDepthRange(F32 nearDistance, F32 farDistance) = 0;
  virtual IFXRESULT SetFog(const RenderFog* fog) = 0;

  // Drawing state.
  // Saves the drawing state (features, draw mode, world transform) on a
  // stack; RestoreState puts back the last saved one. A layer that cannot
  // save answers a failure, and then nothing is to be restored.
  virtual IFXRESULT SaveState() = 0;
  virtual IFXRESULT RestoreState() = 0;
  // Model to world for what is drawn next. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetWorldTransform(const Matrix4x4* transform) = 0;
  virtual IFXRESULT SetFrontFace(U32 winding) = 0;
  virtual IFXRESULT SetDrawMode(U32 mode) = 0;
  virtual IFXRESULT GetMaxLights(U32* count) = 0;
  virtual IFXRESULT GetGlobalAmbient(Vector4* color) = 0;
  virtual IFXRESULT SetGlobalAmbient(const Vector4* color) = 0;
  // Light `number` in the current world transform. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetLight(U32 number, const RenderLight* light) = 0;
  virtual IFXRESULT SetMaterial(const RenderMaterial* material) = 0;
  // The pixels of `texture` (the texture object's identity) on texture
  // unit `unit`.
  virtual IFXRESULT BindTexture(U32 unit, IFXBaseInterface* texture, IFXTextureMap* map) = 0;
  // Forgets what the device keeps of `texture`.
  virtual IFXRESULT ReleaseTexture(IFXBaseInterface* texture) = 0;
  virtual IFXRESULT SetTextureUnit(U32 unit, const RenderTextureUnit* settings) = 0;
  // The colour of the lines drawn next.
  virtual IFXRESULT SetLineColor(const Vector4* color) = 0;
  // The shader-data entry of what is drawn next (a mesh entry, a particle
  // list).
  virtual IFXRESULT SetDrawEntry(std::uintptr_t entry) = 0;

  // Drawing.
  virtual IFXRESULT DrawMesh(IFXMesh* mesh) = 0;
  // Segments between points 0 and 1, 2 and 3, ... in the line colour.
  virtual IFXRESULT DrawLines(const Vector3* points, U32 pointCount) = 0;
  virtual IFXRESULT DrawPoints(const RenderPoints* points) = 0;
};
