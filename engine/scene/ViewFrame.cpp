/*
 * Prepares one view for drawing: it collects visible models and their depth range, splits them
 * into opaque and transparent ones, and chooses lights for a model. Begin empties the frame's
 * lists, AddVisible fills the visible one and Split then reads it, so they are called in that
 * order. GatherLights fills a separate list that Begin leaves alone and SelectLights ranks for the
 * model it is given.
 */
#include "ViewFrame.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "BoundingSphere.h"
#include "CatchNoMemory.h"
#include "IFXLight.h"
#include "IFXLightResource.h"
#include "IFXMeshGroup.h"
#include "IFXModel.h"
#include "IFXModelData.h"
#include "IFXModifier.h"
#include "IFXPalette.h"
#include "IFXPtr.h"
#include "IFXRenderLayer.h"
#include "IFXSceneGraph.h"
#include "IFXShader.h"
#include "IFXStyle.h"

namespace {

// The particle generator's interface: its models draw with the transparent
// ones.
inline constexpr IFXIID IID_IFXParticleGenerator{"b37553b5-1c5e-11d4-94dc-00a0c9a0fbae"};

constexpr F64 kLastScore = 3.4028234663852886e38;
constexpr F64 kFirstScore = -3.4028234663852886e38;

// Where the light comes in the order: first for ambient and directional
// lights, last without a resource, else how far its reach stays from the
// model's sphere.
F64 Score(IFXLight& light, const BoundingSphere& sphere) {
  IFXPtr<IFXLightResource> resource;
  if (IFXFAILURE(light.GetLightResource(resource.ReceiveTyped()))) return kLastScore;
  const U32 type = resource->GetType();
  if (type == kLightAmbient || type == kLightDirectional) return kFirstScore;
  const F32* at = light.GetWorldTranslationPointer();
  const F64 dx = F64{at[0]} - sphere.centre.x, dy = F64{at[1]} - sphere.centre.y, dz = F64{at[2]} - sphere.centre.z;
  // The gap between the light's range and the sphere's surface, negative when they overlap. A
  // light 10 from the centre, with radius 2 and range 5, scores 3.
  return std::sqrt(dx * dx + dy * dy + dz * dz) - sphere.radius - resource->GetRange();
}

bool IsAmbient(IFXLight& light) {
  IFXPtr<IFXLightResource> resource;
  return IFXSUCCESS(light.GetLightResource(resource.ReceiveTyped())) && resource->GetType() == kLightAmbient;
}

}  // namespace

void ViewFrame::Begin() {
  m_visible.clear();
  m_opaque.clear();
  m_transparent.clear();
  m_applied.clear();
  // The range starts inverted so that the first model sets both ends: depth 10 with radius 2 gives
  // 8 and 12. Without a model, nearest stays above farthest.
  m_nearest = FLT_MAX;
  m_farthest = -FLT_MAX;
  m_result = IFX_SUCCESS;
}

void ViewFrame::AddVisible(IFXModel* model, F32 depth, F32 radius) {
  m_farthest = std::max(m_farthest, depth + radius);
  m_nearest = std::min(m_nearest, depth - radius);
  const IFXRESULT added = CatchNoMemory([&] { m_visible.push_back({model, depth}); });
  // Only a success is overwritten, so the first failure survives later calls. The depth range has
  // grown even if the model could not be stored.
  if (IFXSUCCESS(m_result)) m_result = added;
}

IFXRESULT ViewFrame::GatherLights(IFXNode* root) {
  m_lights.clear();
  const IFXRESULT result = CatchNoMemory([&] {
    // An explicit stack keeps a deep tree from using up the call stack. Siblings are pushed last
    // and so visited before children, and the root's own following siblings are included. The
    // order found here also settles ties in SelectLights.
    std::vector<IFXNode*> pending;
    if (root) pending.push_back(root);
    while (!pending.empty()) {
      IFXNode* node = pending.back();
      pending.pop_back();
      IFXPtr<IFXLight> light;
      if (IFXSUCCESS(IFXQuery(node, light))) m_lights.push_back(light.Get());  // the tree keeps it
      IFXNode* child = nullptr;
      IFXNode* sibling = nullptr;
      node->GetFirstChild(&child);
      node->GetNextSibling(&sibling);
      if (child) pending.push_back(child);
      if (sibling) pending.push_back(sibling);
    }
  });
  // A list cut short by lack of memory is dropped, so SelectLights never works with part of the
  // lights.
  if (IFXFAILURE(result)) m_lights.clear();
  return result;
}

bool ViewFrame::IsTransparent(IFXSceneGraph& sceneGraph, IFXModel& model) {
  U32 index = 0;
  IFXPtr<IFXPalette> resources;
  IFXPtr<IFXModifier> resource;
  // A model whose resource or palette cannot be reached counts as opaque, as do the failures
  // further down.
  if (IFXFAILURE(model.GetResourceIndex(&index)) ||
      IFXFAILURE(sceneGraph.GetPalette(kModelPalette, resources.ReceiveTyped())) ||
      IFXFAILURE(resources->GetResourceInterface(index, IID_IFXModifier, resource.Receive()))) {
    return false;
  }
  void* generator = nullptr;
  if (IFXSUCCESS(resource->QueryInterface(IID_IFXParticleGenerator, &generator))) {
    // The query only tests for the interface, so the reference it added is given back at once.
    static_cast<IFXBaseInterface*>(generator)->Release();
    return true;
  }
  // Tested after the particle generator, whose models are transparent whatever their visibility.
  if (model.GetVisibility() > 3) return false;
  IFXPtr<IFXBaseInterface> source = IFXPtr<IFXBaseInterface>::Adopt(resource->GetDataSource());
  IFXPtr<IFXModelData> modelData;
  IFXPtr<IFXStyle> style;
  IFXPtr<IFXPalette> shaders;
  IFXMeshGroup* group = nullptr;
  U32 styleIndex = 0;
  model.GetStyleIndex(&styleIndex);
  if (!source || IFXFAILURE(IFXQuery(source.Get(), modelData)) || IFXFAILURE(modelData->GetMeshGroup(&group)) ||
      !group || IFXFAILURE(modelData->GetStyle(styleIndex, style.ReceiveTyped())) ||
      IFXFAILURE(sceneGraph.GetPalette(kShaderPalette, shaders.ReceiveTyped()))) {
    return false;
  }
  for (U32 mesh = 0; mesh < group->GetNumMeshes(); ++mesh) {
    U32 shaderIndex = 0;
    IFXPtr<IFXShader> shader;
    if (IFXFAILURE(style->GetShaderIndex(mesh, &shaderIndex)) ||
        IFXFAILURE(shaders->GetResourceInterface(shaderIndex, IID_IFXShader, shader.Receive()))) {
      continue;  // a missing shader counts as opaque
    }
    // One transparent mesh is enough to put the whole model among the transparent ones.
    if (shader->IsTransparent() != 0) return true;
  }
  return false;
}

IFXRESULT ViewFrame::Split(IFXSceneGraph& sceneGraph, const Vector3& viewPosition) {
  return CatchNoMemory([&] {
    for (const Visible& visible : m_visible) {
      if (!IsTransparent(sceneGraph, *visible.model)) {
        m_opaque.push_back(visible.model);
        continue;
      }
      BoundingSphere sphere;
      visible.model->GetOwnBoundingSphere(&sphere);
      Vector3 away = sphere.centre;
      away.Subtract(viewPosition);
      // The negated squared distance makes an ascending sort run from far to near: distances 2 and
      // 5 give -4 and -25, so the farther model comes first. The order needs no square root.
      m_transparent.push_back({visible.model, -away.DotProduct(away)});
    }
    // Stable, so models at equal distance keep the order in which they were added.
    std::stable_sort(m_transparent.begin(), m_transparent.end(),
                     [](const Transparent& a, const Transparent& b) { return a.key < b.key; });
  });
}

IFXRESULT ViewFrame::SelectLights(IFXRenderLayer& layer, IFXModel& model) {
  U32 maxLights = 0;
  IFXRESULT result = layer.GetMaxLights(&maxLights);
  // Slots are switched off first because the loop below may hand out fewer than the layer has, and
  // a light from the previous model would otherwise stay on.
  for (U32 number = 0; number < maxLights && IFXSUCCESS(result); ++number) result = layer.Disable(kRenderLight, number);
  if (IFXFAILURE(result)) return result;

  BoundingSphere sphere;
  model.GetOwnBoundingSphere(&sphere);
  result = CatchNoMemory([&] {
    m_scores.resize(m_lights.size());
    m_order.resize(m_lights.size());
    // Room is reserved here, inside the memory guard, so that the appends in the last loop cannot
    // run out of memory outside it.
    m_applied.reserve(m_lights.size());
  });
  if (IFXFAILURE(result)) return result;
  for (U32 i = 0; i < m_lights.size(); ++i) {
    m_scores[i] = Score(*m_lights[i], sphere);
    // Indices are sorted instead of the lights themselves, which leaves m_lights in tree order for
    // the next model.
    m_order[i] = i;
  }
  std::stable_sort(m_order.begin(), m_order.end(), [&](U32 a, U32 b) { return m_scores[a] < m_scores[b]; });

  const Vector4 none{0.0f, 0.0f, 0.0f, 0.0f};
  result = layer.SetGlobalAmbient(&none);
  if (IFXFAILURE(result)) return result;
  m_applied.clear();
  U32 next = 0;
  for (U32 i : m_order) {
    IFXLight* light = m_lights[i];
    // Ambient lights use up no slot. With two slots and the order ambient, directional, near
    // point, far point, the directional light gets slot 0 and the near point slot 1; the far point
    // is not applied.
    if (IsAmbient(*light)) {
      light->ApplyLight(&layer, 0);
    } else if (next < maxLights) {
      light->ApplyLight(&layer, next++);
    }
    m_applied.push_back(light);
  }
  return IFX_SUCCESS;
}
