#pragma once
// The root of a skeleton: a node whose subtree holds the bones, with the bone
// table (bones by index), the skin that binds mesh vertices to the bones, the
// meshes it deforms, and the operations that act on the whole tree. A copy of
// a character shares the source's definitions, bone data, skin and meshes but
// has its own nodes and pose.

#include <functional>
#include <vector>

#include "CoreNode.h"
#include "MeshShare.h"
#include "Skin.h"

class BonesManager;
class IFXMeshGroup;
class PairListTableArray;

// IK settings the bones manager copies into the character before each update.
struct IKParameters {
  U8 limitStep = 0;
  F32 largestStep = 0.0f;
  U8 keepCurrentPose = 1;
  I32 iterations = 1;
};

class Character final : public CoreNode {
 public:
  // Walk flags: children before parents, and storing each node's transform as
  // its global transform.
  static constexpr U32 kPostOrder = 1;
  static constexpr U32 kStoreGlobal = 2;
  // No skeleton holds more bones than this (a bone index from a file beyond it
  // is refused).
  static constexpr I32 kMaxBones = 1 << 24;
  // The overlap search stops before the duplicate lists pass this many
  // entries (a tolerance as large as the model would link every pair).
  static constexpr U64 kMaxDuplicateEntries = U64{1} << 26;

  using NodeCallback = std::function<void(CoreNode&)>;
  using TransformCallback = std::function<void(CoreNode&, TransformRecord&)>;

  // A new character, or with a source a copy sharing the source's skeleton
  // definition, bone data, skin and meshes, with its own tree and the source's
  // current pose (not its blend pose, global transforms or IK lists). Null
  // when out of memory.
  static Character* Create(Character* source = nullptr);
  ~Character() override;

  Skin& GetSkin() const { return *m_skin; }
  MeshShare& GetMeshShare() const { return *m_meshes; }
  IKParameters& IK() { return m_ik; }
  BonesManager* GetManager() const { return m_manager; }
  void SetManager(BonesManager* manager) { m_manager = manager; }
  void* GetExternalData() const { return m_externalData; }
  void SetExternalData(void* data) { m_externalData = data; }

  // Bone table. SetBoneSlot grows the table to index + 1 (new slots empty).
  // IFX_E_OUT_OF_RANGE for an index below 0 or at kMaxBones or beyond.
  IFXRESULT SetBoneSlot(I32 index, BoneNode* bone);
  // Null outside 0 .. count - 1 and for an empty slot.
  BoneNode* GetBone(I32 index) const;
  I32 GetBoneCount() const { return static_cast<I32>(m_bones.size()); }
  // A new bone appended to the table (its data's index set) and attached
  // under `parent` (this character when null); null when out of memory.
  BoneNode* AddBone(CoreNode* parent);

  // The first node in pre-order whose name equals `name` with ASCII letters
  // compared without regard to case (the character itself included); null
  // when none does.
  CoreNode* FindNode(const KitString& name);
  // Calls the callback on every node, the character included: pre-order, or
  // post-order with kPostOrder. An empty callback visits without calling.
  void ForEachNode(U32 flags, const NodeCallback& callback);
  // The transform walk: accumulates each node's pose onto its parent's tip
  // frame, storing it as the node's global transform with kStoreGlobal, and
  // calls the callback with each node and the walk's transform at the node's
  // base.
  void UpdateTransforms(U32 flags, const TransformCallback& callback = {});

  // The current pose becomes the reference pose, with each bone's reference
  // global transform.
  void SetReferencePose();
  // Every node's current and blend pose := its reference pose.
  void ResetPose();
  // Mixes the blend pose into the current pose: current := (1 - t) blend +
  // t current, t the fraction clamped to 0..1 (anything not >= 0 counts as
  // 0); link bones keep their pose.
  void BlendPose(F32 fraction);
  // The largest distance from the origin of a vertex of the skinned meshes
  // with the skeleton straightened; the bones end in their reference pose.
  F32 GetReach();
  // Takes the link bones out of the tree (destroying them and emptying their
  // slots in every bone's link table) and rebuilds the table from the bones
  // left, each at its data's index.
  void RebuildBoneTable();

  // Hands the mesh group (required) and optionally a vertex map to the skin.
  // IFX_E_NULL_ARGUMENT without a group; otherwise the result of adopting a
  // new vertex map.
  IFXRESULT SetMesh(IFXMeshGroup* group, PairListTableArray* vertexMap);
  // Sizes the author-vertex table and the skin's duplicate lists to the
  // input meshes and, from the vertex map held in the mesh share, records
  // every render copy's author vertex and lists each later copy as a
  // duplicate of the first. IFX_E_OUT_OF_RANGE for a copy outside the meshes
  // (what was written before it stays), IFX_E_NO_MEMORY.
  IFXRESULT AdoptVertexMap();
  // The vertex map's first render copy of the author vertex that (mesh,
  // vertex) is a copy of. IFX_E_NOT_SET_UP without a vertex map,
  // IFX_E_BAD_INDEX for a vertex outside the author-vertex table or an
  // author vertex the map does not list, IFX_E_NULL_ARGUMENT.
  IFXRESULT GetFirstCopy(I32 mesh, I32 vertex, I32* outMesh, I32* outVertex) const;

  // Automatic weighting of the skin from the bone geometry: merges the
  // render copies and the vertices within tolerance scale x tolerance range
  // of each other, filters the records, then as asked regenerates them from
  // bone proximity, removes rogue weights and smooths them, and caches the
  // reference vertices; each stage reports its text. IFX_E_NOT_SET_UP when
  // the mesh group has no meshes (nothing reported), the failure of "Adopt
  // VertexMap", IFX_E_NO_MEMORY (the run ends where it failed).
  IFXRESULT AutoWeight(bool regenerate, bool removeRogue, bool smooth, F32 smoothingAmount, F32 toleranceScale,
                       F32 toleranceRange);
  // Clears weighting on the bone chosen as the top of the spine: the first
  // bone (in index order) whose 12-byte name ends in "Spine3", else the last
  // one ending in "Spine2".
  void SelectTopSpine();
  // Links as duplicates every two vertices of the input meshes closer than
  // `tolerance` (and closer than it along z); nothing for a tolerance below
  // 0. IFX_E_NO_MEMORY; IFX_E_OUT_OF_RANGE when the lists would pass
  // `maxEntries` (the pairs linked so far stay).
  IFXRESULT FindOverlap(F32 tolerance, U64 maxEntries = kMaxDuplicateEntries);
  // The entry limit AutoWeight gives the overlap search (kMaxDuplicateEntries
  // unless set), and whether the last search stopped there.
  void SetOverlapLimit(U64 entries) { m_overlapLimit = entries; }
  U64 GetOverlapLimit() const { return m_overlapLimit; }
  bool OverlapStopped() const { return m_overlapStopped; }

  // Declares an IK chain: `end` becomes an effector of itself and of each
  // ancestor up to, not including, `base` (up to and including the
  // character when `base` is not an ancestor). IFX_E_NULL_ARGUMENT,
  // IFX_E_NO_MEMORY (the lists extended so far stay).
  IFXRESULT AddIKChain(BoneNode* end, BoneNode* base);
  // One IK update: each bone with effectors, children first, turns towards
  // its effectors' targets within its step and joint limits, for the
  // iteration count of the IK parameters; then the link bones are placed.
  void SolveIK();

  // Every bone's connector from the stored global transforms.
  void RefreshConnectors();
  // Link bones for every bone named with " R " or " L " (not "Clavicle", not
  // itself a link), their weights, places and reference poses.
  // IFX_E_NO_MEMORY when a link or a record cannot be made;
  // IFX_E_OUT_OF_RANGE, before anything is made, when the links would take
  // the bone table past kMaxBones.
  IFXRESULT CreateBoneLinks(I32 linksPerBone);
  // Every bone's links placed for the current pose.
  void PlaceLinkBones();

 private:
  Character(SharedRef<NodeDefinition> definition, SharedRef<Skin> skin, SharedRef<MeshShare> meshes);
  IFXRESULT CopyBonesFrom(Character& source);
  void WalkTransforms(U32 flags, const TransformCallback& callback);
  void WalkChildren(U32 flags, const TransformCallback& callback);
  void StraightenPose();
  IFXRESULT RunWeightingStages(bool regenerate, bool removeRogue, bool smooth, F32 smoothingAmount,
                               F32 toleranceScale, F32 toleranceRange);
  void SolveIKStep(BoneNode& bone);

  SharedRef<Skin> m_skin;
  std::vector<TransformRecord> m_transformStack;
  std::vector<BoneNode*> m_bones;
  IKParameters m_ik;
  SharedRef<MeshShare> m_meshes;
  void* m_externalData = nullptr;
  BonesManager* m_manager = nullptr;
  U64 m_overlapLimit = kMaxDuplicateEntries;
  bool m_overlapStopped = false;
};
