#pragma once
// Writes one material resource block per material entry: the name, the
// attribute word, and the values whose attribute bits are set.

#include "CIFXQueuedWriter.h"
#include "IFXComponent.h"

class CIFXWriterMaterial final : public IFXComponent<CIFXWriterMaterial, CIFXQueuedWriter> {
 public:
  using Answered = IFXInterfaceList<IFXWriter>;
  static constexpr U32 kMaterialBlockType = 0xFFFFFF10;

  // IFX_E_NOT_SUPPORTED for a resource that is not a material; a getter's or
  // the stream's failure (nothing queued).
  IFXRESULT AddEntry(IFXBaseInterface* resource, const KitString* name) override;
};
