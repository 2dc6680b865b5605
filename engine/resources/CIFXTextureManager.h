#pragma once
// The process-wide maker of texture objects and images, and the periodic
// rebalancing of the usage shares of the textures in LiveTextureList. Every
// creation hands out the one live manager; when its last reference goes, a
// later creation makes a fresh one.

#include "IFXComponent.h"
#include "IFXTextureManager.h"

class CIFXTextureManager final : public IFXComponent<CIFXTextureManager, IFXTextureManager>,
                                 public IFXSingleInstance<CIFXTextureManager> {
 public:
  static constexpr bool kKeepsOutOnFailure = true;
  static constexpr U32 kInitialTickDivider = 30;
  // A usage sum from which every counter is halved before the shares are taken.
  static constexpr U32 kUsageHalvingThreshold = 0x60000000;

  IFXRESULT Tick(IFXRenderLayer* device) override;
  IFXRESULT NotifyDevice(IFXRenderLayer* device) override;
  IFXRESULT SetTickDivider(U32 divider) override;
  IFXRESULT CreateTextureObject(IFXTextureObject** out) override;
  IFXRESULT CreateImage(IFXTextureObject* object, U32 kind, IFXTextureImage** out) override;
  IFXRESULT CreateTextureImage(IFXTextureObject* object, U32 kind, IFXTextureImage** out) override;

  U32 GetTickDivider() const { return m_tickDivider; }
  U32 GetTickCounter() const { return m_tickCounter; }

 private:
  IFXRESULT Rebalance(IFXRenderLayer* device);

  U32 m_tickDivider = kInitialTickDivider;
  U32 m_tickCounter = 0;
};
