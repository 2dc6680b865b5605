#pragma once
// The marker base of every object that lives in a scene-graph palette: the
// link to its scene graph (no reference), the mark that selects it for a
// write, its write priority and a flag word. A component answers `Interface`
// (IFXMarker or an interface built on it) through this base:
//
//   class CIFXThing final : public IFXComponent<CIFXThing, CIFXMarker<IFXThing>> {...};
//
// The base holds no reference count; the component does.

#include "IFXMarker.h"
#include "IFXSceneGraph.h"

template <class Interface>
class CIFXMarker : public Interface {
 public:
  // Stores the link without a reference; IFX_SUCCESS.
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override {
    m_sceneGraph = sceneGraph;
    return IFX_SUCCESS;
  }

  IFXRESULT Mark() override {
    if (!m_sceneGraph) return IFX_E_NOT_SET_UP;
    m_mark = m_sceneGraph->GetCurrentMark();
    return IFX_SUCCESS;
  }

  IFXRESULT Marked(U32* marked) override {
    if (!m_sceneGraph) return IFX_E_NOT_SET_UP;
    if (!marked) return IFX_E_NULL_ARGUMENT;
    *marked = m_mark == m_sceneGraph->GetCurrentMark() ? 1 : 0;
    return IFX_SUCCESS;
  }

  U32 GetPriority() override { return m_priority; }

  // `recursive` is for the derived objects that pass priorities on.
  void SetPriority(U32 priority, U32 /*recursive*/, U32 promotionOnly) override {
    if (promotionOnly != 1 || priority < m_priority) m_priority = priority;
  }

  U32 GetMarkerFlag() override { return m_markerFlag; }

  U32 SetMarkerFlag(U32 flag) override { return m_markerFlag = flag; }

 protected:
  CIFXMarker() = default;
  ~CIFXMarker() override = default;

  IFXSceneGraph* m_sceneGraph = nullptr;
  U32 m_mark = 0;
  U32 m_priority = 256;
  U32 m_markerFlag = 0;
};
