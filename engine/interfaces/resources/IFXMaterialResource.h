#pragma once
// A material resource: the colours and factors of a surface, which a
// lit-texture shader names by its material-palette index.

#include "IFXMarker.h"
#include "Vector4.h"

inline constexpr IFXIID IID_IFXMaterialResource{"ca165395-b33d-11d3-94b1-00a0c9a0fbae"};

// Bits of the attribute word: which values the material block carries.
inline constexpr U32 kMaterialAmbient = 0x01;
inline constexpr U32 kMaterialDiffuse = 0x02;
inline constexpr U32 kMaterialSpecular = 0x04;
inline constexpr U32 kMaterialEmission = 0x08;
inline constexpr U32 kMaterialReflectivity = 0x10;
inline constexpr U32 kMaterialOpacity = 0x20;
inline constexpr U32 kMaterialTransparent = 0x40;
inline constexpr U32 kMaterialExtraFactor = 0x80;

class IFXMaterialResource : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMaterialResource;

  virtual U32 GetAttributes() = 0;
  // Returns the stored word.
  virtual U32 SetAttributes(U32 attributes) = 0;

  // Colours: red, green and blue are stored; a getter leaves the caller's
  // fourth component as it was. Getters: IFX_E_NULL_ARGUMENT for a null out.
  // Setters store anything.
  virtual IFXRESULT GetAmbient(Vector4* out) = 0;
  virtual IFXRESULT SetAmbient(Vector4 color) = 0;
  virtual IFXRESULT GetDiffuse(Vector4* out) = 0;
  virtual IFXRESULT SetDiffuse(Vector4 color) = 0;
  virtual IFXRESULT GetSpecular(Vector4* out) = 0;
  virtual IFXRESULT SetSpecular(Vector4 color) = 0;
  virtual IFXRESULT GetEmission(Vector4* out) = 0;
  virtual IFXRESULT SetEmission(Vector4 color) = 0;

  // IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetOpacity(F32* out) = 0;
  // IFX_E_OUT_OF_RANGE outside [0, 1] or NaN (unchanged).
  virtual IFXRESULT SetOpacity(F32 opacity) = 0;
  // IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetTransparent(U32* out) = 0;
  // Stored unchecked.
  virtual IFXRESULT SetTransparent(U32 transparent) = 0;
  // IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetReflectivity(F32* out) = 0;
  // IFX_E_OUT_OF_RANGE outside [0, 1] or NaN (unchanged).
  virtual IFXRESULT SetReflectivity(F32 reflectivity) = 0;
  // IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetExtraFactor(F32* out) = 0;
  // Stored unchecked.
  virtual IFXRESULT SetExtraFactor(F32 factor) = 0;
};
