#pragma once
// The usage counters a texture keeps for the render side's balancing of
// texture memory. It has no identifier: objects are reached only through
// LiveTextureList, never through QueryInterface.

#include "IFXBaseInterface.h"

class IFXTextureUsage : public IFXBaseInterface {
 public:
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetUsage(U32* first, U32* second, U32* third) = 0;
  // IFX_SUCCESS.
  virtual IFXRESULT SetUsage(U32 first, U32 second, U32 third) = 0;
  // Adds to each counter, wrapping at 32 bits. IFX_SUCCESS.
  virtual IFXRESULT AddUsage(U32 first, U32 second, U32 third) = 0;
  // The object's share of the texture memory. IFX_SUCCESS.
  virtual IFXRESULT SetUsageShare(F32 share) = 0;
};
