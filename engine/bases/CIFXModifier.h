#pragma once
// The modifier base: a link of a modifier chain. The chain has no object of
// its own: the head (a model resource) and every link hold a reference to
// the next link, and every link receives the head's data source when it is
// appended. A component answers `Interface` (IFXModifier or an interface
// built on it) through this base:
//
//   class CIFXThing final : public IFXComponent<CIFXThing, CIFXModifier<IFXThing>> {...};

#include "CIFXMarker.h"
#include "ComponentRegistry.h"
#include "IFXModifier.h"
#include "IFXPtr.h"
#include "IFXShaderData.h"

struct MeshLayerRecord;

namespace modifier_base {

// Marks every shader the data source's styles name for its meshes.
// IFX_E_NOT_SET_UP without a data source; a style naming a missing shader
// counts as success.
IFXRESULT MarkStyleShaders(IFXBaseInterface* dataSource, IFXSceneGraph* sceneGraph);
// Passes (priority, 1, promotionOnly) to every shader the styles name.
void SetStyleShaderPriority(IFXBaseInterface* dataSource, IFXSceneGraph* sceneGraph, U32 priority,
                            U32 promotionOnly);
// Clears the change flags of a model-data source. IFX_E_NOT_SET_UP without
// a data source; the query's failure.
IFXRESULT InvalidateDataSource(IFXBaseInterface* dataSource);

// What a modifier hands its shaders while it draws one mesh: shader-data
// word 3 points at `entry`, word 6 at `layerRecord`.
struct DrawScratch {
  ShaderMeshEntry entry;
  MeshLayerRecord* layerRecord = nullptr;
};

// Draws each mesh of a model-data source with the shaders the model's style
// names for it, in one pass per side the model's visibility shows (front
// faces counter-clockwise, back faces clockwise, flipped for a mirroring
// world matrix; a visibility above 3 draws as that minus 3 with lighting
// off). A style index that names no shader skips the mesh.
// IFX_E_NULL_ARGUMENT without layer or model; IFX_E_NOT_SET_UP without data
// source, scene graph or shader data; the first failure of the layer or a
// shader.
IFXRESULT DrawDataSource(IFXBaseInterface* dataSource, IFXSceneGraph* sceneGraph, IFXShaderData* shaderData,
                         DrawScratch& scratch, IFXRenderLayer* layer, IFXModel* model, U32 lightCount,
                         IFXLight** lights, IFXView* view);

}  // namespace modifier_base

template <class Interface>
class CIFXModifier : public CIFXMarker<Interface> {
 public:
  // An interface may add Update overloads of its own; they stay visible.
  using Interface::Update;

  // IFXMarker: the link only (the chain is not reached).
  IFXRESULT Mark() override {
    const IFXRESULT result = CIFXMarker<Interface>::Mark();
    if (IFXFAILURE(result)) return result;
    return modifier_base::MarkStyleShaders(m_dataSource.Get(), this->m_sceneGraph);
  }

  void SetPriority(U32 priority, U32 recursive, U32 promotionOnly) override {
    CIFXMarker<Interface>::SetPriority(priority, recursive, promotionOnly);
    if (recursive != 1 || !this->m_sceneGraph) return;
    modifier_base::SetStyleShaderPriority(m_dataSource.Get(), this->m_sceneGraph, priority, promotionOnly);
  }

  // IFXModifier
  IFXRESULT AppendModifier(IFXModifier* modifier) override {
    if (!modifier) return IFX_E_NULL_ARGUMENT;
    if (!m_next) {
      m_next = IFXPtr<IFXModifier>(modifier);
      modifier->SetDataSource(m_dataSource.Get());
      return IFX_SUCCESS;
    }
    IFXPtr<IFXModifier> last = m_next;
    while (IFXPtr<IFXModifier> next = IFXPtr<IFXModifier>::Adopt(last->GetNextModifier())) last = next;
    last->SetNextModifier(modifier);
    return IFX_SUCCESS;
  }

  IFXModifier* GetNextModifier() override {
    if (m_next) m_next->AddRef();
    return m_next.Get();
  }

  // The new link is referenced before the old one is released, so setting
  // the same link again is safe.
  IFXRESULT SetNextModifier(IFXModifier* modifier) override {
    m_next = IFXPtr<IFXModifier>(modifier);
    if (!modifier) return IFX_SUCCESS;
    return modifier->SetDataSource(m_dataSource.Get());
  }

  U32 GetModifierWord() override { return m_modifierWord; }
  U32 SetModifierWord(U32 word) override { return m_modifierWord = word; }

  IFXRESULT GetSceneGraphPointer(IFXSceneGraph** out) override {
    if (!out) return IFX_E_NULL_ARGUMENT;
    *out = this->m_sceneGraph;
    return IFX_SUCCESS;
  }

  IFXBaseInterface* GetDataSource() override {
    if (m_dataSource) m_dataSource->AddRef();
    return m_dataSource.Get();
  }

  IFXRESULT SetDataSource(IFXBaseInterface* dataSource) override {
    ReplaceDataSource(dataSource);
    return IFX_SUCCESS;
  }

  // Hands the data source on down the chain; the last link clears its
  // change flags.
  IFXRESULT Update(IFXNode* node, IFXModifierParam* param) override {
    if (!m_next) {
      InvalidateDataSource();
      return IFX_SUCCESS;
    }
    m_next->SetDataSource(m_dataSource.Get());
    return m_next->Update(node, param);
  }

  // Hands the drawing on down the chain; the last link draws the data source.
  IFXRESULT Render(IFXRenderLayer* layer, IFXModel* model, IFXModifierParam* param, U32 lightCount,
                   IFXLight** lights, IFXView* view) override {
    if (!m_next) return RenderDataSource(layer, model, lightCount, lights, view);
    m_next->SetDataSource(m_dataSource.Get());
    return m_next->Render(layer, model, param, lightCount, lights, view);
  }

  IFXRESULT GetIndex(U32* index) override {
    if (!index) return IFX_E_NULL_ARGUMENT;
    *index = m_index;
    return IFX_SUCCESS;
  }

  IFXRESULT SetIndex(U32 index) override {
    m_index = index;
    return IFX_SUCCESS;
  }

  U32 GetModifierFlag() override { return m_modifierFlag; }

  // Clears the data source's change flags (the model data's flag setter
  // with 0).
  IFXRESULT InvalidateDataSource() { return modifier_base::InvalidateDataSource(m_dataSource.Get()); }

  // Draws the data source's meshes through the render layer (see
  // modifier_base::DrawDataSource).
  IFXRESULT RenderDataSource(IFXRenderLayer* layer, IFXModel* model, U32 lightCount, IFXLight** lights,
                             IFXView* view) {
    return modifier_base::DrawDataSource(m_dataSource.Get(), this->m_sceneGraph, m_shaderData.Get(), m_drawScratch,
                                         layer, model, lightCount, lights, view);
  }

 protected:
  CIFXModifier() { IFXCreateComponent(CID_CIFXShaderData, m_shaderData); }
  ~CIFXModifier() override = default;

  // The base part of every SetDataSource: the new source is referenced
  // before the old one is released.
  void ReplaceDataSource(IFXBaseInterface* dataSource) { m_dataSource = IFXPtr<IFXBaseInterface>(dataSource); }

  IFXPtr<IFXBaseInterface> m_dataSource;
  IFXPtr<IFXModifier> m_next;
  U32 m_index = 0xFFFFFFFFu;
  // The parameter block handed to shaders while drawing; null when it could
  // not be made.
  IFXPtr<IFXShaderData> m_shaderData;
  U32 m_modifierFlag = 0;
  U32 m_modifierWord = 0;
  // The mesh being drawn, for the shader data.
  modifier_base::DrawScratch m_drawScratch;
};
