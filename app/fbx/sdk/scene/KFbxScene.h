#pragma once
// A scene: the node tree under an unnamed root, the materials and textures
// the meshes use, and the scene-wide light settings. The scene owns all of
// them.

#include <memory>
#include <string>
#include <vector>

#include "KFbxNode.h"
#include "KFbxObject.h"
#include "KFbxSurfaceMaterial.h"
#include "KFbxTexture.h"
#include "KFbxTypes.h"

struct aiScene;

struct KFbxGlobalLightSettings {
  bool FogEnabled = false;
  KFbxColor FogColor{0.0, 0.0, 0.0};
  int FogMode = 0;  // 0 linear, 1 exponential, 2 exponential squared
  double FogStart = 0.0;
  double FogEnd = 0.0;
};

// Frees a scene the file reader made.
struct KFbxSourceSceneDeleter {
  void operator()(aiScene* scene) const;
};
using KFbxSourceScene = std::unique_ptr<aiScene, KFbxSourceSceneDeleter>;

class KFbxScene final : public KFbxObject {
 public:
  explicit KFbxScene(std::string name = {});
  ~KFbxScene() override;

  KFbxNode* RootNode() const { return m_root.get(); }
  // In the order they were added.
  std::vector<KFbxTexture*> CollectTextures() const;
  std::vector<KFbxSurfaceMaterial*> CollectMaterials() const;
  const KFbxGlobalLightSettings& GlobalLightSettings() const { return m_lightSettings; }
  KFbxGlobalLightSettings& GlobalLightSettings() { return m_lightSettings; }

  KFbxTexture& AddTexture(std::string name);
  // A null material adds a default Lambert surface.
  KFbxSurfaceMaterial& AddMaterial(std::unique_ptr<KFbxSurfaceMaterial> material);

  // Empties the scene: a bare root, no materials or textures, no source.
  void Clear();

  // The file's scene as it was read, kept so the scene can be written out
  // again; null for a scene that no file filled.
  const aiScene* SourceScene() const { return m_source.get(); }
  void SetSourceScene(KFbxSourceScene source);

 private:
  std::unique_ptr<KFbxNode> m_root;
  std::vector<std::unique_ptr<KFbxSurfaceMaterial>> m_materials;
  std::vector<std::unique_ptr<KFbxTexture>> m_textures;
  KFbxGlobalLightSettings m_lightSettings;
  KFbxSourceScene m_source;
};
