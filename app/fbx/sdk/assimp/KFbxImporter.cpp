/*
 * Checks a file, has the library read it, and converts the result into the layer's scene.
 * Initialize must succeed before ReadScene, which first looks for malformed embedded media, then
 * reads under a memory limit taken from the file's size. On success the library's own scene is
 * kept with the converted one, for the exporter to write from. Both steps report a failure through
 * Fail, which stores the line for LastErrorString.
 */
#include "KFbxImporter.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "AnyCaseIOSystem.h"
#include "AssimpSceneReader.h"
#include "FbxEmbeddedContent.h"
#include "FbxFileVersion.h"
#include "KFbxScene.h"
#include "KFbxSdkManager.h"
#include "MemoryCeiling.h"
#include "PlatformMessages.h"

namespace {

constexpr int kOldestReadableFbx = 7100;

// What the reading step may take: far above what real files need, 4 GiB
// and 64 times the file's size, so that a reader that grows without end is
// stopped.
constexpr std::uint64_t kReadingBase = std::uint64_t{4} << 30;
constexpr std::uint64_t kReadingPerByte = 64;

std::uint64_t ReadingLimit(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  // The size is compared with the largest one whose product still fits, so the sum below cannot
  // wrap; beyond it the limit is the highest value. An unknown size gets the base alone.
  if (error || size > (most - kReadingBase) / kReadingPerByte) return error ? kReadingBase : most;
  return kReadingBase + size * kReadingPerByte;
}

std::string NeedsMoreMemory(const std::string& path, std::uint64_t limit) {
  // Rounds up to whole MB: a limit of 4 GiB and 64 bytes shows as 4097.
  return "w3dconv: reading " + path + " needs more memory than " + std::to_string((limit + (1u << 20) - 1) >> 20) +
         " MB; stopped";
}

std::string TooOldMessage(int version, const std::string& path) {
  char text[128];
  // 6100 reads as 6.1. The path is added outside the fixed buffer, so a long one is not cut.
  std::snprintf(text, sizeof text, "FBX file version %d.%d (%d) is older than 7.1 and cannot be read: ",
                version / 1000, version % 1000 / 100, version);
  return text + path;
}

bool Readable(const std::string& path) {
  std::error_code error;
  // A folder may open as a stream on some systems, so the kind is checked first.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  return std::ifstream(path, std::ios::binary).good();
}

}  // namespace

KFbxImporter::KFbxImporter(KFbxSdkManager& manager, std::string name)
    : KFbxObject(std::move(name)), m_manager(manager) {}

bool KFbxImporter::Fail(std::string line) {
  m_error = std::move(line);
  platform::ReportProblem(m_error);
  return false;
}

bool KFbxImporter::SelectFormat(int readerIndex) {
  if (readerIndex < 0 || readerIndex >= m_manager.PluginRegistry().ReaderCount()) return false;
  m_reader = readerIndex;
  return true;
}

bool KFbxImporter::Initialize(const std::string& path) {
  m_initialized = false;
  m_path = path;
  m_error.clear();
  if (path.empty()) return Fail("no file was named to read");
  if (!Readable(path)) return Fail(path + ": the file cannot be opened");
  const std::optional<int> version = ReadFbxFileVersion(path);
  // A file in which no version is found passes this check.
  if (version && *version < kOldestReadableFbx) return Fail(TooOldMessage(*version, path));
  m_initialized = true;
  return true;
}

bool KFbxImporter::ReadScene(KFbxScene* scene) {
  if (!scene) return Fail(m_path + ": no scene to read into");
  scene->Clear();
  if (!m_initialized) return Fail(m_path + ": no readable file was named");

  if (const std::optional<unsigned long long> line = FindMalformedEmbeddedContent(m_path)) {
    return Fail(m_path + ":" + std::to_string(*line) + ": the embedded media is not base64; the file is not read");
  }
  const std::uint64_t limit = ReadingLimit(m_path);
  const platform::MemoryCeiling ceiling(limit, NeedsMoreMemory(m_path, limit));
  Assimp::Importer importer;
  importer.SetIOHandler(new AnyCaseIOSystem);  // the importer owns it
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, true);
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_OPTIMIZE_EMPTY_ANIMATION_CURVES, false);
  // Files without meshes stay without: no stand-in skeleton mesh.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
  const aiScene* source = importer.ReadFile(m_path, aiProcess_ValidateDataStructure);
  if (!source) return Fail(m_path + ": " + importer.GetErrorString());

  AssimpReadOptions options;
  // Without SelectFormat the file name's extension decides.
  options.readerIndex = m_reader >= 0 ? m_reader : m_manager.PluginRegistry().ReaderIndexForFileName(m_path);
  // Passed as a call, so the folder is made only if the reader asks for it.
  options.mediaFolder = [this] { return m_manager.MediaFolder(); };
  std::string error;
  bool read = false;
  try {
    read = ReadAssimpScene(*source, options, *scene, error);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  if (!read) {
    // The conversion may have filled part of the scene before it stopped.
    scene->Clear();
    return Fail(m_path + ": " + error);
  }
  // Taking the scene out of the importer keeps it alive when the importer is destroyed at the end
  // of this method.
  scene->SetSourceScene(KFbxSourceScene(importer.GetOrphanedScene()));
  m_error.clear();
  return true;
}
