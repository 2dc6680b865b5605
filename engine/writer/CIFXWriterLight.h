#pragma once
// Writes one light resource block per light entry: name, type, attributes,
// colour, attenuation, spot angle and a closing 0.0.

#include "CIFXQueuedWriter.h"
#include "IFXComponent.h"

class CIFXWriterLight final : public IFXComponent<CIFXWriterLight, CIFXQueuedWriter> {
 public:
  using Answered = IFXInterfaceList<IFXWriter>;
  static constexpr U32 kLightBlockType = 0xFFFFFF50;

  // IFX_E_NOT_SUPPORTED for a resource that is not a light resource; a
  // getter's or the stream's failure (nothing queued).
  IFXRESULT AddEntry(IFXBaseInterface* resource, const KitString* name) override;
};
