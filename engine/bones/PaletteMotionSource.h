#pragma once
// The motion source of a skeleton modifier: the motion palette of its scene
// graph, read by palette index.

#include "IFXPalette.h"
#include "IFXPtr.h"
#include "MotionSource.h"

class PaletteMotionSource final : public MotionSource {
 public:
  void SetPalette(IFXPalette* palette) { m_palette = IFXPtr<IFXPalette>(palette); }
  IFXPalette* GetPalette() const { return m_palette.Get(); }
  // The motion of the motion resource at `index`; null for an index the
  // palette does not hold, an entry without a resource, or no palette.
  IFXMotion* GetMotion(I32 index) override;

 private:
  IFXPtr<IFXPalette> m_palette;
};
