/*
 * Generates texture coordinates at draw time rather than when a setting changes. The setters store
 * parameters and mark m_dirty; Render has GenerateLayers do the work, then hands the drawing to
 * the base class. SetSceneGraph must have made the generator and a model data source must be set
 * before Render can succeed. The mark is cleared only after a successful generation, so a failed
 * one is tried again at the next draw.
 */
#include "CIFXModifierUVGenerator.h"

#include "ComponentRegistry.h"
#include "IFXModelData.h"
#include "IFXOutValue.h"
#include "IFXSceneGraph.h"
#include "MeshLayerRecord.h"

namespace {

// The model-data changes that move or add vertices.
constexpr U32 kGeometryChanges = 0x01 | 0x20;

// Builds a separate result, since swapping through a shared matrix would read elements already
// overwritten. Applying it twice restores the input, which is why SetTextureTransform and
// GetTextureTransform can both use it.
Matrix4x4 Transposed(const Matrix4x4& m) {
  Matrix4x4 t;
  for (U32 r = 0; r < 4; ++r) {
    for (U32 c = 0; c < 4; ++c) t.At(r, c) = m.At(c, r);
  }
  return t;
}

}  // namespace

IFXRESULT CIFXModifierUVGenerator_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXModifierUVGenerator>(iid, out);
}

CIFXModifierUVGenerator::CIFXModifierUVGenerator() { m_params.mapperMode = kMapperPlanar; }

IFXRESULT CIFXModifierUVGenerator::SetSceneGraph(IFXSceneGraph* sceneGraph) {
  IFXRESULT result = CIFXModifier::SetSceneGraph(sceneGraph);
  if (IFXFAILURE(result)) return result;
  MeshFactory* factory = nullptr;
  if (sceneGraph != nullptr) {
    result = sceneGraph->GetMeshFactory(&factory);
    if (IFXFAILURE(result)) return result;
  }
  m_params.meshFactory = factory;
  // A null scene graph clears the mesh factory in the parameters but leaves an existing generator
  // in place.
  if (sceneGraph == nullptr) return IFX_SUCCESS;
  IFXPtr<IFXUVGenerator> generator;
  result = IFXCreateComponent(CID_CIFXUVGenerator, generator);
  if (IFXSUCCESS(result)) m_generator = generator;
  return result;
}

IFXRESULT CIFXModifierUVGenerator::Render(IFXRenderLayer* layer, IFXModel* model, IFXModifierParam* param,
                                          U32 lightCount, IFXLight** lights, IFXView* view) {
  if (layer == nullptr || model == nullptr || lights == nullptr || view == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!m_generator) return IFX_E_NOT_SET_UP;
  const IFXRESULT result = GenerateLayers();
  if (IFXFAILURE(result)) return result;
  return CIFXModifier::Render(layer, model, param, lightCount, lights, view);
}

// The data source's meshes get the layer again when the settings or the
// geometry changed since the last generation.
IFXRESULT CIFXModifierUVGenerator::GenerateLayers() {
  IFXPtr<IFXModelData> modelData;
  if (!m_dataSource || IFXFAILURE(IFXQuery(m_dataSource.Get(), modelData))) return IFX_E_NOT_SET_UP;
  // The flags are read here but not cleared, so while either bit stays set each Render generates
  // again.
  if (modelData->GetChangeFlags() & kGeometryChanges) m_dirty = 1;
  if (!m_dirty) return IFX_SUCCESS;
  IFXMeshGroup* group = nullptr;
  MeshLayerRecord* records = nullptr;
  IFXRESULT result = modelData->GetMeshGroup(&group);
  // Fetched again right before use, replacing the pointer stored by SetSceneGraph.
  if (IFXSUCCESS(result) && m_sceneGraph != nullptr) result = m_sceneGraph->GetMeshFactory(&m_params.meshFactory);
  if (IFXSUCCESS(result)) result = modelData->GetMeshLayerRecords(&records);
  if (IFXSUCCESS(result)) result = m_generator->GenerateMeshGroup(group, &m_params, records);
  if (IFXSUCCESS(result)) m_dirty = 0;
  return result;
}

IFXRESULT CIFXModifierUVGenerator::GetSource(U32* out) { return IFXCopyOut(m_params.source, out); }

IFXRESULT CIFXModifierUVGenerator::GetMapperMode(U32* out) { return IFXCopyOut(m_params.mapperMode, out); }

IFXRESULT CIFXModifierUVGenerator::GetTextureTransform(Matrix4x4* out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = Transposed(m_params.textureTransform);
  return IFX_SUCCESS;
}

IFXRESULT CIFXModifierUVGenerator::GetTextureLayer(U32* out) { return IFXCopyOut(m_params.textureLayer, out); }

IFXRESULT CIFXModifierUVGenerator::SetSource(U32 source) {
  m_params.source = source;
  m_dirty = 1;
  return IFX_SUCCESS;
}

// The mode is stored unchecked, and even an unchanged value causes a new generation.
IFXRESULT CIFXModifierUVGenerator::SetMapperMode(U32 mode) {
  m_params.mapperMode = mode;
  m_dirty = 1;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModifierUVGenerator::SetTextureTransform(const Matrix4x4* transform) {
  if (transform == nullptr) return IFX_E_NULL_ARGUMENT;
  m_params.textureTransform = Transposed(*transform);
  m_dirty = 1;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModifierUVGenerator::SetTextureLayer(U32 layer) {
  if (layer >= MeshLayerRecord::kLayers) return IFX_E_OUT_OF_RANGE;
  // The comparison has to come before the assignment, or a changed layer would go unnoticed.
  if (layer != m_params.textureLayer) m_dirty = 1;
  m_params.textureLayer = layer;
  return IFX_SUCCESS;
}
