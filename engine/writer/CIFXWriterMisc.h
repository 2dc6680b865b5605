#pragma once
// The writer that no palette feeds: it keeps the core services and never has
// a block.

#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXPtr.h"
#include "IFXWriter.h"

class CIFXWriterMisc final : public IFXComponent<CIFXWriterMisc, IFXWriter> {
 public:
  // IFX_E_NULL_ARGUMENT; a later call replaces the core services.
  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  // Does nothing. IFX_SUCCESS.
  IFXRESULT AddEntry(IFXBaseInterface* resource, const KitString* name) override;
  // *block = null when given. IFX_SUCCESS.
  IFXRESULT GetNextBlock(IFXDataBlock** block) override;

 private:
  IFXPtr<IFXCoreServices> m_coreServices;
};
