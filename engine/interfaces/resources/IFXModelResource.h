#pragma once
// The entry of the model-resource palette: a modifier at the head of its own
// chain whose data source is the model's IFXModelData, with the resolution
// control of its CLOD geometry. The resolution factor in [0, 1] chooses how
// many of the model's resolution steps are applied.

#include "IFXModifier.h"

class IFXModelData;
class IFXPalette;
class IFXStyle;
class ResolutionController;
class ResolutionUpdateBuilder;

inline constexpr IFXIID IID_IFXModelResource{"ca165396-b33d-11d3-94b1-00a0c9a0fbae"};

class IFXModelResource : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModelResource;

  // Every getter with a null out returns IFX_E_NULL_ARGUMENT.

  // 1: the resolution follows the view when drawn; else a fixed factor.
  virtual IFXRESULT GetResolutionMode(I32* out) = 0;
  virtual IFXRESULT SetResolutionMode(I32 mode) = 0;
  // The level-of-detail bias (1.0 at creation).
  virtual IFXRESULT GetResolutionBias(F32* out) = 0;
  // IFX_E_OUT_OF_RANGE below 0.
  virtual IFXRESULT SetResolutionBias(F32 bias) = 0;
  // The controller's maximum resolution. IFX_E_NOT_SET_UP without one.
  virtual IFXRESULT GetResolutionCount(U32* out) = 0;
  // 1.0 at creation.
  virtual IFXRESULT GetResolutionFactor(F32* out) = 0;
  // Moves the meshes to trunc(maximum resolution x factor).
  // IFX_E_OUT_OF_RANGE outside [0, 1]; IFX_E_NOT_SET_UP without model data.
  virtual IFXRESULT SetResolutionFactor(F32 factor) = 0;
  // The resource's own controller. IFX_E_NOT_SET_UP without one (out kept).
  virtual IFXRESULT GetResolutionController(ResolutionController** out) = 0;
  // The resource's own update builder. IFX_E_NOT_SET_UP without one.
  virtual IFXRESULT GetUpdateBuilder(ResolutionUpdateBuilder** out) = 0;
  // Installs compiled geometry: the model data as data source, and the
  // controller and builder (which may be null) as the resource's own,
  // destroying different ones held before. IFX_E_NULL_ARGUMENT for a null
  // model data or controller (the data source is set all the same, nothing
  // else is taken).
  virtual IFXRESULT SetModelData(IFXModelData* modelData, ResolutionController* controller,
                                 ResolutionUpdateBuilder* builder) = 0;
  // The model data's style palette, with a reference. IFX_E_NOT_SET_UP
  // without model data; the model data's failure.
  virtual IFXRESULT GetStylePalette(IFXPalette** out) = 0;
  // Style palette entry `index` as IFXStyle. As GetStylePalette; the
  // palette's failure.
  virtual IFXRESULT GetStyle(U32 index, IFXStyle** out) = 0;
};
