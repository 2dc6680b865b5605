#pragma once
// The attribute word of a render mesh: which vertex attributes each vertex
// carries. Only the low byte has meaning.

#include "IFXDataTypes.h"

using MeshAttributes = U32;

inline constexpr MeshAttributes kMeshPositions = 0x01;  // 3 x F32
inline constexpr MeshAttributes kMeshNormals = 0x02;    // 3 x F32
inline constexpr MeshAttributes kMeshDiffuse = 0x04;    // one 32-bit colour word
inline constexpr MeshAttributes kMeshSpecular = 0x08;   // one 32-bit colour word
inline constexpr U32 kMeshLayerShift = 4;               // bits 4-7: texture layers, 2 x F32 each
inline constexpr U32 kMeshMaxLayers = 15;

constexpr U32 MeshLayerCount(MeshAttributes attributes) { return (attributes >> kMeshLayerShift) & 0x0F; }
constexpr MeshAttributes MeshLayerBits(U32 layers) { return (layers & 0x0F) << kMeshLayerShift; }
