#pragma once
// The parameter block a modifier hands to a shader while drawing one of its
// meshes: seven pointer-wide words (some carry addresses).

#include <cstdint>

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXShaderData{"a56112b2-18cd-11d4-94d6-00a0c9a0fbae"};

class IFXShaderData : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXShaderData;

  // Getters: IFX_E_NULL_ARGUMENT for a null out. Setters of words 1, 2, 3, 5
  // and 6 refuse 0 with IFX_E_NULL_ARGUMENT; words 4 and 7 take any value.
  virtual IFXRESULT GetWord1(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord1(uintptr_t value) = 0;
  virtual IFXRESULT GetWord2(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord2(uintptr_t value) = 0;
  virtual IFXRESULT GetWord3(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord3(uintptr_t value) = 0;
  virtual IFXRESULT GetWord4(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord4(uintptr_t value) = 0;
  virtual IFXRESULT GetWord5(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord5(uintptr_t value) = 0;
  virtual IFXRESULT GetWord6(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord6(uintptr_t value) = 0;
  virtual IFXRESULT GetWord7(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord7(uintptr_t value) = 0;
};
