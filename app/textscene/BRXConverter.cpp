#include "BRXConverter.h"

#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXModelResource.h"
#include "IFXShaderLitTexture.h"
#include "IFXView.h"
#include "KitString.h"
#include "PlatformMessages.h"
#include "TextSearch.h"
#include "TextureImage.h"
#include "Vector3.h"
#include "Vector4.h"

// Named: the BRX tables share their names with the KTQ reader's.
namespace brx {

constexpr TextSceneLines kLines = {
    .color = 1528,
    .point3 = 1603,
    .point2 = 1632,
    .matrix3 = 1567,
    .nodeHeader = 1658,
    .quat = 2076,
    .bone = 2141,
    .skeleton = 1715,
    .meshFormat = 1846,
    .meshFormatStep = 1188,
    .meshArrays = {1230, 1268, 1309, 1340, 1364, 1393, 1423, 1463, 1486},
    .mesh = 1494,
    .meshGroup = 1042,
    .weights = 2032,
    .keys = 0,  // keys fail their track
};

constexpr int kTrackLine = 1952;
constexpr int kLightLine = 350;
constexpr int kCameraLine = 531;
constexpr int kTextureLine = 593;
constexpr int kMaterialLine = 850;
constexpr int kModelMaterialsLine = 924;
constexpr int kModelLine = 972;
constexpr int kGroupLine = 1005;
constexpr int kMotionLine = 1106;
constexpr int kGeometryLine = 1162;

enum Element : std::size_t { kModel, kCamera, kLight, kGroup, kTexture, kMaterial, kGeometry, kMotion };
constexpr ElementRule kElements[] = {
    {"model", 196},    {"camera", 202},   {"light", 209},    {"group", 216},
    {"texture", 222},  {"material", 228}, {"geometry", 234}, {"motion", 240},
};

constexpr ValueWord kLightTypes[] = {{"directional", 1}, {"point", 2}, {"spot", 3}, {"ambient", 0}};
constexpr ValueWord kFogModes[] = {{"linear", 0}, {"exponential", 1}, {"exponential2", 2}};

// The channels a material's five texture pairs bind, in order: base, diffuse
// lighting, reflection, gloss, specular lighting.
constexpr U32 kMaterialChannels[] = {0x10002, 0x20020, 0x40040, 0x80010, 0x100080};

// The most materials a mesh's faces may name.
constexpr I64 kMaterialLimit = 1024;


}  // namespace brx

BRXConverter::BRXConverter() : TextSceneReader("BRXConverter", brx::kLines) {}

IFXRESULT RunBRXConversion(const Conversion& conversion) {
  BRXConverter converter;
  ApplyBuilderOptions(conversion.options, converter.builder);
  return converter.Run(conversion.input, conversion.output);
}

// brxfile { token token }
IFXRESULT BRXConverter::ReadHeader() {
  if (!m_tokens.BeginBlock("brxfile")) return IFX_E_GENERAL;
  SkipToken();
  SkipToken();
  return Fits(m_tokens.ExpectClose());
}

IFXRESULT BRXConverter::ReadElements() {
  return ReadElementLoop(brx::kElements, 246, 250, [this](std::size_t element) {
    switch (element) {
      case brx::kModel: return ReadModel();
      case brx::kCamera: return ReadCamera();
      case brx::kLight: return ReadLight();
      case brx::kGroup: return ReadGroup(brx::kGroupLine);
      case brx::kTexture: return ReadTexture();
      case brx::kMaterial: return ReadMaterial();
      case brx::kGeometry: return ReadGeometry();
      default: return ReadMotion();
    }
  });
}

// ---------------------------------------------------------------------------
// Nodes

IFXRESULT BRXConverter::ReadLight() {
  NodeDesc desc;
  IFXPtr<IFXLightResource> light;
  IFXRESULT result = Fits(m_tokens.BeginBlock("light"));
  if (IFXSUCCESS(result)) result = ReadNodeHeader(desc);
  if (IFXSUCCESS(result)) {
    PrintNode("Light ", desc);
    result = Target().AddLight(desc, &light);
  }
  if (IFXSUCCESS(result)) result = ReadLightSettings(light.Get(), brx::kLightTypes);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, brx::kLightLine);
}

// Every view setter's result is the camera's: a value the view refuses fails
// it. The far clip and the fog's far distance are set only beyond their near
// ones.
IFXRESULT BRXConverter::ReadCamera() {
  NodeDesc desc;
  IFXPtr<IFXView> view;
  F32 nearClip = 0.0f, farClip = 0.0f, fogNear = 0.0f, fogFar = 0.0f;
  I32 fog = 0;
  Vector4 fogColor;
  std::string fogMode;
  U32 mode = 0;
  IFXRESULT result = Fits(m_tokens.BeginBlock("camera"));
  if (IFXSUCCESS(result)) result = ReadNodeHeader(desc);
  if (IFXSUCCESS(result)) {
    PrintNode("Camera ", desc);
    result = Target().AddView(desc, &view);
  }
  if (IFXSUCCESS(result) && !view) result = IFX_E_GENERAL;
  if (IFXSUCCESS(result)) result = ReadProjection(view.Get());
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadFloat(nearClip));
  if (IFXSUCCESS(result)) result = view->SetNearClip(nearClip);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadFloat(farClip));
  if (IFXSUCCESS(result) && farClip > nearClip) result = view->SetFarClip(farClip);
  if (IFXSUCCESS(result)) result = ReadBackground(view.Get());
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadInt(fog));
  if (IFXSUCCESS(result) && fog == 1) result = view->SetFogEnabled(1);
  if (IFXSUCCESS(result)) result = ReadColor(fogColor);
  if (IFXSUCCESS(result)) result = view->SetFogColor(fogColor);
  const U64 fogModeAt = m_tokens.Offset();
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadString(fogMode));
  if (IFXSUCCESS(result) &&
      FindWordOrTell(brx::kFogModes, fogMode, mode, fogModeAt, "fog mode", "the fog keeps its default mode")) {
    result = view->SetFogMode(mode);
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadFloat(fogNear));
  if (IFXSUCCESS(result)) result = view->SetFogNear(fogNear);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadFloat(fogFar));
  if (IFXSUCCESS(result) && fogFar > fogNear) result = view->SetFogFar(fogFar);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, brx::kCameraLine);
}

// The model's resource must have been compiled, and its motions added,
// before the model.
IFXRESULT BRXConverter::ReadModel() {
  NodeDesc desc;
  std::string resourceName;
  std::string keyMotion;
  std::string skeletonMotion;
  std::vector<U32> shaders;
  U32 resourceIndex = 0;
  IFXRESULT result = Fits(m_tokens.BeginBlock("model"));
  if (IFXSUCCESS(result)) result = ReadNodeHeader(desc);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadString(resourceName));
  if (IFXSUCCESS(result)) result = Target().FindModelResource(resourceName, &resourceIndex);
  if (IFXSUCCESS(result)) {
    PrintNode("Model ", desc);
    result = Target().AddModel(desc, resourceIndex);
  }
  if (IFXSUCCESS(result)) result = ReadModelMaterials(shaders);
  if (IFXSUCCESS(result)) result = Target().SetModelShaders(resourceIndex, desc.name, shaders);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadString(keyMotion));
  if (IFXSUCCESS(result) && !keyMotion.empty()) {
    result = Target().AddKeyFrameModifierByName(resourceName);
    if (IFXSUCCESS(result)) result = Target().AttachKeyFrameMotionByName(desc.name, keyMotion);
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadString(skeletonMotion));
  if (IFXSUCCESS(result) && !skeletonMotion.empty()) {
    result = Target().AttachSkeletonMotionByName(desc.name, skeletonMotion);
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, brx::kModelLine);
}

// materialarray [N] { N shader names }: a name not found gives the default
// shader.
IFXRESULT BRXConverter::ReadModelMaterials(std::vector<U32>& shaders) {
  U32 count = 0;
  IFXRESULT result = Fits(m_tokens.BeginArrayBlock("materialarray", count));
  if (IFXSUCCESS(result)) result = CheckCount(count);
  if (IFXSUCCESS(result)) shaders.reserve(count);
  for (U32 i = 0; i < count && IFXSUCCESS(result); ++i) {
    std::string name;
    U32 index = 0;
    const U64 nameAt = m_tokens.Offset();
    result = Fits(m_tokens.ReadString(name));
    // A shader that is not there is the default shader; running out of
    // memory while looking fails the element.
    IFXRESULT found = IFXSUCCESS(result) ? Target().FindShader(name, &index) : IFX_SUCCESS;
    if (IFXFAILURE(found) && found != IFX_E_NO_MEMORY) {
      index = 0;
      found = Target().FindShader("DefaultShader", &index);
      platform::ReportProblem(Where(nameAt) + ": the material \"" + platform::Printable(name) +
                              "\" is not found; \"DefaultShader\" takes its place");
    }
    if (found == IFX_E_NO_MEMORY) result = found;
    shaders.push_back(index);
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, brx::kModelMaterialsLine);
}

// ---------------------------------------------------------------------------
// Textures and materials

// A texture whose image cannot be loaded, or whose items are missing, is
// left out without a failure (only the closing brace counts), and a line
// says so. One the builder cannot add fails the element.
IFXRESULT BRXConverter::ReadTexture() {
  std::string name;
  std::string file;
  TextureImage image;
  IFXRESULT result = Fits(m_tokens.BeginBlock("texture") && m_tokens.ReadString(name));
  const U64 fileAt = m_tokens.Offset();
  if (IFXSUCCESS(result)) {
    PrintLine("Texture ", name);
    result = Fits(m_tokens.ReadString(file));
  }
  std::string leftOut;
  IFXRESULT added = IFX_SUCCESS;
  if (IFXFAILURE(result)) {
    leftOut = Where() + ": a texture is left out: expected " + m_tokens.Expected() + ", found " +
              platform::Printable(m_tokens.Found());
  } else if (image.Load(file) || image.Load(InputFolder() + file)) {
    added = Target().AddTexture(name, image.width, image.height, image.channels, image.pixels, nullptr);
  } else {
    leftOut = Where(fileAt) + ": the texture \"" + platform::Printable(name) + "\" is left out: cannot read \"" +
              platform::Printable(file) + "\": " + image.Problem();
  }
  result = Fits(m_tokens.ExpectClose());
  if (IFXSUCCESS(result) && !leftOut.empty()) platform::ReportProblem(leftOut);
  if (IFXSUCCESS(result)) result = added;
  return Failed(result, brx::kTextureLine);
}

IFXRESULT BRXConverter::ReadMaterial() {
  std::string name;
  U32 shaderIndex = 0;
  IFXPtr<IFXShaderLitTexture> shader;
  IFXPtr<IFXMaterialResource> material;
  IFXRESULT result = Fits(m_tokens.BeginBlock("material") && m_tokens.ReadString(name));
  if (IFXSUCCESS(result)) {
    PrintLine("Material ", name);
    result = Target().AddShader(name, &shaderIndex, &shader, &material);
  }
  // Ambient, diffuse and specular, each scaled by its factor. The material's
  // setters keep their defaults for values they refuse.
  for (int i = 0; i < 3 && IFXSUCCESS(result); ++i) {
    Vector4 color;
    F32 factor = 0.0f;
    result = ReadColor(color);
    if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadFloat(factor));
    if (IFXSUCCESS(result) && material) {
      const Vector4 scaled = color.Scaled(factor);
      if (i == 0) material->SetAmbient(scaled);
      if (i == 1) material->SetDiffuse(scaled);
      if (i == 2) material->SetSpecular(scaled);
    }
  }
  F32 reflectivity = 0.0f, opacity = 0.0f;
  Vector4 emission;
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadFloat(reflectivity));
  if (IFXSUCCESS(result) && material) material->SetReflectivity(reflectivity);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadFloat(opacity));
  if (IFXSUCCESS(result) && material) material->SetOpacity(opacity);
  if (IFXSUCCESS(result)) result = ReadColor(emission);
  if (IFXSUCCESS(result) && material) material->SetEmission(emission);
  // Five texture names with their blend values; a name not found (or the
  // default texture) leaves its channel off.
  for (U32 channel : brx::kMaterialChannels) {
    std::string texture;
    F32 blend = 0.0f;
    U32 textureIndex = 0;
    const U64 textureAt = m_tokens.Offset();
    if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadString(texture) && m_tokens.ReadFloat(blend));
    if (IFXFAILURE(result)) continue;
    // A texture that is not there leaves its channel off; running out of
    // memory while looking fails the element.
    const IFXRESULT found = Target().FindTexture(texture, &textureIndex);
    if (found == IFX_E_NO_MEMORY) {
      result = found;
    } else if (IFXFAILURE(found)) {
      // An empty name is the usual way to leave a channel off; any other
      // name was meant to bind something.
      if (!texture.empty()) {
        platform::ReportProblem(Where(textureAt) + ": the texture \"" + platform::Printable(texture) +
                                "\" of the material \"" + platform::Printable(name) +
                                "\" is not found; its channel is left off");
      }
    } else if (textureIndex != 0) {
      result = Target().BindShaderTexture(shaderIndex, shader.Get(), channel, textureIndex, blend);
    }
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, brx::kMaterialLine);
}

// ---------------------------------------------------------------------------
// Geometry

IFXRESULT BRXConverter::ReadGeometry() {
  std::string name;
  IFXPtr<IFXAuthorMeshGroup> group;
  ClearSkeleton();
  IFXRESULT result = Fits(m_tokens.BeginBlock("geometry") && m_tokens.ReadString(name));
  if (IFXSUCCESS(result)) {
    PrintLine("Geometry ", name);
    if (m_tokens.IsKeyword("skeleton")) result = ReadSkeleton();
  }
  if (IFXSUCCESS(result)) result = ReadMeshGroup(group);
  if (IFXSUCCESS(result)) result = Target().CompileMeshGroup(name, group.Get(), m_bones.Get(), nullptr, nullptr);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  ClearSkeleton();
  return Failed(result, brx::kGeometryLine);
}

// A face's material is its value plus the largest value of the mesh before
// it; the sum must name one of the 1024 materials a mesh may have.
IFXRESULT BRXConverter::FaceMaterial(I32 value, U32& material) {
  if (value > m_largestMaterial) m_largestMaterial = value;
  const I64 sum = static_cast<I64>(value) + m_materialOffset;
  if (sum < 0 || sum >= brx::kMaterialLimit) {
    return Refuse("the face material %d (%lld with the meshes before it) is outside the %lld a mesh may have", value,
                  static_cast<long long>(sum), static_cast<long long>(brx::kMaterialLimit));
  }
  material = static_cast<U32>(sum);
  return IFX_SUCCESS;
}

void BRXConverter::FaceMaterialsRead() {
  m_materialOffset = m_largestMaterial;
  m_largestMaterial = 0;
}

// weight { bone weight }: the bone must be one of the geometry's skeleton,
// when it has one.
IFXRESULT BRXConverter::ReadWeightItems(I32& bone, F32& weight) {
  IFXRESULT result = Fits(m_tokens.ReadInt(bone) && m_tokens.ReadFloat(weight));
  if (IFXSUCCESS(result) && m_bones && (bone < 0 || static_cast<U32>(bone) >= BoneCount())) {
    result = Refuse("the bone %d is outside the skeleton's %u bones", bone, BoneCount());
  }
  return result;
}

// ---------------------------------------------------------------------------
// Motions

IFXRESULT BRXConverter::ReadMotion() {
  std::string name;
  U32 count = 0;
  IFXPtr<IFXMotionResource> motion;
  IFXRESULT result = Fits(m_tokens.BeginBlock("motion") && m_tokens.ReadString(name));
  if (IFXSUCCESS(result)) {
    PrintLine("Motion ", name);
    result = Fits(m_tokens.BeginArrayBlock("trackarray", count));
  }
  if (IFXSUCCESS(result)) result = CheckCount(count);
  if (IFXSUCCESS(result)) result = Target().AddMotion(name, nullptr, &motion);
  if (IFXSUCCESS(result) && !motion) result = IFX_E_GENERAL;
  for (U32 i = 0; i < count && IFXSUCCESS(result); ++i) result = ReadTrack(*motion, i);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose() && m_tokens.ExpectClose());
  return Failed(result, brx::kMotionLine);
}

// track { name keys [K] { K key } }: the track is the motion's i-th.
IFXRESULT BRXConverter::ReadTrack(IFXMotionResource& motion, U32 track) {
  std::string name;
  KitString trackName;
  U32 added = 0;
  IFXRESULT result = Fits(m_tokens.BeginBlock("track") && m_tokens.ReadString(name));
  if (IFXSUCCESS(result)) result = trackName.Assign(name.c_str());
  if (IFXSUCCESS(result)) result = motion.AddTrack(&trackName, &added);
  if (IFXSUCCESS(result)) result = ReadKeys(motion, track);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, brx::kTrackLine);
}
