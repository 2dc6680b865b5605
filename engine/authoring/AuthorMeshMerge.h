#pragma once
// Merging the meshes of an author mesh group into one author mesh, and
// collecting the positions flagged as base vertices, as the geometry compiler
// does before it runs the progressive-mesh author.

#include "IFXAuthorMeshGroup.h"
#include "IFXPtr.h"
#include "MRMAuthorParams.h"
#include "VertexRemap.h"

// For a group of two or more meshes: one new mesh holding every mesh's faces,
// positions, normals and texture coordinates in group order, corner indices
// moved by the counts of the meshes before (a texture layer a mesh lacks gives
// index 0), material ids unchanged, no colours, weights or flags. `remap` gets
// one mesh per source mesh and maps (mesh i, vertex j) to (0, merged index).
// A group of fewer than two meshes: IFX_SUCCESS and nothing made. `merged`
// holds the new group only on success. IFX_E_NULL_ARGUMENT (also for an empty
// slot); IFX_E_OUT_OF_RANGE for a corner index outside its mesh's array or
// counts that add up past 32 bits; IFX_E_NO_MEMORY; a face that cannot be
// fetched gives that failure.
IFXRESULT MergeMeshes(IFXAuthorMeshGroup* group, IFXPtr<IFXAuthorMeshGroup>& merged, VertexRemap* remap);

// Puts a new list of every flagged position (through the first pair of the
// remap level when one is given: 0 for a position outside it) in the place of
// the parameters' protected vertices, with flag 0x10; the parameters own it.
// Nothing changes when no position is flagged. IFX_E_NULL_ARGUMENT;
// IFX_E_NO_MEMORY.
IFXRESULT CollectBaseVertices(IFXAuthorMeshGroup* group, const VertexRemap* remap, MRMAuthorParams* params);
