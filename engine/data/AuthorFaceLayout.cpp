/*
 * Turns a mesh description into byte offsets by moving one cursor through the index groups, so
 * each offset depends on which groups before it are present.
 */
#include "AuthorFaceLayout.h"

#include <algorithm>

AuthorFaceLayout AuthorFaceLayout::Compute(const AuthorMeshDesc& desc) {
  AuthorFaceLayout layout;
  // With three corners a group takes 12 bytes: positions, normals and one texture layer lie at 0,
  // 12 and 24, the material id at 36, and the stride is 40.
  const U32 group = static_cast<U32>(desc.cornersPerFace) * 4;
  U32 at = 0;
  if (desc.positionCount != 0) {
    layout.positionOffset = at;
    at += group;
  }
  if (desc.normalCount != 0) {
    layout.normalOffset = at;
    at += group;
  }
  const U32 colorLayers = std::min<U32>(desc.colorLayerCount, AuthorMeshDesc::kMaxLayers);
  for (U32 layer = 0; layer < colorLayers; ++layer) {
    layout.colorOffsets[layer] = at;
    at += group;
  }
  const U32 texLayers = std::min<U32>(desc.texCoordLayerCount, AuthorMeshDesc::kMaxLayers);
  for (U32 layer = 0; layer < texLayers; ++layer) {
    layout.texCoordOffsets[layer] = at;
    at += group;
  }
  layout.materialOffset = at;
  at += 4;
  if (desc.cornerDataCount != 0) {
    layout.cornerDataOffset = at;
    at += group;
  }
  if (desc.faceDataCount != 0) {
    layout.faceDataOffset = at;
    at += 4;
  }
  layout.stride = at;
  return layout;
}
