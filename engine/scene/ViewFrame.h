#pragma once
// What one view keeps while it renders a frame: the lights of its root
// subtree, the models found visible with their depths, the opaque and the
// transparent ones, and the lights set up for the model being drawn. Each
// view has its own, so a view's frame never sees another view's, or a
// destroyed view's, lists; the lists only grow, so a frame allocates nothing
// once they are large enough.

#include <vector>

#include "IFXDataTypes.h"
#include "IFXResult.h"
#include "Vector3.h"

class IFXLight;
class IFXModel;
class IFXNode;
class IFXRenderLayer;
class IFXSceneGraph;

class ViewFrame {
 public:
  struct Visible {
    IFXModel* model = nullptr;
    F32 depth = 0.0f;
  };
  struct Transparent {
    IFXModel* model = nullptr;
    F32 key = 0.0f;  // minus the squared distance to the view: farthest first
  };

  // Empties the lists for a new frame.
  void Begin();
  // Appends a visible model and widens the frame's depth bounds by its
  // sphere (centre depth ± radius). A model the list has no memory for is
  // kept in Result().
  void AddVisible(IFXModel* model, F32 depth, F32 radius);
  // IFX_E_NO_MEMORY when a visible model was lost since Begin.
  IFXRESULT Result() const { return m_result; }
  bool HasVisible() const { return !m_visible.empty(); }
  F32 Nearest() const { return m_nearest; }
  F32 Farthest() const { return m_farthest; }

  // Every light of the subtree: each node, then its next sibling, then its
  // first child. IFX_E_NO_MEMORY (no lights then).
  IFXRESULT GatherLights(IFXNode* root);
  // Opaque models in the order found, transparent ones farthest first (by
  // the squared distance of their own sphere's centre from `viewPosition`;
  // equal ones in the order found). IFX_E_NO_MEMORY.
  IFXRESULT Split(IFXSceneGraph& sceneGraph, const Vector3& viewPosition);
  const std::vector<IFXModel*>& Opaque() const { return m_opaque; }
  const std::vector<Transparent>& TransparentModels() const { return m_transparent; }

  // Switches the layer's lights off and sets up the gathered lights for the
  // model, nearest first (ambient and directional before all, lights without
  // resource after all, equal scores in the order gathered): ambient lights
  // add to the layer's ambient colour, each other light takes the next free
  // light number while there is one. Every gathered light ends in the
  // applied list. The layer's failure, IFX_E_NO_MEMORY.
  IFXRESULT SelectLights(IFXRenderLayer& layer, IFXModel& model);
  U32 AppliedCount() const { return static_cast<U32>(m_applied.size()); }
  IFXLight** Applied() { return m_applied.empty() ? nullptr : m_applied.data(); }
  const std::vector<IFXLight*>& Lights() const { return m_lights; }

  // Whether the model is drawn with the transparent ones: a shader its style
  // names for a mesh reports itself transparent (not looked at for a
  // visibility above 3), or its resource is a particle generator.
  static bool IsTransparent(IFXSceneGraph& sceneGraph, IFXModel& model);

 private:
  std::vector<Visible> m_visible;
  std::vector<IFXModel*> m_opaque;
  std::vector<Transparent> m_transparent;
  std::vector<IFXLight*> m_lights;
  std::vector<F64> m_scores;
  std::vector<U32> m_order;
  std::vector<IFXLight*> m_applied;
  F32 m_nearest = 0.0f;
  F32 m_farthest = 0.0f;
  IFXRESULT m_result = IFX_SUCCESS;
};
