#pragma once
// The mesh compile without resolution changes: one render vertex per
// distinct corner combination of a position and material.

#include "IFXAuthorMesh.h"
#include "MeshAttributes.h"

class IFXMeshGroup;
class MeshFactory;
class PairListTableArray;

// See IFXMeshCompiler::Compile; `meshes` is an empty group made by the caller.
IFXRESULT PlainMeshCompile(IFXAuthorMesh& mesh, MeshFactory& factory, IFXMeshGroup& meshes, U32 minimumMaterials,
                           const MeshAttributes* requested, PairListTableArray** vertexMap);

// A colour of four channels in [0, 1] as one word: each channel times 255,
// truncated (held to 0..255), red in the low byte, then green, blue, alpha.
U32 PackColor(const F32 color[4]);
