/*
 * Creates and looks up the layers of a mesh and their elements, which are held by unique_ptr:
 * pointers to a layer stay valid while more layers are added.
 */
#include "KFbxLayer.h"

KFbxLayerElementTexture* KFbxLayer::Textures(int slot) const {
  if (slot < 0 || slot >= kTextureSlotCount) return nullptr;
  return m_textures[static_cast<size_t>(slot)].get();
}

// Any pointer or reference to the earlier normals dangles after this call.
KFbxLayerElementNormal& KFbxLayer::CreateNormals() {
  m_normals = std::make_unique<KFbxLayerElementNormal>();
  return *m_normals;
}

KFbxLayerElementUV& KFbxLayer::CreateUVs() {
  m_uvs = std::make_unique<KFbxLayerElementUV>();
  return *m_uvs;
}

KFbxLayerElementMaterial& KFbxLayer::CreateMaterials() {
  m_materials = std::make_unique<KFbxLayerElementMaterial>();
  return *m_materials;
}

// Returns a pointer, unlike the other Create methods, because a slot out of range gives null.
KFbxLayerElementTexture* KFbxLayer::CreateTextures(int slot) {
  if (slot < 0 || slot >= kTextureSlotCount) return nullptr;
  auto& element = m_textures[static_cast<size_t>(slot)];
  element = std::make_unique<KFbxLayerElementTexture>();
  return element.get();
}

KFbxLayer* KFbxLayerContainer::LayerAt(int index) const {
  if (index < 0 || index >= LayerCount()) return nullptr;
  return m_layers[static_cast<size_t>(index)].get();
}

int KFbxLayerContainer::AddLayer() {
  m_layers.push_back(std::make_unique<KFbxLayer>());
  return LayerCount() - 1;
}
