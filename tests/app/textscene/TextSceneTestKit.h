#pragma once
// Helpers of the text scene reader tests: a scene target that records what a
// reader hands over (and does the rest on a real builder), files, and a
// console captured in memory.

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BuilderTarget.h"
#include "IFXAuthorBones.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXPalette.h"
#include "SceneBuilder.h"
#include "TextSceneReader.h"

// Records the operations whose work is not the reader's (shaders, textures,
// compiling, model shaders, motions, key-frame modifiers, attachments,
// writing) as lines in `calls`, keeps what they were handed, and answers
// them with success, or with the result set in `failures` under the
// operation's name. Names still reach the palettes, so the reader's lookups
// find them, and motions are the builder's. The other operations are the
// builder's alone.
class RecordingTarget : public BuilderTarget {
 public:
  explicit RecordingTarget(SceneBuilder& builder) : BuilderTarget(builder) {}

  struct Compiled {
    std::string name;
    IFXPtr<IFXAuthorMeshGroup> group;
    IFXPtr<IFXAuthorBones> bones;
  };
  struct Texture {
    std::string name;
    U32 width = 0;
    U32 height = 0;
    U32 channels = 0;
    std::vector<U8> pixels;
  };

  std::vector<std::string> calls;
  std::vector<Compiled> compiled;
  std::vector<Texture> textures;
  std::map<std::string, IFXRESULT> failures;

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
  IFXRESULT AddMotion(const std::string& name, U32* index, IFXPtr<IFXMotionResource>* motion) override;
  // Look-ups are not recorded; a failure set for them is returned instead.
  IFXRESULT FindShader(const std::string& name, U32* index) override;
  IFXRESULT FindTexture(const std::string& name, U32* index) override;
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

 private:
  IFXRESULT Outcome(const std::string& operation, const std::string& line);
  std::string NameIn(IFXPalette& palette, U32 index);
  std::string MotionName(IFXMotionResource* motion);
};

// A FILE* whose text is kept in memory.
class CapturedConsole {
 public:
  CapturedConsole();
  ~CapturedConsole();
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;
  std::FILE* File() { return m_file; }
  // What was written so far.
  std::string Text();

 private:
  std::FILE* m_file = nullptr;
  char* m_data = nullptr;
  std::size_t m_size = 0;
};

// One reader run on a recording target: the result and the console's text.
struct ReaderRun {
  IFXRESULT result = IFX_SUCCESS;
  std::string console;
};
ReaderRun RunReader(TextSceneReader& reader, RecordingTarget& target, const std::filesystem::path& input,
                    const std::filesystem::path& output);

// The failure numbers of the console's "Something Failed prior to Line" lines.
std::vector<int> FailureLines(const std::string& console);

void WriteTextFile(const std::filesystem::path& path, const std::string& content);
void WriteBytes(const std::filesystem::path& path, const std::vector<U8>& bytes);
// An uncompressed true-colour TGA: header then the pixel bytes as given.
std::vector<U8> TgaBytes(U32 width, U32 height, U32 depth, const std::vector<U8>& pixels, U8 descriptor = 0,
                         U8 imageType = 2, U8 colourMapType = 0, const std::vector<U8>& id = {});

// What an author mesh holds, flattened: three indices per face, three floats
// per position or normal, two per texture coordinate.
struct MeshContents {
  std::vector<U32> positionIndices;
  std::vector<U32> normalIndices;
  std::vector<U32> texCoordIndices;
  std::vector<U32> materials;
  std::vector<F32> positions;
  std::vector<F32> normals;
  std::vector<F32> texCoords;
  std::vector<U32> baseVertices;  // the positions marked
  // Per position: its weights as (bone, weight).
  std::vector<std::vector<std::pair<I32, F32>>> weights;
};
MeshContents ContentsOf(IFXAuthorMesh& mesh);
// Mesh `index` of the compiled group.
IFXPtr<IFXAuthorMesh> MeshAt(const RecordingTarget::Compiled& compiled, U32 index);

// The palette entry named `name` as interface T; null when there is none.
template <class T>
IFXPtr<T> EntryOf(IFXPalette& palette, const std::string& name) {
  U32 index = 0;
  IFXPtr<T> entry;
  if (IFXSUCCESS(palette.FindByText(name.c_str(), &index))) {
    palette.GetResourceInterface(index, T::kIID, entry.Receive());
  }
  return entry;
}

// A reader of type R with its recording target, run on `content` written to
// `folder`/`file`.
template <class R>
struct RecordedRun {
  R reader;
  RecordingTarget target{reader.builder};
  ReaderRun run;

  void Convert(const std::filesystem::path& folder, const std::string& file, const std::string& content) {
    WriteTextFile(folder / file, content);
    run = RunReader(reader, target, folder / file, folder / "out.w3d");
  }
};
