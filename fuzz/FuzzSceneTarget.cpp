/*
 * Lets a scene reader run on past shaders, mesh groups and textures while checking what it hands
 * over. Adding one of these puts its name into a builder palette and gives back the entry's index.
 * Binding looks such indices up again, so the shader and the texture have to be added first. Bad
 * face indices and unknown bindings abort the process, while a null group or a wrong pixel count
 * only returns a failure code.
 */
#include "FuzzSceneTarget.h"

#include <cstdio>
#include <cstdlib>

#include "AuthorFaceRef.h"
#include "AuthorMeshDesc.h"
#include "IFXAuthorMesh.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXPalette.h"
#include "IFXPtr.h"
#include "KitString.h"
#include "SceneBuilder.h"

namespace {

// A broken promise of the reader: the fuzzer is to see it as a crash.
void Broken(const char* what, U32 first, U32 second) {
  // The text in what finishes this sentence, and its brackets name the two numbers in the order
  // they are passed.
  std::fprintf(stderr, "the reader handed over something that %s (%u, %u)\n", what, first, second);
  std::abort();
}

// Every index a face holds lies within its array.
void CheckMesh(IFXAuthorMesh& mesh, U32 meshIndex) {
  AuthorMeshDesc desc;
  // A mesh that gives no descriptor is passed over, as there are no counts to check against.
  if (IFXFAILURE(mesh.GetDescriptor(&desc))) return;
  for (U32 f = 0; f < mesh.GetFaceCount(); ++f) {
    AuthorFaceRef face;
    if (IFXFAILURE(mesh.GetFace(f, &face))) Broken("has a face it cannot give (mesh, face)", meshIndex, f);
    for (U32 c = 0; c < desc.cornersPerFace; ++c) {
      // A count of 0 means the mesh has no such array, so the index is not looked at. With 4
      // positions, 0 to 3 pass and 4 aborts.
      if (desc.positionCount != 0 && face.PositionIndex(c) >= desc.positionCount)
        Broken("names a position outside its array (mesh, face)", meshIndex, f);
      if (desc.normalCount != 0 && face.NormalIndex(c) >= desc.normalCount)
        Broken("names a normal outside its array (mesh, face)", meshIndex, f);
      // The descriptor's layer count is capped at kMaxLayers so that a larger one cannot lead past
      // the per-layer counts.
      for (U32 layer = 0; layer < desc.texCoordLayerCount && layer < AuthorMeshDesc::kMaxLayers; ++layer) {
        if (desc.texCoordCounts[layer] != 0 && face.TexCoordIndex(c, layer) >= desc.texCoordCounts[layer])
          Broken("names a texture coordinate outside its array (mesh, face)", meshIndex, f);
      }
    }
  }
}

IFXRESULT AddName(IFXPalette& palette, const std::string& name, U32* index) {
  U32 entry = 0;
  const IFXRESULT result = palette.AddByText(name.c_str(), &entry);
  // The caller's index is written only on success, and callers that don't need it may pass null.
  if (IFXSUCCESS(result) && index) *index = entry;
  return result;
}

}  // namespace

IFXRESULT FuzzSceneTarget::Write(const std::string&) { return IFX_SUCCESS; }

IFXRESULT FuzzSceneTarget::WriteDebugDump(const std::string&) { return IFX_SUCCESS; }

// A group stands in for the model node, so that later nodes can be its
// children.
IFXRESULT FuzzSceneTarget::AddModel(const NodeDesc& desc, U32) { return Builder().AddGroup(desc); }

// The material is the builder's; the shader is only its name.
IFXRESULT FuzzSceneTarget::AddShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>*,
                                     IFXPtr<IFXMaterialResource>* material) {
  // The material comes first, so a failure there leaves no name in the shader palette. The shader
  // pointer is not filled in.
  const IFXRESULT result = Builder().AddMaterial(name, nullptr, material);
  return IFXSUCCESS(result) ? AddName(*Builder().shaderPalette, name, index) : result;
}

// Both indices must name entries the reader was handed.
IFXRESULT FuzzSceneTarget::BindShaderTexture(U32 shaderIndex, IFXShaderLitTexture*, U32, U32 textureIndex,
                                             std::optional<F32>) {
  KitString name;
  // Only the result codes matter here, so both lookups share one string; either one failing is
  // enough to abort.
  if (IFXFAILURE(Builder().shaderPalette->GetName(shaderIndex, &name)) ||
      IFXFAILURE(Builder().texturePalette->GetName(textureIndex, &name)))
    Broken("binds a shader or texture it never added (shader, texture)", shaderIndex, textureIndex);
  return IFX_SUCCESS;
}

IFXRESULT FuzzSceneTarget::CompileMeshGroup(const std::string& name, IFXAuthorMeshGroup* group, IFXAuthorBones*,
                                            U32* index, IFXPtr<IFXModelResource>*) {
  if (!group) return IFX_E_NULL_ARGUMENT;
  for (U32 m = 0; m < group->GetMeshCount(); ++m) {
    // An empty slot in the group is skipped, but m still counts it, so a report names the mesh by
    // its place in the group.
    if (const auto mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(m))) CheckMesh(*mesh, m);
  }
  return AddName(*Builder().modelPalette, name, index);
}

IFXRESULT FuzzSceneTarget::AddTexture(const std::string& name, U32 width, U32 height, U32 channels,
                                      std::span<const U8> pixels, U32* index) {
  if (channels != 3 && channels != 4) return IFX_E_OUT_OF_RANGE;
  // Widening the first factor makes the whole product 64-bit. In 32 bits, 65536 by 65536 by 4
  // would wrap to 0 and match an empty span.
  if (U64{width} * height * channels != pixels.size()) return IFX_E_OUT_OF_RANGE;
  return AddName(*Builder().texturePalette, name, index);
}

// From here down the steps succeed whatever they are handed: no name or index is looked up and no
// palette changes.
IFXRESULT FuzzSceneTarget::SetModelShaders(U32, const std::string&, std::span<const U32>) { return IFX_SUCCESS; }
IFXRESULT FuzzSceneTarget::SetModelShadersOf(IFXModelResource*, const std::string&, std::span<const U32>) {
  return IFX_SUCCESS;
}
IFXRESULT FuzzSceneTarget::AddKeyFrameModifierByName(const std::string&) { return IFX_SUCCESS; }
IFXRESULT FuzzSceneTarget::AddKeyFrameModifier(IFXModelResource*) { return IFX_SUCCESS; }
IFXRESULT FuzzSceneTarget::AttachSkeletonMotionByName(const std::string&, const std::string&) { return IFX_SUCCESS; }
IFXRESULT FuzzSceneTarget::AttachSkeletonMotion(const std::string&, IFXMotionResource*) { return IFX_SUCCESS; }
IFXRESULT FuzzSceneTarget::AttachKeyFrameMotionByName(const std::string&, const std::string&) { return IFX_SUCCESS; }
IFXRESULT FuzzSceneTarget::AttachKeyFrameMotion(const std::string&, IFXMotionResource*) { return IFX_SUCCESS; }
