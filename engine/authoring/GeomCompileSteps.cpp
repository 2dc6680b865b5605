/*
 * Refuses author meshes that a geometry compile cannot take, and rewrites contraction records and
 * vertex maps for it. Validation goes mesh by mesh and stops at the first refusal, carrying one
 * running material count through all of them. MirroredRecords and IndexNormalsByPosition are two
 * halves of one change: the first makes the records treat normal i as belonging to position i, the
 * second makes the face corners agree. The two level builders allocate the level, then each mesh,
 * and only then add pairs.
 */
#include "GeomCompileSteps.h"

#include <cmath>

#include "CatchNoMemory.h"
#include "PairListTableArray.h"
#include "ProblemLines.h"

namespace {

bool Finite3(const F32* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

bool DescriptorFits(const AuthorMeshDesc& desc) {
  return desc.cornersPerFace == 3 && desc.positionCount != 0 && desc.faceCount != 0 && desc.normalCount != 0 &&
         desc.colorLayerCount == 0 && desc.texCoordLayerCount <= 1 && desc.cornerDataCount == 0 &&
         desc.faceDataCount == 0;
}

// A value the compiler cannot take: refused with a line naming the mesh (a
// line that finds no memory fails the compile all the same).
IFXRESULT RefuseNonFinite(U32 meshIndex, const char* what, U32 index) {
  const IFXRESULT told = CatchNoMemory([&] {
    ReportProblemLine("mesh " + std::to_string(meshIndex) + " of the mesh group being compiled is refused: its " +
                      what + " " + std::to_string(index) + " is not finite");
  });
  return IFXFAILURE(told) ? told : IFX_E_NOT_SUPPORTED;
}

// Raises materialCount but never lowers it, so it carries over from mesh to mesh: ids 0 and 4 give
// 5, and a later mesh with only id 2 leaves it at 5.
IFXRESULT ValidateMesh(IFXAuthorMesh& mesh, U32 meshIndex, U32& materialCount) {
  AuthorMeshDesc desc;
  if (IFXFAILURE(mesh.GetDescriptor(&desc)) || !DescriptorFits(desc)) return IFX_E_NOT_SUPPORTED;
  const U32 positions = mesh.GetPositionCount();
  const U32 normals = mesh.GetNormalCount();
  const bool hasTex = desc.texCoordLayerCount == 1;
  // A count of 0 skips the texture coordinate loop when there is no layer, and hasTex keeps the
  // corner check from reading a layer 0 that does not exist.
  const U32 texCoords = hasTex ? mesh.GetTexCoordCount(0) : 0;
  for (U32 p = 0; p < positions; ++p) {
    if (!Finite3(mesh.GetPosition(p))) return RefuseNonFinite(meshIndex, "position", p);
  }
  for (U32 n = 0; n < normals; ++n) {
    if (!Finite3(mesh.GetNormal(n))) return RefuseNonFinite(meshIndex, "normal", n);
  }
  for (U32 t = 0; t < texCoords; ++t) {
    const F32* uv = mesh.GetTexCoord(t, 0);
    if (!std::isfinite(uv[0]) || !std::isfinite(uv[1])) return RefuseNonFinite(meshIndex, "texture coordinate", t);
  }
  for (U32 f = 0; f < mesh.GetFaceCount(); ++f) {
    AuthorFaceRef face;
    if (IFXFAILURE(mesh.GetFace(f, &face))) return IFX_E_NOT_SUPPORTED;
    for (U32 c = 0; c < 3; ++c) {
      if (face.PositionIndex(c) >= positions || face.NormalIndex(c) >= normals) return IFX_E_NOT_SUPPORTED;
      if (hasTex && face.TexCoordIndex(c, 0) >= texCoords) return IFX_E_NOT_SUPPORTED;
    }
    const U32 material = face.MaterialIndex();
    if (material >= AuthorMeshDesc::kMaxMaterials) return IFX_E_NOT_SUPPORTED;
    if (material + 1 > materialCount) materialCount = material + 1;
  }
  return IFX_SUCCESS;
}

}  // namespace

IFXRESULT ValidateAuthorGroup(IFXAuthorMeshGroup& group, U32* materialCount) {
  // Counted in a local, so the caller's value is left untouched when a mesh is refused.
  U32 count = 0;
  if (group.GetMeshCount() == 0) return IFX_E_NOT_SUPPORTED;
  for (U32 m = 0; m < group.GetMeshCount(); ++m) {
    IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group.GetMesh(m));
    if (!mesh) return IFX_E_NOT_SUPPORTED;
    const IFXRESULT result = ValidateMesh(*mesh, m, count);
    if (IFXFAILURE(result)) return result;
  }
  *materialCount = count;
  return IFX_SUCCESS;
}

IFXRESULT MirroredRecords::Build(const ContractionRecordHeader& source) {
  if (source.recordCount != 0 && source.records == nullptr) return IFX_E_NULL_ARGUMENT;
  // Counts the output exactly before anything is stored: updates of kinds 1, 5 and 3 become 2 + 1
  // + 2 = 5.
  U64 total = 0;
  for (U32 i = 0; i < source.recordCount; ++i) {
    const ContractionRecord& record = source.records[i];
    if (record.updateCount != 0 && record.updates == nullptr) return IFX_E_NULL_ARGUMENT;
    for (U32 u = 0; u < record.updateCount; ++u) total += (record.updates[u].kind >= 1 && record.updates[u].kind <= 3) ? 2 : 1;
  }
  IFXRESULT result = m_records.Resize(source.recordCount);
  // Each record keeps a pointer into m_updates while later records are still being appended, so
  // the whole room must exist first; growth in the loop could move the array and leave those
  // pointers dangling.
  if (IFXSUCCESS(result)) result = m_updates.Reserve(total);
  if (IFXFAILURE(result)) return result;
  m_updates.clear();
  for (U32 i = 0; i < source.recordCount; ++i) {
    const ContractionRecord& from = source.records[i];
    ContractionRecord& to = m_records[i];
    to = from;
    to.normalsAdded = 1;  // normal i belongs to position i
    to.updates = m_updates.data() + m_updates.size();
    for (U32 u = 0; u < from.updateCount; ++u) {
      const ContractionUpdate& update = from.updates[u];
      m_updates.Append(update);  // room reserved above
      if (update.kind >= 1 && update.kind <= 3) {
        ContractionUpdate normal = update;
        // Adding 3 keeps the corner and changes only what is updated: kind 2 becomes 5, and
        // ConvertContractionUpdate gives corner 1 for both, with entry kind 1 for the first and 2
        // for the second.
        normal.kind = update.kind + 3;
        m_updates.Append(normal);
      }
    }
    // The distance from this record's first update to the current end, which includes the added
    // normal updates.
    to.updateCount = static_cast<U32>(m_updates.data() + m_updates.size() - to.updates);
    if (to.updateCount == 0) to.updates = nullptr;
  }
  // The header points into this object's own storage, so it is usable only while the object lives
  // and until the next Build.
  m_header = source;
  m_header.normalCount = source.recordCount;
  m_header.records = m_records.data();
  return IFX_SUCCESS;
}

// A failure part way leaves the faces before it already changed.
IFXRESULT IndexNormalsByPosition(IFXAuthorMeshGroup& group) {
  IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group.GetMesh(0));
  if (!mesh) return IFX_E_NULL_ARGUMENT;
  for (U32 f = 0; f < mesh->GetFaceCount(); ++f) {
    AuthorFaceRef face;
    const IFXRESULT result = mesh->GetFace(f, &face);
    if (IFXFAILURE(result)) return result;
    for (U32 c = 0; c < 3; ++c) face.NormalIndex(c) = face.PositionIndex(c);
  }
  return IFX_SUCCESS;
}

IFXRESULT BuildOrderLevel(const MRMResult& result, U32 inputCount, VertexRemap& level) {
  IFXRESULT made = level.Allocate(1);
  if (IFXSUCCESS(made)) made = level.AllocateMesh(0, inputCount);
  // A missing map is accepted for an empty input, where the loop below never reads it.
  if (IFXSUCCESS(made) && inputCount != 0 && result.vertexMap == nullptr) made = IFX_E_NULL_ARGUMENT;
  for (U32 i = 0; i < inputCount && IFXSUCCESS(made); ++i) {
    const I32 h = result.vertexMap[i];
    if (h >= 0 && static_cast<U32>(h) < inputCount) made = level.AddPair(0, i, 0, static_cast<U32>(h));
  }
  return made;
}

// Row k of table t is the source vertex, and each pair in it names a target mesh (a) and a vertex
// there (b). Only the filled part of a row is read, so a row with no fill leaves its vertex
// without pairs. Each loop tests the result, so the first failure ends all three and is returned.
IFXRESULT BuildCompileLevel(const PairListTableArray& map, VertexRemap& level) {
  IFXRESULT result = level.Allocate(map.GetCount());
  for (U32 t = 0; t < map.GetCount() && IFXSUCCESS(result); ++t) {
    const PairListTable& table = *map.GetTable(t);
    result = level.AllocateMesh(t, table.GetRowCount());
    for (U32 k = 0; k < table.GetRowCount() && IFXSUCCESS(result); ++k) {
      const WordPair* row = table.GetRow(k);
      for (U32 j = 0; j < table.GetFillCount(k) && IFXSUCCESS(result); ++j) {
        result = level.AddPair(t, k, row[j].a, row[j].b);
      }
    }
  }
  return result;
}
