/*
 * Lets reader code work against the SceneTarget interface while a single SceneBuilder collects the
 * scene. The builder is fixed at construction, so the calls a reader makes on one object reach the
 * same builder in the order they were made. A derived class can replace single operations and
 * still use that builder for the rest.
 */
#pragma once
// The readers' scene target on a SceneBuilder: every operation is the
// builder's own, except the binding of a texture to a shader channel, which
// is done on the shader.

#include "SceneTarget.h"

// A forward declaration is enough because only a reference is kept; the source file includes the
// full class to call it.
class SceneBuilder;

// Every operation done by the builder.
class BuilderTarget : public SceneTarget {
 public:
  // Keeps a reference and no copy, so the builder must outlive this object. Nothing is called on
  // it yet: Initialize is a separate step.
  explicit BuilderTarget(SceneBuilder& builder) : m_builder(builder) {}

  IFXRESULT Initialize() override;
  IFXRESULT ClearDefaultReflectivity() override;
  IFXRESULT WriteDebugDump(const std::string& outputPath) override;
  IFXRESULT Write(const std::string& outputPath) override;
  IFXRESULT AddModel(const NodeDesc& desc, U32 resourceIndex) override;
  IFXRESULT AddLight(const NodeDesc& desc, IFXPtr<IFXLightResource>* light) override;
  IFXRESULT AddGroup(const NodeDesc& desc) override;
  IFXRESULT AddView(const NodeDesc& desc, IFXPtr<IFXView>* view) override;
  IFXRESULT AddShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* shader,
                      IFXPtr<IFXMaterialResource>* material) override;
  IFXRESULT BindShaderTexture(U32 shaderIndex, IFXShaderLitTexture* shader, U32 channel, U32 textureIndex,
                              std::optional<F32> blend) override;
  IFXRESULT CreateAuthorMeshGroup(U32 count, IFXPtr<IFXAuthorMeshGroup>* group) override;
  IFXRESULT CompileMeshGroup(const std::string& name, IFXAuthorMeshGroup* group, IFXAuthorBones* bones, U32* index,
                             IFXPtr<IFXModelResource>* resource) override;
  IFXRESULT AddTexture(const std::string& name, U32 width, U32 height, U32 channels, std::span<const U8> pixels,
                       U32* index) override;
  IFXRESULT FindModelResource(const std::string& name, U32* index) override;
  IFXRESULT FindShader(const std::string& name, U32* index) override;
  IFXRESULT FindTexture(const std::string& name, U32* index) override;
  IFXRESULT SetModelShaders(U32 resourceIndex, const std::string& nodeName,
                            std::span<const U32> shaderIndices) override;
  // The pointer forms here and below suit a resource the caller already holds, such as one
  // CompileMeshGroup has just handed out; the others find it by index or name.
  IFXRESULT SetModelShadersOf(IFXModelResource* resource, const std::string& nodeName,
                              std::span<const U32> shaderIndices) override;
  IFXRESULT AddMotion(const std::string& name, U32* index, IFXPtr<IFXMotionResource>* motion) override;
  IFXRESULT AddKeyFrameModifierByName(const std::string& resourceName) override;
  IFXRESULT AddKeyFrameModifier(IFXModelResource* resource) override;
  IFXRESULT AttachSkeletonMotionByName(const std::string& nodeName, const std::string& motionName) override;
  IFXRESULT AttachSkeletonMotion(const std::string& nodeName, IFXMotionResource* motion) override;
  IFXRESULT AttachKeyFrameMotionByName(const std::string& nodeName, const std::string& motionName) override;
  IFXRESULT AttachKeyFrameMotion(const std::string& nodeName, IFXMotionResource* motion) override;

 protected:
  // Calls made through this reference go straight to the builder and bypass any override in a
  // derived class.
  SceneBuilder& Builder() { return m_builder; }

 private:
  SceneBuilder& m_builder;
};
