#pragma once
// A writer of one kind of palette entry: it is given the marked entries and
// later hands out the W3D blocks it made of them, one at a time.

#include "IFXDataBlock.h"

class IFXCoreServices;
class KitString;

inline constexpr IFXIID IID_IFXWriter{"c7c93f05-d804-11d3-a924-00a0c977eb2f"};

class IFXWriter : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXWriter;

  // Keeps the core services and prepares the writer. IFX_E_NULL_ARGUMENT,
  // IFX_E_ALREADY_SET_UP (each writer says whether it then stays set up),
  // the failure to make its collections.
  virtual IFXRESULT Initialize(IFXCoreServices* coreServices) = 0;
  // Encodes one palette entry under its palette name. IFX_E_NULL_ARGUMENT,
  // IFX_E_NOT_SET_UP (some writers answer both IFX_E_NOT_SUPPORTED),
  // IFX_E_NOT_SUPPORTED for a resource of another kind, the encoding's
  // failure.
  virtual IFXRESULT AddEntry(IFXBaseInterface* resource, const KitString* name) = 0;
  // The next finished block, with a reference. IFX_W_NO_MORE_BLOCKS when the
  // writer has no block left (a block handed out with it is still valid).
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP.
  virtual IFXRESULT GetNextBlock(IFXDataBlock** block) = 0;
};
