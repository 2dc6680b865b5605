#pragma once
// The shader data component: seven words a modifier fills per mesh while
// drawing (a flag, the drawing context, the mesh-table entry, the optional
// per-mesh record and the layer record) and hands to the shader. It refers
// to nothing it would release.

#include "IFXComponent.h"
#include "IFXShaderData.h"

class CIFXShaderData final : public IFXComponent<CIFXShaderData, IFXShaderData> {
 public:
  IFXRESULT GetWord1(uintptr_t* out) override { return Get(0, out); }
  IFXRESULT SetWord1(uintptr_t value) override { return SetNonZero(0, value); }
  IFXRESULT GetWord2(uintptr_t* out) override { return Get(1, out); }
  IFXRESULT SetWord2(uintptr_t value) override { return SetNonZero(1, value); }
  IFXRESULT GetWord3(uintptr_t* out) override { return Get(2, out); }
  IFXRESULT SetWord3(uintptr_t value) override { return SetNonZero(2, value); }
  IFXRESULT GetWord4(uintptr_t* out) override { return Get(3, out); }
  IFXRESULT SetWord4(uintptr_t value) override { return Set(3, value); }
  IFXRESULT GetWord5(uintptr_t* out) override { return Get(4, out); }
  IFXRESULT SetWord5(uintptr_t value) override { return SetNonZero(4, value); }
  IFXRESULT GetWord6(uintptr_t* out) override { return Get(5, out); }
  IFXRESULT SetWord6(uintptr_t value) override { return SetNonZero(5, value); }
  IFXRESULT GetWord7(uintptr_t* out) override { return Get(6, out); }
  IFXRESULT SetWord7(uintptr_t value) override { return Set(6, value); }

 private:
  IFXRESULT Get(int word, uintptr_t* out) const;
  IFXRESULT Set(int word, uintptr_t value);
  // Words that always carry a value (or an address) refuse 0.
  IFXRESULT SetNonZero(int word, uintptr_t value);

  uintptr_t m_words[7] = {};
};
