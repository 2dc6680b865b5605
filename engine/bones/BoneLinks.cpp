// Bone links: rows of extra bones beside a bone, between its parent's tip and
// its base, that take over part of its weights so that the skin bends
// smoothly there.

#include <algorithm>
#include <cmath>
#include <string>

#include "BoneNode.h"
#include "CatchNoMemory.h"
#include "Character.h"
#include "MeshAdapter.h"
#include "TreeWalk.h"

I32 BoneNode::CountLinksToMake(I32 count) const {
  if (GetParentBone() == nullptr) return 0;
  return std::max(m_data->linksEnabled ? count : m_data->linkCount, 0);
}

IFXRESULT BoneNode::CreateLinks(I32 count) {
  return CatchNoMemory([&]() -> IFXRESULT {
    BoneNode* parent = GetParentBone();
    if (parent == nullptr) return IFX_SUCCESS;
    BoneData& data = Data();
    if (data.linksEnabled) {
      data.linkCount = std::max(count, 0);
      data.linkReach = 1.5f * ((data.startJointRadii.y + data.startJointRadii.z) / 2.0f) + 0.3f * data.length;
    }
    const I32 links = std::max(data.linkCount, 0);
    Character* character = GetCharacter();
    if (links > Character::kMaxBones - character->GetBoneCount()) return IFX_E_OUT_OF_RANGE;
    data.links.assign(static_cast<U32>(links), -1);
    const std::string name(Definition().name.View());
    for (I32 i = 0; i < links; ++i) {
      BoneNode* link = character->AddBone(parent);
      if (link == nullptr) return IFX_E_NO_MEMORY;
      BoneData& linkData = link->Data();
      data.links[static_cast<U32>(i)] = linkData.index;
      linkData.linkTarget = data.index;
      linkData.isLinkBone = 1;
      const IFXRESULT named = link->Definition().name.Assign((name + " Link" + std::to_string(i)).c_str());
      if (IFXFAILURE(named)) return named;
    }
    return IFX_SUCCESS;
  });
}

namespace {

Vector3 Turned(const Quaternion& q, F32 x) {
  Vector3 out;
  q.RotateVector({x, 0.0f, 0.0f}, out);
  return out;
}

Vector3 Scaled(Vector3 v, F32 s) {
  v.Scale(s);
  return v;
}

}  // namespace

// The links spread evenly over the link reach: the first half turned like the
// connector, the second like the bone, blended towards the straight line from
// one end of the row to the other in the middle of the row; each moves from
// the reference towards the current displacement by its place in the row.
void BoneNode::PlaceLinks() {
  BoneData& data = Data();
  const I32 n = data.linkCount;
  if (n <= 0) return;
  const F32 s = data.linkReach / static_cast<F32>(n);
  const Quaternion q1 = data.workingConnectorRotation;
  const Quaternion rB = Rotation();
  const Vector3 d0 = Definition().referenceDisplacement;
  const Vector3 d1 = Displacement();
  const F32 half = static_cast<F32>(n + 2) / 2.0f;
  const Vector3 e0 = Turned(q1, (0.5f - half) * s);
  const Vector3 e1 = Turned(rB, (static_cast<F32>(n + 1) - half + 0.5f) * s);
  Character* character = GetCharacter();
  // The count may exceed the link table (it is a setting of its own): only
  // the links the table holds are placed, by the count's formulas.
  const I32 placed = static_cast<I32>(std::min<U64>(static_cast<U64>(n), data.links.size()));
  for (I32 i = 0; i < placed; ++i) {
    BoneNode* link = character->GetBone(data.links[static_cast<U32>(i)]);
    if (link == nullptr) continue;
    const F32 o = static_cast<F32>(i + 1) / static_cast<F32>(n + 1);
    const F32 m = n == 1 ? 0.0f : static_cast<F32>(i) / static_cast<F32>(n - 1);
    const F32 tent = 0.5f - std::fabs(m - 0.5f);
    const Quaternion& turn = i < n / 2 ? q1 : rB;
    const Vector3 x = Turned(turn, (static_cast<F32>(i) - 0.5f * static_cast<F32>(n) + 0.5f) * s);
    Vector3 a = Scaled(e0, 1.0f - o);
    a.Add(Scaled(e1, o));
    Vector3 displacement = d1;
    displacement.Subtract(d0);
    displacement.Scale(o);
    displacement.Add(d0);
    displacement.Add(Scaled(x, 1.0f - tent));
    displacement.Add(Scaled(a, tent));
    link->Data().length = s;
    link->Rotation().Slerp(o, q1, rB);
    displacement.Add(Turned(link->Rotation(), -0.5f * s));
    link->Displacement() = displacement;
  }
}

namespace {

bool SameVertex(const SkinWeight& a, const SkinWeight& b) { return a.vertex == b.vertex && a.mesh == b.mesh; }

// What the other records of a vertex say about record w's bone B.
struct VertexRun {
  I64 parentRecord = -1;
  bool ancestor = false;
  bool descendant = false;
  F32 laterBelowParent = 0.0f;  // S
};

VertexRun ReadRun(const Character& character, const SkinWeights& weights, U64 first, U64 end, U64 w,
                  const BoneNode& bone, const BoneNode& parent) {
  VertexRun run;
  for (U64 r = first; r < end; ++r) {
    if (r == w) continue;
    const SkinWeight& record = weights[r];
    if (record.bone == parent.GetIndex()) {
      if (run.parentRecord < 0) run.parentRecord = static_cast<I64>(r);
      continue;
    }
    const BoneNode* other = character.GetBone(record.bone);
    if (other == nullptr) continue;
    if (bone.IsDescendantOf(other)) {
      run.ancestor = true;
      continue;
    }
    if (other->IsDescendantOf(&bone)) run.descendant = true;
    if (r > w && other->IsDescendantOf(&parent)) run.laterBelowParent += record.weight;
  }
  return run;
}

// q of the split: how far the vertex's normals (its own and its duplicates')
// turn away from the bone's axis, less how far along the bone it lies.
F32 AxisFacing(Skin& skin, BoneNode& bone, const SkinWeight& record, F32 along) {
  const Vector3& radii = bone.Data().startJointRadii;
  const F32 radius = std::sqrt(radii.y * radii.y + radii.z * radii.z);
  F32 r = radius > 0.0f ? along / radius : 0.0f;
  if (!(r > 0.0f)) r = 0.0f;
  bone.GlobalTransform().EnsureMatrix();
  const Vector3 axis = bone.GlobalTransform().GetMatrix().GetColumn(0);
  F32 q = std::min(1.0f, axis.DotProduct(record.normal));
  MeshAdapter* input = skin.GetInputAdapter();
  const DuplicateLists& duplicates = skin.Duplicates();
  if (input != nullptr) {
    for (U32 node = duplicates.First(record.mesh, record.vertex); node != DuplicateLists::kEnd;
         node = duplicates.Next(node)) {
      const VertexRef& ref = duplicates.Item(node);
      if (ref.mesh < 0 || ref.vertex < 0 || IFXFAILURE(input->SelectMesh(static_cast<U32>(ref.mesh)))) continue;
      if (static_cast<U32>(ref.vertex) >= input->GetMaxVertexCount()) continue;
      q = std::min(q, axis.DotProduct(input->ReadNormal(static_cast<U32>(ref.vertex))));
    }
  }
  return std::max(q - r, 0.0f);
}

}  // namespace

// A record's slot along the row: 0 = the parent, 1..c = the links, c = the
// bone itself; the record goes to the slot it lies in and the copy to the one
// before, weighted by its place between them. Records of a vertex are the
// run of adjacent sorted records with its mesh and vertex index.
IFXRESULT Skin::DeriveLinkWeights(Character& character) {
  const U64 existing = m_weights.size();
  U64 first = 0;
  for (U64 w = 0; w < existing; ++w) {
    if (w == 0 || !SameVertex(m_weights[w - 1], m_weights[w])) first = w;
    const F32 v = m_weights[w].weight;
    if (!(v >= 0.0001f && v <= 0.9999f)) continue;
    BoneNode* bone = character.GetBone(m_weights[w].bone);
    BoneNode* parent = bone != nullptr ? bone->GetParentBone() : nullptr;
    if (parent == nullptr) continue;
    BoneData& data = bone->Data();
    const I32 c = data.linkCount;
    if (c <= 0) continue;
    U64 end = w + 1;
    while (end < existing && SameVertex(m_weights[end], m_weights[w])) ++end;
    const VertexRun run = ReadRun(character, m_weights, first, end, w, *bone, *parent);
    if (run.descendant || (run.parentRecord < 0 && !run.ancestor)) continue;

    const F32 pw = run.parentRecord >= 0 ? m_weights[static_cast<U64>(run.parentRecord)].weight : 0.0f;
    const F32 sum = run.laterBelowParent + v;
    const F32 a = sum != 0.0f ? run.laterBelowParent / sum : 0.0f;
    const F32 t = v + (1.0f - a) * pw;
    const F32 spacing = data.linkReach / static_cast<F32>(c);
    const Vector3 x = bone->GlobalTransform().InverseTransformPoint(m_weights[w].position);
    const F32 pos = x.x / spacing + static_cast<F32>(c + 1) / 2.0f;
    I32 g = 0;
    F32 f = 0.0f;
    if (spacing != 0.0f && std::isfinite(pos)) {
      g = static_cast<I32>(std::clamp(pos, 0.0f, static_cast<F32>(c)));
      f = std::clamp(pos - static_cast<F32>(g), 0.0f, 1.0f);
      if (f < 0.001f) f = 0.0f;
    }
    auto linkIndex = [&](I32 slot) {
      return static_cast<U32>(slot) < data.links.size() ? data.links[static_cast<U32>(slot)] : -1;
    };
    const I32 copyBone = g == 0 ? parent->GetIndex() : linkIndex(g - 1);
    const I32 recordBone = g < c ? linkIndex(g) : data.index;
    if (character.GetBone(copyBone) == nullptr || character.GetBone(recordBone) == nullptr) continue;

    const F32 q = run.parentRecord >= 0 ? AxisFacing(*this, *bone, m_weights[w], x.x) : 0.0f;
    const F32 split = t * (q * q);
    SkinWeight copy = m_weights[w];
    copy.bone = copyBone;
    copy.weight = (t - split) * (1.0f - f);
    const IFXRESULT appended = m_weights.Append(copy);
    if (IFXFAILURE(appended)) return appended;
    m_weights[w].bone = recordBone;
    m_weights[w].weight = (t - split) * f;
    if (run.parentRecord >= 0) m_weights[static_cast<U64>(run.parentRecord)].weight = split + a * pw;
  }
  return IFX_SUCCESS;
}

IFXRESULT Character::CreateBoneLinks(I32 linksPerBone) {
  return CatchNoMemory([&]() -> IFXRESULT {
    std::vector<BoneNode*> linked;
    for (BoneNode* bone : BonesInPostOrder(*this)) {
      const std::string_view name = bone->Definition().name.View();
      const bool sided = name.find(" R ") != std::string_view::npos || name.find(" L ") != std::string_view::npos;
      if (sided && name.find("Clavicle") == std::string_view::npos && !bone->IsLinkBone()) linked.push_back(bone);
    }
    // Refused whole before the first link is made, so that a count no table
    // can hold fails at once instead of after millions of bones.
    I64 total = 0;
    for (const BoneNode* bone : linked) total += bone->CountLinksToMake(linksPerBone);
    if (total > I64{kMaxBones} - GetBoneCount()) return IFX_E_OUT_OF_RANGE;
    IFXRESULT result = IFX_SUCCESS;
    for (BoneNode* bone : linked) {
      result = bone->CreateLinks(linksPerBone);
      if (IFXFAILURE(result)) break;
    }
    Skin& skin = GetSkin();
    const IFXRESULT split = skin.DeriveLinkWeights(*this);
    if (IFXSUCCESS(result)) result = split;
    const IFXRESULT filtered = skin.FilterWeights(*this);
    if (IFXSUCCESS(result)) result = filtered;
    PlaceLinkBones();
    UpdateTransforms(kStoreGlobal);
    for (BoneNode* bone : BonesInPostOrder(*this)) {
      for (I32 index : bone->Data().links) {
        BoneNode* link = GetBone(index);
        if (link == nullptr) continue;
        NodeDefinition& definition = link->Definition();
        definition.referenceDisplacement = link->Displacement();
        definition.referenceRotation = link->Rotation();
        definition.referenceGlobal.CopyFrom(link->GlobalTransform());
      }
    }
    skin.CacheVertices(*this);
    return result;
  });
}

void Character::PlaceLinkBones() {
  for (BoneNode* bone : BonesInPreOrder(*this)) bone->PlaceLinks();
}
