#pragma once
// The one facade through which every converter builds its scene in the IFX
// engine and writes it out: a W3D file, or a KMZ package when the output's
// file name has an extension beginning with 'K' or 'k'.
//
// A converter holds one builder, has main fill the option fields, calls
// Initialize, ClearDefaultReflectivity, the building operations while it
// reads, WriteDebugDump and Write. Every operation returns an IFX result code
// (negative on failure), prints nothing (Write tells a failed file) and runs its steps only while the
// result is not negative; a failure is returned as the step gave it. Each
// created resource or node is attached to the scene graph and kept by its
// palette entry (its parent too, for nodes); an interface handed out carries
// one reference for the caller. Out arguments may be null when not wanted.
//
// Names are palette names, matched without regard to case. Every entry added
// stays: one whose name the palette already holds gets the first free
// "<name>-2", "<name>-3", ..., one without a name "<Stem>-1", "<Stem>-2", ...
// (Node, Model, Light, Shader, Material, Texture, Motion), each rename told
// in a problem line; a lookup by a name finds the entry added last under it.
// A default entry's name ("World", "DefaultLight", "DefaultMaterial",
// "DefaultShader", "DefaultTexture", "DefaultModel", "DefaultIFXMotion")
// finds entry 0, which refuses a new object (IFX_E_REFUSED). Names longer
// than the engine's strings hold give IFX_E_OUT_OF_RANGE.

#include <span>
#include <string>

#include "IFXDataTypes.h"
#include "IFXPtr.h"
#include "IFXResult.h"
#include "NodeDesc.h"
#include "PaletteNames.h"

class IFXAuthorBones;
class IFXAuthorMeshGroup;
class IFXBaseInterface;
class IFXCoreServices;
class IFXLightResource;
class IFXMaterialResource;
class IFXModel;
class IFXModelResource;
class IFXMotionResource;
class IFXNode;
class IFXPalette;
class IFXSceneGraph;
class IFXShaderLitTexture;
class IFXView;
class KitString;
struct BoundingSphere;

class SceneBuilder {
 public:
  SceneBuilder();
  // Releases the palettes (node, model, light, shader, material, texture,
  // motion), then the scene graph, then the core services.
  ~SceneBuilder();
  SceneBuilder(const SceneBuilder&) = delete;
  SceneBuilder& operator=(const SceneBuilder&) = delete;

  // Options main sets from the command line.
  double quality = 100.0;   // -C: texture compression quality
  bool debugDump = false;   // -D: write the scene dump
  bool yUp = false;         // -Y: KMZ output with Y up
  double unitScale = 1.0;   // -U: KMZ output unit in metres
  double latitude = 0.0;    // -T: KMZ output placement
  double longitude = 0.0;   // -N
  // Lights a reader added on its own (the KML road's two default lights):
  // not the input's, so not told as left out of a package.
  U32 addedLights = 0;

  // The conversion's engine, set by Initialize.
  IFXPtr<IFXCoreServices> coreServices;
  IFXPtr<IFXSceneGraph> sceneGraph;
  IFXPtr<IFXPalette> lightPalette;
  IFXPtr<IFXPalette> materialPalette;
  IFXPtr<IFXPalette> modelPalette;
  IFXPtr<IFXPalette> motionPalette;
  IFXPtr<IFXPalette> nodePalette;
  IFXPtr<IFXPalette> shaderPalette;
  IFXPtr<IFXPalette> texturePalette;

  // The integer texture quality of a -C value: clamped to 0..100, then
  // truncated; NaN counts as 0.
  static U32 ClampedQuality(double quality);
  // True when the output's file name (the text after its last '/') has a
  // last '.' followed by 'K' or 'k'.
  static bool IsKmzOutput(const std::string& outputPath);

  // ---- Set-up and writing

  // Makes and initialises the core services and keeps the scene graph and
  // seven of its palettes (the mixer palette is fetched when needed). The
  // first failure; what was obtained before it stays held until the builder
  // goes.
  IFXRESULT Initialize();
  // The W3D road (the write manager into a file) or the KMZ road (the KMZ
  // writer). W3D: IFX_E_FILE_ERROR when the file cannot be made or does
  // not close (a full disk may show only then), the write manager's failure;
  // a file whose writing failed is removed, and a failure the system gave a
  // reason for is told on standard error ("cannot write <path>: <reason>").
  // KMZ: the writer's first failure.
  IFXRESULT Write(const std::string& outputPath);
  // With debugDump, the scene dump to the output path followed by
  // ".DebugInfo.txt"; IFX_SUCCESS and nothing written without it.
  IFXRESULT WriteDebugDump(const std::string& outputPath);

  // ---- Nodes: the parent must be "<NULL>" or already in the node palette
  // (IFX_E_NOT_FOUND otherwise, and nothing is added).

  // A model node bound to the model resource at `resourceIndex`.
  IFXRESULT AddModel(const NodeDesc& desc, U32 resourceIndex);
  // A light node and a light resource of the node's name, bound together.
  IFXRESULT AddLight(const NodeDesc& desc, IFXPtr<IFXLightResource>* light);
  IFXRESULT AddGroup(const NodeDesc& desc);
  // A view whose root is "World".
  IFXRESULT AddView(const NodeDesc& desc, IFXPtr<IFXView>* view);

  // ---- Resources, shaders and textures

  IFXRESULT AddLightResource(const std::string& name, U32* index, IFXPtr<IFXLightResource>* light);
  // A material named `name` followed by "mat".
  IFXRESULT AddMaterial(const std::string& name, U32* index, IFXPtr<IFXMaterialResource>* material);
  // A lit-texture shader named `name` with its own material (`name` + "mat"),
  // only its material channel on. The default shader's name gives index 0:
  // the palette keeps its default and the new shader is the caller's alone.
  IFXRESULT AddShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* shader,
                      IFXPtr<IFXMaterialResource>* material);
  // The default material's reflectivity becomes 0.
  IFXRESULT ClearDefaultReflectivity();
  // An author mesh group of `count` empty author meshes; handed out only
  // when every mesh was made.
  IFXRESULT CreateAuthorMeshGroup(U32 count, IFXPtr<IFXAuthorMeshGroup>* group);
  // Compiles the group (with a skeleton when `bones` is given) into a CLOD
  // model resource named `name` in the model palette.
  IFXRESULT CompileMeshGroup(const std::string& name, IFXAuthorMeshGroup* group, IFXAuthorBones* bones, U32* index,
                             IFXPtr<IFXModelResource>* resource);
  // A texture named `name` from width x height pixels of 3 or 4 channels
  // (rows tightly packed, bottom row first), compressed at once at the
  // builder's quality. IFX_E_OUT_OF_RANGE when `pixels` is not exactly
  // width x height x channels bytes or channels is neither 3 nor 4.
  IFXRESULT AddTexture(const std::string& name, U32 width, U32 height, U32 channels, std::span<const U8> pixels,
                       U32* index);

  // ---- Lookups: IFX_E_NOT_FOUND for a name the palette does not hold.

  // "<NULL>" (exactly) gives "World".
  IFXRESULT FindNodeByName(const std::string& name, IFXPtr<IFXNode>* node);
  IFXRESULT FindModelResource(const std::string& name, U32* index);
  IFXRESULT FindShader(const std::string& name, U32* index);
  IFXRESULT FindTexture(const std::string& name, U32* index);
  IFXRESULT GetShader(U32 index, IFXPtr<IFXBaseInterface>* shader);

  // ---- Model shaders

  // Entry i of the model node's style (named after the node, in the model
  // resource) takes shader index i; the model uses that style. Every entry
  // is written; IFX_E_OUT_OF_RANGE when there are more indices than the
  // style has meshes. IFX_E_NOT_FOUND for an unknown node or style.
  IFXRESULT SetModelShaders(U32 resourceIndex, const std::string& nodeName, std::span<const U32> shaderIndices);
  IFXRESULT SetModelShadersOf(IFXModelResource* resource, const std::string& nodeName,
                              std::span<const U32> shaderIndices);
  // A style named `name` + "Style" in the resource's style palette holding
  // the shader indices; the model node `name` uses it.
  IFXRESULT CreateModelStyle(const std::string& name, std::span<const U32> shaderIndices, U32 resourceIndex);
  // Every model resource at full resolution, the scene's bounding sphere
  // (of "World") into *sphere, then every model resource at its lowest
  // resolution. IFX_E_NOT_SET_UP for a null sphere.
  IFXRESULT RefreshModelResources(BoundingSphere* sphere);

  // ---- Motions and their attachment to models

  // A motion resource named `name` and, when the mixer palette has no
  // construct of that name yet, a mixer construct holding it.
  IFXRESULT AddMotion(const std::string& name, U32* index, IFXPtr<IFXMotionResource>* motion);
  // Appends a key-frame modifier to the model resource's chain.
  // IFX_E_NOT_FOUND for an unknown name; IFX_E_NULL_ARGUMENT.
  IFXRESULT AddKeyFrameModifierByName(const std::string& resourceName);
  IFXRESULT AddKeyFrameModifier(IFXModelResource* resource);
  // Queues the motion, looping, on a new parameter on the model node, played
  // by the first skeleton (key-frame) modifier of the node's resource chain,
  // and appends the parameter to the node's chain with option bits 0-2
  // clear. IFX_E_NOT_FOUND for an unknown node or motion, or without such a
  // modifier; IFX_E_NOT_SUPPORTED for a node that is no model;
  // IFX_E_NULL_ARGUMENT for a null motion; QueueMotion's failure. Nothing is
  // attached on failure.
  IFXRESULT AttachSkeletonMotionByName(const std::string& nodeName, const std::string& motionName);
  IFXRESULT AttachSkeletonMotion(const std::string& nodeName, IFXMotionResource* motion);
  IFXRESULT AttachKeyFrameMotionByName(const std::string& nodeName, const std::string& motionName);
  IFXRESULT AttachKeyFrameMotion(const std::string& nodeName, IFXMotionResource* motion);

 private:
  // The four attachments: the motion by name (motionName) or by resource.
  IFXRESULT AttachMotion(const std::string& nodeName, const std::string* motionName, IFXMotionResource* motion,
                         bool keyFrame);
  IFXRESULT AddNode(const IFXCID& cid, const NodeDesc& desc, IFXPtr<IFXNode>& node, std::string* given = nullptr);
  IFXRESULT AddNamedResource(IFXPalette& palette, PaletteNames& names, const IFXCID& cid, const std::string& name,
                             U32* index, IFXPtr<IFXBaseInterface>& resource, std::string* given = nullptr);
  IFXRESULT AddEntry(IFXPalette& palette, PaletteNames& names, const std::string& name, KitString& paletteName,
                     U32& entry);
  IFXRESULT FindModelNode(const std::string& nodeName, IFXPtr<IFXModel>& model);
  IFXRESULT ForEachModelResource(F32 resolutionFactor);
  IFXRESULT WriteKmz(const std::string& outputPath);
  void TellLeftOutOfKmz(const std::string& outputPath) const;
  IFXRESULT WriteW3d(const std::string& outputPath);

  // The names given in each palette the builder adds to by name.
  PaletteNames m_nodeNames{"node", "Node"};
  PaletteNames m_modelNames{"model resource", "Model"};
  PaletteNames m_lightNames{"light resource", "Light"};
  PaletteNames m_shaderNames{"shader", "Shader"};
  PaletteNames m_materialNames{"material", "Material"};
  PaletteNames m_textureNames{"texture", "Texture"};
  PaletteNames m_motionNames{"motion", "Motion"};
};
