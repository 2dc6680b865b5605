#pragma once
// The shader base shared by the lit-texture and particle shaders: the
// marker, the index, the enabled word, the render flag and mode, the next
// shader of a chain and the shader data of the pass. A component answers
// `Interface` (IFXShader or an interface built on it) through it:
//
//   class CIFXThing final : public IFXComponent<CIFXThing, CIFXShader<IFXThing>> {...};

#include "CIFXMarker.h"
#include "IFXPtr.h"
#include "IFXShader.h"
#include "IFXShaderData.h"

template <class Interface>
class CIFXShader : public CIFXMarker<Interface> {
 public:
  U32 GetEnabled() override { return m_enabled; }
  void SetEnabled(U32 enabled) override { m_enabled = enabled; }
  U32 GetRenderFlag() override { return m_renderFlag; }
  U32 GetRenderMode() override { return m_renderMode; }
  void SetRenderMode(U32 mode) override { m_renderMode = mode; }

  IFXRESULT GetNextShader(IFXShader** out) override {
    if (out == nullptr) return IFX_E_NULL_ARGUMENT;
    *out = m_next.Get();
    if (*out != nullptr) (*out)->AddRef();
    return IFX_SUCCESS;
  }

  // The new shader is referenced before the old one is released, so setting
  // the one this shader alone holds again keeps it alive.
  IFXRESULT SetNextShader(IFXShader* shader) override {
    m_next = IFXPtr<IFXShader>(shader);
    return IFX_SUCCESS;
  }

  IFXRESULT GetShaderData(IFXShaderData** out) override {
    if (out == nullptr) return IFX_E_NULL_ARGUMENT;
    *out = m_shaderData.Get();
    return IFX_SUCCESS;
  }

  IFXRESULT SetShaderData(IFXShaderData* data) override {
    if (data == nullptr) return IFX_E_NULL_ARGUMENT;
    m_shaderData = IFXPtr<IFXShaderData>(data);
    return IFX_SUCCESS;
  }

  IFXRESULT GetIndex(I32* out) override {
    if (out == nullptr) return IFX_E_NULL_ARGUMENT;
    *out = m_index;
    return IFX_SUCCESS;
  }

  IFXRESULT SetIndex(I32 index) override {
    m_index = index;
    return IFX_SUCCESS;
  }

  U32 GetShaderWord() override { return m_enabled; }

 protected:
  CIFXShader() = default;
  ~CIFXShader() override = default;

  // The next shader's render pass with this shader's data; IFX_SUCCESS
  // without one.
  IFXRESULT RenderNext(IFXRenderLayer* layer, IFXView* view, IFXLight** lights, U32 lightCount) {
    if (!m_next) return IFX_SUCCESS;
    if (m_shaderData) {
      const IFXRESULT result = m_next->SetShaderData(m_shaderData.Get());
      if (IFXFAILURE(result)) return result;
    }
    return m_next->Render(layer, view, lights, lightCount);
  }

  I32 m_index = -1;
  U32 m_enabled = 1;
  U32 m_renderFlag = 1;
  IFXPtr<IFXShader> m_next;
  IFXPtr<IFXShaderData> m_shaderData;
  U32 m_renderMode = 0;
};
