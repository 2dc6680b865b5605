#pragma once
// The box generator: a modifier that builds a box of three sizes, with a
// number of segments along each axis and any of its six sides, into its own
// model data. No component of this system makes one; the W3D writer reads
// one that a model resource's chain holds.

#include "IFXModifier.h"

inline constexpr IFXIID IID_IFXBoxGenerator{"6e954697-8c1e-4821-851e-9422085a9725"};

class IFXBoxGenerator : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXBoxGenerator;
  static constexpr U32 kSideCount = 6;
  static constexpr U32 kAxisCount = 3;

  // Whether side `index` (below kSideCount) is built. IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetSide(U32 index, U8* on) = 0;
  // The size along axis `index` (below kAxisCount). IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetSize(U32 index, F32* size) = 0;
  // Segments along axis `index` (below kAxisCount). IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetSegments(U32 index, U32* segments) = 0;
};
