// FBXConverter: the run, the import and the write back through the layer.

#include "FBXConverter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "FbxPluginRegistry.h"
#include "KFbxExporter.h"
#include "KFbxIO.h"
#include "KFbxImporter.h"
#include "KFbxScene.h"
#include "KFbxSdkManager.h"
#include "KFbxStreamOptions.h"
#include "PathParts.h"
#include "PlatformFiles.h"
#include "TextSearch.h"

namespace {

// Puts the current folder back when it goes.
class CurrentFolderScope {
 public:
  CurrentFolderScope() : m_folder(platform::CurrentFolder()) {}
  ~CurrentFolderScope() {
    if (m_folder) platform::SetCurrentFolder(*m_folder);
  }
  CurrentFolderScope(const CurrentFolderScope&) = delete;
  CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

 private:
  std::optional<std::filesystem::path> m_folder;
};

// The writer's options with their names set, or null for a writer without
// options.
std::unique_ptr<KFbxStreamOptions> WriterOptions(int writerIndex, bool embed) {
  std::unique_ptr<KFbxStreamOptions> options;
  switch (writerIndex) {
    case FbxPluginRegistry::kFbx:
      options = std::make_unique<KFbxStreamOptionsFbxWriter>();
      for (const char* name : {"MATERIAL", "TEXTURE", "LINK", "SHAPE", "GOBO", "ANIMATION", "GLOBAL SETTINGS"}) {
        options->SetBoolOption(name, true);
      }
      options->SetBoolOption("EMBEDDED", embed);
      break;
    case FbxPluginRegistry::kDxf:
      options = std::make_unique<KFbxStreamOptionsDxfWriter>();
      break;
    case FbxPluginRegistry::k3ds:
      options = std::make_unique<KFbxStreamOptions3dsWriter>();
      options->SetBoolOption("MATERIAL", true);
      options->SetBoolOption("TEXTURE", true);
      break;
    case FbxPluginRegistry::kObj:
      options = std::make_unique<KFbxStreamOptionsObjWriter>();
      break;
    case FbxPluginRegistry::kCollada:
      options = std::make_unique<KFbxStreamOptionsColladaWriter>();
      options->SetBoolOption("TRIANGULATE", true);
      break;
    default:
      break;
  }
  return options;
}

}  // namespace

void PrintFailureLine() { std::fputs("Something Failed prior \n", stdout); }

FBXConverter::FBXConverter() = default;

FBXConverter::~FBXConverter() = default;

std::string FBXConverter::CutName(const std::string& name) {
  if (name.size() <= kMaxFbxNameLength) return name;
  std::size_t end = kMaxFbxNameLength;
  // Back to the first byte of the character that would be split.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

std::string FBXConverter::GetOutputExtension(const std::string& path) {
  // Paths reach the converter absolute: a '.' in a folder name is no
  // extension.
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "XXX";
  std::string extension = path.substr(dot + 1, 3);
  for (char& c : extension) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return extension;
}

IFXRESULT FBXConverter::Run(const std::string& input, const std::string& output) {
  int major = 0;
  int minor = 0;
  int revision = 0;
  KFbxIO::GetSdkVersion(&major, &minor, &revision);
  std::printf("FBXConverter %d.%d.%d\n", major, minor, revision);
  // The layer tells its reasons on standard error: the banner goes first.
  std::fflush(stdout);
  // A rate that is no number above 0 would sample nothing sensible (and
  // infinitely many keys for an infinite one).
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) {
    TellProblem("the animation sample rate (-M) must be a number above 0");
    return IFX_E_GENERAL;
  }
  const CurrentFolderScope folderScope;
  platform::SetCurrentFolder(std::filesystem::absolute(std::filesystem::path(input)).parent_path());
  IFXRESULT result = IFX_SUCCESS;
  if (!m_manager) m_manager = KFbxSdkManager::CreateManager();
  if (!m_manager) result = IFX_E_GENERAL;
  if (IFXSUCCESS(result)) result = ImportScene(input);
  // A file that could not be read is not written out on either road: its
  // scene holds nothing of it.
  if (IFXSUCCESS(result)) {
    const std::string extension = GetOutputExtension(output);
    if (CompareNoCase(extension.c_str(), "W3D") == 0 || CompareNoCase(extension.c_str(), "KMZ") == 0) {
      result = builder.Initialize();
      if (IFXSUCCESS(result)) result = builder.ClearDefaultReflectivity();
      if (IFXSUCCESS(result)) result = ConvertTextures();
      if (IFXSUCCESS(result)) result = ConvertMaterials();
      if (IFXSUCCESS(result)) result = ConvertNodeTree();
      if (IFXSUCCESS(result)) result = builder.WriteDebugDump(output);
      if (IFXSUCCESS(result)) {
        std::fputs("Compiling... \n", stdout);
        result = builder.Write(output);
      }
    } else {
      const int writer = m_manager->PluginRegistry().WriterIndexForFileName(output);
      result = ExportScene(output, writer, false) ? IFX_SUCCESS : IFX_E_GENERAL;
    }
  }
  scene = nullptr;
  m_manager.reset();
  // Lines the program adds on standard error come after the converter's.
  std::fflush(stdout);
  return result;
}

IFXRESULT FBXConverter::ImportScene(const std::string& input) {
  // Paths are UTF-8 already: they reach the layer unchanged.
  scene = m_manager->CreateScene("");
  std::unique_ptr<KFbxImporter> importer = m_manager->CreateImporter("");
  if (!scene || !importer) return IFX_E_GENERAL;
  const FbxPluginRegistry& registry = m_manager->PluginRegistry();
  int reader = registry.ReaderIndexForFileName(input);
  if (reader < 0) reader = registry.DefaultReaderIndex();
  importer->SelectFormat(reader);
  if (!importer->Initialize(input)) return IFX_E_GENERAL;
  if (reader == FbxPluginRegistry::k3ds) useFileNameAsTextureName = true;
  if (!importer->ReadScene(scene)) return IFX_E_GENERAL;
  return IFX_SUCCESS;
}

bool FBXConverter::ExportScene(const std::string& output, int writerIndex, bool embed) {
  std::fputs("Converting... \n", stdout);
  std::fflush(stdout);
  if (!m_manager || !scene) return false;
  std::unique_ptr<KFbxExporter> exporter = m_manager->CreateExporter("");
  if (!exporter || !exporter->Initialize(output)) return false;
  const FbxPluginRegistry& registry = m_manager->PluginRegistry();
  if (writerIndex < 0 || writerIndex >= registry.WriterCount()) writerIndex = registry.DefaultWriterIndex();
  exporter->SelectFormat(writerIndex + 4);
  const std::unique_ptr<KFbxStreamOptions> options = WriterOptions(writerIndex, embed);
  return exporter->WriteScene(*scene, options.get());
}
