/*
 * Poses a model's meshes from bones, serving as either a skeleton modifier or a key-frame
 * modifier. SetSceneGraph makes the bones manager and fetches its character, on which bones,
 * weights and motions all depend, and SetDataSource then gives the manager the meshes to deform.
 * Bones and weights are authored into the character, and ResolveMotion binds named motions to the
 * bones. Update and Render take the modifier's own parameter off the chain and pass the rest, with
 * the data source, to the next modifier.
 */
#include "CIFXSkeletonModifier.h"

#include <algorithm>
#include <new>

#include "AuthorBone.h"
#include "BoneNode.h"
#include "BonesSettings.h"
#include "CatchNoMemory.h"
#include "Character.h"
#include "IFXCoreServices.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXMessageTaskManager.h"
#include "IFXMixerConstruct.h"
#include "IFXModel.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXMotionResource.h"
#include "IFXRenderLayer.h"
#include "IFXSceneGraph.h"
#include "IFXSkeletonMixer.h"
#include "IFXSkeletonModifierParam.h"
#include "List.h"
#include "MixerEntry.h"
#include "MotionMixer.h"
#include "ResolutionController.h"
#include "UpdateRecordTable.h"
#include "VertexWeightBlock.h"

using namespace bones;

namespace {

// A failure told as `meaning`, except a want of memory, which is told as such.
IFXRESULT FailureAs(IFXRESULT result, IFXRESULT meaning) { return result == IFX_E_NO_MEMORY ? result : meaning; }

// Bits 0 to 5 of an AuthorBone's flags hold the allowed and limited bits of the three axes, so the
// named flags begin at bit 6. The two Off flags are stored inverted: a record whose flags are 0
// has its links and joints enabled.
constexpr U32 kLinkFlag = 0x100;
constexpr U32 kLinksOffFlag = 0x40;
constexpr U32 kJointsOffFlag = 0x80;
constexpr U32 kLongestName = 255;
// The scene graph's debug flag that asks for the bones to be drawn.
constexpr U32 kDrawBonesFlag = 0x4000;
// Nested mixer constructs deeper than this are not followed (a construct
// that contains itself would never end).
constexpr U32 kDeepestConstruct = 64;

// At most kLongestName bytes, cut before a UTF-8 continuation byte so that
// no character is split.
U32 NameLength(std::string_view name) {
  if (name.size() <= kLongestName) return static_cast<U32>(name.size());
  // name[length] is the first byte left out. With a two-byte character at 254 and 255, byte 255 is
  // a continuation, so the length drops to 254; that byte is a lead byte, the loop stops, and the
  // character is left out whole.
  U32 length = kLongestName;
  while (length > 0 && (static_cast<U8>(name[length]) & 0xC0) == 0x80) --length;
  return length;
}

// Given to the manager by AutoWeight, which has nobody to report progress to.
void NoProgress(const char*) {}

}  // namespace

// The first of these interfaces asked for settles the mode: after a skeleton request the key-frame
// interface answers null, and the other way round. The mode must be settled before SetSceneGraph,
// which makes the key-frame bone only if it already knows the mode.
void* CIFXSkeletonModifier::QueryOther(const IFXIID& iid) {
  const bool skeleton = iid == IID_IFXSkeletonModifier || iid == IID_IFXSkeleton;
  if (!skeleton && iid != IID_IFXKeyFrameModifier) return nullptr;
  const U8 wanted = skeleton ? kSkeletonMode : kKeyFrameMode;
  if (m_mode != kUndecided && m_mode != wanted) return nullptr;
  m_mode = wanted;
  // The caller gets a bare void pointer, so each cast must pick the base that was asked for; the
  // bases of one object can lie at different addresses.
  if (iid == IID_IFXSkeleton) return static_cast<IFXSkeleton*>(this);
  if (iid == IID_IFXSkeletonModifier) return static_cast<IFXSkeletonModifier*>(this);
  return static_cast<IFXKeyFrameModifier*>(this);
}

// ---- Scene graph and data source

IFXRESULT CIFXSkeletonModifier::SetSceneGraph(IFXSceneGraph* sceneGraph) {
  // A null scene graph goes no further than the base class, and the manager stays as it was.
  // Otherwise all that can fail is fetched into locals first, so a failure there leaves the
  // earlier scheduler, motions and manager in place.
  IFXRESULT result = CIFXModifier<IFXKeyFrameModifier>::SetSceneGraph(sceneGraph);
  if (IFXFAILURE(result) || !sceneGraph) return result;
  IFXPtr<IFXCoreServices> services;
  IFXPtr<IFXScheduler> scheduler;
  IFXPtr<IFXPalette> motions;
  result = sceneGraph->GetCoreServices(services.ReceiveTyped());
  if (IFXSUCCESS(result)) result = services->GetScheduler(IID_IFXScheduler, scheduler.Receive());
  if (IFXSUCCESS(result)) result = sceneGraph->GetPalette(kMotionPalette, motions.ReceiveTyped());
  if (IFXFAILURE(result)) return result;
  std::unique_ptr<BonesManager> manager(CreateBonesManager());
  if (!manager) return IFX_E_NO_MEMORY;
  m_scheduler = scheduler;
  m_motionSource.SetPalette(motions.Get());
  m_manager = std::move(manager);
  // m_character comes from the manager and has to be fetched again whenever the manager is
  // replaced. Other methods therefore test m_manager before they use m_character.
  m_manager->GetCharacter(&m_character);
  m_characterPrepared = false;
  // Key-frame mode animates a single bone at place 0, the one MapMotionIntoEntry binds its track
  // to. A character that already has bones is left alone.
  if (m_mode == kKeyFrameMode && GetBoneCount() == 0) {
    AuthorBone key;
    key.name.Assign("key");
    key.linkTarget = 0;
    result = SetBoneInfo(0, &key);
  }
  return result;
}

IFXPtr<IFXModelData> CIFXSkeletonModifier::ModelData() {
  IFXPtr<IFXModelData> data;
  if (m_dataSource) IFXQuery(m_dataSource.Get(), data);
  return data;
}

// Null covers every lack, from no data source to a failed GetMeshGroup, so callers need only test
// the pointer.
IFXMeshGroup* CIFXSkeletonModifier::MeshGroup() {
  IFXPtr<IFXModelData> data = ModelData();
  IFXMeshGroup* group = nullptr;
  if (data && IFXFAILURE(data->GetMeshGroup(&group))) group = nullptr;
  return group;
}

IFXRESULT CIFXSkeletonModifier::SetDataSource(IFXBaseInterface* dataSource) {
  return CatchNoMemory([&]() -> IFXRESULT {
    // The reference pose is set once for each manager, at the first data source after
    // SetSceneGraph cleared the flag; later data sources skip it.
    if (m_manager && !m_characterPrepared) {
      m_character->SetReferencePose();
      m_characterPrepared = true;
    }
    ReplaceDataSource(dataSource);
    IFXMeshGroup* group = MeshGroup();
    const IFXRESULT set = group && m_manager ? m_manager->SetMeshGroup(group, nullptr) : IFX_SUCCESS;
    // Only a want of memory is reported. Other refusals by the manager still answer success, since
    // the data source itself has been replaced.
    return set == IFX_E_NO_MEMORY ? set : IFX_SUCCESS;
  });
}

// In key-frame mode the parameter is asked for its key-frame interface, and the pointer is then
// held as a skeleton parameter, so the callers handle both modes through one type.
IFXRESULT CIFXSkeletonModifier::QueryParam(IFXModifierParam* param, IFXPtr<IFXSkeletonModifierParam>& out) {
  if (m_mode == kKeyFrameMode) {
    IFXPtr<IFXKeyFrameModifierParam> keyFrame;
    const IFXRESULT result = IFXQuery(param, keyFrame);
    out = IFXPtr<IFXSkeletonModifierParam>(keyFrame.Get());
    return result;
  }
  return IFXQuery(param, out);
}

// The modifier's own parameter is taken off the chain before the rest of the
// chain is handed on.
IFXRESULT CIFXSkeletonModifier::Update(IFXNode* node, IFXModifierParam* param) {
  IFXPtr<IFXModifierParam> rest;
  if (param) {
    IFXPtr<IFXSkeletonModifierParam> mine;
    const IFXRESULT result = QueryParam(param, mine);
    if (IFXFAILURE(result)) return result;
    // GetNextParam hands over a reference, which Adopt takes without counting it again. Adding one
    // here would keep the parameter alive for good.
    rest = IFXPtr<IFXModifierParam>::Adopt(param->GetNextParam());
  }
  if (!m_next) return InvalidateDataSource();
  m_next->SetDataSource(m_dataSource.Get());
  return m_next->Update(node, rest.Get());
}

IFXRESULT CIFXSkeletonModifier::Render(IFXRenderLayer* layer, IFXModel* model, IFXModifierParam* param,
                                       U32 lightCount, IFXLight** lights, IFXView* view) {
  if (!model) return IFX_E_NULL_ARGUMENT;
  // Starts as the whole chain and is shortened only when the first parameter proves to be this
  // modifier's. One that answers IFX_E_NOT_SUPPORTED belongs to another modifier, so the chain
  // goes on uncut.
  IFXPtr<IFXModifierParam> rest(param);
  IFXPtr<IFXSkeletonModifierParam> mine;
  if (param) {
    const IFXRESULT result = QueryParam(param, mine);
    if (IFXFAILURE(result) && result != IFX_E_NOT_SUPPORTED) return result;
    if (IFXSUCCESS(result)) {
      Update(true, model, mine.Get());
      rest = IFXPtr<IFXModifierParam>::Adopt(param->GetNextParam());
    }
  }
  // A layer that cannot save its state is left as it is.
  const bool drawBones = layer && (DebugFlags() & kDrawBonesFlag) != 0 && IFXSUCCESS(layer->SaveState());
  if (drawBones) CatchNoMemory([&] { DrawBones(*layer, *model, mine.Get()); });
  IFXRESULT result = IFX_SUCCESS;
  if (!m_next) {
    result = RenderDataSource(layer, model, lightCount, lights, view);
  } else {
    // The next modifier gets the data source after the update above, so it works on meshes that
    // have already been posed.
    m_next->SetDataSource(m_dataSource.Get());
    result = m_next->Render(layer, model, rest.Get(), lightCount, lights, view);
  }
  if (drawBones) layer->RestoreState();
  return result;
}

U32 CIFXSkeletonModifier::DebugFlags() {
  U32 flags = 0;
  if (!m_sceneGraph || IFXFAILURE(m_sceneGraph->GetDebugFlags(&flags))) return 0;
  return flags;
}

// The display draws with GL calls of its own, so only on a layer that draws
// through GL; elsewhere the manager is left without a drawer. A debug display
// never fails the render: what the layer or the display answers is not
// looked at, and the caller saved the layer's state and puts it back.
void CIFXSkeletonModifier::DrawBones(IFXRenderLayer& layer, IFXModel& model, IFXSkeletonModifierParam* param) {
  layer.SetDrawMode(kRenderLines);
  layer.Disable(kRenderBlending, 0);
  Matrix4x4 matrix;
  if (IFXSUCCESS(model.GetMatrix(&matrix))) layer.SetWorldTransform(&matrix);
  // The bones drawn are those of the parameter's own manager, not of m_manager, so without a
  // parameter nothing is drawn.
  BonesManager* manager = param ? param->GetBonesManager() : nullptr;
  if (!manager) return;
  IFXPtr<IFXRenderLayer> openGL;
  SkeletonDebugDrawer* drawer = nullptr;
  if (IFXSUCCESS(layer.QueryInterface(IID_IFXRenderLayerOpenGL, openGL.Receive()))) drawer = m_drawer.Get();
  manager->SetDrawer(drawer);
  if (drawer) manager->Draw();
}

// ---- Own operations

IFXRESULT CIFXSkeletonModifier::AutoWeight(const AutoWeightRecord& record) {
  // Copies the record into the manager's settings, gives it the meshes, unpacks the weights and
  // runs it. The settings go in before the mesh group is looked for, so they stay changed even
  // when the call ends in IFX_E_NOT_SET_UP for want of meshes.
  return CatchNoMemory([&]() -> IFXRESULT {
    if (!m_manager) return IFX_E_NOT_SET_UP;
    m_manager->SetBool(kRegenerate, record.regenerate);
    m_manager->SetBool(kRemoveRogue, record.removeRogue);
    m_manager->SetBool(kSmooth, record.smooth);
    m_manager->SetBool(kBoneLinks, record.createLinks);
    m_manager->SetInteger(kLinksPerBone, record.linksPerBone);
    m_manager->SetFloat(kSmoothingAmount, record.smoothingAmount);
    m_manager->SetFloat(kToleranceScale, record.toleranceScale);
    m_manager->SetFloat(kToleranceRange, record.toleranceRange);
    m_manager->SetProgressCallback(&NoProgress);
    IFXMeshGroup* group = MeshGroup();
    if (!group) return IFX_E_NOT_SET_UP;
    DeformMeshes(group);
    IFXRESULT result = m_manager->SetMeshGroup(group, nullptr);
    if (IFXFAILURE(result)) return result;
    DeformMeshes(group);
    Skin& skin = m_character->GetSkin();
    // Run starts only when the weights could be unpacked; otherwise that failure is the answer.
    result = skin.UnpackWeights();
    if (IFXSUCCESS(result)) result = m_manager->Run();
    return result;
  });
}

U32 CIFXSkeletonModifier::GetBoneCount() {
  I32 count = 0;
  if (m_manager) m_manager->GetInteger(kBoneCount, &count);
  // A negative count is raised to 0 before the cast, which would otherwise turn -1 into 4294967295
  // bones.
  return static_cast<U32>(std::max(count, 0));
}

IFXRESULT CIFXSkeletonModifier::FindBone(const KitString& name, I32* out) {
  return CatchNoMemory([&]() -> IFXRESULT {
    if (!out) return IFX_E_NULL_ARGUMENT;
    if (!m_manager) return IFX_E_NOT_SET_UP;
    // The search writes to a local, so the caller's index changes only when the bone is found.
    I32 index = -1;
    const IFXRESULT result = m_manager->FindBone(name, &index);
    if (IFXSUCCESS(result)) *out = index;
    return result;
  });
}

U32 CIFXSkeletonModifier::AdjustParamCount(bool increment) {
  if (increment) return ++m_paramCount;
  // Stops at 0, because an unsigned count taken below it would wrap to 4294967295.
  if (m_paramCount > 0) --m_paramCount;
  return m_paramCount;
}

// Turns the scheduler's milliseconds into seconds, 1500 into 1.5, and sets them in both managers;
// an unreadable clock counts as 0. The answer is read back from m_manager rather than taken from
// the clock. Without m_manager the answer is 0, though the other manager has still been given the
// time.
F32 CIFXSkeletonModifier::GetCurrentTime(BonesManager* other) {
  U32 milliseconds = 0;
  if (!m_scheduler || IFXFAILURE(m_scheduler->GetSimulationTime(&milliseconds))) milliseconds = 0;
  const F32 seconds = static_cast<F32>(milliseconds) * 0.001f;
  if (other) other->SetFloat(kCurrentTime, seconds);
  if (!m_manager) return 0.0f;
  m_manager->SetFloat(kCurrentTime, seconds);
  F32 now = 0.0f;
  m_manager->GetFloat(kCurrentTime, &now);
  return now;
}

// Poses the meshes in the reference pose by switching four flags around one UpdateMotion call.
// Afterwards the flags get fixed values, not the ones they had: a caller that had turned root
// extraction off finds it on again.
IFXRESULT CIFXSkeletonModifier::DeformMeshes(IFXMeshGroup* group) {
  if (!group) return IFX_E_NULL_ARGUMENT;
  if (!m_manager) return IFX_E_NOT_SET_UP;
  IFXRESULT result = CatchNoMemory([&] { m_character->UpdateTransforms(Character::kStoreGlobal); });
  if (IFXFAILURE(result)) return result;
  m_manager->SetBool(kReferencePose, true);
  m_manager->SetBool(kCurrentCount, false);
  m_manager->SetBool(kExtractRootRotation, false);
  m_manager->SetBool(kExtractRootTranslation, false);
  IFXMeshGroup* output = nullptr;
  // An exception is caught here and becomes a result, so the flags below are put back even when
  // memory runs out.
  result = CatchNoMemory([&] { return m_manager->UpdateMotion(group, &output); });
  m_manager->SetBool(kReferencePose, false);
  m_manager->SetBool(kCurrentCount, true);
  m_manager->SetBool(kExtractRootTranslation, true);
  m_manager->SetBool(kExtractRootRotation, true);
  return result;
}

IFXRESULT CIFXSkeletonModifier::GetTimedTaskManager(IFXMessageTaskManager** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (!m_scheduler) return IFX_E_NOT_SET_UP;
  return m_scheduler->GetMessageTaskManager(out);
}

IFXRESULT CIFXSkeletonModifier::UpdateFromTask(IFXNode* model, IFXSkeletonModifierParam* param) {
  IFXPtr<IFXSkeletonModifierParam> mine;
  const IFXRESULT result = param ? QueryParam(param, mine) : IFX_E_NULL_ARGUMENT;
  // Without a data source nothing is updated and the call still succeeds; the answer tells only
  // whether the parameter was usable.
  if (IFXSUCCESS(result) && m_dataSource) Update(false, model, mine.Get());
  return result;
}

// ---- Full-resolution reach

F32 CIFXSkeletonModifier::GetFullResolutionValue() {
  // Raises every mesh to its full vertex count, reads the reach from the manager, then restores
  // the counts and poses the meshes again. A want of memory is told as -1, which keeps it apart
  // from a reach of 0.
  if (!m_manager) return 0.0f;
  IFXMeshGroup* group = MeshGroup();
  ResolutionController* controller = nullptr;
  // Declared out here so that the reference to the resource lasts while the controller obtained
  // from it is in use below.
  IFXPtr<IFXModelResource> resource;
  if (IFXPtr<IFXModelData> data = ModelData()) {
    IFXModifier* owner = nullptr;  // no reference is handed out
    if (IFXSUCCESS(data->GetOwner(&owner)) && owner && IFXSUCCESS(IFXQuery(owner, resource))) {
      if (IFXFAILURE(resource->GetResolutionController(&controller))) controller = nullptr;
    }
  }
  // Every mesh at its full count while the reach is measured; the counts are
  // all kept before the first changes.
  std::vector<U32> counts;
  const U32 meshCount = group ? group->GetNumMeshes() : 0;
  F32 reach = 0.0f;
  const IFXRESULT measured = CatchNoMemory([&] {
    for (U32 i = 0; i < meshCount; ++i) counts.push_back(group->GetMesh(i) ? group->GetMesh(i)->GetNumVertices() : 0);
    for (U32 i = 0; i < meshCount; ++i) {
      IFXMesh* mesh = group->GetMesh(i);
      if (!mesh) continue;
      U32 full = mesh->GetMaxNumVertices();
      MeshResolutionController* meshController = controller ? controller->GetMeshController(i) : nullptr;
      // The number of recorded changes caps the count: a mesh with room for 1000 vertices and 800
      // changes is set to 800. With no changes the full 1000 is used.
      if (meshController && meshController->GetChangeCount() > 0) {
        full = std::min(full, meshController->GetChangeCount());
      }
      mesh->SetNumVertices(full);
    }
    m_manager->GetFloat(kReach, &reach);
  });
  // If memory ran out while the counts were being collected, no mesh has been changed yet, so
  // restoring the few that were kept does no harm.
  for (U32 i = 0; i < counts.size(); ++i) {
    if (IFXMesh* mesh = group->GetMesh(i)) mesh->SetNumVertices(counts[i]);
  }
  const IFXRESULT posed = group ? DeformMeshes(group) : IFX_SUCCESS;
  return measured == IFX_E_NO_MEMORY || posed == IFX_E_NO_MEMORY ? -1.0f : reach;
}

// ---- Motions

IFXRESULT CIFXSkeletonModifier::ResolveMotion(const KitString& name, IFXSkeletonMixer* entry) {
  // The name must be in the mixer palette even for a plain motion. If a construct lies under it,
  // the construct's tree is mapped; if the palette answers with none, the same name is looked up
  // among the motions. A name without a resource gives IFX_E_NOT_SET_UP, and an unknown one
  // IFX_E_NOT_FOUND.
  return CatchNoMemory([&]() -> IFXRESULT {
    if (!entry) return IFX_E_NULL_ARGUMENT;
    MotionMixer* mixer = entry->GetMotionMixer();
    if (!mixer || !m_sceneGraph) return IFX_E_NOT_FOUND;
    IFXRESULT result = mixer->SetMotionSource(&m_motionSource);
    IFXPtr<IFXPalette> mixers;
    U32 index = 0;
    if (IFXSUCCESS(result)) result = m_sceneGraph->GetPalette(kMixerPalette, mixers.ReceiveTyped());
    if (IFXSUCCESS(result)) result = mixers->Find(&name, &index);
    if (IFXFAILURE(result)) return FailureAs(result, IFX_E_NOT_FOUND);
    IFXPtr<IFXMixerConstruct> construct;
    result = mixers->GetResourceInterface(index, IID_IFXMixerConstruct, construct.Receive());
    if (result == IFX_E_PALETTE_NO_RESOURCE) return IFX_E_NOT_SET_UP;
    if (IFXFAILURE(result)) return result;
    const KitString noBone("");
    if (construct) return MapConstruct(*entry, *construct, noBone, 0);
    IFXPalette* motions = m_motionSource.GetPalette();
    if (!motions) return IFX_E_NOT_SET_UP;
    result = motions->Find(&name, &index);
    if (IFXSUCCESS(result)) result = MapMotionIntoEntry(*entry, index, noBone);
    return IFXFAILURE(result) ? FailureAs(result, IFX_E_NOT_SET_UP) : result;
  });
}

// In key-frame mode the bone's name is ignored and the track goes to bone 0. In skeleton mode a
// bone that is found limits the motion to its subtree, and an empty name maps the whole skeleton.
IFXRESULT CIFXSkeletonModifier::MapMotionIntoEntry(IFXSkeletonMixer& entry, U32 motion, const KitString& bone) {
  const I32 index = static_cast<I32>(motion);
  if (m_mode == kKeyFrameMode) return entry.MapTrack(index, KitString(""), 0);
  I32 boneIndex = -1;
  if (bone.HasBuffer() && m_manager && IFXSUCCESS(m_manager->FindBone(bone, &boneIndex))) {
    return entry.MapSubtree(index, boneIndex);
  }
  if (bone.IsEmpty()) return entry.MapMotion(index);
  // A named bone that this skeleton lacks is not an error. MapConstruct stops at the first
  // failure, so failing here would also drop the entries that come after.
  return IFX_SUCCESS;
}

// Maps the construct's own motion first and then its entries in list order, each by a call to
// itself one level deeper. Depth starts at 0, so level 64 is still mapped and level 65 is passed
// over with success.
IFXRESULT CIFXSkeletonModifier::MapConstruct(IFXSkeletonMixer& entry, IFXMixerConstruct& construct,
                                             const KitString& bone, U32 depth) {
  if (depth > kDeepestConstruct) return IFX_SUCCESS;
  List<MixerEntry>* entries = construct.GetEntryList();
  IFXPtr<IFXMotionResource> motion = IFXPtr<IFXMotionResource>::Adopt(construct.GetMotion());
  IFXRESULT result = IFX_SUCCESS;
  // A construct with entries but no motion of its own skips this step. One with neither comes in
  // here, and the palette's answer to the search becomes its result.
  if (motion || !entries || !entries->GetAt(0)) {
    IFXPalette* motions = m_motionSource.GetPalette();
    U32 index = 0;
    KitString name;
    if (!motions) return IFX_E_NOT_SET_UP;
    result = motions->FindByResource(motion.Get(), &index);
    // The place found by resource is turned into a name and the name back into an index, so the
    // motion mapped is the one the palette finds by name.
    if (IFXSUCCESS(result)) result = motions->GetName(index, &name);
    if (IFXSUCCESS(result)) result = motions->Find(&name, &index);
    if (IFXSUCCESS(result)) result = MapMotionIntoEntry(entry, index, bone);
  }
  if (!entries) return result;
  I32 given = -1;
  const bool hasBone = bone.HasBuffer() && !bone.IsEmpty() && m_manager && IFXSUCCESS(m_manager->FindBone(bone, &given));
  ListIterator it;
  for (MixerEntry* sub = entries->SeekFirst(it); sub && IFXSUCCESS(result); sub = entries->StepForward(it)) {
    if (!sub->construct) continue;
    const KitString* name = &sub->name;
    I32 own = -1;
    // Both bones must lie on one line of descent. Given an arm, an entry for its hand is mapped at
    // the hand, and one for the spine above it at the spine, but one for a leg is skipped. An
    // entry whose bone is unknown takes the given bone instead.
    if (hasBone) {
      if (sub->name.HasBuffer() && IFXSUCCESS(m_manager->FindBone(sub->name, &own))) {
        BoneNode* a = m_character->GetBone(own);
        BoneNode* b = m_character->GetBone(given);
        if (a && b && a != b && !a->IsDescendantOf(b) && !b->IsDescendantOf(a)) continue;
      } else {
        name = &bone;
      }
    }
    result = MapConstruct(entry, *sub->construct, *name, depth + 1);
  }
  return result;
}

// ---- Bones

IFXRESULT CIFXSkeletonModifier::AttachBone(I32 index, std::unique_ptr<BoneNode> bone, const AuthorBone& record) {
  // The slot holds a plain pointer while the unique_ptr still owns the bone; ownership passes to
  // the parent only after AddChild succeeds.
  IFXRESULT result = m_character->SetBoneSlot(index, bone.get());
  if (IFXFAILURE(result)) return result;
  // A parent that is the bone itself, an empty place or outside the table
  // would leave the bone out of the tree: it goes under the root instead,
  // and the caller still hears of the fault.
  CoreNode* parent = m_character;
  IFXRESULT placed = IFX_SUCCESS;
  if (record.parent >= 0) {
    // The bone already stands in its own slot, so a record naming itself as parent would find
    // itself without this test. A parent has to be authored before its children, or they go under
    // the root.
    BoneNode* named = record.parent == index ? nullptr : m_character->GetBone(record.parent);
    if (named) {
      parent = named;
    } else {
      placed = IFX_E_ABORTED;
    }
  }
  result = parent->AddChild(bone.get());
  if (IFXFAILURE(result)) {
    // The slot is emptied before the unique_ptr deletes the bone; otherwise the table would point
    // at freed memory.
    m_character->SetBoneSlot(index, nullptr);
    return result;
  }
  bone.release();  // the parent's now
  return placed;
}

// Enters the bone in the list kept by the bone it follows. An index already there is not added
// twice, so a bone can be authored again. An entry of -1 is a free place and is used before the
// list grows: bone 9 turns {4, -1, 7} into {4, 9, 7}.
IFXRESULT CIFXSkeletonModifier::LinkBone(BoneNode* bone, I32 target) {
  BoneNode* followed = m_character->GetBone(target);
  if (!followed || followed == bone) return IFX_E_ABORTED;
  std::vector<I32>& links = followed->Data().links;
  const I32 index = bone->GetIndex();
  if (std::find(links.begin(), links.end(), index) != links.end()) return IFX_SUCCESS;
  auto empty = std::find(links.begin(), links.end(), -1);
  if (empty == links.end()) return CatchNoMemory([&] { links.push_back(index); });
  *empty = index;
  return IFX_SUCCESS;
}

// Makes the bone if its place is empty, otherwise overwrites it. The record's parent counts only
// when the bone is made; an existing bone keeps its place in the tree.
IFXRESULT CIFXSkeletonModifier::SetBoneInfo(U32 index, const AuthorBone* record) {
  if (!record) return IFX_E_NULL_ARGUMENT;
  if (!m_manager) return IFX_E_NOT_SET_UP;
  if (index >= static_cast<U32>(Character::kMaxBones)) return IFX_E_OUT_OF_RANGE;
  const I32 at = static_cast<I32>(index);
  IFXRESULT result = IFX_SUCCESS;
  BoneNode* bone = m_character->GetBone(at);
  if (!bone) {
    std::unique_ptr<BoneNode> made(BoneNode::Create(m_character));
    if (!made) return IFX_E_NO_MEMORY;
    bone = made.get();
    result = AttachBone(at, std::move(made), *record);
    // IFX_E_ABORTED means the bone is in the tree, but under the root, so the rest of the record
    // is still filled in. The first fault met is the one returned.
    if (IFXFAILURE(result) && result != IFX_E_ABORTED) return result;
  }
  BoneData& data = bone->Data();
  NodeDefinition& definition = bone->Definition();
  // Set before LinkBone, which enters this bone's index in the followed bone's list.
  data.index = at;
  data.isLinkBone = (record->flags & kLinkFlag) != 0 ? 1 : 0;
  data.linkTarget = data.isLinkBone ? record->linkTarget : -1;
  if (data.isLinkBone) {
    const IFXRESULT linked = LinkBone(bone, record->linkTarget);
    if (IFXSUCCESS(result)) result = linked;
  }
  const std::string_view name = record->name.View();
  const IFXRESULT named = definition.name.AssignBytes(name.data(), NameLength(name));
  if (IFXSUCCESS(result)) result = named;
  data.length = record->length;
  definition.referenceDisplacement = record->displacement;
  definition.referenceRotation = record->rotation;
  // The current pose starts out equal to the reference pose, so a newly authored bone stands
  // undisplaced until a motion moves it.
  bone->Displacement() = record->displacement;
  bone->Rotation() = record->rotation;
  JointConstraints& constraints = data.constraints;
  // Flag bits 0 to 2 allow rotation about x, y and z, and bits 3 to 5 limit it. Flags of 0x0B set
  // bits 0, 1 and 3: x and y may turn, and only x is limited. Limit slots 1 to 3 hold the lower
  // bounds, 4 to 6 the upper.
  for (U32 axis = 0; axis < 3; ++axis) {
    constraints.lower[axis] = record->limits[AuthorBone::LimitSlot(axis + 1)];
    constraints.upper[axis] = record->limits[AuthorBone::LimitSlot(axis + 4)];
    constraints.rotationAllowed[axis] = (record->flags >> axis) & 1;
    constraints.limited[axis] = (record->flags >> (axis + 3)) & 1;
  }
  // The order of these four is the layout of jointPoints; GetBoneInfo lists them in the same
  // order, and the two must change together.
  Vector3* joints[4] = {&data.startJointCentre, &data.endJointCentre, &data.startJointRadii, &data.endJointRadii};
  for (U32 j = 0; j < 4; ++j) *joints[j] = {record->jointPoints[j][0], record->jointPoints[j][1], 0.0f};
  data.linksEnabled = (record->flags & kLinksOffFlag) == 0 ? 1 : 0;
  data.jointsEnabled = (record->flags & kJointsOffFlag) == 0 ? 1 : 0;
  return result;
}

IFXRESULT CIFXSkeletonModifier::GetBoneInfo(U32 index, AuthorBone* record) {
  if (!record) return IFX_E_NULL_ARGUMENT;
  if (!m_manager || index >= static_cast<U32>(m_character->GetBoneCount())) return IFX_E_OUT_OF_RANGE;
  BoneNode* bone = m_character->GetBone(static_cast<I32>(index));
  if (!bone) return IFX_E_OUT_OF_RANGE;
  const BoneData& data = bone->Data();
  const NodeDefinition& definition = bone->Definition();
  BoneNode* parent = bone->GetParentBone();
  // A bone without a parent bone reports -1, which SetBoneInfo reads as being under the root.
  record->parent = parent ? parent->GetIndex() : -1;
  IFXRESULT result = record->name.Assign(&definition.name);
  record->length = data.length;
  record->displacement = definition.referenceDisplacement;
  record->rotation = definition.referenceRotation;
  const JointConstraints& constraints = data.constraints;
  U32 flags = 0;
  for (U32 axis = 0; axis < 3; ++axis) {
    record->limits[AuthorBone::LimitSlot(axis + 1)] = constraints.lower[axis];
    record->limits[AuthorBone::LimitSlot(axis + 4)] = constraints.upper[axis];
    if (constraints.rotationAllowed[axis]) flags |= 1u << axis;
    if (constraints.limited[axis]) flags |= 1u << (axis + 3);
  }
  if (!data.linksEnabled) flags |= kLinksOffFlag;
  if (!data.jointsEnabled) flags |= kJointsOffFlag;
  if (data.isLinkBone) flags |= kLinkFlag;
  record->flags = flags;
  const Vector3* joints[4] = {&data.startJointCentre, &data.endJointCentre, &data.startJointRadii,
                              &data.endJointRadii};
  for (U32 j = 0; j < 4; ++j) {
    record->jointPoints[j][0] = joints[j]->x;
    record->jointPoints[j][1] = joints[j]->y;
  }
  // The -1 kept for a bone that is no link is reported as 0, so kLinkFlag must be checked to tell
  // it from a link to bone 0.
  record->linkTarget = data.isLinkBone ? data.linkTarget : 0;
  return result;
}

// ---- Weights

VertexWeightBlock* CIFXSkeletonModifier::Store(U32 mesh) {
  // The pointer leads into a vector that SetTotalBoneWeightCount may resize, so it must not be
  // kept across that call.
  if (!m_manager) return nullptr;
  std::vector<VertexWeightBlock>& stores = m_character->GetSkin().PackedWeights();
  return mesh < stores.size() ? &stores[mesh] : nullptr;
}

// The store of a mesh the group does not have could never be read or
// deformed, and mesh + 1 would wrap for the last index.
IFXRESULT CIFXSkeletonModifier::SetTotalBoneWeightCount(U32 mesh, U32 vertexCount, U32 totalWeights) {
  // Sizes a mesh's store and has to come before its SetVertexWeights calls. A store may be sized
  // again until its first vertex record is written; after that the answer is IFX_E_ALREADY_SET_UP.
  if (!m_manager) return IFX_E_NOT_SET_UP;
  IFXMeshGroup* group = MeshGroup();
  if (!group || mesh >= group->GetNumMeshes()) return IFX_E_OUT_OF_RANGE;
  std::vector<VertexWeightBlock>& stores = m_character->GetSkin().PackedWeights();
  if (mesh < stores.size() && stores[mesh].GetHeaderCount() > 0) return IFX_E_ALREADY_SET_UP;
  return CatchNoMemory([&] {
    // Meshes skipped on the way get empty stores: setting mesh 2 first makes three.
    if (mesh >= stores.size()) stores.resize(static_cast<std::size_t>(mesh) + 1);
    const IFXRESULT result = stores[mesh].Allocate(vertexCount, totalWeights);
    m_character->SetReferencePose();
    return result;
  });
}

// Reports the room set aside for weights, not how many have been written so far.
IFXRESULT CIFXSkeletonModifier::GetTotalBoneWeightCount(U32 mesh, U32* totalWeights) {
  if (!totalWeights) return IFX_E_NULL_ARGUMENT;
  const VertexWeightBlock* store = Store(mesh);
  if (!store) return IFX_E_OUT_OF_RANGE;
  *totalWeights = store->GetWeightCount();
  return IFX_SUCCESS;
}

IFXRESULT CIFXSkeletonModifier::SetVertexWeights(U32 vertex, U32 mesh, U32 count, const U32* bones,
                                                 const F32* weights) {
  // Appends one vertex record, so within a mesh the vertices must come in rising order, each once.
  // A vertex with no weights is simply passed over and takes no record.
  return CatchNoMemory([&]() -> IFXRESULT {
    if (count == 0) return IFX_SUCCESS;
    if (!bones || !weights) return IFX_E_NULL_ARGUMENT;
    VertexWeightBlock* store = Store(mesh);
    if (!store) return IFX_E_OUT_OF_RANGE;
    // Checked before anything is written, so a refused call leaves no half
    // record behind.
    if (store->GetHeaderCount() > 0 && vertex <= store->GetLastVertex()) return IFX_E_ALREADY_SET_UP;
    // With room for 10 weights and 8 written, a call with 3 is refused because 11 exceeds 10. The
    // sum is made in 64 bits so that a huge count cannot wrap round and pass.
    if (store->GetHeaderCount() >= store->GetVertexCount() ||
        U64{store->GetEntryCount()} + count > store->GetWeightCount()) {
      return IFX_E_WRITE_ERROR;
    }
    Vector3 position;
    Vector3 normal;
    if (IFXFAILURE(m_character->GetSkin().CaptureVertex(mesh, vertex, position, normal))) {
      // A vertex that cannot be captured is still recorded, with zero position and normal, so its
      // weights are not lost.
      position = normal = Vector3{};
    }
    IFXRESULT result = store->AppendHeader(vertex, position, normal);
    for (U32 k = 0; k < count && IFXSUCCESS(result); ++k) {
      result = store->AppendEntry(weights[k], static_cast<U16>(bones[k]));
    }
    return result;
  });
}

// An unknown mesh or a vertex without a record counts as 0 weights with success, whereas
// GetVertexWeights reports both as failures.
IFXRESULT CIFXSkeletonModifier::GetVertexWeightCount(U32 vertex, U32 mesh, U32* count) {
  if (!count) return IFX_E_NULL_ARGUMENT;
  *count = 0;
  VertexWeightBlock::Group group;
  if (VertexWeightBlock* store = Store(mesh); store && store->FindVertex(vertex, group)) *count = group.count;
  return IFX_SUCCESS;
}

// The count must match the stored one exactly, so callers ask GetVertexWeightCount first and size
// both arrays by it.
IFXRESULT CIFXSkeletonModifier::GetVertexWeights(U32 vertex, U32 mesh, U32 count, U32* bones, F32* weights) {
  VertexWeightBlock* store = Store(mesh);
  if (!store) return IFX_E_OUT_OF_RANGE;
  VertexWeightBlock::Group group;
  if (!store->FindVertex(vertex, group)) return IFX_E_NOT_FOUND;
  if (count != group.count) return IFX_E_ALREADY_SET_UP;
  if (count > 0 && (!bones || !weights)) return IFX_E_NULL_ARGUMENT;
  for (U32 k = 0; k < count; ++k) {
    const VertexWeightBlock::Entry entry = store->ReadEntry(group, k);
    bones[k] = entry.bone;
    weights[k] = entry.weight;
  }
  return IFX_SUCCESS;
}

// Overwrites the entries in place, so the number of weights cannot change, and the position and
// normal taken by SetVertexWeights stay. Everything is checked before the first write, so a
// refused call alters nothing.
IFXRESULT CIFXSkeletonModifier::ReplaceVertexWeights(U32 vertex, U32 mesh, U32 count, const U32* bones,
                                                     const F32* weights) {
  if (count == 0) return IFX_E_OUT_OF_RANGE;
  if (!bones || !weights) return IFX_E_NULL_ARGUMENT;
  VertexWeightBlock* store = Store(mesh);
  if (!store) return IFX_E_OUT_OF_RANGE;
  VertexWeightBlock::Group group;
  if (!store->FindVertex(vertex, group)) return IFX_E_NOT_FOUND;
  if (count != group.count) return IFX_E_ALREADY_SET_UP;
  for (U32 k = 0; k < count; ++k) store->WriteEntry(group, k, weights[k], static_cast<U16>(bones[k]));
  return IFX_SUCCESS;
}

IFXRESULT CIFXSkeletonModifier_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXSkeletonModifier>(iid, out);
}
