#pragma once
// The data source of a model resource or generator: its mesh group, style
// palette, bounding sphere and change flags. Only the operations the scene
// graph and the scene nodes call are declared here; the rest come with the
// model data.

#include "IFXBaseInterface.h"

class IFXMeshGroup;
class IFXPalette;
struct BoundingSphere;

inline constexpr IFXIID IID_IFXModelData{"fc01da02-0c4a-11d4-8479-00a0c939b104"};

class IFXModelData : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModelData;

  // The mesh group, no reference (null when there is none).
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetMeshGroup(IFXMeshGroup** out) = 0;
  // The style palette, made on first use, with a reference. IFX_E_NULL_ARGUMENT
  // for a null out; the palette's creation failure.
  virtual IFXRESULT GetStylePalette(IFXPalette** out) = 0;
  // The sphere around the current geometry. IFX_E_NULL_ARGUMENT for a null
  // out or a sphere that cannot be computed.
  virtual IFXRESULT GetBoundingSphere(BoundingSphere* out) = 0;
  // Replaces the change-flag word (0: up to date).
  virtual IFXRESULT SetChangeFlags(U32 flags) = 0;
};
