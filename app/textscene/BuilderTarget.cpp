/*
 * Passes each scene call on to one SceneBuilder and returns its result unchanged, so a failure
 * reaches the reader just as the builder gave it. Pointers, spans and out parameters go through as
 * they came, with no checks on the way. Binding a texture works instead on a shader handed out
 * earlier by AddShader and does not touch the builder. The KTQ reader shows a working order of
 * calls: it compiles a mesh group, gives the resulting index to AddModel, and then sets shaders
 * and attaches motions by the node's name.
 */
#include "BuilderTarget.h"

#include "IFXShaderLitTexture.h"
#include "SceneBuilder.h"

IFXRESULT BuilderTarget::Initialize() { return m_builder.Initialize(); }
IFXRESULT BuilderTarget::ClearDefaultReflectivity() { return m_builder.ClearDefaultReflectivity(); }
IFXRESULT BuilderTarget::WriteDebugDump(const std::string& outputPath) { return m_builder.WriteDebugDump(outputPath); }
IFXRESULT BuilderTarget::Write(const std::string& outputPath) { return m_builder.Write(outputPath); }

IFXRESULT BuilderTarget::AddModel(const NodeDesc& desc, U32 resourceIndex) {
  return m_builder.AddModel(desc, resourceIndex);
}
IFXRESULT BuilderTarget::AddLight(const NodeDesc& desc, IFXPtr<IFXLightResource>* light) {
  return m_builder.AddLight(desc, light);
}
IFXRESULT BuilderTarget::AddGroup(const NodeDesc& desc) { return m_builder.AddGroup(desc); }
IFXRESULT BuilderTarget::AddView(const NodeDesc& desc, IFXPtr<IFXView>* view) { return m_builder.AddView(desc, view); }

// The shader and material handed out here are how a caller goes on filling them: the KTQ reader
// sets colours on the material and gives the shader to BindShaderTexture.
IFXRESULT BuilderTarget::AddShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* shader,
                                   IFXPtr<IFXMaterialResource>* material) {
  return m_builder.AddShader(name, index, shader, material);
}

// The shader pointer alone is enough here, so the index stays unnamed. The steps stop at the first
// failure: if SetTextureID fails, the channel is not switched on.
IFXRESULT BuilderTarget::BindShaderTexture(U32 /*shaderIndex*/, IFXShaderLitTexture* shader, U32 channel,
                                           U32 textureIndex, std::optional<F32> blend) {
  if (!shader) return IFX_E_NULL_ARGUMENT;
  IFXRESULT result = shader->SetTextureID(channel, textureIndex);
  // Adds the channel to those already on; setting it alone would switch off textures bound before.
  // A shader at 0x10002 that gets 0x80010 ends at 0x90012.
  if (IFXSUCCESS(result)) result = shader->SetChannels(shader->GetChannels() | channel);
  // Without a blend value the channel's constant is left as it is, which is what the KTQ reader
  // asks for.
  if (IFXSUCCESS(result) && blend) result = shader->SetBlendConstant(channel, *blend);
  return result;
}

IFXRESULT BuilderTarget::CreateAuthorMeshGroup(U32 count, IFXPtr<IFXAuthorMeshGroup>* group) {
  return m_builder.CreateAuthorMeshGroup(count, group);
}
IFXRESULT BuilderTarget::CompileMeshGroup(const std::string& name, IFXAuthorMeshGroup* group, IFXAuthorBones* bones,
                                          U32* index, IFXPtr<IFXModelResource>* resource) {
  return m_builder.CompileMeshGroup(name, group, bones, index, resource);
}
IFXRESULT BuilderTarget::AddTexture(const std::string& name, U32 width, U32 height, U32 channels,
                                    std::span<const U8> pixels, U32* index) {
  return m_builder.AddTexture(name, width, height, channels, pixels, index);
}

IFXRESULT BuilderTarget::FindModelResource(const std::string& name, U32* index) {
  return m_builder.FindModelResource(name, index);
}
IFXRESULT BuilderTarget::FindShader(const std::string& name, U32* index) { return m_builder.FindShader(name, index); }
IFXRESULT BuilderTarget::FindTexture(const std::string& name, U32* index) {
  return m_builder.FindTexture(name, index);
}

IFXRESULT BuilderTarget::SetModelShaders(U32 resourceIndex, const std::string& nodeName,
                                         std::span<const U32> shaderIndices) {
  return m_builder.SetModelShaders(resourceIndex, nodeName, shaderIndices);
}
IFXRESULT BuilderTarget::SetModelShadersOf(IFXModelResource* resource, const std::string& nodeName,
                                           std::span<const U32> shaderIndices) {
  return m_builder.SetModelShadersOf(resource, nodeName, shaderIndices);
}

// The KTQ reader passes a null index and works through the motion pointer alone.
IFXRESULT BuilderTarget::AddMotion(const std::string& name, U32* index, IFXPtr<IFXMotionResource>* motion) {
  return m_builder.AddMotion(name, index, motion);
}
IFXRESULT BuilderTarget::AddKeyFrameModifierByName(const std::string& resourceName) {
  return m_builder.AddKeyFrameModifierByName(resourceName);
}
IFXRESULT BuilderTarget::AddKeyFrameModifier(IFXModelResource* resource) {
  return m_builder.AddKeyFrameModifier(resource);
}
IFXRESULT BuilderTarget::AttachSkeletonMotionByName(const std::string& nodeName, const std::string& motionName) {
  return m_builder.AttachSkeletonMotionByName(nodeName, motionName);
}
IFXRESULT BuilderTarget::AttachSkeletonMotion(const std::string& nodeName, IFXMotionResource* motion) {
  return m_builder.AttachSkeletonMotion(nodeName, motion);
}
IFXRESULT BuilderTarget::AttachKeyFrameMotionByName(const std::string& nodeName, const std::string& motionName) {
  return m_builder.AttachKeyFrameMotionByName(nodeName, motionName);
}
IFXRESULT BuilderTarget::AttachKeyFrameMotion(const std::string& nodeName, IFXMotionResource* motion) {
  return m_builder.AttachKeyFrameMotion(nodeName, motion);
}
