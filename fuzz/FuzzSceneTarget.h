#pragma once
// The text scene readers' target for fuzzing: the real scene builder for
// everything it builds today, and stand-ins for the steps whose engine parts
// are still missing (shaders, compiling a mesh group, making a texture, model
// nodes on a compiled resource, writing), so that a reader goes on past them as it
// will in the program. A stand-in checks what it is handed the way the real
// step has to (a texture's pixel count, every author mesh's face indices
// within its arrays) and puts the name into its palette, so the reader's
// lookups find it.

#include "BuilderTarget.h"

class FuzzSceneTarget final : public BuilderTarget {
 public:
  explicit FuzzSceneTarget(SceneBuilder& builder) : BuilderTarget(builder) {}

  IFXRESULT Write(const std::string& outputPath) override;
  IFXRESULT WriteDebugDump(const std::string& outputPath) override;
  IFXRESULT AddModel(const NodeDesc& desc, U32 resourceIndex) override;
  IFXRESULT AddShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* shader,
                      IFXPtr<IFXMaterialResource>* material) override;
  IFXRESULT BindShaderTexture(U32 shaderIndex, IFXShaderLitTexture* shader, U32 channel, U32 textureIndex,
                              std::optional<F32> blend) override;
  IFXRESULT CompileMeshGroup(const std::string& name, IFXAuthorMeshGroup* group, IFXAuthorBones* bones, U32* index,
                             IFXPtr<IFXModelResource>* resource) override;
  IFXRESULT AddTexture(const std::string& name, U32 width, U32 height, U32 channels, std::span<const U8> pixels,
                       U32* index) override;
  IFXRESULT SetModelShaders(U32 resourceIndex, const std::string& nodeName,
                            std::span<const U32> shaderIndices) override;
  IFXRESULT SetModelShadersOf(IFXModelResource* resource, const std::string& nodeName,
                              std::span<const U32> shaderIndices) override;
  IFXRESULT AddKeyFrameModifierByName(const std::string& resourceName) override;
  IFXRESULT AddKeyFrameModifier(IFXModelResource* resource) override;
  IFXRESULT AttachSkeletonMotionByName(const std::string& nodeName, const std::string& motionName) override;
  IFXRESULT AttachSkeletonMotion(const std::string& nodeName, IFXMotionResource* motion) override;
  IFXRESULT AttachKeyFrameMotionByName(const std::string& nodeName, const std::string& motionName) override;
  IFXRESULT AttachKeyFrameMotion(const std::string& nodeName, IFXMotionResource* motion) override;
};
