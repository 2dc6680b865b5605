#pragma once
// Conversions between author meshes and the progressive-mesh author's plain
// mesh record.

#include "IFXAuthorMeshGroup.h"
#include "IFXPtr.h"
#include "MRMMesh.h"

// A new record from mesh 0 of the group, at its current counts: positions,
// normals, layer-0 texture coordinates, faces with their attribute records
// (material id, texture indices or MRMFaceAttributes::kNoTexCoord without
// texture coordinates, normal indices) and one material record per distinct
// material id; flags 0x1. *out is the record on success and null otherwise.
// IFX_E_NULL_ARGUMENT (also when the group has no mesh 0); IFX_E_OUT_OF_RANGE
// for a material id of 1024 or more or a corner index outside its array;
// IFX_E_NO_MEMORY.
IFXRESULT ConvertAuthorMeshToMRMMesh(IFXAuthorMeshGroup* group, MRMMesh** out);

// A new one-mesh author group holding the record's positions, normals, layer-0
// texture coordinates (one texture layer when it has any) and faces; weight
// lists when `hasBoneWeights`. `out` holds the group only on success.
// IFX_E_NULL_ARGUMENT; IFX_E_OUT_OF_RANGE when an array of the record is
// shorter than its count; the failures of creating and allocating.
IFXRESULT ConvertMRMMeshToAuthorMeshGroup(const MRMMesh* mesh, IFXPtr<IFXAuthorMeshGroup>& out, U8 hasBoneWeights);

// Whether every array of the record is at least as long as its count (what
// the conversion to an author mesh needs).
bool MRMMeshIsWhole(const MRMMesh& mesh);
