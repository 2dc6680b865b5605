#pragma once
// A node that places a model resource (model palette, by index) in the scene
// and carries its per-model style, visibility and collision settings.

#include <cstdint>

#include "IFXNode.h"

class IFXModelData;
class KitString;

inline constexpr IFXIID IID_IFXModel{"4517c9f5-b31e-11d3-94b1-00a0c9a0fbae"};

// The model's collision word: the collision object's interface pointer when
// one is set, so it is pointer-sized.
using CollisionWord = std::uintptr_t;

class IFXModel : public IFXNode {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModel;

  virtual U32 GetDebugDrawFlag() = 0;
  // Returns the stored value.
  virtual U32 SetDebugDrawFlag(U32 flag) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetShaderIndex(U32* index) = 0;
  virtual IFXRESULT SetShaderIndex(U32 index) = 0;
  // 0xFFFFFFFF when unbound. IFX_E_GENERAL for a null out.
  virtual IFXRESULT GetResourceIndex(U32* index) = 0;
  // Binds the model to a model resource: at a change the modifier-parameter
  // chain is cleared, the collision word zeroed and the style found or made
  // in the resource. IFX_E_NO_MEMORY when the style cannot be found or made
  // for want of memory (the resource is bound all the same); otherwise
  // IFX_SUCCESS, also when there is no style.
  virtual IFXRESULT SetResourceIndex(U32 index) = 0;
  // The style's index in the resource's style palette (0xFFFFFFFF when it
  // cannot be found or made); looked up first when unset.
  // IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY.
  virtual IFXRESULT GetStyleIndex(U32* index) = 0;
  // Takes the name of that style-palette entry as the style name and keeps
  // the index. IFX_E_NOT_SET_UP, the palette's failure.
  virtual IFXRESULT RefreshStyle(U32 index) = 0;
  // The style name (by default the node's palette name). IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetStyleName(KitString* name) = 0;
  // Renames the style and binds it. IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY.
  virtual IFXRESULT SetStyleName(const KitString* name) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetCollisionFlag(CollisionWord* word) = 0;
  virtual IFXRESULT SetCollisionFlag(CollisionWord word) = 0;
  virtual U32 GetModelWord1() = 0;
  virtual IFXRESULT SetModelWord1(U32 word) = 0;
  virtual U32 GetModelWord2() = 0;
  virtual IFXRESULT SetModelWord2(U32 word) = 0;
  virtual U32 GetModelWord3() = 0;
  virtual IFXRESULT SetModelWord3(U32 word) = 0;
  // 0 none, 1 front faces, 2 back faces, 3 both.
  virtual U32 GetVisibility() = 0;
  virtual IFXRESULT SetVisibility(U32 visibility) = 0;
  virtual U32 GetModelWord4() = 0;
  // Carries the model data's sphere into world space as the model's own
  // sphere. IFX_E_NULL_ARGUMENT, the model data's failure.
  virtual IFXRESULT GetWorldBoundingSphere(IFXModelData* modelData) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetOwnBoundingSphere(BoundingSphere* out) = 0;
};
