/*
 * Lets tests run a text scene reader and see what it asked for without shaders, textures or meshes
 * really being compiled. RunReader connects a reader to a RecordingTarget and an in-memory
 * console, runs it and returns the result with the text. Recorded operations pass through Outcome,
 * which logs a line and chooses the result. Operations that create a palette entry then add the
 * name to the builder's palettes, because later log lines turn indices back into names there. The
 * remaining helpers write input files and flatten the recorded meshes for comparison.
 */
#include "TextSceneTestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "IFXIdentity.h"
#include "IFXPalette.h"
#include "KitString.h"

namespace {

// Upper-case digits without padding, so 65538 becomes "0x10002". The longest result, "0x" and
// eight digits, fits the buffer easily.
std::string Hex(U32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// RecordingTarget

IFXRESULT RecordingTarget::Outcome(const std::string& operation, const std::string& line) {
  // The line is logged before the failure is looked up, so a call that is made to fail still
  // appears in the list.
  calls.push_back(line);
  // The key is the bare operation name and the entry stays in the map, so a failure set by a test
  // applies to every call of that operation.
  const auto failure = failures.find(operation);
  return failure == failures.end() ? IFX_SUCCESS : failure->second;
}

// An index the palette cannot name is logged as "#7" or the like, so the line still shows what the
// reader passed.
std::string RecordingTarget::NameIn(IFXPalette& palette, U32 index) {
  KitString name;
  if (IFXFAILURE(palette.GetName(index, &name))) return "#" + std::to_string(index);
  return name.CStr();
}

// Finds the motion's palette entry by the identity of the object, so calls that pass a pointer can
// be logged by name. A null motion or one outside the palette gives "?".
std::string RecordingTarget::MotionName(IFXMotionResource* motion) {
  U32 index = 0;
  if (!motion || IFXFAILURE(Builder().motionPalette->FindByResource(IFXIdentityOf(motion), &index))) return "?";
  return NameIn(*Builder().motionPalette, index);
}

// The path is ignored and no file is made; a test sees only that writing was requested.
IFXRESULT RecordingTarget::Write(const std::string&) { return Outcome("Write", "Write"); }

// Passed straight to the builder: it is not logged and an entry in failures does not affect it.
IFXRESULT RecordingTarget::WriteDebugDump(const std::string& outputPath) {
  return Builder().WriteDebugDump(outputPath);
}

// A group stands in for the model node, so that later nodes can be its
// children.
IFXRESULT RecordingTarget::AddModel(const NodeDesc& desc, U32 resourceIndex) {
  // The resource index serves only to log the resource's name. A failure set by the test returns
  // before the group is added, so the node is then missing for its children.
  IFXRESULT result = Outcome(
      "AddModel", "AddModel " + desc.name + " " + NameIn(*Builder().modelPalette, resourceIndex));
  if (IFXSUCCESS(result)) result = Builder().AddGroup(desc);
  return result;
}

IFXRESULT RecordingTarget::AddShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* /*shader*/,
                                     IFXPtr<IFXMaterialResource>* material) {
  IFXRESULT result = Outcome("AddShader", "AddShader " + name);
  U32 entry = 0;
  // The material is a real one from the builder, while the shader gets only a named palette entry.
  // The shader pointer is never filled in, which works because BindShaderTexture here ignores it.
  if (IFXSUCCESS(result)) result = Builder().AddMaterial(name, nullptr, material);
  if (IFXSUCCESS(result)) result = Builder().shaderPalette->AddByText(name.c_str(), &entry);
  if (IFXSUCCESS(result) && index) *index = entry;
  return result;
}

IFXRESULT RecordingTarget::BindShaderTexture(U32 shaderIndex, IFXShaderLitTexture*, U32 channel, U32 textureIndex,
                                             std::optional<F32> blend) {
  std::string line = "BindShaderTexture " + NameIn(*Builder().shaderPalette, shaderIndex) + " " + Hex(channel) +
                     " " + NameIn(*Builder().texturePalette, textureIndex);
  if (blend) {
    // A stream prints a blend of 1 as "1"; std::to_string would give "1.000000".
    std::ostringstream text;
    text << " " << *blend;
    line += text.str();
  }
  return Outcome("BindShaderTexture", line);
}

IFXRESULT RecordingTarget::CompileMeshGroup(const std::string& name, IFXAuthorMeshGroup* group,
                                            IFXAuthorBones* bones, U32* index, IFXPtr<IFXModelResource>*) {
  // Tells a missing skeleton, "none", from one without bones, "0".
  const std::string boneCount = bones ? std::to_string(bones->GetBoneCount()) : "none";
  IFXRESULT result = Outcome("CompileMeshGroup", "CompileMeshGroup " + name + " bones " + boneCount);
  // Kept even when the result is a failure, so a test can still look at the mesh that was handed
  // over. The resource pointer is left unset.
  compiled.push_back({name, IFXPtr<IFXAuthorMeshGroup>(group), IFXPtr<IFXAuthorBones>(bones)});
  U32 entry = 0;
  // This name-only entry is what AddModel reads to log the resource name.
  if (IFXSUCCESS(result)) result = Builder().modelPalette->AddByText(name.c_str(), &entry);
  if (IFXSUCCESS(result) && index) *index = entry;
  return result;
}

// Does not go through Outcome, which would add a line to the calls. With a failure set, the
// palette is not searched and index keeps its old value.
IFXRESULT RecordingTarget::FindShader(const std::string& name, U32* index) {
  const auto failure = failures.find("FindShader");
  return failure == failures.end() ? BuilderTarget::FindShader(name, index) : failure->second;
}

IFXRESULT RecordingTarget::FindTexture(const std::string& name, U32* index) {
  const auto failure = failures.find("FindTexture");
  return failure == failures.end() ? BuilderTarget::FindTexture(name, index) : failure->second;
}

IFXRESULT RecordingTarget::AddTexture(const std::string& name, U32 width, U32 height, U32 channels,
                                      std::span<const U8> pixels, U32* index) {
  IFXRESULT result = Outcome("AddTexture", "AddTexture " + name + " " + std::to_string(width) + "x" +
                                               std::to_string(height) + "x" + std::to_string(channels));
  // The span only views the caller's memory, so the pixels are copied to stay readable after the
  // run. This happens for failed calls too.
  textures.push_back({name, width, height, channels, std::vector<U8>(pixels.begin(), pixels.end())});
  U32 entry = 0;
  if (IFXSUCCESS(result)) result = Builder().texturePalette->AddByText(name.c_str(), &entry);
  if (IFXSUCCESS(result) && index) *index = entry;
  return result;
}

// The motion itself is the builder's.
IFXRESULT RecordingTarget::AddMotion(const std::string& name, U32* index, IFXPtr<IFXMotionResource>* motion) {
  IFXRESULT result = Outcome("AddMotion", "AddMotion " + name);
  if (IFXSUCCESS(result)) result = Builder().AddMotion(name, index, motion);
  return result;
}

IFXRESULT RecordingTarget::SetModelShaders(U32, const std::string& nodeName, std::span<const U32> shaderIndices) {
  std::string line = "SetModelShaders " + nodeName;
  // Keeps the order given, since the materials of the faces are positions in this list.
  for (U32 index : shaderIndices) line += " " + NameIn(*Builder().shaderPalette, index);
  return Outcome("SetModelShaders", line);
}

IFXRESULT RecordingTarget::SetModelShadersOf(IFXModelResource*, const std::string& nodeName,
                                             std::span<const U32> shaderIndices) {
  // Logged like the call by index and governed by the same failure entry, so tests need not care
  // which one a reader uses.
  return SetModelShaders(0, nodeName, shaderIndices);
}

IFXRESULT RecordingTarget::AddKeyFrameModifierByName(const std::string& resourceName) {
  return Outcome("AddKeyFrameModifier", "AddKeyFrameModifier " + resourceName);
}

// Shares its failure entry with the version by name, but its line carries no resource name.
IFXRESULT RecordingTarget::AddKeyFrameModifier(IFXModelResource*) {
  return Outcome("AddKeyFrameModifier", "AddKeyFrameModifier");
}

IFXRESULT RecordingTarget::AttachSkeletonMotionByName(const std::string& nodeName, const std::string& motionName) {
  return Outcome("AttachSkeletonMotion", "AttachSkeletonMotion " + nodeName + " " + motionName);
}

// Turns the pointer into a name and forwards, so both versions leave the same line. The motion
// must already be in the motion palette, or the line ends in "?".
IFXRESULT RecordingTarget::AttachSkeletonMotion(const std::string& nodeName, IFXMotionResource* motion) {
  return AttachSkeletonMotionByName(nodeName, MotionName(motion));
}

IFXRESULT RecordingTarget::AttachKeyFrameMotionByName(const std::string& nodeName, const std::string& motionName) {
  return Outcome("AttachKeyFrameMotion", "AttachKeyFrameMotion " + nodeName + " " + motionName);
}

IFXRESULT RecordingTarget::AttachKeyFrameMotion(const std::string& nodeName, IFXMotionResource* motion) {
  return AttachKeyFrameMotionByName(nodeName, MotionName(motion));
}

// ---------------------------------------------------------------------------
// Console, runs, files

CapturedConsole::CapturedConsole() : m_file(open_memstream(&m_data, &m_size)) {}

CapturedConsole::~CapturedConsole() {
  // Closing comes first because it flushes and may still move the buffer; only then is m_data the
  // final pointer to free.
  if (m_file) std::fclose(m_file);
  std::free(m_data);
}

std::string CapturedConsole::Text() {
  // open_memstream updates the pointer and size only on a flush or close, so without this the text
  // could be out of date.
  std::fflush(m_file);
  return std::string(m_data ? m_data : "", m_size);
}

ReaderRun RunReader(TextSceneReader& reader, RecordingTarget& target, const std::filesystem::path& input,
                    const std::filesystem::path& output) {
  // Lives only for this call. The reader must not print after the return until UseConsole gives it
  // another file, which each RunReader call does.
  CapturedConsole console;
  reader.UseTarget(target);
  reader.UseConsole(console.File());
  ReaderRun run;
  run.result = reader.Run(input.string(), output.string());
  run.console = console.Text();
  return run;
}

std::vector<int> FailureLines(const std::string& console) {
  static const std::string kPrefix = "Something Failed prior to Line ";
  std::vector<int> lines;
  std::istringstream text(console);
  for (std::string line; std::getline(text, line);) {
    // Counts the prefix only at the start of a line. Order and repeats are kept, and std::stoi
    // throws if no number follows.
    if (line.rfind(kPrefix, 0) == 0) lines.push_back(std::stoi(line.substr(kPrefix.size())));
  }
  return lines;
}

void WriteTextFile(const std::filesystem::path& path, const std::string& content) {
  // Binary mode writes line ends exactly as given, and the file is closed on return, before a
  // reader opens it.
  std::ofstream file(path, std::ios::binary);
  file << content;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<U8>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<U8> TgaBytes(U32 width, U32 height, U32 depth, const std::vector<U8>& pixels, U8 descriptor,
                         U8 imageType, U8 colourMapType, const std::vector<U8>& id) {
  // Builds the 18-byte TGA header, with sizes low byte first: a width of 300 is stored as 44, 1.
  // Nothing checks that the pixels fit the width, height and depth, so callers can build files
  // that are too short. The ID must stay within 255 bytes to fit its length byte.
  std::vector<U8> bytes = {static_cast<U8>(id.size()),
                           colourMapType,
                           imageType,
                           0, 0, 0, 0, 0,
                           0, 0, 0, 0,
                           static_cast<U8>(width), static_cast<U8>(width >> 8),
                           static_cast<U8>(height), static_cast<U8>(height >> 8),
                           static_cast<U8>(depth),
                           descriptor};
  bytes.insert(bytes.end(), id.begin(), id.end());
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  return bytes;
}

MeshContents ContentsOf(IFXAuthorMesh& mesh) {
  MeshContents contents;
  for (U32 face = 0; face < mesh.GetFaceCount(); ++face) {
    AuthorFaceRef ref;
    // A failed check here is reported in the calling test but does not stop the loop.
    EXPECT_EQ(mesh.GetFace(face, &ref), IFX_SUCCESS);
    for (U32 corner = 0; corner < 3; ++corner) {
      contents.positionIndices.push_back(ref.PositionIndex(corner));
      contents.normalIndices.push_back(ref.NormalIndex(corner));
      // Reads only texture layer 0, as do the coordinates further down.
      contents.texCoordIndices.push_back(ref.TexCoordIndex(corner, 0));
    }
    contents.materials.push_back(ref.MaterialIndex());
  }
  for (U32 i = 0; i < mesh.GetPositionCount(); ++i) {
    const F32* p = mesh.GetPosition(i);
    contents.positions.insert(contents.positions.end(), p, p + 3);
    if (mesh.GetBaseVertex(i)) contents.baseVertices.push_back(i);
    const U32 count = mesh.GetWeightCount(i);
    std::vector<I32> bones(count);
    std::vector<F32> weights(count);
    if (count) {
      EXPECT_EQ(mesh.CopyWeights(i, count, bones.data(), weights.data()), IFX_SUCCESS);
    }
    // Adds an entry even for a position without weights, so weights[i] always belongs to position
    // i.
    contents.weights.emplace_back();
    for (U32 k = 0; k < count; ++k) contents.weights.back().emplace_back(bones[k], weights[k]);
  }
  for (U32 i = 0; i < mesh.GetNormalCount(); ++i) {
    const F32* n = mesh.GetNormal(i);
    contents.normals.insert(contents.normals.end(), n, n + 3);
  }
  for (U32 i = 0; i < mesh.GetTexCoordCount(0); ++i) {
    const F32* t = mesh.GetTexCoord(i, 0);
    contents.texCoords.insert(contents.texCoords.end(), t, t + 2);
  }
  return contents;
}

// Adopt takes over the reference that GetMesh returns. The result is null when no group was
// recorded, so callers that dereference it need a compiled group.
IFXPtr<IFXAuthorMesh> MeshAt(const RecordingTarget::Compiled& compiled, U32 index) {
  return IFXPtr<IFXAuthorMesh>::Adopt(compiled.group ? compiled.group->GetMesh(index) : nullptr);
}
