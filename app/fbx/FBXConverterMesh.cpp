// FBXConverter: meshes into model resources and model nodes with their
// shaders.

#include <cstdio>
#include <cmath>
#include <limits>

#include "ComponentRegistry.h"
#include "FBXConverter.h"
#include "FBXMeshData.h"
#include "IFXAuthorBones.h"
#include "IFXAuthorMesh.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXShaderLitTexture.h"
#include "KFbxNode.h"
#include "KFbxScene.h"
#include "Vector3.h"

namespace {

// The engine's texture channel of each texture slot of a layer.
constexpr U32 kSlotChannels[kFbxTextureSlots] = {kChannelBase, kChannelReflection, kChannelDiffuseLighting,
                                                 kChannelGloss, kChannelSpecularLighting};

// The crease angle's constant, as the converter has always used it.
constexpr double kCreasePi = 3.1415;

bool FitsU32(std::size_t count) { return count <= std::numeric_limits<U32>::max(); }

void Store(F32* out, double x, double y, double z) {
  out[0] = static_cast<F32>(x);
  out[1] = static_cast<F32>(y);
  out[2] = static_cast<F32>(z);
}

}  // namespace

IFXRESULT FBXConverter::CompileGeometry(const std::string& name, IFXAuthorMeshGroup* group, IFXAuthorBones* bones,
                                        U32* index) {
  return builder.CompileMeshGroup(name, group, bones, index, nullptr);
}

IFXRESULT FBXConverter::BindTexture(U32 shaderIndex, U32 channel, U32 textureIndex) {
  IFXPtr<IFXBaseInterface> found;
  IFXPtr<IFXShaderLitTexture> shader;
  IFXRESULT result = builder.GetShader(shaderIndex, &found);
  if (IFXSUCCESS(result)) result = found.Query(shader);
  if (IFXSUCCESS(result)) result = shader->SetTextureID(channel, textureIndex);
  // The channel is a bit, so or-ing it in keeps the channels that earlier calls switched on.
  if (IFXSUCCESS(result)) result = shader->SetChannels(shader->GetChannels() | channel);
  return result;
}

IFXRESULT FBXConverter::BindModelShaders(U32 resourceIndex, const std::string& nodeName,
                                         std::span<const U32> shaderIndices) {
  return builder.SetModelShaders(resourceIndex, nodeName, shaderIndices);
}

// 180 degrees give 3.1415 and 90 give 1.57075, a little under the true values; a more exact
// constant could change which edges count as creases.
double FBXConverter::CreaseRadians(double degrees) { return degrees / 180.0 * kCreasePi; }

// What the mesh holds that its model cannot: said once per mesh.
void FBXConverter::TellLeftOut(const std::string& name, const FBXMeshData& data) {
  if (data.CollapsedTriangles() != 0) {
    TellProblem("node \"" + platform::Printable(name) + "\": left out " +
                platform::Counted(data.CollapsedTriangles(), "triangle", "triangles") +
                " whose corners are not three different points");
  }
  if (!data.BonesLeftOut().empty()) {
    std::string bones;
    for (const std::string& bone : data.BonesLeftOut())
      bones += (bones.empty() ? "\"" : ", \"") + platform::Printable(bone) + "\"";
    TellProblem("node \"" + platform::Printable(name) + "\": left out " +
                platform::Counted(data.WeightsLeftOut(), "weight", "weights") + " of " + bones +
                ": outside the skeleton of the skin's first bone");
  }
}

// The steps depend on their order: the normals are settled before FillAuthorMesh copies them, the
// compiled resource's index goes into the model node, and BindShaders fills the table that
// BindModelShaders hands over. After a failure the remaining steps are skipped.
IFXRESULT FBXConverter::ConvertMesh(KFbxNode& node) {
  const std::string name = CutName(node.ObjectName());
  std::printf("Geometry %s\n", name.c_str());
  KFbxMesh* source = node.MeshAttribute();
  if (!source) return ConvertGroup(node);
  FBXMeshData data;
  IFXRESULT result = data.Gather(*source, creaseAngle < 0.0);
  if (IFXFAILURE(result)) {
    TellProblem("the mesh of \"" + name + "\" cannot be converted: " + data.Problem());
    PrintFailureLine();
    return result;
  }
  TellLeftOut(name, data);
  // With no triangles there is no geometry to compile, so the node goes on as a group, as it does
  // without a mesh.
  if (data.Triangles().empty()) return ConvertGroup(node);
  // With -1 the normals are rebuilt at 1 degree even if the mesh has its own; with 30 its own
  // normals stay, and a mesh without them is creased at 30 degrees.
  if (!data.HasOwnNormals() || creaseAngle < 0.0) data.ComputeCreaseNormals(CreaseRadians(std::abs(creaseAngle)));

  IFXPtr<IFXAuthorMeshGroup> group;
  IFXPtr<IFXAuthorBones> bones;
  U32 resourceIndex = 0;
  result = FillAuthorMesh(node, data, group);
  if (IFXSUCCESS(result) && !data.Bones().empty()) result = FillBones(node, data, bones);
  if (IFXSUCCESS(result)) result = CompileGeometry(name, group.Get(), bones.Get(), &resourceIndex);
  NodeDesc desc;
  if (IFXSUCCESS(result)) result = FillNodeDesc(node, desc);
  if (IFXSUCCESS(result)) {
    std::printf("Model %s\t Parent %s\n", desc.name.c_str(), desc.parentName.c_str());
    result = builder.AddModel(desc, resourceIndex);
  }
  if (IFXSUCCESS(result)) result = BindShaders(data);
  if (IFXSUCCESS(result)) result = BindModelShaders(resourceIndex, desc.name, m_shaderTable);
  // Last, because the motions are attached by name to the model node added above.
  if (IFXSUCCESS(result)) result = ConvertMotions(node, desc.name, data);
  if (IFXFAILURE(result)) PrintFailureLine();
  return result;
}

// Works in stages: the counts are checked and put in the descriptor, Allocate makes room for them,
// and only then is the content written. Points, normals and texture coordinates are separate
// arrays, and a face corner holds an index into each.
IFXRESULT FBXConverter::FillAuthorMesh(const KFbxNode& node, const FBXMeshData& data,
                                       IFXPtr<IFXAuthorMeshGroup>& group) {
  const std::vector<FbxTriangle>& triangles = data.Triangles();
  const bool hasUVs = !data.UVs().empty();
  if (!FitsU32(triangles.size()) || !FitsU32(data.ControlPoints().size()) || !FitsU32(data.Normals().size()) ||
      !FitsU32(data.UVs().size())) {
    TellProblem("the mesh of \"" + node.ObjectName() + "\" is too large");
    return IFX_E_OUT_OF_RANGE;
  }
  IFXRESULT result = builder.CreateAuthorMeshGroup(1, &group);
  IFXPtr<IFXAuthorMesh> mesh;
  if (IFXSUCCESS(result)) {
    mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(0));
    if (!mesh) result = IFX_E_NOT_SET_UP;
  }
  AuthorMeshDesc desc;
  desc.faceCount = static_cast<U32>(triangles.size());
  desc.positionCount = static_cast<U32>(data.ControlPoints().size());
  desc.normalCount = static_cast<U32>(data.Normals().size());
  desc.TexCoordLayerCount() = 1;
  // A mesh without UVs still gets one coordinate, which every face corner below refers to with
  // index 0.
  desc.TexCoordCount(0) = hasUVs ? static_cast<U32>(data.UVs().size()) : 1;
  desc.hasBoneWeights = data.HasWeights() ? 1 : 0;
  if (IFXSUCCESS(result)) result = mesh->Allocate(&desc);
  if (IFXFAILURE(result)) return result;

  for (U32 i = 0; i < desc.faceCount; ++i) {
    const FbxTriangle& triangle = triangles[i];
    AuthorFaceRef face;
    mesh->GetFace(i, &face);
    for (U32 k = 0; k < 3; ++k) {
      // Reversing the corners turns the face, not its normals.
      const std::size_t from = swapWinding ? 2 - k : k;
      // With swapWinding the corners 0, 1, 2 come from 2, 1, 0. One index serves point, normal and
      // texture coordinate, so each corner keeps its own set.
      face.PositionIndex(k) = static_cast<U32>(triangle.position[from]);
      face.NormalIndex(k) = static_cast<U32>(triangle.normal[from]);
      face.TexCoordIndex(k, 0) = hasUVs ? static_cast<U32>(triangle.uv[from]) : 0;
    }
    face.MaterialIndex() = static_cast<U32>(triangle.combination);
  }
  // The geometric offset belongs to this node's geometry alone and is not inherited by child
  // nodes, so it is worked into the points here.
  const KFbxGeometricOffset& offset = node.GeometricOffset();
  KFbxXMatrix placement;
  placement.SetTranslationRotationScaling(offset.translation, offset.rotation, offset.scaling);
  for (U32 i = 0; i < desc.positionCount; ++i) {
    const KFbxVector4 point = placement.TransformPoint(data.ControlPoints()[i]);
    Store(mesh->GetPosition(i), point.x, point.y, point.z);
  }
  // A normal is a direction, so the offset's translation must not reach it; only the rotation is
  // applied.
  KFbxXMatrix turn;
  turn.SetRotation(offset.rotation);
  for (U32 i = 0; i < desc.normalCount; ++i) {
    const KFbxVector4 normal = turn.TransformPoint(data.Normals()[i]);
    Vector3 stored{static_cast<F32>(normal.x), static_cast<F32>(normal.y), static_cast<F32>(normal.z)};
    stored.Normalize();
    Store(mesh->GetNormal(i), stored.x, stored.y, stored.z);
  }
  for (U32 i = 0; i < desc.TexCoordCount(0); ++i) {
    const KFbxVector2 uv = hasUVs ? data.UVs()[i] : KFbxVector2{};
    F32* out = mesh->GetTexCoord(i, 0);
    out[0] = static_cast<F32>(uv.u);
    out[1] = static_cast<F32>(uv.v);
  }
  if (data.HasWeights()) result = FillWeights(*mesh, data);
  return result;
}

// Sets the number of weights of a point first, then fills the slots and sums them up; the sum
// decides whether the least weight is needed. The weights are stored as they come, not scaled to a
// sum of 1.
IFXRESULT FBXConverter::FillWeights(IFXAuthorMesh& mesh, const FBXMeshData& data) {
  constexpr F32 kLeast = 0.001f;
  IFXRESULT result = IFX_SUCCESS;
  for (std::size_t p = 0; p < data.Weights().size() && IFXSUCCESS(result); ++p) {
    const std::vector<FbxWeight>& weights = data.Weights()[p];
    const U32 point = static_cast<U32>(p);
    // A point no bone weighs gets bone 0 at the least weight, so that it
    // still follows the skeleton.
    result = mesh.SetWeightCount(point, weights.empty() ? 1 : static_cast<U32>(weights.size()));
    F32 sum = 0.0f;
    for (std::size_t j = 0; j < weights.size() && IFXSUCCESS(result); ++j) {
      const F32 weight = static_cast<F32>(weights[j].weight);
      result = mesh.SetWeight(point, static_cast<U32>(j), weights[j].bone, weight);
      sum += weight;
    }
    // Also catches points whose weights add up to less than 0.001: with 0.0004 and 0.0003, slot 0
    // turns into bone 0 at 0.001 and slot 1 keeps 0.0003. The negated test lets a sum that is no
    // number count too.
    if (IFXSUCCESS(result) && !(sum >= kLeast)) result = mesh.SetWeight(point, 0, 0, kLeast);
  }
  return result;
}

// Places each bone relative to its parent: the inverse of the parent's matrix times its own. A
// bone whose parent is not in the list is placed relative to the mesh node instead, so the bone
// matrices and the mesh's global matrix have to share one space.
IFXRESULT FBXConverter::FillBones(const KFbxNode& node, const FBXMeshData& data, IFXPtr<IFXAuthorBones>& bones) {
  const std::vector<const KFbxNode*>& nodes = data.Bones();
  IFXRESULT result = IFXCreateComponent(CID_CIFXAuthorBones, bones);
  if (IFXSUCCESS(result)) result = bones->SetBoneCount(static_cast<U32>(nodes.size()));
  const KFbxXMatrix meshGlobal = node.GlobalMatrixDefaultTake();
  for (std::size_t k = 0; k < nodes.size() && IFXSUCCESS(result); ++k) {
    AuthorBone bone;
    // Cut as SampleNodeKeys cuts its track names, so a bone and its track carry the same name.
    result = bone.name.Assign(CutName(nodes[k]->ObjectName()).c_str());
    // The parent is found by node address. Without a match bone.parent keeps its initial value,
    // which has to be negative for the choice of matrix below.
    for (std::size_t j = 0; j < nodes.size(); ++j) {
      if (nodes[j] == nodes[k]->ParentNode()) {
        bone.parent = static_cast<I32>(j);
        break;
      }
    }
    const KFbxXMatrix& parent = bone.parent >= 0 ? data.BoneMatrices()[static_cast<std::size_t>(bone.parent)] : meshGlobal;
    const KFbxXMatrix local = parent.Inverse() * data.BoneMatrices()[k];
    bone.length = 0.0f;
    const KFbxVector4 at = local.Translation();
    bone.displacement = Vector3{static_cast<F32>(at.x), static_cast<F32>(at.y), static_cast<F32>(at.z)};
    const KFbxQuaternion turn = local.RotationQuaternion();
    bone.rotation.Set(static_cast<F32>(turn.w), static_cast<F32>(turn.x), static_cast<F32>(turn.y),
                      static_cast<F32>(turn.z));
    if (IFXSUCCESS(result)) result = bones->SetBone(static_cast<U32>(k), &bone);
  }
  return result;
}

// A texture's palette index by its object name, converting it when it is not
// there yet; a base texture may also be found by its file name.
bool FBXConverter::FindTextureIndex(const KFbxTexture& texture, bool base, U32& index) {
  const std::string name = CutName(texture.ObjectName());
  if (IFXSUCCESS(builder.FindTexture(name, &index))) return true;
  // The result is not looked at: the second lookup decides whether the texture is there.
  ConvertTexture(texture);
  if (IFXSUCCESS(builder.FindTexture(name, &index))) return true;
  // After a 3DS import textures are named by file, so the object name may find nothing.
  return base && IFXSUCCESS(builder.FindTexture(CutName(texture.FileName()), &index));
}

// Builds m_shaderTable anew for each mesh, one shader index per record in record order. It
// succeeds in any case: missing shaders and textures do not stop the mesh.
IFXRESULT FBXConverter::BindShaders(const FBXMeshData& data) {
  m_shaderTable.assign(data.ShaderRecords().size(), 0);
  for (std::size_t r = 0; r < data.ShaderRecords().size(); ++r) {
    const FbxShaderRecord& record = data.ShaderRecords()[r];
    U32 shader = 0;
    // A material without its shader leaves the record on the default one.
    if (record.material && IFXFAILURE(builder.FindShader(CutName(record.material->ObjectName()), &shader))) {
      // Undoes whatever the failed search may have left in the index.
      shader = 0;
    }
    for (int k = 0; k < kFbxTextureSlots; ++k) {
      const KFbxTexture* texture = record.textures[static_cast<std::size_t>(k)];
      U32 index = 0;
      // Slot 0 is the base texture, the one that may be found by file name as well. A texture that
      // is not found or not bound is passed over.
      if (texture && FindTextureIndex(*texture, k == 0, index)) BindTexture(shader, kSlotChannels[k], index);
    }
    m_shaderTable[r] = shader;
  }
  return IFX_SUCCESS;
}
