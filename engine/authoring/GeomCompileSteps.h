#pragma once
// The pieces of a geometry compile that stand on their own: the check of the
// author meshes, the records of an author that handed back one normal per
// position, and the remap levels built from the author's and the mesh
// compiler's vertex maps.

#include "ContractionRecord.h"
#include "HooksVector.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXPtr.h"
#include "MRMResult.h"
#include "VertexRemap.h"

class PairListTableArray;

// IFX_E_NOT_SUPPORTED unless the group holds at least one mesh and every mesh
// has triangles, positions, faces and normals, no colour layer, at most one
// texture layer, no corner or face data, every corner index inside its array,
// material ids below 1024, finite positions, normals and texture coordinates
// (a value that is not finite is told on standard error with its mesh's
// index). *materialCount gets the largest material id + 1.
IFXRESULT ValidateAuthorGroup(IFXAuthorMeshGroup& group, U32* materialCount);

// The author's records with every position update of a corner followed by
// the same update of its normal index and one normal added per position: for
// a mesh whose normals are indexed like its positions.
class MirroredRecords {
 public:
  IFXRESULT Build(const ContractionRecordHeader& source);
  const ContractionRecordHeader* Header() const { return &m_header; }

 private:
  ContractionRecordHeader m_header;
  HooksVector<ContractionRecord> m_records;
  HooksVector<ContractionUpdate> m_updates;
};

// Makes every corner's normal index its position index (mesh 0 of the group).
IFXRESULT IndexNormalsByPosition(IFXAuthorMeshGroup& group);

// One mesh: input position i to (0, h) for the author's output index h; a
// negative h or one at or past the input count makes no pair.
IFXRESULT BuildOrderLevel(const MRMResult& result, U32 inputCount, VertexRemap& level);
// One mesh per table, one vertex per row, the row's pairs in order.
IFXRESULT BuildCompileLevel(const PairListTableArray& map, VertexRemap& level);
