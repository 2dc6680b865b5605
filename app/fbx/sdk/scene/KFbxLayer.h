#pragma once
// Layers: per-mesh data mapped onto control points, polygon corners or
// polygons. An element maps each place (mapping mode) to a value either
// directly (the place is the index into the direct array) or through the
// index array (reference mode).

#include <array>
#include <memory>
#include <vector>

#include "KFbxTypes.h"

class KFbxSurfaceMaterial;
class KFbxTexture;

enum KFbxMappingMode {
  kMappingNone = 0,
  kMappingByControlPoint = 1,
  kMappingByPolygonCorner = 2,  // corners counted across the mesh, polygon by polygon
  kMappingByPolygon = 3,
  kMappingByEdge = 4,
  kMappingAllSame = 5,
};

enum KFbxReferenceMode {
  kReferenceDirect = 0,
  kReferenceIndex = 1,
  kReferenceIndexToDirect = 2,
};

template <class Value>
class KFbxLayerElementArray {
 public:
  int MappingMode() const { return m_mapping; }
  int ReferenceMode() const { return m_reference; }
  void SetMappingMode(int mode) { m_mapping = mode; }
  void SetReferenceMode(int mode) { m_reference = mode; }

  std::vector<Value>& DirectArray() { return m_direct; }
  const std::vector<Value>& DirectArray() const { return m_direct; }
  std::vector<int>& IndexArray() { return m_index; }
  const std::vector<int>& IndexArray() const { return m_index; }

 private:
  int m_mapping = kMappingNone;
  int m_reference = kReferenceDirect;
  std::vector<Value> m_direct;
  std::vector<int> m_index;
};

using KFbxLayerElementNormal = KFbxLayerElementArray<KFbxVector4>;
using KFbxLayerElementUV = KFbxLayerElementArray<KFbxVector2>;
using KFbxLayerElementMaterial = KFbxLayerElementArray<KFbxSurfaceMaterial*>;
using KFbxLayerElementTexture = KFbxLayerElementArray<KFbxTexture*>;

// The texture channels of a layer, in slot order.
enum KFbxTextureSlot {
  kTextureDiffuse = 0,
  kTextureReflection = 1,
  kTextureLightMap = 2,
  kTextureShininess = 3,
  kTextureSpecular = 4,
  kTextureSlotCount = 5,
};

class KFbxLayer {
 public:
  // Each element is null when the layer has none.
  KFbxLayerElementNormal* Normals() const { return m_normals.get(); }
  KFbxLayerElementUV* UVs() const { return m_uvs.get(); }
  KFbxLayerElementMaterial* Materials() const { return m_materials.get(); }
  // Null for a slot outside 0..4.
  KFbxLayerElementTexture* Textures(int slot) const;

  // Each makes the element (replacing an earlier one) and returns it.
  KFbxLayerElementNormal& CreateNormals();
  KFbxLayerElementUV& CreateUVs();
  KFbxLayerElementMaterial& CreateMaterials();
  KFbxLayerElementTexture* CreateTextures(int slot);

 private:
  std::unique_ptr<KFbxLayerElementNormal> m_normals;
  std::unique_ptr<KFbxLayerElementUV> m_uvs;
  std::unique_ptr<KFbxLayerElementMaterial> m_materials;
  std::array<std::unique_ptr<KFbxLayerElementTexture>, kTextureSlotCount> m_textures;
};

class KFbxLayerContainer {
 public:
  virtual ~KFbxLayerContainer() = default;

  int LayerCount() const { return static_cast<int>(m_layers.size()); }
  // Null for an index outside the layers.
  KFbxLayer* LayerAt(int index) const;
  // Appends an empty layer and returns its index.
  int AddLayer();

 private:
  std::vector<std::unique_ptr<KFbxLayer>> m_layers;
};
