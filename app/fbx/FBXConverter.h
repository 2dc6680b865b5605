#pragma once
// The general importer. Reads a scene file through the scene-file layer
// (app/fbx/sdk) and, by the output's extension, either rebuilds the scene in
// the IFX engine through its SceneBuilder and writes a W3D file or a KMZ
// package (W3D, KMZ), or hands the read scene straight back to the layer's
// writers (any other extension: FBX, DXF, 3DS, OBJ, COLLADA; a name no
// writer claims gets the FBX writer).
//
// Standard output gets the banner "FBXConverter 2006.11.1", a line per
// element made ("Texture ", "Material ", "Group ", "Camera ", "Light ",
// "Geometry ", "Model " with "\t Parent " and the parent's name), a line
// per skin bone, "Motion " and the name of each sampled motion,
// "Compiling... " before a W3D or KMZ write or "Converting... " before a
// write through the layer, and "Something Failed prior \n" from every level
// a failure passes through. Why a file cannot be read or written goes to
// standard error. A file that cannot be read fails the run on both roads and
// nothing is written.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "IFXDataTypes.h"
#include "IFXPtr.h"
#include "IFXResult.h"
#include "NodeDesc.h"
#include "PlatformMessages.h"
#include "SceneBuilder.h"
#include "Vector4.h"

class FBXMeshData;
class IFXAuthorBones;
class IFXAuthorMesh;
class IFXAuthorMeshGroup;
class IFXMaterialResource;
class IFXMotionResource;
class IFXShaderLitTexture;
struct KFbxColor;
class KFbxCamera;
class KFbxNode;
class KFbxScene;
class KFbxSdkManager;
class KFbxSurfaceLambert;
class KFbxSurfaceMaterial;
class KFbxSurfacePhong;
class KFbxTexture;
class KFbxXMatrix;
class Matrix4x4;
class TextureImage;

// The longest name the converter hands on, in bytes; longer names are cut
// on a whole UTF-8 character.
inline constexpr std::size_t kMaxFbxNameLength = 2047;
// The most keys one sampled track may have.
inline constexpr std::uint64_t kMaxFbxTrackKeys = std::uint64_t{1} << 20;

class FBXConverter {
 public:
  FBXConverter();
  virtual ~FBXConverter();
  FBXConverter(const FBXConverter&) = delete;
  FBXConverter& operator=(const FBXConverter&) = delete;

  // Key frames per second of sampled animation (-M); must be a finite
  // number above 0.
  double sampleRate = 12.0;
  // Crease angle in degrees (-A): negative rebuilds every mesh's normals
  // and creases at |angle|; positive creases only meshes without normals.
  double creaseAngle = -1.0;
  // Reverse the corner order of every triangle (-F).
  bool swapWinding = false;
  SceneBuilder builder;
  // The scene being converted: the import's, or one a caller hands in.
  KFbxScene* scene = nullptr;
  // Set when the 3DS reader read the scene: textures are named by file.
  bool useFileNameAsTextureName = false;

  // The whole conversion; negative on failure.
  IFXRESULT Run(const std::string& input, const std::string& output);
  // The at most three characters after the last '.' of the path's file
  // name, upper-cased; "XXX" without a '.'.
  static std::string GetOutputExtension(const std::string& path);
  // Reads the file into a new scene of the manager; IFX_E_GENERAL when the
  // file cannot be read (the layer says why on standard error).
  IFXRESULT ImportScene(const std::string& input);
  // Prints "Converting... " and writes the scene with that writer (the
  // default writer for an index no writer has); true when written.
  bool ExportScene(const std::string& output, int writerIndex, bool embed);

  // ---- Textures and materials: these passes never fail the run.
  IFXRESULT ConvertTextures();
  // The texture's image, looked for as its file name, its relative file
  // name, then its bare file name in the current folder (each exactly, then
  // as the only match in its folder without regard to ASCII case); a
  // texture whose image is not found or does not load is left out.
  IFXRESULT ConvertTexture(const KFbxTexture& texture);
  IFXRESULT ConvertMaterials();
  IFXRESULT ConvertMaterial(const KFbxSurfaceMaterial& material);
  static void ConvertLambert(const KFbxSurfaceLambert& source, IFXMaterialResource& material);
  static void ConvertPhong(const KFbxSurfacePhong& source, IFXMaterialResource& material);
  // Each component times the factor, capped at 1 from above; alpha 1.
  static Vector4 ScaledColor(const KFbxColor& color, double factor);
  // The reflectivity of a shininess exponent: (e - 1) x 0.1 for s = m 2^e.
  static F32 ReflectivityOf(double shininessExponent);

  // ---- Nodes
  IFXRESULT ConvertNodeTree();
  IFXRESULT ConvertNode(KFbxNode& node);
  IFXRESULT FillNodeDesc(const KFbxNode& node, NodeDesc& desc) const;
  // Row k of the layer's matrix becomes column k (x, y, z).
  static void FillMatrix(const KFbxXMatrix& source, Matrix4x4& matrix);
  IFXRESULT ConvertGroup(KFbxNode& node);
  IFXRESULT ConvertCamera(KFbxNode& node);
  static void TellUnkeptOptics(const std::string& name, const KFbxCamera& camera);
  IFXRESULT ConvertLight(KFbxNode& node);
  IFXRESULT ConvertMesh(KFbxNode& node);
  static void TellLeftOut(const std::string& name, const FBXMeshData& data);

  // ---- Animation
  // The node's own animation as the motion "<name>-Key"; `motion` stays
  // null when the node has no take of its own or its interval is empty.
  IFXRESULT ConvertAnimation(const KFbxNode& node, IFXPtr<IFXMotionResource>& motion);
  // The skeleton motion "<root>-Bones": one track for every node of the
  // root's subtree, in depth-first child order.
  IFXRESULT ConvertBones(const KFbxNode& root, IFXPtr<IFXMotionResource>& motion);
  // A track named after the node with its keys sampled over the node's
  // animation interval: ceil(rate x span) + 1 keys, the first and last at
  // the interval's ends, key i at i / rate seconds. A bone's keys are its
  // transform relative to its parent; any other node's are relative to its
  // own transform at the start. IFX_E_OUT_OF_RANGE (said on standard
  // error) for more than kMaxFbxTrackKeys keys.
  IFXRESULT SampleNodeKeys(const KFbxNode& node, IFXMotionResource& motion);
  // ceil(rate x span) + 1, a span below 0 or no number counting as 0; false
  // for a rate that is no number above 0 or more than kMaxFbxTrackKeys.
  static bool KeyCountOf(double rate, double span, std::uint64_t& count);

  // The field of view the camera's aperture mode gives.
  static double FieldOfViewOf(int apertureMode, double fieldOfView, double filmWidth, double filmHeight,
                              double filmSqueezeRatio);
  // Constant, linear and quadratic attenuation; false when a factor is not
  // finite (an intensity of 0, say): the light keeps its default.
  static bool AttenuationOf(double intensity, double decayStart, int decayType, F32 (&factors)[3]);

  // A name as the converter hands it on: at most kMaxFbxNameLength bytes.
  static std::string CutName(const std::string& name);
  // Degrees / 180 x 3.1415.
  static double CreaseRadians(double degrees);

  // The shader palette index of each shader record of the mesh converted
  // last.
  const std::vector<U32>& ShaderTable() const { return m_shaderTable; }

 protected:
  // What the converter hands to the engine for shaders, textures and model
  // resources: the builder's operations. Tests stand in for them.
  virtual IFXRESULT MakeShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* shader,
                               IFXPtr<IFXMaterialResource>* material);
  virtual IFXRESULT MakeTexture(const std::string& name, const TextureImage& image, U32* index);
  virtual IFXRESULT CompileGeometry(const std::string& name, IFXAuthorMeshGroup* group, IFXAuthorBones* bones,
                                    U32* index);
  // The texture on the shader's channel, the channel's bits added to the
  // shader's channels.
  virtual IFXRESULT BindTexture(U32 shaderIndex, U32 channel, U32 textureIndex);
  virtual IFXRESULT BindModelShaders(U32 resourceIndex, const std::string& nodeName,
                                     std::span<const U32> shaderIndices);
  // The motion played on the model node: by a key-frame modifier appended
  // to the node's resource (named as the node), or by the skeleton the
  // resource was compiled with.
  virtual IFXRESULT PlayMotion(const std::string& nodeName, IFXMotionResource* motion, bool keyFrame);

 private:
  // L = Inverse(global of the parent) x global x turn.
  KFbxXMatrix LocalMatrix(const KFbxNode& node, const KFbxXMatrix& turn) const;
  bool IsSceneRoot(const KFbxNode* node) const;
  IFXRESULT FillAuthorMesh(const KFbxNode& node, const FBXMeshData& data, IFXPtr<IFXAuthorMeshGroup>& group);
  IFXRESULT FillWeights(IFXAuthorMesh& mesh, const FBXMeshData& data);
  IFXRESULT FillBones(const KFbxNode& node, const FBXMeshData& data, IFXPtr<IFXAuthorBones>& bones);
  bool FindTextureIndex(const KFbxTexture& texture, bool base, U32& index);
  IFXRESULT BindShaders(const FBXMeshData& data);
  IFXRESULT ConvertMotions(const KFbxNode& node, const std::string& name, const FBXMeshData& data);
  // A motion named `name` in the builder, its "Motion " line printed.
  IFXRESULT AddMotion(const std::string& name, IFXPtr<IFXMotionResource>& motion);

  std::unique_ptr<KFbxSdkManager> m_manager;
  std::vector<U32> m_shaderTable;
  std::unordered_set<std::string> m_toldTextures;  // textures left out, told once each
  // Animated nodes that are no models (lights, cameras, groups), and the
  // nodes whose keys a motion took: those never taken are told at the end.
  std::vector<const KFbxNode*> m_animatedOthers;
  std::unordered_set<const KFbxNode*> m_sampled;
  void TellUnplayedAnimations();
};

// Prints the failure line of a conversion level.
void PrintFailureLine();
// Says why on standard error, after what standard output holds so far.
inline void TellProblem(const std::string& line) { platform::ReportProblem(line); }
