#pragma once
// The reader core that BRX and KTQ share: the run of one conversion, the
// element loop, the leaf blocks (color, point3, point2, matrix3, quat), the
// node header, meshes with their arrays, skeletons and their bones, motion
// keys, and the failure chain. Each format gives its header, its elements,
// its failure-line numbers and its rules where the two differ.
//
// Every block reader runs its steps in order while the result is not
// negative: a token that does not fit gives IFX_E_GENERAL, a failing scene
// operation passes its own result on. A block that fails prints
// "Something Failed prior to Line <n>" with its number, so a failure prints
// a chain of lines from the innermost block outward, and the first failure
// ends the conversion before anything is written. The first failure is also
// told once on standard error with where reading stopped:
// "<input>:<line>:<column>: expected <what> in <blocks>, found <token>", or
// the reason a value was refused, or the scene operation's failure.
//
// Counts read from the file are checked before anything is sized by them:
// no count may exceed the bytes left in the input, and the element counts
// of one mesh group's meshformat blocks together may not exceed the input's
// size. Array counts may not exceed their meshformat count and indices must
// lie within their arrays.

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "AuthorMeshDesc.h"
#include "BuilderTarget.h"
#include "IFXAuthorBones.h"
#include "IFXAuthorMesh.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXMotionResource.h"
#include "MotionKeyFrame.h"
#include "SceneBuilder.h"
#include "SceneTokenizer.h"

class IFXLightResource;
class IFXView;
struct Vector3;
struct Vector4;
struct Quaternion;
class Matrix4x4;

// The mesh arrays in the order a mesh holds them.
enum MeshArray : int {
  kFacePositions,
  kFaceNormals,
  kFaceTexCoords,
  kFaceMaterials,
  kPositions,
  kNormals,
  kTexCoords,
  kBaseVerts,
  kVertexWeights,
  kMeshArrayCount
};

// The failure-line numbers of one format.
struct TextSceneLines {
  int color;
  int point3;
  int point2;
  int matrix3;
  int nodeHeader;
  int quat;
  int bone;
  int skeleton;
  int meshFormat;      // a meshformat block
  int meshFormatStep;  // a mesh whose meshformat failed
  int meshArrays[kMeshArrayCount];
  int mesh;
  int meshGroup;
  int weights;
  int keys;  // 0: a keys block fails its enclosing block without a line
};

// An element keyword of the top level and its failure line.
struct ElementRule {
  const char* keyword;
  int line;  // printed when the element fails
};

// A value word and what it selects.
struct ValueWord {
  const char* word;
  U32 value;
};

class TextSceneReader {
 public:
  TextSceneReader(const TextSceneReader&) = delete;
  TextSceneReader& operator=(const TextSceneReader&) = delete;

  // The builder the conversion fills; main sets its option fields.
  SceneBuilder builder;

  // Converts the input into the output: prints the banner, makes the
  // input's folder current while it reads, opens the input, reads the header,
  // initialises the scene, reads the elements, writes the dump and the
  // output. The first failure ends it; only a failed element prints lines.
  // IFX_E_GENERAL when the input cannot be opened or its header is wrong.
  IFXRESULT Run(const std::string& inputPath, const std::string& outputPath);

  // For tests: what the reader does to the scene goes to `target` instead of
  // the builder, and its lines to `console` instead of standard output.
  void UseTarget(SceneTarget& target) { m_target = &target; }
  void UseConsole(std::FILE* console) { m_console = console; }

 protected:
  TextSceneReader(const char* banner, const TextSceneLines& lines);
  virtual ~TextSceneReader();

  // ---- The format's parts

  virtual IFXRESULT ReadHeader() = 0;
  virtual IFXRESULT ReadElements() = 0;

  // Mesh rules where the formats differ.
  virtual bool HasFaceNormals(U32 texCoordCount) const = 0;
  virtual bool HasFaceTexCoords(U32 texCoordCount) const = 0;
  virtual bool NormalizesNormals() const = 0;
  virtual bool ClampsWeights() const = 0;
  // A mesh group of `count` meshes was made.
  virtual void MeshGroupMade(U32 count) = 0;
  // What a mesh holds before its meshformat.
  virtual IFXRESULT ReadMeshHead() { return IFX_SUCCESS; }
  // The material index of a face from its facematerials value.
  virtual IFXRESULT FaceMaterial(I32 value, U32& material) = 0;
  // After a mesh's facematerials.
  virtual void FaceMaterialsRead() {}
  // The items of a weight block: the bone and the weight.
  virtual IFXRESULT ReadWeightItems(I32& bone, F32& weight) = 0;
  // Skeleton steps: made with `count` bones; a bone named; after a bone's
  // rotation.
  virtual IFXRESULT SkeletonMade(U32 /*count*/) { return IFX_SUCCESS; }
  virtual IFXRESULT BoneNamed(const std::string& /*name*/) { return IFX_SUCCESS; }
  virtual IFXRESULT ReadBoneTail() { return IFX_SUCCESS; }

  // ---- Shared steps

  // The top-level loop: each element keyword runs `read` with its rule's
  // position; another token prints `otherLine` and fails; a failure prints
  // `endLine` after the loop.
  IFXRESULT ReadElementLoop(std::span<const ElementRule> rules, int otherLine, int endLine,
                            const std::function<IFXRESULT(std::size_t)>& read);

  // IFX_SUCCESS for true, IFX_E_GENERAL for false.
  static IFXRESULT Fits(bool fits) { return fits ? IFX_SUCCESS : IFX_E_GENERAL; }
  // IFX_E_GENERAL, with the reason the failure's line gives (printf-style):
  // the value just read cannot be taken (the line points at that token).
  // Built here, out of the way of the values that fit.
  [[gnu::cold, gnu::noinline]] IFXRESULT Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // "<input>:<line>:<column>" of the current token, or of the token at that
  // byte offset.
  std::string Where() const { return Where(m_tokens.Offset()); }
  std::string Where(U64 offset) const;
  // Prints the failure line with `line` when the result is negative.
  IFXRESULT Failed(IFXRESULT result, int line);
  // A count the input can hold (at most the bytes left); IFX_E_GENERAL.
  IFXRESULT CheckCount(U64 count);
  // "<kind><name>\t Parent <parent>" and "<kind><name>" lines.
  void PrintNode(const char* kind, const NodeDesc& desc);
  void PrintLine(const char* kind, const std::string& name);
  std::FILE* Console() const { return m_console; }
  // Skips one token of any kind.
  void SkipToken() { m_tokens.NextToken(); }

  IFXRESULT ReadColor(Vector4& color);
  IFXRESULT ReadPoint3(Vector3& point);
  IFXRESULT ReadPoint2(F32* point);
  IFXRESULT ReadMatrix3(Matrix4x4& matrix);
  IFXRESULT ReadQuat(Quaternion& rotation);
  IFXRESULT ReadNodeHeader(NodeDesc& desc);

  // The value of a word (compared without regard to case); false when the
  // table has none.
  static bool FindWord(std::span<const ValueWord> words, const std::string& word, U32& value);
  // FindWord, and a word not among `words` told at the byte offset it stands
  // at: what it was read as (`what`) and what stands instead.
  bool FindWordOrTell(std::span<const ValueWord> words, const std::string& word, U32& value, U64 at,
                      const char* what, const char* instead);
  // A light's type word, colour, attenuation and spot angle; the light's
  // setters' results are not used.
  IFXRESULT ReadLightSettings(IFXLightResource* light, std::span<const ValueWord> types);
  // A camera's projection word and its number, applied to the view.
  IFXRESULT ReadProjection(IFXView* view);
  // A colour as the view's background.
  IFXRESULT ReadBackground(IFXView* view);
  // group { node header }: the group element of both formats.
  IFXRESULT ReadGroup(int line);

  // skeleton [N] { N bone } into m_bones.
  IFXRESULT ReadSkeleton();
  // meshgroup [M] { M mesh } into `group`.
  IFXRESULT ReadMeshGroup(IFXPtr<IFXAuthorMeshGroup>& group);
  // keys [K] { K key } inserted into the motion's track.
  IFXRESULT ReadKeys(IFXMotionResource& motion, U32 track);
  // The bone of that name among the current skeleton's bones (the first,
  // without regard to case); -1 for "<NULL>" or a name not found.
  I32 FindBone(const std::string& name) const;
  // FindBone, and a name (not "<NULL>") that names no bone told once per
  // skeleton, at the byte offset it stands at, with what it binds instead.
  I32 FindBoneOrTell(const std::string& name, U64 at, const std::string& instead);
  // The current skeleton's bone count (0 without one).
  U32 BoneCount() const;
  // Forgets the current skeleton.
  void ClearSkeleton();
  void TellWeightsWithoutSkeleton();

  SceneTarget& Target() { return *m_target; }
  // The input path through its last '/' (or its last backslash when it has
  // no '/'); empty when it has neither.
  const std::string& InputFolder() const { return m_inputFolder; }

  SceneTokenizer m_tokens;
  IFXPtr<IFXAuthorBones> m_bones;  // the skeleton of the geometry or model being read

 private:
  IFXRESULT ReadBone(AuthorBone& bone, U32 index);
  IFXRESULT ReadKey(MotionKeyFrame& key);
  IFXRESULT ReadMesh(IFXAuthorMesh& mesh);
  IFXRESULT ReadMeshFormat(AuthorMeshDesc& desc);
  IFXRESULT ReadMeshArrays(IFXAuthorMesh& mesh, const AuthorMeshDesc& desc);
  template <class ReadEntry>
  IFXRESULT ReadMeshArray(MeshArray array, U64 limit, ReadEntry readEntry);
  IFXRESULT ReadFaceIndices(IFXAuthorMesh& mesh, U32 face, U32 limit, bool keep, MeshArray array);
  IFXRESULT ReadWeights(IFXAuthorMesh& mesh, U32 position);

  // Tells the first failure of the run on standard error.
  void TellStop(IFXRESULT result);

  const char* m_banner;
  const TextSceneLines& m_lines;
  std::string m_inputPath;
  bool m_told = false;   // the run's failure has been told
  std::string m_reason;  // why a value was refused, for that line
  U64 m_reasonAt = 0;  // the byte offset of the token refused
  std::string m_elementWords;  // what the top level expects, for that line
  BuilderTarget m_builderTarget;
  SceneTarget* m_target;
  std::FILE* m_console;
  std::string m_inputFolder;
  U64 m_groupCounts = 0;  // meshformat counts of the mesh group so far
  // Lower-cased bone names of the current skeleton, each with its first bone.
  std::unordered_map<std::string, I32> m_boneNames;
  std::unordered_set<std::string> m_toldBoneNames;  // names found nowhere, already told
  bool m_toldNoSkeleton = false;
};
