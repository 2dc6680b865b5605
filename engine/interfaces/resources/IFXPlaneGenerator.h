#pragma once
// The plane generator: a modifier that builds a flat grid of
// width x length, with a given number of vertices along each side, into its
// own model data. Every setter whose value differs from the stored one
// schedules a rebuild (IFX_SUCCESS); sizes and counts are stored unchecked
// (vertex counts below 2 fail the build).

#include "IFXModifier.h"

inline constexpr IFXIID IID_IFXPlaneGenerator{"ddbbb50a-4420-4d0f-9eaf-d5a58c859e97"};

class IFXPlaneGenerator : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXPlaneGenerator;

  // 1.0 at creation.
  virtual F32 GetWidth() = 0;
  virtual IFXRESULT SetWidth(F32 width) = 0;
  // 1.0 at creation.
  virtual F32 GetLength() = 0;
  virtual IFXRESULT SetLength(F32 length) = 0;
  // Vertices across the width (2 at creation).
  virtual U32 GetWidthVertices() = 0;
  virtual IFXRESULT SetWidthVertices(U32 count) = 0;
  // Vertices along the length (2 at creation).
  virtual U32 GetLengthVertices() = 0;
  virtual IFXRESULT SetLengthVertices(U32 count) = 0;
};
