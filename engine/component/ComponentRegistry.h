#pragma once
// Creation of components by class identifier.

#include <span>

#include "ComponentIds.h"
#include "IFXBaseInterface.h"
#include "IFXPtr.h"

// Makes the object and answers `iid` through `out`; see IFXMakeComponent.
using ComponentFactory = IFXRESULT (*)(const IFXIID& iid, void** out);

struct ComponentRecord {
  const char* name;
  IFXCID cid;
  ComponentFactory factory;
};

// Every component with its factory, in table order. Defined by the registry
// folder at the top of the engine, the one place that knows every component;
// every program links it.
std::span<const ComponentRecord> ComponentTableRecords();

// Builds the registry on first use, then hands the call to the factory of
// `cid`. IFX_E_NO_MEMORY for a registry that could not be built (the next
// call tries again); IFX_E_NULL_ARGUMENT for a null out;
// IFX_E_NO_SUCH_COMPONENT for a CID outside the table (*out untouched);
// otherwise what the factory returns.
IFXRESULT IFXCreateComponent(const IFXCID& cid, const IFXIID& iid, void** out);

// The factory of components this program never makes: IFX_E_NOT_SUPPORTED,
// *out untouched.
IFXRESULT ReturnUnsupported(const IFXIID& iid, void** out);

// Creates a component and asks it for interface T.
template <class T>
IFXRESULT IFXCreateComponent(const IFXCID& cid, IFXPtr<T>& out) {
  return IFXCreateComponent(cid, T::kIID, out.Receive());
}

class ComponentRegistry {
 public:
  // Frees the registry (not the components); harmless when there is none. The
  // next IFXCreateComponent builds it again.
  static IFXRESULT Shutdown();

  // The constant table of every component, in table order.
  static std::span<const ComponentRecord> Table();

  // For tests: the shape of the built registry. False when none is built.
  struct Statistics {
    U32 records = 0;
    U32 usedBuckets = 0;
    U32 longestChain = 0;
  };
  static bool GetStatistics(Statistics& statistics);

  // For tests only: makes IFXCreateComponent use `factory` for `cid` (also a CID
  // outside the table), ahead of the table. A null factory removes the
  // override. IFX_E_OUT_OF_RANGE when the override slots are full.
  static IFXRESULT SetFactoryOverride(const IFXCID& cid, ComponentFactory factory);
};
