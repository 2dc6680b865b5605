#pragma once
// The bookkeeping every object in a scene-graph palette carries: the scene
// graph it belongs to, the mark that selects it for a write, its write
// priority and a flag word.

#include "IFXBaseInterface.h"

class IFXSceneGraph;

inline constexpr IFXIID IID_IFXMarker{"a67dbd21-0622-11d4-8905-444553540000"};

class IFXMarker : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMarker;

  // Stores the link without a reference (null detaches).
  virtual IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) = 0;
  // Takes the scene graph's current mark. IFX_E_NOT_SET_UP without a scene graph.
  virtual IFXRESULT Mark() = 0;
  // *marked = 1 when the mark is the scene graph's current one. IFX_E_NOT_SET_UP
  // without a scene graph, then IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT Marked(U32* marked) = 0;
  virtual U32 GetPriority() = 0;
  // promotionOnly = 1 keeps a priority that is not above the new one.
  virtual void SetPriority(U32 priority, U32 recursive, U32 promotionOnly) = 0;
  virtual U32 GetMarkerFlag() = 0;
  // Returns the stored value.
  virtual U32 SetMarkerFlag(U32 flag) = 0;
};
