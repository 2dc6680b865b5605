#pragma once
// What the text scene readers do to the scene, one operation per scene
// builder operation they call (same arguments, same results), plus the
// binding of a texture to a shader channel. BuilderTarget does each on a
// SceneBuilder; a test puts its own target in place to see what a reader
// hands over.

#include <optional>
#include <span>
#include <string>

#include "IFXDataTypes.h"
#include "IFXPtr.h"
#include "IFXResult.h"
#include "NodeDesc.h"

class IFXAuthorBones;
class IFXAuthorMeshGroup;
class IFXLightResource;
class IFXMaterialResource;
class IFXModelResource;
class IFXMotionResource;
class IFXShaderLitTexture;
class IFXView;

class SceneTarget {
 public:
  virtual ~SceneTarget() = default;

  virtual IFXRESULT Initialize() = 0;
  virtual IFXRESULT ClearDefaultReflectivity() = 0;
  virtual IFXRESULT WriteDebugDump(const std::string& outputPath) = 0;
  virtual IFXRESULT Write(const std::string& outputPath) = 0;

  virtual IFXRESULT AddModel(const NodeDesc& desc, U32 resourceIndex) = 0;
  virtual IFXRESULT AddLight(const NodeDesc& desc, IFXPtr<IFXLightResource>* light) = 0;
  virtual IFXRESULT AddGroup(const NodeDesc& desc) = 0;
  virtual IFXRESULT AddView(const NodeDesc& desc, IFXPtr<IFXView>* view) = 0;

  virtual IFXRESULT AddShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* shader,
                              IFXPtr<IFXMaterialResource>* material) = 0;
  // Binds the texture at `textureIndex` to the channel of the shader (the
  // one AddShader gave as `shaderIndex` and `shader`), turns the channel on
  // and, when a blend is given, sets the channel's blend constant.
  virtual IFXRESULT BindShaderTexture(U32 shaderIndex, IFXShaderLitTexture* shader, U32 channel, U32 textureIndex,
                                      std::optional<F32> blend) = 0;
  virtual IFXRESULT CreateAuthorMeshGroup(U32 count, IFXPtr<IFXAuthorMeshGroup>* group) = 0;
  virtual IFXRESULT CompileMeshGroup(const std::string& name, IFXAuthorMeshGroup* group, IFXAuthorBones* bones,
                                     U32* index, IFXPtr<IFXModelResource>* resource) = 0;
  virtual IFXRESULT AddTexture(const std::string& name, U32 width, U32 height, U32 channels,
                               std::span<const U8> pixels, U32* index) = 0;

  virtual IFXRESULT FindModelResource(const std::string& name, U32* index) = 0;
  virtual IFXRESULT FindShader(const std::string& name, U32* index) = 0;
  virtual IFXRESULT FindTexture(const std::string& name, U32* index) = 0;

  virtual IFXRESULT SetModelShaders(U32 resourceIndex, const std::string& nodeName,
                                    std::span<const U32> shaderIndices) = 0;
  virtual IFXRESULT SetModelShadersOf(IFXModelResource* resource, const std::string& nodeName,
                                      std::span<const U32> shaderIndices) = 0;

  virtual IFXRESULT AddMotion(const std::string& name, U32* index, IFXPtr<IFXMotionResource>* motion) = 0;
  virtual IFXRESULT AddKeyFrameModifierByName(const std::string& resourceName) = 0;
  virtual IFXRESULT AddKeyFrameModifier(IFXModelResource* resource) = 0;
  virtual IFXRESULT AttachSkeletonMotionByName(const std::string& nodeName, const std::string& motionName) = 0;
  virtual IFXRESULT AttachSkeletonMotion(const std::string& nodeName, IFXMotionResource* motion) = 0;
  virtual IFXRESULT AttachKeyFrameMotionByName(const std::string& nodeName, const std::string& motionName) = 0;
  virtual IFXRESULT AttachKeyFrameMotion(const std::string& nodeName, IFXMotionResource* motion) = 0;
};
