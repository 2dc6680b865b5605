/*
 * Keeps a model's data source, resolution controller and update builder together and turns a
 * factor from 0 to 1 into a mesh resolution. SetSceneGraph makes fresh model data without a
 * controller, SetDataSource builds the controller and builder from the data it is given, and
 * SetModelData takes over ones the caller made. On drawing, Render picks the factor,
 * SetResolutionFactor passes it to the controller and flags the model data, and the base class
 * then draws.
 */
#include "CIFXModelResource.h"

#include <cmath>

#include "BoundingSphere.h"
#include "CIFXModelData.h"
#include "IFXModel.h"
#include "IFXView.h"
#include "IFXMeshGroup.h"
#include "IFXModifierParam.h"
#include "IFXOutValue.h"
#include "IFXPalette.h"
#include "IFXStyle.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"

namespace {

// The parameter of the progressive-mesh generator, which a model resource
// passes over in a node's parameter chain.
inline constexpr IFXIID IID_IFXMRMGeneratorParam{"9e241df7-1faf-11d4-94dc-00a0c9a0fbae"};

// The modifier flag of a model resource.
constexpr U32 kModelResourceFlag = 1;
// The change flag of a new resolution.
constexpr U32 kResolutionChanged = 32;

}  // namespace

IFXRESULT CIFXModelResource_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXModelResource>(iid, out);
}

CIFXModelResource::CIFXModelResource() { m_modifierFlag = kModelResourceFlag; }

// The controller and builder go first because they point into meshes that letting go of the data
// source may free.
CIFXModelResource::~CIFXModelResource() {
  DropResolution();
  TakeDataSource(nullptr);
}

// Returns an empty pointer when there is no data source. Callers also read an empty result as a
// source that is not model data, so each of them has to test it before use.
IFXPtr<IFXModelData> CIFXModelResource::ModelData() {
  IFXPtr<IFXModelData> modelData;
  if (m_dataSource) IFXQuery(m_dataSource.Get(), modelData);
  return modelData;
}

void CIFXModelResource::TakeDataSource(IFXBaseInterface* dataSource) {
  // This extra reference keeps the old source alive through ReplaceDataSource, so that it can
  // still be told to forget its owner.
  IFXPtr<IFXBaseInterface> old = m_dataSource;
  ReplaceDataSource(dataSource);
  // Setting the same source again must stop here, or data still in use would lose its owner.
  if (!old || old.Get() == dataSource) return;
  IFXPtr<IFXModelData> oldData;
  if (IFXSUCCESS(IFXQuery(old.Get(), oldData))) {
    if (auto* own = dynamic_cast<CIFXModelData*>(oldData.Get())) own->ForgetOwner(AsModifier());
  }
}

// The pointers are nulled so that a later call, such as the destructor's after a failed
// SetDataSource, does not destroy them twice. The destroy functions are also called with null when
// nothing was made, so they have to accept it.
void CIFXModelResource::DropResolution() {
  DestroyResolutionUpdateBuilder(m_builder);
  m_builder = nullptr;
  DestroyResolutionController(m_controller);
  m_controller = nullptr;
}

// ---------------------------------------------------------------------------
// IFXMarker and IFXModifier

// The controller and builder point into the replaced model data's meshes:
// they go with it.
IFXRESULT CIFXModelResource::SetSceneGraph(IFXSceneGraph* sceneGraph) {
  CIFXModifier<IFXModelResource>::SetSceneGraph(sceneGraph);
  DropResolution();
  // The old data goes before the new is created, so a failed creation leaves no data source and
  // SetResolutionFactor then answers IFX_E_NOT_SET_UP.
  TakeDataSource(nullptr);
  IFXPtr<IFXModelData> modelData;
  const IFXRESULT result = IFXCreateComponent(CID_CIFXModelData, modelData);
  if (IFXFAILURE(result)) return result;
  TakeDataSource(modelData.Get());
  modelData->SetOwner(AsModifier());
  return IFX_SUCCESS;
}

// A controller at resolution 0 over the model data's meshes and records,
// and an update builder when the meshes carry an adjacency.
IFXRESULT CIFXModelResource::StartResolution(IFXModelData& modelData) {
  IFXMeshGroup* group = nullptr;
  UpdateRecordTable* records = nullptr;
  modelData.GetMeshGroup(&group);
  modelData.GetUpdateRecordGroup(&records);
  // Each member is filled as soon as its object exists, so a failure can leave a half-made pair.
  // The caller, SetDataSource, clears that with DropResolution.
  m_controller = CreateResolutionController();
  if (m_controller == nullptr) return IFX_E_NO_MEMORY;
  IFXRESULT result = m_controller->InitializeAtLowest(group, records);
  // Without an adjacency m_builder stays null: GetUpdateBuilder answers IFX_E_NOT_SET_UP while the
  // controller works as usual.
  MeshAdjacency* adjacency = group ? group->GetMeshAdjacency() : nullptr;
  if (IFXSUCCESS(result) && adjacency != nullptr) {
    m_builder = CreateResolutionUpdateBuilder();
    result = m_builder ? m_builder->Initialize(adjacency, records) : IFX_E_NO_MEMORY;
  }
  return result;
}

// Null clears the source and the resolution but still answers IFX_E_NULL_ARGUMENT. A source that
// is not model data stays set even though the answer is IFX_E_NOT_SUPPORTED.
IFXRESULT CIFXModelResource::SetDataSource(IFXBaseInterface* dataSource) {
  TakeDataSource(dataSource);
  DropResolution();
  if (dataSource == nullptr) return IFX_E_NULL_ARGUMENT;
  IFXPtr<IFXModelData> modelData = ModelData();
  IFXRESULT result = modelData ? StartResolution(*modelData) : IFX_E_NOT_SUPPORTED;
  if (IFXFAILURE(result)) {
    DropResolution();
    return result;
  }
  return modelData->SetOwner(AsModifier());
}

IFXRESULT CIFXModelResource::Update(IFXNode* node, IFXModifierParam* param) {
  IFXPtr<IFXModifierParam> next;
  void* generator = nullptr;
  if (param != nullptr && IFXSUCCESS(param->QueryInterface(IID_IFXMRMGeneratorParam, &generator))) {
    // The query serves only as a test of the parameter's kind, so the reference it added is given
    // back at once.
    static_cast<IFXBaseInterface*>(generator)->Release();
    // Adopt takes over the reference from GetNextParam; `next` must outlive the base call, because
    // param is only a plain pointer to the same object.
    next = IFXPtr<IFXModifierParam>::Adopt(param->GetNextParam());
    param = next.Get();
  }
  return CIFXModifier<IFXModelResource>::Update(node, param);
}

// A progressive-mesh generator's parameter in the chain is passed over: it
// answers no interface this system reads, so the resource's own mode and
// bias decide.
IFXRESULT CIFXModelResource::Render(IFXRenderLayer* layer, IFXModel* model, IFXModifierParam* param, U32 lightCount,
                                    IFXLight** lights, IFXView* view) {
  if (model == nullptr || view == nullptr) return IFX_E_NULL_ARGUMENT;
  IFXPtr<IFXModifierParam> next;
  void* generator = nullptr;
  if (param != nullptr && IFXSUCCESS(param->QueryInterface(IID_IFXMRMGeneratorParam, &generator))) {
    static_cast<IFXBaseInterface*>(generator)->Release();
    next = IFXPtr<IFXModifierParam>::Adopt(param->GetNextParam());
    param = next.Get();
  }
  const U32 count = m_controller ? m_controller->GetMaxResolution() : 0;
  // With no controller or a highest resolution of 0 there is nothing to choose, and the model is
  // drawn as it is.
  if (count != 0) {
    // In mode 1 the computed factor also overwrites m_resolutionFactor, so after a switch to
    // another mode the last automatic factor stays in force until a new one is set.
    const F32 factor = m_resolutionMode == 1 ? ViewFactor(*model, *view, count) : m_resolutionFactor;
    const IFXRESULT result = SetResolutionFactor(factor);
    if (IFXFAILURE(result)) return result;
  }
  return CIFXModifier<IFXModelResource>::Render(layer, model, param, lightCount, lights, view);
}

// Example in perspective: radius 2, height 600 and bias 1 give size 1200; at distance 50 with
// field of view 45 the value is 2400000 / 2250, about 1067, and a count of 2000 makes that factor
// 0.53. In the other projection an ortho height of 1000 gives 600, so factor 0.3.
F32 CIFXModelResource::ViewFactor(IFXModel& model, IFXView& view, U32 count) const {
  BoundingSphere sphere;
  model.GetOwnBoundingSphere(&sphere);
  F32 width = 0.0f, height = 0.0f;
  view.GetViewSize(&width, &height);
  const F64 size = F64{sphere.radius} * height * m_resolutionBias;
  U32 projection = 0;
  view.GetProjectionMode(&projection);
  F64 value = 0.0;
  if (projection == 0) {
    const F32* a = model.GetWorldTranslationPointer();
    const F32* b = view.GetWorldTranslationPointer();
    const F64 dx = F64{a[0]} - b[0], dy = F64{a[1]} - b[1], dz = F64{a[2]} - b[2];
    F32 fieldOfView = 0.0f;
    view.GetFieldOfView(&fieldOfView);
    // At distance 0 a positive size gives infinity, which FactorOfValue caps to factor 1, the
    // highest resolution.
    value = size * 2000.0 / (std::sqrt(dx * dx + dy * dy + dz * dz) * fieldOfView);
  } else {
    F32 orthoHeight = 0.0f;
    view.GetOrthoHeight(&orthoHeight);
    value = size * 500.0 / orthoHeight;
  }
  return FactorOfValue(value, count);
}

F32 CIFXModelResource::FactorOfValue(F64 value, U32 count) {
  if (count == 0 || !(value > 0.0)) return 0.0f;  // NaN and negatives
  // The cap keeps the result at or below 1, since SetResolutionFactor rejects more and Render
  // would then fail. With a count of 1000, value 250 gives 0.25 and value 1500 gives 1.
  if (value > count) value = count;
  return static_cast<F32>(value / count);
}

// ---------------------------------------------------------------------------
// Resolution

IFXRESULT CIFXModelResource::GetResolutionMode(I32* out) {
  return IFXCopyOut(m_resolutionMode, out);
}

// Any number is accepted, but only 1 selects the automatic choice; in every other mode Render
// applies the stored factor.
IFXRESULT CIFXModelResource::SetResolutionMode(I32 mode) {
  m_resolutionMode = mode;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelResource::GetResolutionBias(F32* out) {
  return IFXCopyOut(m_resolutionBias, out);
}

// A bias of 0 is allowed and leads the automatic mode to factor 0, the lowest resolution.
IFXRESULT CIFXModelResource::SetResolutionBias(F32 bias) {
  if (!(bias >= 0.0f)) return IFX_E_OUT_OF_RANGE;  // also NaN
  m_resolutionBias = bias;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelResource::GetResolutionCount(U32* out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_controller == nullptr) return IFX_E_NOT_SET_UP;
  *out = m_controller->GetMaxResolution();
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelResource::GetResolutionFactor(F32* out) {
  return IFXCopyOut(m_resolutionFactor, out);
}

IFXRESULT CIFXModelResource::SetResolutionFactor(F32 factor) {
  if (!(factor >= 0.0f && factor <= 1.0f)) return IFX_E_OUT_OF_RANGE;  // also NaN
  IFXPtr<IFXModelData> modelData = ModelData();
  if (!modelData) return IFX_E_NOT_SET_UP;
  m_resolutionFactor = factor;
  // Without a controller the factor is only remembered; GetResolutionFactor returns it, and Render
  // can apply it once a controller exists.
  if (m_controller == nullptr) return IFX_SUCCESS;
  // In double: a float holds counts above 2^24 only approximately, and factor
  // 1 would then miss the highest resolution.
  const F64 scaled = static_cast<F64>(m_controller->GetMaxResolution()) * static_cast<F64>(factor);
  // The cast drops the fraction: with a highest resolution of 10, factor 0.57 gives 5, and only
  // factor 1 reaches 10.
  const U32 resolution = static_cast<U32>(scaled);
  // The flag is raised only for a real change. Its value 32 is among the geometry changes
  // CIFXModifierUVGenerator tests for, so raising it on every draw would make texture coordinates
  // be generated each time.
  if (resolution != m_controller->GetResolution()) {
    modelData->AddChangeFlags(kResolutionChanged);
    m_controller->SetResolution(resolution);
  }
  return IFX_SUCCESS;
}

// The resource still owns the controller it hands out, so the pointer must not be used after a
// call that replaces the data source or the controller.
IFXRESULT CIFXModelResource::GetResolutionController(ResolutionController** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_controller == nullptr) return IFX_E_NOT_SET_UP;
  *out = m_controller;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelResource::GetUpdateBuilder(ResolutionUpdateBuilder** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_builder == nullptr) return IFX_E_NOT_SET_UP;
  *out = m_builder;
  return IFX_SUCCESS;
}

IFXRESULT CIFXModelResource::SetModelData(IFXModelData* modelData, ResolutionController* controller,
                                          ResolutionUpdateBuilder* builder) {
  TakeDataSource(modelData);
  const IFXRESULT owner = modelData ? modelData->SetOwner(AsModifier()) : IFX_SUCCESS;
  if (modelData == nullptr || controller == nullptr) return IFX_E_NULL_ARGUMENT;
  if (IFXFAILURE(owner)) return owner;
  // The comparisons let a caller pass the current controller or builder back in without having it
  // destroyed. On success the resource owns both, and the builder may be null.
  if (m_controller != controller) DestroyResolutionController(m_controller);
  if (m_builder != builder) DestroyResolutionUpdateBuilder(m_builder);
  m_controller = controller;
  m_builder = builder;
  modelData->InvalidateBounds();
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Styles

IFXRESULT CIFXModelResource::GetStylePalette(IFXPalette** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  IFXPtr<IFXModelData> modelData = ModelData();
  if (!modelData) return IFX_E_NOT_SET_UP;
  return modelData->GetStylePalette(out);
}

IFXRESULT CIFXModelResource::GetStyle(U32 index, IFXStyle** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  IFXPtr<IFXPalette> palette;
  const IFXRESULT result = GetStylePalette(palette.ReceiveTyped());
  if (IFXFAILURE(result)) return result;
  // The index goes to the palette unchecked, so its lookup decides what happens for one out of
  // range.
  return IFXReceiveAs(out, [&](void** slot) { return palette->GetResourceInterface(index, IID_IFXStyle, slot); });
}
