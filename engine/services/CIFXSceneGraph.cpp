/*
 * Builds a scene's palettes with a usable entry 0 in each, then hands out those palettes and the
 * services around them. Initialize drives the construction: all palettes first, then one maker per
 * palette run through MakeDefaultEntry, then the particle shader, and only then are the palettes
 * released to callers. The makers pass the graph itself to the objects they create, so these can
 * call back into it. Marking and priorities start at the graph and walk the palettes entry by
 * entry. The mark counter ties this together: an object counts as marked while its stored mark
 * equals the counter.
 */
#include "CIFXSceneGraph.h"

#include <iterator>
#include <new>

#include "ComponentRegistry.h"
#include "IFXGenerator.h"
#include "IFXIdentity.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXMixerConstruct.h"
#include "IFXModelData.h"
#include "IFXMotion.h"
#include "IFXMotionResource.h"
#include "IFXNode.h"
#include "IFXOutValue.h"
#include "IFXParameterTable.h"
#include "IFXPlaneGenerator.h"
#include "IFXShaderLitTexture.h"
#include "IFXStyle.h"
#include "IFXTextureImage.h"
#include "IFXTextureObject.h"
#include "KitString.h"
#include "MeshFactory.h"
#include "NodeReferenceRegistry.h"
#include "TextureImageDesc.h"

namespace {

constexpr U32 kPaletteSize = 10;
constexpr U32 kPaletteGrowth = 0;
constexpr U32 kTextureImageKind = 5;

// A skipped entry while a palette is walked: one without resource, or an
// index that names nothing.
bool IsSkipped(IFXRESULT result) { return result == IFX_E_PALETTE_NO_RESOURCE || result == IFX_E_OUT_OF_RANGE; }

// The object's own IFXBaseInterface: the identity a palette stores, so that
// FindByResource with the object's IFXBaseInterface finds it.
IFXRESULT SetDefault(IFXPalette& palette, IFXBaseInterface* resource) {
  IFXPtr<IFXBaseInterface> identity;
  IFXRESULT result = IFXQuery(resource, identity);
  if (IFXSUCCESS(result)) result = palette.SetDefaultResource(identity.Get());
  return result;
}

IFXRESULT SetDefaultName(IFXPalette& palette, const char* text) {
  U32 index = 0;
  return palette.SetDefaultNameText(text, &index);
}

// Sets 4-byte parameters by name through the object's parameter table.
template <std::size_t N>
IFXRESULT SetParameters(IFXBaseInterface* object, const char* const (&names)[N], const U32 (&values)[N]) {
  IFXPtr<IFXParameterTable> table;
  IFXRESULT result = IFXQuery(object, table);
  // The keys are looked up in one call before a value is written, so an unknown name can stop the
  // work early. A failing SetValue ends the loop but leaves the earlier parameters set.
  U32 keys[N] = {};
  if (IFXSUCCESS(result)) result = table->FindKeys(names, N, keys);
  for (std::size_t i = 0; i < N && IFXSUCCESS(result); ++i) result = table->SetValue(keys[i], 4, &values[i]);
  return result;
}

}  // namespace

// An allocation failure leaves the pointer null instead of throwing; Initialize and GetMeshFactory
// test for it.
CIFXSceneGraph::CIFXSceneGraph() : m_meshFactory(new (std::nothrow) MeshFactory(0)) {}

CIFXSceneGraph::~CIFXSceneGraph() = default;

void CIFXSceneGraph::OnFinalRelease() {
  // The palettes go first, while the mesh factory, texture manager and core services are still
  // held, so a resource destroyed with its palette can still get them from the graph. A palette
  // already reset makes GetPalette answer IFX_E_NULL_ARGUMENT.
  for (IFXPtr<IFXPalette>& palette : m_palettes) palette.Reset();
  m_meshFactory.reset();
  NodeReferenceRegistry::NotifyDestroyed(IFXIdentityOf(this));
  m_particleShader.Reset();
  m_textureManager.Reset();
  m_coreServices.Reset();
}

// ---------------------------------------------------------------------------
// IFXMarker

IFXRESULT CIFXSceneGraph::SetSceneGraph(IFXSceneGraph*) { return IFX_SUCCESS; }

// Stamps the graph itself, then walks the palettes. A failing palette does not keep the later ones
// from being marked, and the first failure is what the caller sees; a palette not yet made counts
// as IFX_E_NOT_SET_UP.
IFXRESULT CIFXSceneGraph::Mark() {
  m_ownMark = m_currentMark;
  IFXRESULT firstFailure = IFX_SUCCESS;
  for (IFXPtr<IFXPalette>& palette : m_palettes) {
    const IFXRESULT result = palette ? MarkPalette(*palette) : IFX_E_NOT_SET_UP;
    if (IFXFAILURE(result) && IFXSUCCESS(firstFailure)) firstFailure = result;
  }
  return firstFailure;
}

// Marks every resource of the palette; a real failure ends the walk.
IFXRESULT CIFXSceneGraph::MarkPalette(IFXPalette& palette) {
  U32 index = 0;
  IFXRESULT result = palette.First(&index);
  while (IFXSUCCESS(result)) {
    IFXPtr<IFXMarker> marker;
    result = palette.GetResourceInterface(index, IID_IFXMarker, marker.Receive());
    if (IFXSUCCESS(result)) result = marker->Mark();
    // This test sees the result of Mark as well as that of the lookup, so either code from a
    // resource's own Mark is also passed over.
    if (IsSkipped(result)) result = IFX_SUCCESS;
    if (IFXFAILURE(result)) return result;
    result = palette.Next(&index);
  }
  // The walk normally ends with IFX_E_PALETTE_END, which is therefore success here.
  return result == IFX_E_PALETTE_END ? IFX_SUCCESS : result;
}

// Compares the graph's stamp with the counter. On a new graph they are 0 and 1, so the answer is
// 0; after Mark both are 1 and the answer is 1; AdvanceMark moves the counter to 2 and the answer
// is 0 again.
IFXRESULT CIFXSceneGraph::Marked(U32* marked) {
  if (!marked) return IFX_E_NULL_ARGUMENT;
  *marked = m_ownMark == m_currentMark ? 1 : 0;
  return IFX_SUCCESS;
}

U32 CIFXSceneGraph::GetPriority() { return m_priority; }

// A smaller number is the higher priority. With promotionOnly 1 a graph at 256 takes 100 but
// ignores 300; with another value it takes both. The recursion runs even when the graph kept its
// own priority, and each resource gets the same promotionOnly to decide for itself.
void CIFXSceneGraph::SetPriority(U32 priority, U32 recursive, U32 promotionOnly) {
  if (promotionOnly != 1 || priority < m_priority) m_priority = priority;
  if (recursive != 1) return;
  for (IFXPtr<IFXPalette>& palette : m_palettes) {
    if (palette) SetPaletteResourcePriorities(*palette, priority, promotionOnly);
  }
}

void CIFXSceneGraph::SetPaletteResourcePriorities(IFXPalette& palette, U32 priority, U32 promotionOnly) {
  U32 index = 0;
  IFXRESULT result = palette.First(&index);
  while (IFXSUCCESS(result)) {
    IFXPtr<IFXMarker> marker;
    result = palette.GetResourceInterface(index, IID_IFXMarker, marker.Receive());
    if (IFXSUCCESS(result)) marker->SetPriority(priority, 1, promotionOnly);
    if (IsSkipped(result)) result = IFX_SUCCESS;
    // A failure other than a skipped entry ends the walk of this palette unreported, since the
    // method has no result; SetPriority still goes on to the next palette.
    if (IFXSUCCESS(result)) result = palette.Next(&index);
  }
}

U32 CIFXSceneGraph::GetMarkerFlag() { return m_markerFlag; }

// Returns the new flag, not the one it replaces.
U32 CIFXSceneGraph::SetMarkerFlag(U32 flag) { return m_markerFlag = flag; }

// ---------------------------------------------------------------------------
// Accessors

IFXRESULT CIFXSceneGraph::GetPalette(ScenePalette palette, IFXPalette** out) {
  // Refused until Initialize has finished, so an object given the graph by a default maker cannot
  // fetch a palette from inside that call. On success the caller owns one reference and must
  // release it.
  if (!m_initialised) return IFX_E_NOT_SET_UP;
  if (palette >= kScenePaletteCount) return IFX_E_BAD_INDEX;
  if (!out || !m_palettes[palette]) return IFX_E_NULL_ARGUMENT;
  *out = m_palettes[palette].Get();
  (*out)->AddRef();
  return IFX_SUCCESS;
}

IFXRESULT CIFXSceneGraph::GetDebugFlags(U32* flags) {
  return IFXCopyOut(m_debugFlags, flags);
}

IFXRESULT CIFXSceneGraph::SetDebugFlags(U32 flags) {
  m_debugFlags = flags;
  return IFX_SUCCESS;
}

U32 CIFXSceneGraph::GetCurrentMark() { return m_currentMark; }

IFXRESULT CIFXSceneGraph::AdvanceMark() {
  // For example, 0xFFFFFFFF becomes 0, Mark stamps 0 and the counter ends at 1. The counter moves
  // on even if Mark fails, and that failure is returned.
  if (++m_currentMark != 0) return IFX_SUCCESS;
  // Wrapped: mark everything with 0 so that no object keeps an old mark that
  // the counter would meet again, then skip 0.
  const IFXRESULT result = Mark();
  ++m_currentMark;
  return result;
}

// Lends the factory without a reference: the graph stays the owner, and the pointer is dead after
// OnFinalRelease.
IFXRESULT CIFXSceneGraph::GetMeshFactory(MeshFactory** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (!m_meshFactory) return IFX_E_NOT_SET_UP;
  *out = m_meshFactory.get();
  return IFX_SUCCESS;
}

IFXRESULT CIFXSceneGraph::GetParticleShader(const IFXIID& iid, void** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (!m_particleShader) return IFX_E_NOT_SET_UP;
  // Only these four interfaces are passed on to the shader; a request for another one gets null
  // and IFX_E_NOT_SUPPORTED without the shader being asked.
  if (iid == IID_IFXBaseInterface || iid == IID_IFXShaderParticle || iid == IID_IFXShader || iid == IID_IFXMarker) {
    return m_particleShader->QueryInterface(iid, out);
  }
  *out = nullptr;
  return IFX_E_NOT_SUPPORTED;
}

IFXRESULT CIFXSceneGraph::GetCoreServices(IFXCoreServices** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (!m_coreServices) return IFX_E_NOT_SET_UP;
  *out = m_coreServices.Get();
  (*out)->AddRef();
  return IFX_SUCCESS;
}

IFXRESULT CIFXSceneGraph::GetTextureManager(IFXTextureManager** out) {
  // Depends on the manager alone and not on m_initialised, so it already answers during the rest
  // of Initialize once the default texture step has created the manager.
  if (!m_textureManager) return IFX_E_NOT_SET_UP;
  if (!out) return IFX_E_NULL_ARGUMENT;
  *out = m_textureManager.Get();
  (*out)->AddRef();
  return IFX_SUCCESS;
}

IFXRESULT CIFXSceneGraph::GetSceneOption(I32* value) {
  // Both option accessors need core services, so they stay refused after an Initialize with null
  // unless an earlier call supplied some.
  if (!m_coreServices) return IFX_E_NOT_SET_UP;
  return IFXCopyOut(m_sceneOption, value);
}

IFXRESULT CIFXSceneGraph::SetSceneOption(I32 value) {
  if (!m_coreServices) return IFX_E_NOT_SET_UP;
  m_sceneOption = value;
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Initialize

IFXRESULT CIFXSceneGraph::Initialize(IFXCoreServices* coreServices) {
  // Cleared first so that a repeated call that fails leaves GetPalette refusing, instead of
  // handing out partly built palettes.
  m_initialised = false;
  // The constructor's mesh factory is missing only for want of memory.
  if (!m_meshFactory) return IFX_E_NO_MEMORY;
  // Null keeps the services of an earlier call, if there were any.
  if (coreServices) m_coreServices = IFXPtr<IFXCoreServices>(coreServices);
  IFXRESULT result = MakePalettes();
  if (IFXFAILURE(result)) return result;

  struct DefaultStep {
    ScenePalette palette;
    IFXRESULT (CIFXSceneGraph::*make)(IFXPalette&);
  };
  static constexpr DefaultStep kSteps[] = {
      {kLightPalette, &CIFXSceneGraph::MakeDefaultLight},     {kMaterialPalette, &CIFXSceneGraph::MakeDefaultMaterial},
      {kModelPalette, &CIFXSceneGraph::MakeDefaultModel},     {kShaderPalette, &CIFXSceneGraph::MakeDefaultShader},
      {kMotionPalette, &CIFXSceneGraph::MakeDefaultMotion},   {kMixerPalette, &CIFXSceneGraph::MakeDefaultMixer},
      {kTexturePalette, &CIFXSceneGraph::MakeDefaultTexture}, {kNodePalette, &CIFXSceneGraph::MakeDefaultNode},
  };
  // Cleared for each run, or a style failure from an earlier Initialize would fail this one too.
  m_remembered = IFX_SUCCESS;
  for (const DefaultStep& step : kSteps) {
    result = MakeDefaultEntry(step.palette, step.make);
    if (IFXFAILURE(result)) return result;
  }
  // A style failure is reported only after the eight default entries were made. It still fails the
  // call, before the particle shader is made and with m_initialised false.
  if (IFXFAILURE(m_remembered)) return m_remembered;
  result = MakeParticleShader();
  if (IFXSUCCESS(result)) m_initialised = true;
  return result;
}

// Replaces each palette with a new one, stored only once it is initialised. After a failure the
// current slot is empty, the slots before it hold new palettes and those after it keep what they
// had.
IFXRESULT CIFXSceneGraph::MakePalettes() {
  for (IFXPtr<IFXPalette>& palette : m_palettes) {
    palette.Reset();
    IFXPtr<IFXPalette> made;
    IFXRESULT result = IFXCreateComponent(CID_CIFXPalette, made);
    if (IFXSUCCESS(result)) result = made->Initialize(kPaletteSize, kPaletteGrowth);
    if (IFXFAILURE(result)) return result;
    palette = made;
  }
  return IFX_SUCCESS;
}

// A default entry that cannot be made completely is taken out again, so that
// the palette holds no half-made entry 0.
IFXRESULT CIFXSceneGraph::MakeDefaultEntry(ScenePalette palette, IFXRESULT (CIFXSceneGraph::*make)(IFXPalette&)) {
  IFXPalette& target = *m_palettes[palette];
  const IFXRESULT result = (this->*make)(target);
  // The result of ClearDefault is dropped so that the caller gets the maker's own failure.
  if (IFXFAILURE(result)) target.ClearDefault();
  return result;
}

// Shows the pattern of the makers: name entry 0, create the object, give it the graph, store it.
// Each step runs only if the one before succeeded, so the first failure is carried to the end. The
// local pointer gives up its reference on return, and the palette's reference keeps the object
// alive.
IFXRESULT CIFXSceneGraph::MakeDefaultLight(IFXPalette& palette) {
  IFXRESULT result = SetDefaultName(palette, "DefaultLight");
  IFXPtr<IFXLightResource> light;
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXLightResource, light);
  if (IFXSUCCESS(result)) result = light->SetSceneGraph(this);
  if (IFXSUCCESS(result)) result = SetDefault(palette, light.Get());
  return result;
}

IFXRESULT CIFXSceneGraph::MakeDefaultMaterial(IFXPalette& palette) {
  IFXRESULT result = SetDefaultName(palette, "DefaultMaterial");
  IFXPtr<IFXMaterialResource> material;
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXMaterialResource, material);
  // The material is stored before it has its graph and transparency. If one of those steps fails,
  // MakeDefaultEntry removes the entry again.
  if (IFXSUCCESS(result)) result = SetDefault(palette, material.Get());
  if (IFXSUCCESS(result)) result = material->SetSceneGraph(this);
  if (IFXSUCCESS(result)) result = material->SetTransparent(1);
  return result;
}

IFXRESULT CIFXSceneGraph::MakeDefaultModel(IFXPalette& palette) {
  IFXRESULT result = SetDefaultName(palette, "DefaultModel");
  IFXPtr<IFXPlaneGenerator> plane;
  IFXPtr<IFXGenerator> generator;
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXPlaneGenerator, plane);
  if (IFXSUCCESS(result)) result = plane->SetSceneGraph(this);
  // The second interface of the same plane object, needed only for SetFacing.
  if (IFXSUCCESS(result)) result = plane.Query(generator);
  if (IFXSUCCESS(result)) result = generator->SetFacing(0);
  if (IFXFAILURE(result)) return result;

  // The pointer is taken over without adding a reference, so the one that came with it is released
  // at the end of this method.
  IFXPtr<IFXBaseInterface> dataSource = IFXPtr<IFXBaseInterface>::Adopt(plane->GetDataSource());
  if (!dataSource) return IFX_E_NOT_SET_UP;
  // The style chain's failure does not stop the default model.
  const IFXRESULT styleResult = MakeDefaultStyle(dataSource.Get());
  if (IFXFAILURE(styleResult) && IFXSUCCESS(m_remembered)) m_remembered = styleResult;
  return SetDefault(palette, plane.Get());
}

// Works on the style palette inside the model's data, not on one of the graph's eight. The style
// gets a single index, and a new style fills it with 0, the default entry of the shader palette.
// That entry is made in a later step, which is fine because only the number is stored here.
IFXRESULT CIFXSceneGraph::MakeDefaultStyle(IFXBaseInterface* dataSource) {
  IFXPtr<IFXModelData> modelData;
  IFXRESULT result = IFXQuery(dataSource, modelData);
  IFXPtr<IFXPalette> styles;
  IFXPtr<IFXStyle> style;
  if (IFXSUCCESS(result)) result = modelData->GetStylePalette(styles.ReceiveTyped());
  if (IFXSUCCESS(result)) result = SetDefaultName(*styles, "DefaultStyle");
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXStyle, style);
  if (IFXSUCCESS(result)) result = style->SetSize(1, this);
  if (IFXSUCCESS(result)) result = SetDefault(*styles, style.Get());
  return result;
}

IFXRESULT CIFXSceneGraph::MakeDefaultShader(IFXPalette& palette) {
  IFXRESULT result = SetDefaultName(palette, "DefaultShader");
  IFXPtr<IFXShaderLitTexture> shader;
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXShaderLitTexture, shader);
  if (IFXSUCCESS(result)) result = shader->SetSceneGraph(this);
  if (IFXSUCCESS(result)) result = SetDefault(palette, shader.Get());
  return result;
}

IFXRESULT CIFXSceneGraph::MakeDefaultMotion(IFXPalette& palette) {
  IFXRESULT result = SetDefaultName(palette, "DefaultIFXMotion");
  IFXPtr<IFXMotionResource> motion;
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXMotionResource, motion);
  if (IFXSUCCESS(result)) result = motion->SetSceneGraph(this);
  if (IFXFAILURE(result)) return result;
  // A plain pointer into the motion resource, used only while `motion` holds that resource and not
  // released here.
  IFXMotion* own = motion->GetMotion();
  if (!own) return IFX_E_NOT_SET_UP;
  // The motion's own name differs from its palette entry, which is "DefaultIFXMotion".
  own->SetName(SharedString("DefaultMotion"));
  return SetDefault(palette, motion.Get());
}

IFXRESULT CIFXSceneGraph::MakeDefaultMixer(IFXPalette& palette) {
  // The same text as the name of the motion inside the default motion resource, but here it names
  // an entry of the mixer palette, so the two do not clash.
  IFXRESULT result = SetDefaultName(palette, "DefaultMotion");
  IFXPtr<IFXMixerConstruct> mixer;
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXMixerConstruct, mixer);
  if (IFXSUCCESS(result)) result = mixer->SetSceneGraph(this);
  if (IFXSUCCESS(result)) result = SetDefault(palette, mixer.Get());
  return result;
}

// A 2 x 2 image, one diagonal white, the other pale red.
IFXRESULT CIFXSceneGraph::MakeDefaultTexture(IFXPalette& palette) {
  // Three bytes a pixel, rows without padding: 2 x 2 x 3 = 12. The pixels in order are white, red,
  // red, white.
  static constexpr U8 kPixels[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0xFF, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF};
  static constexpr const char* kObjectParameters[] = {"animated", "mipmode", "minmode", "magmode"};
  static constexpr U32 kObjectValues[] = {1, 1, 0, 0};
  static constexpr const char* kImageParameters[] = {"keepcompressed"};
  static constexpr U32 kImageValues[] = {0};

  IFXRESULT result = SetDefaultName(palette, "DefaultTexture");
  // A repeated Initialize gets a new manager; if naming or creation fails, none is left and
  // GetTextureManager answers IFX_E_NOT_SET_UP.
  m_textureManager.Reset();
  IFXPtr<IFXTextureObject> texture;
  IFXPtr<IFXMarker> marker;
  IFXPtr<IFXTextureImage> image;
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXTextureManager, m_textureManager);
  if (IFXSUCCESS(result)) result = m_textureManager->CreateTextureObject(texture.ReceiveTyped());
  if (IFXSUCCESS(result)) result = texture.Query(marker);
  // The texture object is given the graph through its IFXMarker interface, hence the query before
  // it.
  if (IFXSUCCESS(result)) result = marker->SetSceneGraph(this);
  if (IFXSUCCESS(result)) result = m_textureManager->CreateTextureImage(texture.Get(), kTextureImageKind, image.ReceiveTyped());
  // Stored before its parameters and pixels are set, so a later failure relies on MakeDefaultEntry
  // to take the entry out.
  if (IFXSUCCESS(result)) result = SetDefault(palette, texture.Get());
  if (IFXSUCCESS(result)) result = SetParameters(texture.Get(), kObjectParameters, kObjectValues);
  if (IFXSUCCESS(result)) {
    TextureImageDesc description;
    description.name.Assign("");
    description.width = 2;
    description.height = 2;
    // The size of the whole array, 12 bytes, which has to agree with the width and height above.
    description.byteSize = sizeof(kPixels);
    description.format = 3;
    result = image->SetImage(&description, kPixels);
  }
  if (IFXSUCCESS(result)) result = SetParameters(image.Get(), kImageParameters, kImageValues);
  return result;
}

IFXRESULT CIFXSceneGraph::MakeDefaultNode(IFXPalette& palette) {
  U32 index = 0;
  // The root group is entry 0 of the node palette under the name "World"; the index handed back is
  // not needed.
  IFXRESULT result = palette.SetDefaultNameText("World", &index);
  IFXPtr<IFXNode> world;
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXGroup, world);
  if (IFXSUCCESS(result)) result = world->SetSceneGraph(this);
  if (IFXSUCCESS(result)) result = SetDefault(palette, world.Get());
  return result;
}

// The particle shader lives outside the palettes. The old one is dropped first and the new one
// kept only after it has taken the graph, so a failure leaves none and GetParticleShader answers
// IFX_E_NOT_SET_UP.
IFXRESULT CIFXSceneGraph::MakeParticleShader() {
  m_particleShader.Reset();
  IFXPtr<IFXShaderParticle> particle;
  IFXRESULT result = IFXCreateComponent(CID_CIFXShaderParticle, particle);
  if (IFXSUCCESS(result)) result = particle->SetSceneGraph(this);
  if (IFXSUCCESS(result)) m_particleShader = particle;
  return result;
}

IFXRESULT CIFXSceneGraph_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXSceneGraph>(iid, out); }
