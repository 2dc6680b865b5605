/*
 * Turns KTQ text into scene calls on Target(), reading each element in file order and adding its
 * node as soon as its header and resources are known. Parsing shared with other formats sits in
 * TextSceneReader, and the overrides here supply what differs: materials inside each mesh, bone
 * tracks and weights by bone name. ReadModel ties these together through members, which it clears
 * before and after each model: the skeleton fills a motion, and the faces fill the model's shader
 * list. Results are passed along step by step, so after a failure the later steps are skipped but
 * the cleanup still runs.
 */
#include "KTQConverter.h"

#include <filesystem>
#include <optional>

#include "AnyCaseFile.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXModelResource.h"
#include "IFXShaderLitTexture.h"
#include "IFXView.h"
#include "KitString.h"
#include "TgaImage.h"
#include "Vector4.h"

// Named: the KTQ tables share their names with the BRX reader's.
namespace ktq {

// Handed to the base reader by the constructor, for the parts of the format that it parses itself.
constexpr TextSceneLines kLines = {
    .color = 1140,
    .point3 = 1214,
    .point2 = 1243,
    .matrix3 = 1179,
    .nodeHeader = 1269,
    .quat = 1759,
    .bone = 1834,
    .skeleton = 1451,
    .meshFormat = 1570,
    .meshFormatStep = 636,
    .meshArrays = {678, 713, 748, 783, 807, 829, 852, 879, 902},
    .mesh = 910,
    .meshGroup = 608,
    .weights = 1715,
    .keys = 1648,
};

// Each number goes to Failed with the result of its own element, except the group's, which goes to
// ReadGroup. Reads nest, so one error can pass through Failed several times: a bad texture goes
// through ReadTexture, ReadTexmap, ReadMaterial and ReadMeshHead.
constexpr int kLightLine = 339;
constexpr int kCameraLine = 424;
constexpr int kModelLine = 539;
constexpr int kGroupLine = 570;
constexpr int kMaterialArrayLine = 939;
constexpr int kMaterialLine = 1106;
constexpr int kTexmapLine = 1308;
constexpr int kTextureLine = 1388;

enum Element : std::size_t { kModel, kCamera, kLight, kGroup };
// The rows must keep the order of Element, because ReadElements compares the row index with those
// enumerators.
constexpr ElementRule kElements[] = {
    {"model", 197}, {"camera", 203}, {"light", 210}, {"group", 217}};

constexpr ValueWord kLightTypes[] = {{"directional", 1}, {"omni", 2}, {"spot", 3}, {"ambient", 0}};

// The shader channel of each texture unit position; 0 binds nothing.
constexpr U32 kUnitChannels[] = {0x10002, 0, 0x80010, 0x20020, 0x40040, 0x100080};

// The most materials a model's shader list may hold.
constexpr std::size_t kMaterialLimit = 1024;


// Converts the name to the kit's string type first, as the motion takes no std::string. The new
// track's index comes back in track and is needed later by ReadKeys.
IFXRESULT AddTrack(IFXMotionResource& motion, const std::string& name, U32& track) {
  KitString trackName;
  IFXRESULT result = trackName.Assign(name.c_str());
  if (IFXSUCCESS(result)) result = motion.AddTrack(&trackName, &track);
  return result;
}

}  // namespace ktq

KTQConverter::KTQConverter() : TextSceneReader("KTQConverter ", ktq::kLines) {}

// A new converter for each run means no skeleton, material or name carries over from an earlier
// file. The options must reach the builder before Run starts to use it.
IFXRESULT RunKTQConversion(const Conversion& conversion) {
  KTQConverter converter;
  ApplyBuilderOptions(conversion.options, converter.builder);
  return converter.Run(conversion.input, conversion.output);
}

// ktqfile { version { token } exporttime { token } }
IFXRESULT KTQConverter::ReadHeader() {
  // Both tokens must be present, but their values are skipped, so no version is turned away.
  if (!m_tokens.BeginBlock("ktqfile") || !m_tokens.BeginBlock("version")) return IFX_E_GENERAL;
  SkipToken();
  if (!m_tokens.ExpectClose() || !m_tokens.BeginBlock("exporttime")) return IFX_E_GENERAL;
  SkipToken();
  // The first close ends exporttime and the second ends ktqfile itself, so the elements follow
  // after that block and not inside it.
  return Fits(m_tokens.ExpectClose() && m_tokens.ExpectClose());
}

IFXRESULT KTQConverter::ReadElements() {
  return ReadElementLoop(ktq::kElements, 224, 228, [this](std::size_t element) {
    switch (element) {
      case ktq::kModel: return ReadModel();
      case ktq::kCamera: return ReadCamera();
      case ktq::kLight: return ReadLight();
      // Stands for kGroup, the one row left; a new row in the table needs its own case, or it
      // would be read as a group.
      default: return ReadGroup(ktq::kGroupLine);
    }
  });
}

// ---------------------------------------------------------------------------
// Lights and cameras

IFXRESULT KTQConverter::ReadLight() {
  NodeDesc desc;
  IFXPtr<IFXLightResource> light;
  IFXRESULT result = Fits(m_tokens.BeginBlock("light"));
  if (IFXSUCCESS(result)) result = ReadNodeHeader(desc);
  if (IFXSUCCESS(result)) {
    PrintNode("Light ", desc);
    // The node is added before its lightdata is read, because the settings are written straight
    // into the resource that AddLight hands out.
    result = Target().AddLight(desc, &light);
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.BeginBlock("lightdata"));
  if (IFXSUCCESS(result)) result = ReadLightSettings(light.Get(), ktq::kLightTypes);
  // Closes lightdata, then light.
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose() && m_tokens.ExpectClose());
  return Failed(result, ktq::kLightLine);
}

// A projection and a background only: no clip planes and no fog.
IFXRESULT KTQConverter::ReadCamera() {
  NodeDesc desc;
  IFXPtr<IFXView> view;
  IFXRESULT result = Fits(m_tokens.BeginBlock("camera"));
  if (IFXSUCCESS(result)) result = ReadNodeHeader(desc);
  if (IFXSUCCESS(result)) {
    PrintNode("Camera ", desc);
    result = Target().AddView(desc, &view);
  }
  // AddView can succeed and still leave the pointer empty; the two reads below need a view to
  // write to.
  if (IFXSUCCESS(result) && !view) result = IFX_E_GENERAL;
  if (IFXSUCCESS(result)) result = ReadProjection(view.Get());
  if (IFXSUCCESS(result)) result = ReadBackground(view.Get());
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, ktq::kCameraLine);
}

// ---------------------------------------------------------------------------
// Models

// The model's resource is compiled from its own meshes under the model's
// name; the skeleton's motion (one track per bone) and the model's key
// motion ("<name>key", one track named after the model) come with it.
IFXRESULT KTQConverter::ReadModel() {
  NodeDesc desc;
  IFXPtr<IFXAuthorMeshGroup> group;
  IFXPtr<IFXModelResource> resource;
  U32 resourceIndex = 0;
  // Starts from nothing, so that a model without a skeleton cannot pick up the bones or motion of
  // the one before.
  ClearSkeleton();
  m_skeletonMotion.Reset();
  m_modelShaders.clear();
  IFXRESULT result = Fits(m_tokens.BeginBlock("model"));
  if (IFXSUCCESS(result)) result = ReadNodeHeader(desc);
  // Must be set before the skeleton is read, since SkeletonMade names the motion after it.
  m_modelName = desc.name;
  // The skeleton is optional but has to come before the meshes, whose weights look up bones by
  // name.
  if (IFXSUCCESS(result) && m_tokens.IsKeyword("skeleton")) result = ReadSkeleton();
  if (IFXSUCCESS(result)) result = ReadMeshGroup(group);
  if (IFXSUCCESS(result)) {
    result = Target().CompileMeshGroup(desc.name, group.Get(), m_bones.Get(), &resourceIndex, &resource);
  }
  if (IFXSUCCESS(result)) {
    PrintNode("Model ", desc);
    result = Target().AddModel(desc, resourceIndex);
  }
  // The shader list is complete only now: FaceMaterial filled it while the mesh group was read,
  // and its order is what the faces' material numbers refer to.
  if (IFXSUCCESS(result)) result = Target().SetModelShadersOf(resource.Get(), desc.name, m_modelShaders);
  if (IFXSUCCESS(result) && m_skeletonMotion) {
    result = Target().AttachSkeletonMotion(desc.name, m_skeletonMotion.Get());
  }
  if (IFXSUCCESS(result) && m_tokens.IsKeyword("keys")) result = ReadModelKeys(desc.name, resource.Get());
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  // Reached on failure too, as no step above returns early.
  ClearSkeleton();
  m_skeletonMotion.Reset();
  return Failed(result, ktq::kModelLine);
}

// For a model "box" this makes the motion "boxkey" with one track "box". The keys are read before
// the modifier is added and the motion attached, so bad keys leave the model without either.
IFXRESULT KTQConverter::ReadModelKeys(const std::string& modelName, IFXModelResource* resource) {
  IFXPtr<IFXMotionResource> motion;
  U32 track = 0;
  IFXRESULT result = Target().AddMotion(modelName + "key", nullptr, &motion);
  if (IFXSUCCESS(result) && !motion) result = IFX_E_GENERAL;
  if (IFXSUCCESS(result)) result = ktq::AddTrack(*motion, modelName, track);
  if (IFXSUCCESS(result)) result = ReadKeys(*motion, track);
  if (IFXSUCCESS(result)) result = Target().AddKeyFrameModifier(resource);
  if (IFXSUCCESS(result)) result = Target().AttachKeyFrameMotion(modelName, motion.Get());
  return result;
}

// The motion takes the model's plain name, so it stays apart from the "key" motion. BoneNamed and
// ReadBoneTail use it without a check and rely on the test here.
IFXRESULT KTQConverter::SkeletonMade(U32 /*count*/) {
  IFXRESULT result = Target().AddMotion(m_modelName, nullptr, &m_skeletonMotion);
  if (IFXSUCCESS(result) && !m_skeletonMotion) result = IFX_E_GENERAL;
  return result;
}

// Each bone's keys go to a track of the skeleton's motion named after it.
IFXRESULT KTQConverter::BoneNamed(const std::string& name) {
  return ktq::AddTrack(*m_skeletonMotion, name, m_boneTrack);
}

// Uses the track set by the latest BoneNamed, so a bone's keys must be read before the next bone
// is named.
IFXRESULT KTQConverter::ReadBoneTail() { return ReadKeys(*m_skeletonMotion, m_boneTrack); }

// ---------------------------------------------------------------------------
// Meshes and their materials

void KTQConverter::MeshGroupMade(U32 count) {
  // Emptied once per mesh group and not per mesh: if the first mesh uses two materials, the next
  // mesh's first used material gets place 2.
  m_modelShaders.clear();
  std::fprintf(Console(), "Mesh %u\n", count);
}

// materialarray [N] { N material }
IFXRESULT KTQConverter::ReadMeshHead() {
  U32 count = 0;
  // Materials belong to one mesh, so a face can never pick one from the mesh before.
  m_meshMaterials.clear();
  IFXRESULT result = Fits(m_tokens.BeginArrayBlock("materialarray", count));
  if (IFXSUCCESS(result)) result = CheckCount(count);
  for (U32 i = 0; i < count && IFXSUCCESS(result); ++i) result = ReadMaterial();
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, ktq::kMaterialArrayLine);
}

IFXRESULT KTQConverter::ReadMaterial() {
  std::string name;
  MeshMaterial record;
  IFXPtr<IFXShaderLitTexture> shader;
  IFXPtr<IFXMaterialResource> material;
  IFXRESULT result = Fits(m_tokens.BeginBlock("material") && m_tokens.ReadString(name));
  // Comes before the colours because they are set on the material resource it hands out.
  if (IFXSUCCESS(result)) result = Target().AddShader(name, &record.shader, &shader, &material);
  // The file gives ambient, diffuse and specular in this order, each as a colour and a factor that
  // scales it. The values are read even when there is no material, to keep the tokens in step.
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
  F32 value = 0.0f;
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadFloat(value));
  if (IFXSUCCESS(result) && material) material->SetReflectivity(value);
  // Three numbers and a colour that nothing uses.
  for (int i = 0; i < 3 && IFXSUCCESS(result); ++i) result = Fits(m_tokens.ReadFloat(value));
  Vector4 unused;
  if (IFXSUCCESS(result)) result = ReadColor(unused);
  if (IFXSUCCESS(result) && m_tokens.IsKeyword("textureunits")) {
    U32 count = 0;
    result = Fits(m_tokens.BeginArrayBlock("textureunits", count));
    if (IFXSUCCESS(result)) result = CheckCount(count);
    for (U32 unit = 0; unit < count && IFXSUCCESS(result); ++unit) {
      // The unit is the position in the array, counted from 0; no number in the file changes it.
      result = ReadTexmap(unit, record.shader, shader.Get());
    }
    if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  // Kept in file order, since faces pick materials by position. After a failure the record is
  // added as well, but ReadMeshHead then stops its loop.
  m_meshMaterials.push_back(record);
  return Failed(result, ktq::kMaterialLine);
}

// texmap { string number texture { "file" } }
IFXRESULT KTQConverter::ReadTexmap(U32 unit, U32 shaderIndex, IFXShaderLitTexture* shader) {
  std::string unusedText;
  F32 unusedValue = 0.0f;
  IFXRESULT result = Fits(m_tokens.BeginBlock("texmap") && m_tokens.ReadString(unusedText) &&
                          m_tokens.ReadFloat(unusedValue));
  if (IFXSUCCESS(result)) result = ReadTexture(unit, shaderIndex, shader);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, ktq::kTexmapLine);
}

// The texture is named after its file, cut at the first '.'; a file that is
// no readable TGA fails it. Units 1 and from 6 on are added but not bound.
IFXRESULT KTQConverter::ReadTexture(U32 unit, U32 shaderIndex, IFXShaderLitTexture* shader) {
  std::string file;
  TgaImage image;
  U32 textureIndex = 0;
  IFXRESULT result = Fits(m_tokens.BeginBlock("texture") && m_tokens.ReadString(file));
  if (IFXSUCCESS(result)) {
    const std::optional<std::filesystem::path> found = FindFileAnyCase(file);
    // If no file matches in any case, the name is tried as written, so the image itself supplies
    // the reason for the message.
    if (!image.Read(found ? found->string() : file)) {
      result = Refuse("cannot read the texture image \"%s\": %s", file.c_str(), image.Problem().c_str());
    }
  }
  if (IFXSUCCESS(result)) {
    // "wood.old.tga" becomes "wood"; a name without a dot is kept whole.
    const std::string name = file.substr(0, file.find('.'));
    result = Target().AddTexture(name, image.width, image.height, image.channels, image.pixels, &textureIndex);
  }
  // The range test comes first so that a high unit never reads past the table: unit 2 gives
  // 0x80010, unit 7 gives 0.
  const U32 channel = unit < std::size(ktq::kUnitChannels) ? ktq::kUnitChannels[unit] : 0;
  if (IFXSUCCESS(result) && channel != 0) {
    result = Target().BindShaderTexture(shaderIndex, shader, channel, textureIndex, std::nullopt);
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, ktq::kTextureLine);
}

// A face's value picks the mesh's material (modulo their count, taken
// unsigned); the first face to use a material puts its shader at the end of
// the model's shader list, and the face takes that place.
IFXRESULT KTQConverter::FaceMaterial(I32 value, U32& material) {
  // Also keeps the modulo below from dividing by zero.
  if (m_meshMaterials.empty()) return Refuse("a face names a material of a mesh without materials");
  // With three materials, value 5 picks material 2. Value -1 becomes 4294967295 and picks material
  // 0, so a negative value still gives a valid position.
  MeshMaterial& record = m_meshMaterials[static_cast<U32>(value) % m_meshMaterials.size()];
  if (!record.used) {
    // A list of 1024 is accepted; the next new material is refused. Faces using a material already
    // placed never reach this test.
    if (m_modelShaders.size() >= ktq::kMaterialLimit) {
      return Refuse("the model uses more than %zu materials", ktq::kMaterialLimit);
    }
    record.used = true;
    // The size before the push is the new entry's place. Faces with values 2, 0, 2 get places 0,
    // 1, 0, and a material that no face uses never enters the list.
    record.modelMaterial = static_cast<I32>(m_modelShaders.size());
    m_modelShaders.push_back(record.shader);
  }
  material = static_cast<U32>(record.modelMaterial);
  return IFX_SUCCESS;
}

// weight { bone-name weight }: the weight as written.
IFXRESULT KTQConverter::ReadWeightItems(I32& bone, F32& weight) {
  std::string name;
  // Taken before the name is read, so that a message about an unknown bone can point at the name
  // and not past it.
  const U64 nameAt = m_tokens.Offset();
  IFXRESULT result = Fits(m_tokens.ReadString(name) && m_tokens.ReadFloat(weight));
  // Without a skeleton the weights as a whole are told left out, not each name.
  if (IFXSUCCESS(result)) bone = !m_bones ? -1 : FindBoneOrTell(name, nameAt, "its weights bind no bone");
  return result;
}
