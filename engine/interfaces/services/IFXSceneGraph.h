#pragma once
// The root of a scene: eight palettes with their default entries, the mark
// counter by which the writers select what to write, and a few scene-wide
// services and words. Its first operations are those of IFXMarker.

#include "IFXMarker.h"

class IFXCoreServices;
class IFXPalette;
class IFXTextureManager;
class MeshFactory;

inline constexpr IFXIID IID_IFXSceneGraph{"7a298619-8b01-11d3-8467-00a0c939b104"};

// The palettes of a scene, by index.
enum ScenePalette : U32 {
  kLightPalette = 0,
  kMaterialPalette = 1,
  kModelPalette = 2,
  kShaderPalette = 3,
  kTexturePalette = 4,
  kMotionPalette = 5,
  kNodePalette = 6,
  kMixerPalette = 7,
};
inline constexpr U32 kScenePaletteCount = 8;

class IFXSceneGraph : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXSceneGraph;

  // The palette with a reference. IFX_E_NOT_SET_UP, IFX_E_BAD_INDEX (above 7),
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetPalette(ScenePalette palette, IFXPalette** out) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetDebugFlags(U32* flags) = 0;
  virtual IFXRESULT SetDebugFlags(U32 flags) = 0;
  virtual U32 GetCurrentMark() = 0;
  // Moves the mark counter on; when it wraps, marks everything and skips 0
  // (the result of that Mark).
  virtual IFXRESULT AdvanceMark() = 0;
  // The factory, no reference. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP.
  virtual IFXRESULT GetMeshFactory(MeshFactory** out) = 0;
  // Builds the palettes and their default entries; keeps `coreServices` (the
  // weak reference) when given. The first failure; IFX_E_NO_MEMORY when the
  // constructor could not make the mesh factory.
  virtual IFXRESULT Initialize(IFXCoreServices* coreServices) = 0;
  // The particle shader asked for IFXBaseInterface, IFXShaderParticle,
  // IFXShader or IFXMarker. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP,
  // IFX_E_NOT_SUPPORTED (*out = null) for another identifier.
  virtual IFXRESULT GetParticleShader(const IFXIID& iid, void** out) = 0;
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP.
  virtual IFXRESULT GetCoreServices(IFXCoreServices** out) = 0;
  // IFX_E_NOT_SET_UP, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetTextureManager(IFXTextureManager** out) = 0;
  // Both IFX_E_NOT_SET_UP without core services; Get: IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSceneOption(I32* value) = 0;
  virtual IFXRESULT SetSceneOption(I32 value) = 0;
};
