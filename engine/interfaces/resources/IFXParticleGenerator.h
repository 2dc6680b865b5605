#pragma once
// The particle generator: a modifier that emits particles from an emitter
// shape along a path. No component of this system makes one; the W3D writer
// reads one that a model resource's chain holds.

#include "IFXModifier.h"
#include "Vector3.h"
#include "Vector4.h"

inline constexpr IFXIID IID_IFXParticleGenerator{"b37553b5-1c5e-11d4-94dc-00a0c9a0fbae"};

// The emitter's shape: how many corner points describe it.
enum ParticleEmitterShape : U32 {
  kParticlePointEmitter = 0,      // one point (so is every other value)
  kParticleLineEmitter = 1,       // two points
  kParticleRectangleEmitter = 2,  // four points
};

// The generator's settings in the order the file carries them; the path and
// the emitter's points come through their own operations.
struct ParticleGeneratorSettings {
  Vector3 position;
  F32 positionSpread = 0.0f;
  Vector3 direction;
  F32 angle = 0.0f;
  F32 speed = 0.0f;
  Vector3 gravity;
  F32 drag = 0.0f;
  F32 lifetime = 0.0f;
  U32 maximumParticles = 0;
  U32 emitterShape = kParticlePointEmitter;
  F32 emissionRate = 0.0f;
  F32 speedSpread = 0.0f;
  Vector3 wind;
  U8 loop = 0;
  F32 pathSpeed = 0.0f;
  // Then the path points and the emitter's points.
  F32 startSize = 0.0f;
  F32 endSize = 0.0f;
  Vector4 startColor;
  Vector4 endColor;
  U32 blendMode = 0;
  U32 textureIndex = 0;
  U32 framesAcross = 0;
  U32 framesDown = 0;
  U8 fadeIn = 0;
  U8 fadeOut = 0;
  Vector3 spin;
  U8 orientToPath = 0;
};

class IFXParticleGenerator : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXParticleGenerator;

  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSettings(ParticleGeneratorSettings* settings) = 0;
  virtual U32 GetPathPointCount() = 0;
  // IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetPathPoint(U32 index, Vector3* point) = 0;
  // Point `index` of the emitter's shape (1, 2 or 4 points by the shape).
  // IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetEmitterPoint(U32 index, Vector3* point) = 0;
};
