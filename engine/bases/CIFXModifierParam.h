#pragma once
// The modifier-parameter base: an element of a node's modifier-parameter
// chain that drives one attached modifier for its owning node. Each element
// holds a reference to the next one and to the attached object; the owning
// node is not referenced. A component answers `Interface` (IFXModifierParam
// or an interface built on it) through this base:
//
//   class CIFXThing final : public IFXComponent<CIFXThing, CIFXModifierParam<IFXThing>> {...};

#include "CIFXMarker.h"
#include "IFXModifierParam.h"
#include "IFXPtr.h"

template <class Interface>
class CIFXModifierParam : public CIFXMarker<Interface> {
 public:
  // IFXMarker: setting the chain's head reaches every element.
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override {
    const IFXRESULT result = CIFXMarker<Interface>::SetSceneGraph(sceneGraph);
    if (IFXFAILURE(result) || !m_next) return result;
    return m_next->SetSceneGraph(sceneGraph);
  }

  // IFXModifierParam
  IFXRESULT AppendParam(IFXModifierParam* param) override {
    if (!param) return IFX_E_NULL_ARGUMENT;
    if (!m_next) {
      m_next = IFXPtr<IFXModifierParam>(param);
      return IFX_SUCCESS;
    }
    IFXPtr<IFXModifierParam> last = m_next;
    while (IFXPtr<IFXModifierParam> next = IFXPtr<IFXModifierParam>::Adopt(last->GetNextParam())) last = next;
    last->SetNextParam(param);
    return IFX_SUCCESS;
  }

  IFXModifierParam* GetNextParam() override {
    if (m_next) m_next->AddRef();
    return m_next.Get();
  }

  // The new element is referenced before the old one is released, so
  // setting the same element again is safe.
  void SetNextParam(IFXModifierParam* param) override { m_next = IFXPtr<IFXModifierParam>(param); }

  IFXBaseInterface* GetAttachedObject() override { return m_attached.Get(); }

  IFXRESULT SetAttachedObject(IFXBaseInterface* object) override {
    if (object != m_attached.Get()) m_attached = IFXPtr<IFXBaseInterface>(object);
    return IFX_SUCCESS;
  }

  IFXNode* GetModel() override { return m_model; }

  IFXRESULT SetModel(IFXNode* model) override {
    m_model = model;
    return IFX_SUCCESS;
  }

  U32 GetParamWord() override { return m_paramWord; }
  U32 SetParamWord(U32 word) override { return m_paramWord = word; }

 protected:
  CIFXModifierParam() = default;
  ~CIFXModifierParam() override = default;

  IFXPtr<IFXModifierParam> m_next;
  IFXPtr<IFXBaseInterface> m_attached;
  IFXNode* m_model = nullptr;
  U32 m_paramWord = 0;
};
