// The whole road behind the readers on any geometry: the bytes drive a small
// scene (shaders, a texture, mesh groups with awkward positions, degenerate,
// repeated and non-manifold faces, empty meshes, texture coordinates, bones
// and weights, model nodes) through the scene builder, the compilers, the
// progressive-mesh author and the W3D writers. A step that fails must say so
// with a failure code, and then nothing is written; a written file must read
// back with the tests' block reader, and every model resource's CLOD blocks
// must decode to its full resolution with every face it declares.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ComponentRegistry.h"
#include "FuzzKit.h"
#include "IFXAuthorBones.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXShaderLitTexture.h"
#include "SceneBuilder.h"
#include "W3dReadBack.h"

namespace fs = std::filesystem;

namespace {

// Small enough that one input runs in a few milliseconds.
constexpr U32 kMostShaders = 3;
constexpr U32 kMostResources = 3;
constexpr U32 kMostMeshes = 3;
constexpr U32 kMostPositions = 24;
constexpr U32 kMostFaces = 32;
constexpr U32 kMostBones = 4;
constexpr U32 kMostWeights = 3;

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::abort();
}

// Mostly values on a coarse grid, so that positions repeat and faces come
// out flat or degenerate; now and then a huge or tiny one, and rarely any
// float at all (NaN and infinities among them: the compiler refuses a mesh
// holding one, and a mesh of many positions would hardly ever get through).
F32 Coordinate(fuzz::ByteReader& in) {
  static constexpr F32 kAwkward[] = {1e30f, -1e30f, 3.4e38f, 1e-30f, 1.4e-45f, -0.0f, 16777217.0f, 1e7f};
  // Past the end of the input every byte is 0: plain zeros.
  const std::uint8_t kind = in.U8();
  if (kind == 255) return fuzz::AwkwardFloat(in);
  if (kind >= 247) return kAwkward[kind - 247];
  return static_cast<F32>(static_cast<std::int8_t>(in.U8())) / 8.0f;
}

void Store(F32* to, U32 count, fuzz::ByteReader& in) {
  for (U32 i = 0; i < count; ++i) to[i] = Coordinate(in);
}

struct Counts {
  U32 positions, normals, texCoords, faces;
};

// Corners of one face: mostly any, else a degenerate face, a repeat of an
// earlier one, or one more face on an earlier face's edge (non-manifold
// once three faces share it).
void PickCorners(fuzz::ByteReader& in, U32 count, U32 face, std::vector<U32>& corners) {
  U32* own = &corners[3 * face];
  const U32 kind = face == 0 ? 3 : in.U8() % 6;
  const U32* earlier = &corners[3 * in.Below(face - (face > 0 ? 1 : 0))];
  for (U32 k = 0; k < 3; ++k) own[k] = in.Below(count - 1);
  if (kind == 0) own[2] = own[in.U8() % 2];
  if (kind == 1) std::copy(earlier, earlier + 3, own);
  if (kind == 2) {
    own[0] = earlier[1];
    own[1] = earlier[0];
  }
}

IFXRESULT FillWeights(fuzz::ByteReader& in, IFXAuthorMesh& mesh, U32 positions, U32 bones) {
  IFXRESULT result = IFX_SUCCESS;
  for (U32 p = 0; p < positions && IFXSUCCESS(result); ++p) {
    const U32 count = in.Below(kMostWeights);
    result = mesh.SetWeightCount(p, count);
    for (U32 w = 0; w < count && IFXSUCCESS(result); ++w) {
      const F32 weight = in.U8() % 4 == 0 ? fuzz::AwkwardFloat(in) : static_cast<F32>(in.U8()) / 255.0f;
      result = mesh.SetWeight(p, w, static_cast<I32>(in.Below(bones - 1)), weight);
    }
  }
  return result;
}

IFXRESULT FillMesh(fuzz::ByteReader& in, IFXAuthorMesh& mesh, U32 shaders, U32 bones) {
  AuthorMeshDesc desc;
  Counts counts{};
  // Empty meshes, meshes of fewer than three positions (no face has an
  // area) and meshes without normals, which the compiler refuses, now and
  // then only (not when the input has run out).
  counts.positions = in.U8() % 16 == 15 ? in.Below(2) : 3 + in.Below(kMostPositions - 3);
  counts.faces = counts.positions == 0 || in.U8() % 16 == 15 ? 0 : 1 + in.Below(kMostFaces - 1);
  counts.normals = counts.positions == 0 || in.U8() % 16 == 15 ? 0 : 1 + in.Below(counts.positions - 1);
  counts.texCoords = in.U8() % 2 ? 1 + in.Below(counts.positions) : 0;
  desc.positionCount = counts.positions;
  desc.faceCount = counts.faces;
  desc.normalCount = counts.normals;
  desc.TexCoordLayerCount() = counts.texCoords ? 1 : 0;
  desc.TexCoordCount(0) = counts.texCoords;
  desc.hasBoneWeights = bones > 0 ? 1 : 0;
  IFXRESULT result = mesh.Allocate(&desc);
  if (IFXFAILURE(result)) return result;

  // Repeated positions are common in real files: some copy an earlier one.
  for (U32 p = 0; p < counts.positions; ++p) {
    F32* position = mesh.GetPosition(p);
    if (p > 0 && in.U8() % 3 == 0) {
      const F32* earlier = mesh.GetPosition(in.Below(p - 1));
      std::copy(earlier, earlier + 3, position);
    } else {
      Store(position, 3, in);
    }
  }
  for (U32 n = 0; n < counts.normals; ++n) Store(mesh.GetNormal(n), 3, in);
  for (U32 t = 0; t < counts.texCoords; ++t) Store(mesh.GetTexCoord(t, 0), 2, in);

  std::vector<U32> corners(3 * counts.faces);
  for (U32 f = 0; f < counts.faces; ++f) {
    PickCorners(in, counts.positions, f, corners);
    AuthorFaceRef face;
    result = mesh.GetFace(f, &face);
    if (IFXFAILURE(result)) return result;
    for (U32 k = 0; k < 3; ++k) {
      face.PositionIndex(k) = corners[3 * f + k];
      if (counts.normals) face.NormalIndex(k) = in.Below(counts.normals - 1);
      if (counts.texCoords) face.TexCoordIndex(k, 0) = in.Below(counts.texCoords - 1);
    }
    face.MaterialIndex() = in.Below(shaders);
  }
  return bones > 0 ? FillWeights(in, mesh, counts.positions, bones) : IFX_SUCCESS;
}

// Bones whose parents come before them, as the readers make them.
IFXRESULT MakeBones(fuzz::ByteReader& in, IFXPtr<IFXAuthorBones>& bones) {
  const U32 count = 1 + in.Below(kMostBones - 1);
  IFXRESULT result = IFXCreateComponent(CID_CIFXAuthorBones, bones);
  if (IFXSUCCESS(result)) result = bones->SetBoneCount(count);
  for (U32 b = 0; b < count && IFXSUCCESS(result); ++b) {
    AuthorBone* bone = bones->GetBone(b);
    if (!bone) return IFX_E_GENERAL;
    bone->parent = static_cast<I32>(in.Below(b)) - 1;
    bone->length = fuzz::AwkwardFloat(in);
    bone->displacement = Vector3{fuzz::AwkwardFloat(in), fuzz::AwkwardFloat(in), fuzz::AwkwardFloat(in)};
    if (in.U8() % 2) {
      bone->rotation.Set(fuzz::AwkwardFloat(in), fuzz::AwkwardFloat(in), fuzz::AwkwardFloat(in),
                         fuzz::AwkwardFloat(in));
    }
  }
  return result;
}

IFXRESULT AddShaders(fuzz::ByteReader& in, SceneBuilder& builder, std::vector<U32>& shaders) {
  const U32 count = 1 + in.Below(kMostShaders - 1);
  U32 texture = 0;
  bool textured = false;
  if (in.U8() % 3 == 0) {
    const U32 width = 1 + in.Below(3), height = 1 + in.Below(3), channels = 3 + in.Below(1);
    std::vector<U8> pixels(width * height * channels);
    for (U8& value : pixels) value = in.U8();
    textured = IFXSUCCESS(builder.AddTexture("picture", width, height, channels, pixels, &texture));
  }
  IFXRESULT result = IFX_SUCCESS;
  for (U32 s = 0; s < count && IFXSUCCESS(result); ++s) {
    IFXPtr<IFXShaderLitTexture> shader;
    U32 index = 0;
    result = builder.AddShader("shader" + std::to_string(s), &index, &shader, nullptr);
    if (IFXSUCCESS(result) && textured && in.U8() % 2) {
      result = shader->SetChannels(kChannelMaterial | kChannelBase);
      if (IFXSUCCESS(result)) result = shader->SetTextureID(kChannelBase, texture);
    }
    shaders.push_back(index);
  }
  return result;
}

// One compiled resource and the model nodes over it.
IFXRESULT AddResource(fuzz::ByteReader& in, SceneBuilder& builder, U32 number, const std::vector<U32>& shaders,
                      std::vector<std::string>& nodes) {
  const U32 meshes = 1 + in.Below(kMostMeshes - 1);
  IFXPtr<IFXAuthorBones> bones;
  IFXPtr<IFXAuthorMeshGroup> group;
  IFXRESULT result = in.U8() % 3 == 0 ? MakeBones(in, bones) : IFX_SUCCESS;
  const U32 boneCount = bones ? bones->GetBoneCount() : 0;
  if (IFXSUCCESS(result)) result = builder.CreateAuthorMeshGroup(meshes, &group);
  for (U32 m = 0; m < meshes && IFXSUCCESS(result); ++m) {
    const IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(m));
    result = mesh ? FillMesh(in, *mesh, static_cast<U32>(shaders.size()), boneCount) : IFX_E_GENERAL;
  }
  const std::string name = "resource" + std::to_string(number);
  U32 index = 0;
  if (IFXSUCCESS(result)) result = builder.CompileMeshGroup(name, group.Get(), bones.Get(), &index, nullptr);
  for (U32 n = 1 + in.Below(1); n > 0 && IFXSUCCESS(result); --n) {
    NodeDesc desc;
    desc.name = name + "node" + std::to_string(n);
    desc.parentName = nodes.empty() || in.U8() % 2 ? "<NULL>" : nodes[in.Below(static_cast<U32>(nodes.size()) - 1)];
    if (in.U8() % 2) desc.matrix.Translate(fuzz::AwkwardFloat(in), fuzz::AwkwardFloat(in), fuzz::AwkwardFloat(in));
    result = builder.AddModel(desc, index);
    std::vector<U32> bound;
    for (U32 s = in.Below(kMostShaders); s > 0; --s) bound.push_back(shaders[in.Below(static_cast<U32>(shaders.size()) - 1)]);
    // A list longer than the resource's meshes is cut, as the readers do.
    if (IFXSUCCESS(result) && !bound.empty()) builder.SetModelShaders(index, desc.name, bound);
    nodes.push_back(desc.name);
  }
  return result;
}

IFXRESULT BuildScene(fuzz::ByteReader& in, SceneBuilder& builder) {
  IFXRESULT result = builder.Initialize();
  if (IFXSUCCESS(result)) result = builder.ClearDefaultReflectivity();
  std::vector<U32> shaders;
  if (IFXSUCCESS(result)) result = AddShaders(in, builder, shaders);
  std::vector<std::string> nodes;
  const U32 resources = in.Below(kMostResources);
  for (U32 r = 0; r < resources && IFXSUCCESS(result); ++r) result = AddResource(in, builder, r, shaders, nodes);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteReader in(data, size);
  fuzz::PrivateFolder folder;
  const fs::path output = folder / "scene.w3d";
  IFXRESULT result = IFX_SUCCESS;
  {
    SceneBuilder builder;
    result = BuildScene(in, builder);
    if (IFXSUCCESS(result)) result = builder.Write(output.string());
  }
  std::error_code error;
  const bool written = fs::exists(output, error);
  if (IFXFAILURE(result)) {
    if (written) Fault("a failed conversion left its output");
    return 0;
  }
  if (!written) Fault("a conversion that succeeded wrote nothing");
  const std::string fault = fuzz::ReadBackW3d(output);
  if (!fault.empty()) Fault(fault);
  return 0;
}
