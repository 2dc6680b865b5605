/*
 * Hands out the layer's objects and owns what outlives a single read: the scenes and the media
 * folder. Importers keep a reference to the manager and ask it for that folder while they read.
 */
#include "KFbxSdkManager.h"

#include <new>

#include "KFbxExporter.h"
#include "KFbxImporter.h"
#include "KFbxScene.h"
#include "PlatformFiles.h"

KFbxSdkManager::KFbxSdkManager() = default;

KFbxSdkManager::~KFbxSdkManager() {
  // The scenes go before the folder with the images.
  m_scenes.clear();
  if (m_mediaFolder) platform::RemoveFolderTree(*m_mediaFolder);
}

std::unique_ptr<KFbxSdkManager> KFbxSdkManager::CreateManager() {
  // The private constructor rules out make_unique; the nothrow form gives null when memory runs
  // out.
  return std::unique_ptr<KFbxSdkManager>(new (std::nothrow) KFbxSdkManager());
}

KFbxScene* KFbxSdkManager::CreateScene(std::string name) {
  m_scenes.push_back(std::make_unique<KFbxScene>(std::move(name)));
  return m_scenes.back().get();
}

std::unique_ptr<KFbxImporter> KFbxSdkManager::CreateImporter(std::string name) {
  return std::unique_ptr<KFbxImporter>(new KFbxImporter(*this, std::move(name)));
}

std::unique_ptr<KFbxExporter> KFbxSdkManager::CreateExporter(std::string name) {
  return std::unique_ptr<KFbxExporter>(new KFbxExporter(std::move(name)));
}

std::optional<std::filesystem::path> KFbxSdkManager::MediaFolder() {
  // A failed attempt is not remembered; the next call tries again.
  if (!m_mediaFolder) {
    const auto temp = platform::TempFolder();
    if (temp) m_mediaFolder = platform::CreateUniqueFolder(*temp, "w3dconv-media-");
  }
  return m_mediaFolder;
}
