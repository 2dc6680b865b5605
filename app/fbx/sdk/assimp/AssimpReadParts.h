#pragma once
// The steps of reading the file library's scene (see AssimpSceneReader.h).

#include <array>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "AssimpSceneReader.h"
#include "KFbxLayer.h"
#include "KFbxXMatrix.h"

struct aiNode;
class KFbxNode;
class KFbxSurfaceMaterial;
class KFbxTexture;

// The materials of the library's scene by its material index: null for its
// stand-in materials; and each material's texture per channel.
struct AssimpMaterialTable {
  std::vector<KFbxSurfaceMaterial*> materials;
  std::vector<std::array<KFbxTexture*, kTextureSlotCount>> textures;
};

struct AssimpPartRef {
  KFbxNode* node = nullptr;
  int part = 0;
};

struct AssimpNodeTable {
  // Every node made, parents before children, with the library node it
  // stands for.
  std::vector<std::pair<const aiNode*, KFbxNode*>> nodes;
  // The first node of each name.
  std::unordered_map<std::string, KFbxNode*> byName;
  // The transform parts each library node name became (only the first
  // library node of a name counts, as the library binds animation that way).
  std::unordered_map<std::string, std::vector<AssimpPartRef>> partsByName;

  KFbxNode* Find(const std::string& name) const {
    auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
  }
};

bool CheckAssimpScene(const aiScene& source, std::string& error);
AssimpMaterialTable ReadAssimpMaterials(const aiScene& source, const AssimpReadOptions& options, KFbxScene& scene);
AssimpNodeTable BuildAssimpNodeTree(const aiScene& source, KFbxScene& scene);
bool BuildAssimpNodeMesh(const aiScene& source, const aiNode& from, KFbxNode& node,
                         const AssimpMaterialTable& materials, const AssimpNodeTable& nodes, std::string& error);
void AttachAssimpCameras(const aiScene& source, const AssimpReadOptions& options, const AssimpNodeTable& nodes);
void AttachAssimpLights(const aiScene& source, const AssimpReadOptions& options, const AssimpNodeTable& nodes);
void MarkAssimpSkeleton(const aiScene& source, const AssimpNodeTable& nodes);
void BindAssimpAnimation(const aiScene& source, const AssimpNodeTable& nodes);
