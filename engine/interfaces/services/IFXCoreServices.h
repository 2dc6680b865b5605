#pragma once
// The services every scene needs, created together and handed out by
// interface. Components keep the weak reference (GetWeakReference) rather
// than the core services themselves.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXCoreServices{"ae842701-a9e5-11d3-98a8-00a0c9902d25"};

class IFXCoreServices : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXCoreServices;

  // Creates the services in order and stops at the first failure, whose code
  // it returns (IFX_E_GENERAL when the scheduler cannot be made, but
  // IFX_E_NO_MEMORY for want of memory).
  // IFX_E_ALREADY_SET_UP on a second call.
  virtual IFXRESULT Initialize() = 0;
  // The service asked for `iid`. IFX_E_NOT_SET_UP, IFX_E_NULL_ARGUMENT, the
  // query's failure.
  virtual IFXRESULT GetScheduler(const IFXIID& iid, void** out) = 0;
  virtual IFXRESULT GetSceneGraph(const IFXIID& iid, void** out) = 0;
  virtual IFXRESULT GetDataBlockQueue(const IFXIID& iid, void** out) = 0;
  virtual IFXRESULT GetImageTools(const IFXIID& iid, void** out) = 0;
  // The forwarding reference, with a reference. IFX_E_NULL_ARGUMENT,
  // IFX_E_NOT_SET_UP.
  virtual IFXRESULT GetWeakReference(IFXCoreServices** out) = 0;
  virtual IFXRESULT GetLanguageTools(const IFXIID& iid, void** out) = 0;
  // IFX_E_NOT_SET_UP, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetModeValue(I32* out) = 0;
  // IFX_E_NOT_SET_UP.
  virtual IFXRESULT SetModeValue(I32 value) = 0;
};
