/*
 * Reads a text scene by recursive descent and hands what it finds to a SceneTarget, which builds
 * and writes the scene. Run drives it: header, target set-up, elements, debug dump, final write.
 * The readers take tokens from m_tokens and chain their steps on success, so the first failure
 * skips the rest and travels up; Failed prints a line at the levels it passes, while TellStop
 * gives the cause once, at the innermost. Bones and their names outlive the skeleton element, so a
 * skeleton must come before the weights that use it. Calls such as HasFaceNormals and
 * ClampsWeights settle where the formats differ.
 */
#include "TextSceneReader.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

#include "ComponentRegistry.h"
#include "IFXLightResource.h"
#include "IFXView.h"
#include "Matrix4x4.h"
#include "PlatformMessages.h"
#include "Quaternion.h"
#include "ResultWords.h"
#include "TextSearch.h"
#include "Vector3.h"
#include "Vector4.h"
#include "WorkingFolders.h"

namespace {

// Indexed by MeshArray, so the order must follow that enum. The words must be lower case, because
// the tokenizer lower-cases identifiers before they are compared.
constexpr const char* kArrayNames[kMeshArrayCount] = {
    "facepositions", "facenormals", "facetexcoords", "facematerials", "positions",
    "normals",       "texcoords",   "baseverts",     "vertexweights"};

constexpr const char* kRootParent = "<NULL>";
constexpr U32 kClearColor = 0x4000;

// Bone names pass through here both when stored and when looked up, so "Hip" and "HIP" are the
// same bone. Bytes outside A to Z stay as they are, whatever the locale.
std::string LowerAscii(const char* text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// The folder part of an input path: through its last '/', or its last '\'
// when it has no '/'; empty without either.
std::string FolderOf(const std::string& path) {
  std::size_t cut = path.rfind('/');
  if (cut == std::string::npos) cut = path.rfind('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

TextSceneReader::TextSceneReader(const char* banner, const TextSceneLines& lines)
    : m_banner(banner), m_lines(lines), m_builderTarget(builder), m_target(&m_builderTarget), m_console(stdout) {}

TextSceneReader::~TextSceneReader() = default;

// ---------------------------------------------------------------------------
// The run

namespace {

// Going back to the folder of before cannot undo a file already written, so
// not managing it, even for want of memory, is no failure of the run.
void RestoreWorkingFolder(const std::string& folder) noexcept {
  try {
    SetWorkingFolder(folder);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

IFXRESULT TextSceneReader::Run(const std::string& inputPath, const std::string& outputPath) {
  std::fprintf(m_console, "%s\n", m_banner);
  const std::string remembered = GetWorkingFolder();
  m_inputFolder = FolderOf(inputPath);
  m_inputPath = inputPath;
  // Both belong to one run: a leftover m_told would silence the next failure, and a leftover
  // m_reason would be reported in place of the new one.
  m_told = false;
  m_reason.clear();
  if (!m_inputFolder.empty()) SetWorkingFolder(m_inputFolder);
  IFXRESULT result = Fits(m_tokens.Open(inputPath));
  if (IFXFAILURE(result)) {
    platform::ReportProblem("cannot open " + platform::Printable(inputPath) + ": " + std::strerror(errno));
  }
  if (IFXSUCCESS(result)) {
    // The header is read before the target is initialised, so a file with a wrong header leaves
    // the target untouched.
    result = ReadHeader();
    if (IFXFAILURE(result)) TellStop(result);
  }
  if (IFXSUCCESS(result)) result = Target().Initialize();
  if (IFXSUCCESS(result)) result = Target().ClearDefaultReflectivity();
  if (IFXSUCCESS(result)) result = ReadElements();
  if (IFXSUCCESS(result)) result = Target().WriteDebugDump(outputPath);
  if (IFXSUCCESS(result)) {
    std::fprintf(m_console, "Compiling... \n");
    // Flushed so that the line shows before the write starts, not after it.
    std::fflush(m_console);
    result = Target().Write(outputPath);
  }
  // Reached on success and on failure alike, so the file is closed and the earlier folder restored
  // either way.
  m_tokens.Close();
  if (!remembered.empty()) RestoreWorkingFolder(remembered);
  std::fflush(m_console);
  return result;
}

// Matches the current token against the rules and calls `read` with the index of the one that
// fits. The keyword itself is not consumed here; the element's reader does that, as ReadGroup does
// with BeginBlock. The first failure ends the loop, and the final Failed then prints `endLine`
// after the line of the rule.
IFXRESULT TextSceneReader::ReadElementLoop(std::span<const ElementRule> rules, int otherLine, int endLine,
                                           const std::function<IFXRESULT(std::size_t)>& read) {
  IFXRESULT result = IFX_SUCCESS;
  while (!m_tokens.IsType(TokenEnd) && IFXSUCCESS(result)) {
    std::size_t which = 0;
    while (which < rules.size() && !m_tokens.IsKeyword(rules[which].keyword)) ++which;
    if (which < rules.size()) {
      result = Failed(read(which), rules[which].line);
    } else {
      // Built in a member because Miss keeps only the pointer, and TellStop reads the text through
      // it afterwards. Rules for "group" and "light" would give "an element keyword (group,
      // light)".
      m_elementWords = "an element keyword (";
      for (const ElementRule& rule : rules) m_elementWords += std::string(&rule == rules.data() ? "" : ", ") + rule.keyword;
      m_elementWords += ")";
      m_tokens.Miss(m_elementWords.c_str());
      result = Failed(IFX_E_GENERAL, otherLine);
    }
  }
  return Failed(result, endLine);
}

// Passes the result through, so a reader can end with it. A bad number in a group's matrix prints
// the lines of point3, matrix3, nodeHeader and the group in turn, innermost first, but TellStop
// speaks only for the first of them.
IFXRESULT TextSceneReader::Failed(IFXRESULT result, int line) {
  if (IFXFAILURE(result)) {
    TellStop(result);
    std::fprintf(m_console, "Something Failed prior to Line %d\n", line);
  }
  return result;
}

IFXRESULT TextSceneReader::Refuse(const char* format, ...) {
  // The first reason stands; a later refusal on the way out does not replace it.
  if (!m_reason.empty()) return IFX_E_GENERAL;
  std::va_list values;
  va_start(values, format);
  std::va_list again;
  // The measuring pass uses up `values`, so the pass that writes needs a copy of its own.
  va_copy(again, values);
  const int length = std::vsnprintf(nullptr, 0, format, values);
  va_end(values);
  if (length > 0) {
    // One extra character for the terminating null that vsnprintf writes; pop_back takes it off
    // again.
    m_reason.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(m_reason.data(), m_reason.size(), format, again);
    m_reason.pop_back();
  }
  va_end(again);
  // A refused value has already been consumed, so the place noted is that of the last consumed
  // token. For an array count that is the '{' after it.
  m_reasonAt = m_tokens.PreviousOffset();
  return IFX_E_GENERAL;
}

// Gives "path:line:column". Finding the position reads the file again, so this is for messages
// only.
std::string TextSceneReader::Where(U64 offset) const {
  const ScenePosition at = m_tokens.PositionAt(offset);
  return platform::Printable(m_inputPath) + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

// Innermost first: the token a step refused, else the value refused, else
// the scene operation that failed, each with the blocks around it.
void TextSceneReader::TellStop(IFXRESULT result) {
  // Outer levels call this again for the same failure. The first call comes while the innermost
  // block is still on the tokenizer's stack, so its message names the full nesting.
  if (m_told) return;
  m_told = true;
  const std::string blocks = platform::Printable(m_tokens.OpenBlocks());
  const std::string expected = m_tokens.Expected();
  std::string line;
  // Tested before Expected(), because a refused value lies behind the current token while
  // Expected() speaks of the current one.
  if (!m_reason.empty()) {
    line = Where(m_reasonAt) + ": " + (blocks.empty() ? "" : blocks + ": ") + platform::Printable(m_reason);
  } else if (!expected.empty()) {
    line = Where() + ": expected " + expected + (blocks.empty() ? " at the top level" : " in " + blocks) +
           ", found " + platform::Printable(m_tokens.Found());
  } else {
    line = Where() + ": " + (blocks.empty() ? std::string("the scene") : blocks) + " cannot be built: " +
           ResultWords(result) + " (" + ResultCode(result) + ")";
  }
  platform::ReportProblem(line);
}

// An entry takes at least one byte of text, so a count above the bytes left cannot be honest. With
// 500 bytes left, "[501]" is refused, and so is "[-1]", which arrives as 4294967295. Call it
// before allocating by a count from the file.
IFXRESULT TextSceneReader::CheckCount(U64 count) {
  if (count <= m_tokens.BytesLeft()) return IFX_SUCCESS;
  return Refuse("a count of %llu is more than the rest of the file can hold", static_cast<unsigned long long>(count));
}

void TextSceneReader::PrintNode(const char* kind, const NodeDesc& desc) {
  std::fprintf(m_console, "%s%s\t Parent %s\n", kind, desc.name.c_str(), desc.parentName.c_str());
}

void TextSceneReader::PrintLine(const char* kind, const std::string& name) {
  std::fprintf(m_console, "%s%s\n", kind, name.c_str());
}

// ---------------------------------------------------------------------------
// Leaf blocks and the node header

IFXRESULT TextSceneReader::ReadColor(Vector4& color) {
  // Read into locals first, so a block that breaks off leaves the caller's colour as it was.
  F32 r = 0.0f, g = 0.0f, b = 0.0f;
  const bool read = m_tokens.BeginBlock("color") && m_tokens.ReadFloat(r) && m_tokens.ReadFloat(g) &&
                    m_tokens.ReadFloat(b) && m_tokens.ExpectClose();
  if (read) color.Set(r, g, b, 0.0f);  // a colour's alpha is always 0
  return Failed(Fits(read), m_lines.color);
}

IFXRESULT TextSceneReader::ReadPoint3(Vector3& point) {
  F32 x = 0.0f, y = 0.0f, z = 0.0f;
  const bool read = m_tokens.BeginBlock("point3") && m_tokens.ReadFloat(x) && m_tokens.ReadFloat(y) &&
                    m_tokens.ReadFloat(z) && m_tokens.ExpectClose();
  if (read) point.Set(x, y, z);
  return Failed(Fits(read), m_lines.point3);
}

IFXRESULT TextSceneReader::ReadPoint2(F32* point) {
  F32 u = 0.0f, v = 0.0f;
  const bool read =
      m_tokens.BeginBlock("point2") && m_tokens.ReadFloat(u) && m_tokens.ReadFloat(v) && m_tokens.ExpectClose();
  if (read) {
    point[0] = u;
    point[1] = v;
  }
  return Failed(Fits(read), m_lines.point2);
}

// The x, y and z axes and the translation fill columns 0 to 3 of rows 0 to 2;
// the bottom row stays as it is.
IFXRESULT TextSceneReader::ReadMatrix3(Matrix4x4& matrix) {
  IFXRESULT result = Fits(m_tokens.BeginBlock("matrix3"));
  // Each point3 fills one column. If the fourth is { 5 6 7 }, the entries (0,3), (1,3) and (2,3)
  // become 5, 6 and 7.
  for (U32 column = 0; column < 4 && IFXSUCCESS(result); ++column) {
    Vector3 axis;
    result = ReadPoint3(axis);
    matrix.At(0, column) = axis.x;
    matrix.At(1, column) = axis.y;
    matrix.At(2, column) = axis.z;
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, m_lines.matrix3);
}

// quat { x y z w } is kept as (w, -x, -y, -z): the conjugate of the written
// rotation.
IFXRESULT TextSceneReader::ReadQuat(Quaternion& rotation) {
  F32 x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
  const bool read = m_tokens.BeginBlock("quat") && m_tokens.ReadFloat(x) && m_tokens.ReadFloat(y) &&
                    m_tokens.ReadFloat(z) && m_tokens.ReadFloat(w) && m_tokens.ExpectClose();
  // quat { 0.5 0.5 0.5 0.5 } is stored as (0.5, -0.5, -0.5, -0.5).
  if (read) rotation.Set(w, -x, -y, -z);
  return Failed(Fits(read), m_lines.quat);
}

// Expects the element's block to be open already. The name is then the first string inside it, so
// messages from here on show the block with that name.
IFXRESULT TextSceneReader::ReadNodeHeader(NodeDesc& desc) {
  IFXRESULT result = Fits(m_tokens.ReadString(desc.name) && m_tokens.ReadString(desc.parentName));
  if (IFXSUCCESS(result)) result = ReadMatrix3(desc.matrix);
  return Failed(result, m_lines.nodeHeader);
}

// ---------------------------------------------------------------------------
// Lights, cameras, groups

bool TextSceneReader::FindWord(std::span<const ValueWord> words, const std::string& word, U32& value) {
  // Compares without regard to case. Without a match `value` keeps what it had, so the caller's
  // default survives.
  for (const ValueWord& entry : words) {
    if (CompareNoCase(entry.word, word.c_str()) == 0) {
      value = entry.value;
      return true;
    }
  }
  return false;
}

bool TextSceneReader::FindWordOrTell(std::span<const ValueWord> words, const std::string& word, U32& value, U64 at,
                                     const char* what, const char* instead) {
  // An unknown word is reported but does not fail the read; the caller skips the setting and goes
  // on. `at` has to be taken before the word is read, since the current token has moved on by now.
  if (FindWord(words, word, value)) return true;
  std::string known;
  for (const ValueWord& entry : words) known += (known.empty() ? "" : ", ") + std::string(entry.word);
  platform::ReportProblem(Where(at) + ": the " + what + " \"" + platform::Printable(word) + "\" is none of " + known +
                          "; " + instead);
  return false;
}

// Reads the type, colour, attenuation and spot angle in that order, inside a block the caller has
// opened. A null `light` still has the values read, so the tokens stay in step; they are then
// dropped, and an unknown type goes unreported.
IFXRESULT TextSceneReader::ReadLightSettings(IFXLightResource* light, std::span<const ValueWord> types) {
  std::string type;
  Vector4 color;
  Vector3 attenuation;
  F32 spotAngle = 0.0f;
  U32 value = 0;
  const U64 typeAt = m_tokens.Offset();
  IFXRESULT result = Fits(m_tokens.ReadString(type));
  if (IFXSUCCESS(result) && light &&
      FindWordOrTell(types, type, value, typeAt, "light type", "the light keeps its default type")) {
    light->SetType(value);
  }
  if (IFXSUCCESS(result)) result = ReadColor(color);
  if (IFXSUCCESS(result) && light) light->SetColor(color);
  if (IFXSUCCESS(result)) result = ReadPoint3(attenuation);
  if (IFXSUCCESS(result) && light) {
    const F32 factors[3] = {attenuation.x, attenuation.y, attenuation.z};
    light->SetAttenuation(factors);
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadFloat(spotAngle));
  if (IFXSUCCESS(result) && light) light->SetSpotAngle(spotAngle);
  return result;
}

IFXRESULT TextSceneReader::ReadProjection(IFXView* view) {
  std::string projection;
  F32 value = 0.0f;
  static constexpr ValueWord kProjections[] = {{"perspective", 0}, {"ortho", 1}};
  const U64 projectionAt = m_tokens.Offset();
  IFXRESULT result = Fits(m_tokens.ReadString(projection) && m_tokens.ReadFloat(value));
  U32 mode = 0;
  // The number is consumed before this point, so an unknown projection or a null view drops it and
  // reading can go on after it.
  if (IFXFAILURE(result) || !view ||
      !FindWordOrTell(kProjections, projection, mode, projectionAt, "projection",
                      "the camera keeps its default projection")) {
    return result;
  }
  result = view->SetProjectionMode(mode);
  // The one number after the word means a field of view for "perspective" and a height for
  // "ortho", so the mode decides which setter gets it.
  if (IFXSUCCESS(result)) result = mode == 0 ? view->SetFieldOfView(value) : view->SetOrthoHeight(value);
  return result;
}

IFXRESULT TextSceneReader::ReadBackground(IFXView* view) {
  Vector4 color;
  IFXRESULT result = ReadColor(color);
  // The colour is read even without a view, which keeps the tokens in step.
  if (IFXFAILURE(result) || !view) return result;
  const F32 values[4] = {color.x, color.y, color.z, 0.0f};
  result = view->SetClearFlag(kClearColor, 1);
  if (IFXSUCCESS(result)) result = view->SetClearValue(kClearColor, values);
  return result;
}

IFXRESULT TextSceneReader::ReadGroup(int line) {
  NodeDesc desc;
  IFXRESULT result = Fits(m_tokens.BeginBlock("group"));
  if (IFXSUCCESS(result)) result = ReadNodeHeader(desc);
  if (IFXSUCCESS(result)) {
    PrintNode("Group ", desc);
    // The group is added before its '}' is checked. A missing brace therefore fails with the group
    // already in the target.
    result = Target().AddGroup(desc);
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, line);
}

// ---------------------------------------------------------------------------
// Skeletons and keys

void TextSceneReader::ClearSkeleton() {
  // Clears the sets of names and warnings already told along with the bones, so the next skeleton
  // gets its own warnings.
  m_bones.Reset();
  m_boneNames.clear();
  m_toldBoneNames.clear();
  m_toldNoSkeleton = false;
}

// Weights without a skeleton before them bind nothing: told once per skeleton
// scope, at the first mesh that has them.
void TextSceneReader::TellWeightsWithoutSkeleton() {
  if (m_bones || m_toldNoSkeleton) return;
  m_toldNoSkeleton = true;
  platform::ReportProblem(Where() + ": the weights are left out: no skeleton comes before them");
}

I32 TextSceneReader::FindBoneOrTell(const std::string& name, U64 at, const std::string& instead) {
  // Returns -1 both for the root and for an unknown name, so only the message tells them apart.
  // The insert lets a given spelling be reported once per skeleton, however many entries repeat
  // it.
  const I32 bone = FindBone(name);
  // "<null>" in any case means the root, as the exact word does.
  if (bone >= 0 || LowerAscii(name.c_str()) == "<null>" || !m_toldBoneNames.insert(name).second) return bone;
  platform::ReportProblem(Where(at) + ": \"" + platform::Printable(name) + "\" names no bone of the skeleton " +
                          "before it; " + instead);
  return bone;
}

U32 TextSceneReader::BoneCount() const { return m_bones ? m_bones->GetBoneCount() : 0; }

I32 TextSceneReader::FindBone(const std::string& name) const {
  // Tested before the map, so the exact word "<NULL>" means the root even if a bone carries that
  // name.
  if (name == kRootParent) return -1;
  const auto found = m_boneNames.find(LowerAscii(name.c_str()));
  return found == m_boneNames.end() ? -1 : found->second;
}

IFXRESULT TextSceneReader::ReadSkeleton() {
  // The old skeleton goes first. A skeleton that fails to read thus leaves none behind, not the
  // one before it.
  ClearSkeleton();
  U32 count = 0;
  IFXPtr<IFXAuthorBones> bones;
  IFXRESULT result = Fits(m_tokens.BeginArrayBlock("skeleton", count));
  // Must precede SetBoneCount, which takes the count from the file.
  if (IFXSUCCESS(result)) result = CheckCount(count);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXAuthorBones, bones);
  if (IFXSUCCESS(result)) result = bones->SetBoneCount(count);
  if (IFXSUCCESS(result)) result = SkeletonMade(count);
  for (U32 i = 0; i < count && IFXSUCCESS(result); ++i) {
    AuthorBone* bone = bones->GetBone(i);
    result = bone ? ReadBone(*bone, i) : IFX_E_GENERAL;
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  // m_bones is set only after the closing brace, so BoneCount() is 0 while the bones are being
  // read. FindBone works during that time, as ReadBone fills the names as it goes.
  if (IFXSUCCESS(result)) {
    m_bones = bones;
  } else {
    ClearSkeleton();
  }
  return Failed(result, m_lines.skeleton);
}

// A bone's parent is sought among the bones before it, so no bone is its own
// or a later bone's child.
IFXRESULT TextSceneReader::ReadBone(AuthorBone& bone, U32 index) {
  std::string name;
  std::string parent;
  Vector3 unused;
  IFXRESULT result = Fits(m_tokens.BeginBlock("bone") && m_tokens.ReadString(name));
  if (IFXSUCCESS(result)) result = bone.name.Assign(name.c_str());
  if (IFXSUCCESS(result)) result = BoneNamed(name);
  const U64 parentAt = m_tokens.Offset();
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadString(parent));
  if (IFXSUCCESS(result)) {
    bone.parent =
        FindBoneOrTell(parent, parentAt, "the bone \"" + platform::Printable(name) + "\" hangs from the root");
    // Added after the parent lookup, so a bone that names itself as parent does not find itself.
    // try_emplace keeps the first of two equal names: with "Hip" at 0 and "HIP" at 1, a later
    // "hip" finds 0.
    m_boneNames.try_emplace(LowerAscii(name.c_str()), static_cast<I32>(index));
    result = Fits(m_tokens.ReadFloat(bone.length));
  }
  if (IFXSUCCESS(result)) result = ReadPoint3(bone.displacement);
  // This point3 is part of the syntax and must be consumed, but its value is not kept.
  if (IFXSUCCESS(result)) result = ReadPoint3(unused);
  if (IFXSUCCESS(result)) result = ReadQuat(bone.rotation);
  if (IFXSUCCESS(result)) result = ReadBoneTail();
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, m_lines.bone);
}

// Collects the whole block first and inserts it into the track in one call, so a key that cannot
// be read means none of the block is inserted.
IFXRESULT TextSceneReader::ReadKeys(IFXMotionResource& motion, U32 track) {
  U32 count = 0;
  std::vector<MotionKeyFrame> keys;
  IFXRESULT result = Fits(m_tokens.BeginArrayBlock("keys", count));
  if (IFXSUCCESS(result)) result = CheckCount(count);
  if (IFXSUCCESS(result)) {
    // A key takes far more memory than the single byte CheckCount allows for, so the allocation
    // can still fail; it becomes a result like any other failure.
    try {
      keys.resize(count);
    } catch (const std::bad_alloc&) {
      result = IFX_E_NO_MEMORY;
    }
  }
  for (U32 i = 0; i < count && IFXSUCCESS(result); ++i) result = ReadKey(keys[i]);
  if (IFXSUCCESS(result)) result = motion.InsertKeyFrames(track, count, keys.data());
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return m_lines.keys != 0 ? Failed(result, m_lines.keys) : result;
}

IFXRESULT TextSceneReader::ReadKey(MotionKeyFrame& key) {
  IFXRESULT result = Fits(m_tokens.BeginBlock("key") && m_tokens.ReadFloat(key.time));
  if (IFXSUCCESS(result)) result = ReadPoint3(key.position);
  if (IFXSUCCESS(result)) result = ReadQuat(key.rotation);
  if (IFXSUCCESS(result)) result = ReadPoint3(key.scale);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return result;
}

// ---------------------------------------------------------------------------
// Meshes

IFXRESULT TextSceneReader::ReadMeshGroup(IFXPtr<IFXAuthorMeshGroup>& group) {
  U32 count = 0;
  // ReadMeshFormat adds the counts of each mesh to this total, so it has to start from 0 for each
  // group.
  m_groupCounts = 0;
  IFXRESULT result = Fits(m_tokens.BeginArrayBlock("meshgroup", count));
  if (IFXSUCCESS(result)) result = CheckCount(count);
  if (IFXSUCCESS(result)) result = Target().CreateAuthorMeshGroup(count, &group);
  if (IFXSUCCESS(result) && !group) result = IFX_E_GENERAL;
  if (IFXSUCCESS(result)) MeshGroupMade(count);
  for (U32 i = 0; i < count && IFXSUCCESS(result); ++i) {
    const auto mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(i));
    result = mesh ? ReadMesh(*mesh) : IFX_E_GENERAL;
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, m_lines.meshGroup);
}

IFXRESULT TextSceneReader::ReadMesh(IFXAuthorMesh& mesh) {
  AuthorMeshDesc desc;
  IFXRESULT result = Fits(m_tokens.BeginBlock("mesh"));
  if (IFXSUCCESS(result)) result = ReadMeshHead();
  if (IFXSUCCESS(result)) result = Failed(ReadMeshFormat(desc), m_lines.meshFormatStep);
  // The format gives the sizes and the arrays are written straight into the mesh, so the
  // allocation has to come between the two.
  if (IFXSUCCESS(result)) result = mesh.Allocate(&desc);
  if (IFXSUCCESS(result)) result = ReadMeshArrays(mesh, desc);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, m_lines.mesh);
}

// meshformat { faces, four unused, positions, normals, texture coordinates,
// base-vertex flag, weights flag }.
IFXRESULT TextSceneReader::ReadMeshFormat(AuthorMeshDesc& desc) {
  I32 values[10] = {};
  IFXRESULT result = Fits(m_tokens.BeginBlock("meshformat"));
  for (I32& value : values) {
    if (IFXSUCCESS(result)) result = Fits(m_tokens.ReadInt(value));
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  // Entries 1 to 4 are read and ignored. A negative count turns into a huge unsigned one, which
  // CheckCount then refuses.
  const U32 counts[4] = {static_cast<U32>(values[0]), static_cast<U32>(values[5]), static_cast<U32>(values[6]),
                         static_cast<U32>(values[7])};
  for (U32 count : counts) {
    if (IFXSUCCESS(result)) result = CheckCount(count);
    m_groupCounts += count;
  }
  // CheckCount looks at one count at a time, and an array may hold fewer entries than its count,
  // so the sum needs a bound too. In a file of 1000 bytes with 900 left, four counts of 300 pass
  // singly, but 1200 is refused. The whole file size is the measure because the sum includes
  // meshes already read.
  if (IFXSUCCESS(result) && m_groupCounts > m_tokens.InputSize()) {
    result = Refuse("the mesh group's counts together are more than the file can hold");
  }
  if (IFXSUCCESS(result)) {
    desc.faceCount = counts[0];
    desc.positionCount = counts[1];
    desc.normalCount = counts[2];
    desc.TexCoordLayerCount() = counts[3] != 0 ? 1 : 0;
    desc.TexCoordCount(0) = counts[3];
    desc.HasBaseVertexFlags() = values[8] != 0 ? 1 : 0;
    desc.HasBoneWeights() = values[9] != 0 ? 1 : 0;
  }
  return Failed(result, m_lines.meshFormat);
}

// Reads `name [n] { ... }` and calls `readEntry` with 0 to n - 1. n may be below `limit` but not
// above it, so an index passed on fits the mesh's storage when `limit` is the count it was
// allocated with: with 8 positions, "positions [9]" is refused before any entry is read.
template <class ReadEntry>
IFXRESULT TextSceneReader::ReadMeshArray(MeshArray array, U64 limit, ReadEntry readEntry) {
  U32 count = 0;
  IFXRESULT result = Fits(m_tokens.BeginArrayBlock(kArrayNames[array], count));
  if (IFXSUCCESS(result) && count > limit) {
    result = Refuse("%u entries are more than the meshformat's %llu", count, static_cast<unsigned long long>(limit));
  }
  for (U32 i = 0; i < count && IFXSUCCESS(result); ++i) result = readEntry(i);
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, m_lines.meshArrays[array]);
}

// Three indices of one face, each below `limit`; read and dropped when the
// mesh has no slots for them (`keep` false).
IFXRESULT TextSceneReader::ReadFaceIndices(IFXAuthorMesh& mesh, U32 face, U32 limit, bool keep, MeshArray array) {
  // All three are read before any is checked, so the tokens stay in step when the face is dropped.
  // With a limit of 8, indices 0 to 7 pass and 8 is refused.
  I32 indices[3] = {};
  for (I32& index : indices) {
    if (!m_tokens.ReadInt(index)) return IFX_E_GENERAL;
  }
  if (!keep) return IFX_SUCCESS;
  for (I32 index : indices) {
    if (index < 0 || static_cast<U32>(index) >= limit) {
      return Refuse("the index %d is outside the %u entries it points into", index, limit);
    }
  }
  AuthorFaceRef ref;
  const IFXRESULT result = mesh.GetFace(face, &ref);
  if (IFXFAILURE(result)) return result;
  for (U32 corner = 0; corner < 3; ++corner) {
    const U32 index = static_cast<U32>(indices[corner]);
    // `array` selects which of the corner's indices is set; the other two stay as they are.
    if (array == kFacePositions) ref.PositionIndex(corner) = index;
    if (array == kFaceNormals) ref.NormalIndex(corner) = index;
    if (array == kFaceTexCoords) ref.TexCoordIndex(corner, 0) = index;
  }
  return IFX_SUCCESS;
}

IFXRESULT TextSceneReader::ReadMeshArrays(IFXAuthorMesh& mesh, const AuthorMeshDesc& desc) {
  const U32 faces = desc.faceCount;
  const U32 positions = desc.positionCount;
  const U32 normals = desc.normalCount;
  const U32 texCoords = desc.texCoordLayerCount != 0 ? desc.texCoordCounts[0] : 0;
  // The arrays must come in this order, since ReadMeshArray fails unless its own keyword is the
  // current token. Arrays that are left out for a mesh are skipped by the conditions, not by
  // looking at the file.
  IFXRESULT result = ReadMeshArray(kFacePositions, faces, [&](U32 i) {
    return ReadFaceIndices(mesh, i, positions, true, kFacePositions);
  });
  if (IFXSUCCESS(result) && HasFaceNormals(texCoords)) {
    result = ReadMeshArray(kFaceNormals, faces, [&](U32 i) {
      // A facenormals array may be present in a mesh without normals. Its indices are then read
      // and dropped, as there is nothing for them to point into.
      return ReadFaceIndices(mesh, i, normals, normals != 0, kFaceNormals);
    });
  }
  if (IFXSUCCESS(result) && HasFaceTexCoords(texCoords)) {
    result = ReadMeshArray(kFaceTexCoords, faces, [&](U32 i) {
      return ReadFaceIndices(mesh, i, texCoords, texCoords != 0, kFaceTexCoords);
    });
  }
  if (IFXSUCCESS(result)) {
    result = ReadMeshArray(kFaceMaterials, faces, [&](U32 i) {
      I32 value = 0;
      U32 material = 0;
      AuthorFaceRef ref;
      IFXRESULT entry = Fits(m_tokens.ReadInt(value));
      if (IFXSUCCESS(entry)) entry = FaceMaterial(value, material);
      if (IFXSUCCESS(entry)) entry = mesh.GetFace(i, &ref);
      if (IFXSUCCESS(entry)) ref.MaterialIndex() = material;
      return entry;
    });
    // Called whether or not the array was read without failure.
    FaceMaterialsRead();
  }
  if (IFXSUCCESS(result)) {
    result = ReadMeshArray(kPositions, positions, [&](U32 i) {
      Vector3 point;
      const IFXRESULT entry = ReadPoint3(point);
      F32* stored = mesh.GetPosition(i);
      stored[0] = point.x;
      stored[1] = point.y;
      stored[2] = point.z;
      return entry;
    });
  }
  if (IFXSUCCESS(result)) {
    result = ReadMeshArray(kNormals, normals, [&](U32 i) {
      Vector3 normal;
      const IFXRESULT entry = ReadPoint3(normal);
      if (NormalizesNormals()) normal.Normalize();
      F32* stored = mesh.GetNormal(i);
      stored[0] = normal.x;
      stored[1] = normal.y;
      stored[2] = normal.z;
      return entry;
    });
  }
  if (IFXSUCCESS(result) && texCoords != 0) {
    result = ReadMeshArray(kTexCoords, texCoords, [&](U32 i) { return ReadPoint2(mesh.GetTexCoord(i, 0)); });
  }
  if (IFXSUCCESS(result) && desc.hasBaseVertexFlags) {
    // No limit, because the entries are positions to flag, not slots to fill, so their number need
    // not match any count. Each is checked against the position count; the end of the file stops a
    // count that is too large.
    result = ReadMeshArray(kBaseVerts, ~U64{0}, [&](U32) {
      I32 position = 0;
      IFXRESULT entry = Fits(m_tokens.ReadInt(position));
      if (IFXSUCCESS(entry) && (position < 0 || static_cast<U32>(position) >= positions)) {
        entry = Refuse("the position %d is outside the mesh's %u positions", position, positions);
      }
      if (IFXSUCCESS(entry)) entry = mesh.SetBaseVertex(static_cast<U32>(position), 1);
      return entry;
    });
  }
  if (IFXSUCCESS(result) && desc.hasBoneWeights) {
    // Called before the array, so the message points at its keyword. The weights are still read
    // when there is no skeleton.
    TellWeightsWithoutSkeleton();
    result = ReadMeshArray(kVertexWeights, positions, [&](U32 i) { return ReadWeights(mesh, i); });
  }
  return result;
}

// weights [n] { n weight { bone weight } } of one position. Where the format
// clamps, the weights never add up above 1: each takes what is left of 1.
IFXRESULT TextSceneReader::ReadWeights(IFXAuthorMesh& mesh, U32 position) {
  U32 count = 0;
  IFXRESULT result = Fits(m_tokens.BeginArrayBlock("weights", count));
  if (IFXSUCCESS(result)) result = CheckCount(count);
  if (IFXSUCCESS(result)) result = mesh.SetWeightCount(position, count);
  F32 remaining = 1.0f;
  for (U32 k = 0; k < count && IFXSUCCESS(result); ++k) {
    I32 bone = -1;
    F32 weight = 0.0f;
    result = Fits(m_tokens.BeginBlock("weight"));
    if (IFXSUCCESS(result)) result = ReadWeightItems(bone, weight);
    if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
    if (IFXSUCCESS(result) && ClampsWeights()) {
      // Weights 0.7, 0.5 and 0.2 become 0.7, 0.3 and 0: the second takes the 0.3 left, and nothing
      // remains for the third. An entry cut to 0 is still stored, so the entries match the count
      // set above.
      if (remaining < weight) {
        weight = remaining;
        remaining = 0.0f;
      } else {
        remaining = remaining - weight;
      }
    }
    if (IFXSUCCESS(result)) result = mesh.SetWeight(position, k, bone, weight);
  }
  if (IFXSUCCESS(result)) result = Fits(m_tokens.ExpectClose());
  return Failed(result, m_lines.weights);
}
