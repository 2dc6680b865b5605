#pragma once
// The layer's entry point: makes scenes, importers and exporters. Scenes
// belong to the manager; importers and exporters belong to their caller and
// must not outlive the manager. Images taken out of scene files are written
// to a private folder that goes with the manager.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FbxPluginRegistry.h"

class KFbxExporter;
class KFbxImporter;
class KFbxScene;

class KFbxSdkManager {
 public:
  // Null when the manager cannot be made.
  static std::unique_ptr<KFbxSdkManager> CreateManager();
  ~KFbxSdkManager();
  KFbxSdkManager(const KFbxSdkManager&) = delete;
  KFbxSdkManager& operator=(const KFbxSdkManager&) = delete;

  KFbxScene* CreateScene(std::string name);
  std::unique_ptr<KFbxImporter> CreateImporter(std::string name);
  std::unique_ptr<KFbxExporter> CreateExporter(std::string name);

  const FbxPluginRegistry& PluginRegistry() const { return m_registry; }

  // The folder for images taken out of scene files, made on first use;
  // empty when it cannot be made.
  std::optional<std::filesystem::path> MediaFolder();

 private:
  KFbxSdkManager();

  FbxPluginRegistry m_registry;
  std::vector<std::unique_ptr<KFbxScene>> m_scenes;
  std::optional<std::filesystem::path> m_mediaFolder;
};
