/*
 * Holds a skeleton as a tree of bones under a character node, with a table that finds bones by
 * index. The tree owns the bones and the table only points at them, so a change to one must be
 * matched in the other. Copies share the definition, skin and mesh with their source but have
 * bones of their own. Transform walks carry a stack of transforms down the tree and can store each
 * node's global transform, which has to be done before the skin is deformed.
 */
#include "Character.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <unordered_map>

#include "BoneNode.h"
#include "CatchNoMemory.h"
#include "TreeWalk.h"

namespace {

// Starting room only: a deeper tree makes the stack grow during a walk.
constexpr U32 kFirstTransformStack = 16;

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only a to z are folded, so other bytes, such as those of accented letters, must match exactly.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

Character::Character(SharedRef<NodeDefinition> definition, SharedRef<Skin> skin, SharedRef<MeshShare> meshes)
    : CoreNode(std::move(definition), this), m_skin(std::move(skin)), m_meshes(std::move(meshes)) {
  m_transformStack.reserve(kFirstTransformStack);
}

Character* Character::Create(Character* source) {
  SharedRef<NodeDefinition> definition;
  SharedRef<Skin> skin;
  SharedRef<MeshShare> meshes;
  if (source != nullptr) {
    definition = source->SharedDefinition();
    skin = source->m_skin;
    meshes = source->m_meshes;
  } else {
    definition = SharedRef<NodeDefinition>::Make();
    skin = SharedRef<Skin>::Make();
    meshes = SharedRef<MeshShare>::Make();
    if (!definition || !skin || !meshes) return nullptr;
  }
  // The constructor's first room for transforms may find no memory.
  std::unique_ptr<Character> character;
  CatchNoMemory([&] {
    character.reset(new (std::nothrow) Character(std::move(definition), std::move(skin), std::move(meshes)));
  });
  if (character == nullptr || source == nullptr) return character.release();
  character->CopyPose(*source);
  // On failure the half-made character is deleted here, and its destructor deletes the bones
  // copied so far.
  if (IFXFAILURE(character->CopyBonesFrom(*source))) return nullptr;
  return character.release();
}

Character::~Character() { DeleteChildren(); }

// Each source bone's copy goes under the copy of its parent, which the
// pre-order walk has made already.
IFXRESULT Character::CopyBonesFrom(Character& source) {
  return CatchNoMemory([&]() -> IFXRESULT {
    // The source itself maps to this character, so top-level bones find their parent the same way
    // as the others.
    std::unordered_map<const CoreNode*, CoreNode*> copies{{&source, this}};
    for (BoneNode* bone : BonesInPreOrder(source)) {
      const auto parent = copies.find(bone->GetParent());
      std::unique_ptr<BoneNode> made(BoneNode::CreateCopy(*bone, this));
      if (made == nullptr || IFXFAILURE(parent->second->AddChild(made.get()))) return IFX_E_NO_MEMORY;
      // Released only after AddChild has succeeded: before that a failure must delete the bone,
      // after it the tree would delete it a second time. A failing slot below therefore leaves the
      // copy to the tree.
      BoneNode* copy = made.release();  // the parent's now
      copies.emplace(bone, copy);
      const IFXRESULT placed = SetBoneSlot(bone->GetIndex(), copy);
      if (IFXFAILURE(placed)) return placed;
    }
    return IFX_SUCCESS;
  });
}

IFXRESULT Character::SetBoneSlot(I32 index, BoneNode* bone) {
  if (index < 0 || index >= kMaxBones) return IFX_E_OUT_OF_RANGE;
  if (static_cast<U32>(index) >= m_bones.size()) {
    // Indices may arrive with gaps. With 2 slots, index 5 grows the table to 6 and leaves slots 2
    // to 4 null, which GetBone returns as no bone.
    const IFXRESULT result = CatchNoMemory([&] { m_bones.resize(static_cast<U32>(index) + 1, nullptr); });
    if (IFXFAILURE(result)) return result;
  }
  m_bones[static_cast<U32>(index)] = bone;
  return IFX_SUCCESS;
}

BoneNode* Character::GetBone(I32 index) const {
  return index >= 0 && static_cast<U32>(index) < m_bones.size() ? m_bones[static_cast<U32>(index)] : nullptr;
}

BoneNode* Character::AddBone(CoreNode* parent) {
  if (parent == nullptr) parent = this;
  const I32 index = GetBoneCount();
  std::unique_ptr<BoneNode> made(BoneNode::Create(this));
  if (made == nullptr || IFXFAILURE(SetBoneSlot(index, made.get()))) return nullptr;
  if (IFXFAILURE(parent->AddChild(made.get()))) {
    // The slot was filled before the bone joined the tree. It is taken back here, or the table
    // would point at the bone that is deleted on return.
    m_bones.pop_back();
    return nullptr;
  }
  BoneNode* bone = made.release();  // the parent's now
  bone->Data().index = index;
  return bone;
}

CoreNode* Character::FindNode(const KitString& name) {
  std::vector<CoreNode*> pending{this};
  while (!pending.empty()) {
    CoreNode* node = pending.back();
    pending.pop_back();
    if (EqualIgnoringAsciiCase(node->Definition().name.View(), name.View())) return node;
    // Children are pushed from last to first so that the first is popped next: A, B, C go on as C,
    // B, A. With duplicate names the first match in pre-order wins.
    for (BoneList::Node* child = node->Children().Tail(); child != nullptr; child = child->previous) {
      pending.push_back(child->item);
    }
  }
  return nullptr;
}

void Character::ForEachNode(U32 flags, const NodeCallback& callback) {
  if (!callback) return;
  if (flags & kPostOrder) {
    WalkTree(*this, [](CoreNode&) {}, callback);
  } else {
    WalkTree(*this, callback, [](CoreNode&) {});
  }
}

// A walk cut short for want of memory leaves the stack as it found it.
void Character::UpdateTransforms(U32 flags, const TransformCallback& callback) {
  // The depth is remembered, not assumed to be zero, because a callback may start a walk inside
  // another one, whose entries must survive.
  const std::size_t depth = m_transformStack.size();
  try {
    WalkTransforms(flags, callback);
  } catch (...) {
    m_transformStack.resize(depth);
    throw;
  }
}

void Character::WalkTransforms(U32 flags, const TransformCallback& callback) {
  const bool postOrder = (flags & kPostOrder) != 0;
  const bool store = (flags & kStoreGlobal) != 0;
  m_transformStack.emplace_back();
  m_transformStack.back().SetRotation(Quaternion{});
  m_transformStack.back().Compose(Displacement(), Rotation(), Scale());
  if (!postOrder && callback) callback(*this, m_transformStack.back());
  if (store) {
    m_transformStack.back().EnsureMatrix();
    GlobalTransform() = m_transformStack.back();
  }
  WalkChildren(flags, callback);
  if (postOrder && callback) callback(*this, m_transformStack.back());
  m_transformStack.pop_back();
}

// The character's subtree, one stack entry per level; a callback may run a
// walk of its own, so the stack's top is fetched afresh after every call.
void Character::WalkChildren(U32 flags, const TransformCallback& callback) {
  const bool postOrder = (flags & kPostOrder) != 0;
  const bool store = (flags & kStoreGlobal) != 0;
  struct Frame {
    BoneNode* bone;  // null for the character
    BoneList::Node* next;
  };
  std::vector<Frame> frames{{nullptr, Children().Head()}};
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next == nullptr) {
      BoneNode* done = top.bone;
      frames.pop_back();
      // The null frame stands for the character, whose stack entry WalkTransforms pops itself.
      if (done == nullptr) continue;
      if (postOrder) {
        // Undoes the move to the tip made on the way down, so a post-order callback sees the
        // bone's base. A bone of length 2 along x goes back from 2 to 0.
        m_transformStack.back().MoveAlongAxes({-done->GetLength(), 0.0f, 0.0f});
        if (callback) callback(*done, m_transformStack.back());
      }
      m_transformStack.pop_back();
      continue;
    }
    BoneNode* child = top.next->item;
    // Advanced before the push at the end of the loop, which may move the frames and leave this
    // reference dangling.
    top.next = top.next->next;
    const TransformRecord parent = m_transformStack.back();
    m_transformStack.push_back(parent);
    m_transformStack.back().Compose(child->Displacement(), child->Rotation(), child->Scale());
    if (store) {
      m_transformStack.back().EnsureMatrix();
      child->GlobalTransform() = m_transformStack.back();
    }
    // The callback gets the stack entry itself, so a change it makes carries on to the bone's
    // children.
    if (!postOrder && callback) callback(*child, m_transformStack.back());
    // Children start at their parent's tip: under an unturned, unscaled bone of length 2 at the
    // origin, a child with no displacement begins at x = 2. This comes after the store and the
    // callback, which take the base.
    m_transformStack.back().MoveAlongAxes({child->GetLength(), 0.0f, 0.0f});
    frames.push_back({child, child->Children().Head()});
  }
}

void Character::SetReferencePose() {
  UpdateTransforms(0, [](CoreNode& node, TransformRecord& transform) {
    // The character has its own transform on the stack but gets no reference pose here.
    if (!node.IsBone()) return;
    transform.EnsureMatrix();
    NodeDefinition& definition = node.Definition();
    definition.referenceGlobal = transform;
    definition.referenceRotation = node.Rotation();
    definition.referenceDisplacement = node.Displacement();
  });
}

void Character::ResetPose() {
  ForEachNode(0, [](CoreNode& node) { node.ResetToReferencePose(); });
}

void Character::BlendPose(F32 fraction) {
  // A fraction of 1.5 becomes 1 and -0.2 becomes 0. NaN fails the comparison and also gives 0.
  const F32 t = fraction >= 0.0f ? std::min(fraction, 1.0f) : 0.0f;
  ForEachNode(kPostOrder, [t](CoreNode& node) {
    const BoneNode* bone = node.AsBone();
    if (bone != nullptr && bone->IsLinkBone()) return;
    // The result replaces the pose it was worked out from, so a second call blends the already
    // blended pose again.
    node.Displacement().Lerp(t, node.BlendDisplacement(), node.Displacement());
    node.Rotation().Slerp(t, node.BlendRotation(), node.Rotation());
    node.Scale().Lerp(t, node.BlendScale(), node.Scale());
  });
}

// Every bone lined up along its parent's axis from the parent's tip: the
// character and the top-level bones at the origin, the others at their
// reference displacement, no turn and no scale.
void Character::StraightenPose() {
  ForEachNode(0, [this](CoreNode& node) {
    const bool topLevel = &node == this || node.GetParent() == this;
    node.Displacement() = topLevel ? Vector3{} : node.Definition().referenceDisplacement;
    node.Rotation() = Quaternion{};
    node.Scale() = Vector3{1.0f, 1.0f, 1.0f};
    // The blend pose is set to the same values, so a later BlendPose has no older pose to mix in.
    node.BlendDisplacement() = node.Displacement();
    node.BlendRotation() = Quaternion{};
    node.BlendScale() = Vector3{1.0f, 1.0f, 1.0f};
  });
}

F32 Character::GetReach() {
  StraightenPose();
  UpdateTransforms(kStoreGlobal);
  Skin& skin = GetSkin();
  skin.Deform(*this, false, false);
  F32 reach = 0.0f;
  // SetMesh points both adapters at one group, so positions read from the input after Deform are
  // the deformed ones. A vertex at (3, 4, 0) gives a reach of 5; with no readable mesh the reach
  // is 0.
  if (MeshAdapter* input = skin.GetInputAdapter()) {
    for (U32 mesh = 0; mesh < input->GetMeshCount(); ++mesh) {
      if (IFXFAILURE(input->SelectMesh(mesh))) continue;
      const U32 count = input->GetVertexCount();
      const VertexWriter writer = input->GetVertexWriter();
      if (!writer.hasPositions) continue;
      for (U32 v = 0; v < count; ++v) {
        const Vector3 p = input->ReadPosition(v);
        reach = std::max(reach, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
      }
    }
  }
  // The measuring has overwritten the pose and the vertices, so both are made anew from the
  // reference pose. A pose set before the call is not brought back.
  ResetPose();
  UpdateTransforms(kStoreGlobal);
  skin.Deform(*this, false, false);
  return reach;
}

void Character::RebuildBoneTable() {
  std::vector<BoneNode*> links;
  for (BoneNode* bone : BonesInPostOrder(*this)) {
    if (bone->IsLinkBone()) links.push_back(bone);
  }
  // All links leave their parents before any is deleted. Otherwise a link below another link would
  // go with its parent's children and then be deleted again from this list.
  for (BoneNode* link : links) link->GetParent()->RemoveChild(link);
  for (BoneNode* link : links) {
    const std::unique_ptr<BoneNode> owned(link);
    owned->DeleteChildren();
  }
  // The table may still point at the deleted links, so it is emptied and filled again from the
  // bones left in the tree.
  m_bones.clear();
  for (BoneNode* bone : BonesInPostOrder(*this)) {
    std::fill(bone->Data().links.begin(), bone->Data().links.end(), -1);
    SetBoneSlot(bone->GetIndex(), bone);
  }
}

IFXRESULT Character::SetMesh(IFXMeshGroup* group, PairListTableArray* vertexMap) {
  if (group == nullptr) return IFX_E_NULL_ARGUMENT;
  // Copies made by Create hold the same share, so a mesh set on one character is set for them too.
  MeshShare& meshes = GetMeshShare();
  if (group == meshes.inputGroup && (vertexMap == nullptr || vertexMap == meshes.vertexMap)) return IFX_SUCCESS;
  // Read before ReleaseMesh, so that the test below can tell whether the vertex map has changed.
  PairListTableArray* const heldMap = meshes.vertexMap;
  meshes.ReleaseMesh();
  meshes.inputGroup = meshes.outputGroup = group;
  if (vertexMap != nullptr) meshes.vertexMap = vertexMap;
  meshes.input.SetMeshGroup(group);
  meshes.output.SetMeshGroup(group);
  GetSkin().SetAdapters(&meshes.input, &meshes.output);
  if (meshes.vertexMap == heldMap) return IFX_SUCCESS;
  const IFXRESULT adopted = AdoptVertexMap();
  // Connectors are refreshed even when adopting the map failed; the failure is still returned.
  RefreshConnectors();
  return adopted;
}

void Character::RefreshConnectors() {
  for (BoneNode* bone : BonesInPreOrder(*this)) bone->UpdateConnector();
}
