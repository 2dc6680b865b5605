/*
 * Manages the lifetime of a scene's nodes, materials, textures and source scene. Materials and
 * textures are added here and referred to by plain pointers elsewhere, so the tree has to go
 * before them.
 */
#include "KFbxScene.h"

#include <assimp/scene.h>

void KFbxSourceSceneDeleter::operator()(aiScene* scene) const { delete scene; }

KFbxScene::KFbxScene(std::string name) : KFbxObject(std::move(name)), m_root(std::make_unique<KFbxNode>()) {}

// Members are destroyed in reverse order of declaration, and m_root is declared first; without the
// reset it would go last.
KFbxScene::~KFbxScene() {
  // Nodes refer to materials and textures: they go first.
  m_root.reset();
}

std::vector<KFbxTexture*> KFbxScene::CollectTextures() const {
  std::vector<KFbxTexture*> textures;
  textures.reserve(m_textures.size());
  for (const auto& texture : m_textures) textures.push_back(texture.get());
  return textures;
}

std::vector<KFbxSurfaceMaterial*> KFbxScene::CollectMaterials() const {
  std::vector<KFbxSurfaceMaterial*> materials;
  materials.reserve(m_materials.size());
  for (const auto& material : m_materials) materials.push_back(material.get());
  return materials;
}

KFbxTexture& KFbxScene::AddTexture(std::string name) {
  m_textures.push_back(std::make_unique<KFbxTexture>(std::move(name)));
  return *m_textures.back();
}

KFbxSurfaceMaterial& KFbxScene::AddMaterial(std::unique_ptr<KFbxSurfaceMaterial> material) {
  if (!material) material = std::make_unique<KFbxSurfaceLambert>();
  m_materials.push_back(std::move(material));
  return *m_materials.back();
}

void KFbxScene::Clear() {
  // Replacing the root frees the old tree while its materials and textures still exist. Pointers
  // to the old root or its nodes dangle afterwards.
  m_root = std::make_unique<KFbxNode>();
  m_materials.clear();
  m_textures.clear();
  m_lightSettings = KFbxGlobalLightSettings();
  m_source.reset();
}

void KFbxScene::SetSourceScene(KFbxSourceScene source) { m_source = std::move(source); }
