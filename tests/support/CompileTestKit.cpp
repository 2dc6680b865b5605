/*
 * Builds author meshes from plain arrays, runs the progressive author on them and flattens the
 * results into triangle lists for comparison. A shape from CubeShape or GridShape goes through
 * BuildMesh and, once in a group, into RunAuthor, whose output AuthorTriangles can read.
 * RenderTriangles makes the same kind of list from render meshes, and CompareTriangles reports the
 * first difference between two lists. Triangles carry values instead of indices, so meshes that
 * number their vertices differently can still match.
 */
#include "CompileTestKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <tuple>

#include "AuthorMeshConversion.h"
#include "AuthorMeshMerge.h"
#include "ComponentRegistry.h"
#include "CreateUpdateRecordGroup.h"
#include "IFXMRMAuthor.h"
#include "IFXMesh.h"

// Counts come from whole divisions, so the arrays must hold complete tuples: 24 floats give 8
// positions. The result is null when NewAuthorMesh gives none.
IFXPtr<IFXAuthorMesh> BuildMesh(const MeshShape& shape) {
  AuthorMeshDesc desc;
  desc.positionCount = static_cast<U32>(shape.positions.size() / 3);
  desc.normalCount = static_cast<U32>(shape.normals.size() / 3);
  desc.faceCount = static_cast<U32>(shape.faces.size());
  if (!shape.texCoords.empty()) {
    desc.TexCoordLayerCount() = 1;
    desc.TexCoordCount(0) = static_cast<U32>(shape.texCoords.size() / 2);
  }
  IFXPtr<IFXAuthorMesh> mesh = NewAuthorMesh(desc);
  if (!mesh) return mesh;
  for (U32 i = 0; i < desc.positionCount; ++i) std::memcpy(mesh->GetPosition(i), &shape.positions[3 * i], 12);
  for (U32 i = 0; i < desc.normalCount; ++i) std::memcpy(mesh->GetNormal(i), &shape.normals[3 * i], 12);
  // Runs zero times without texture coordinates, so layer 0 is not touched when it was not
  // declared.
  for (U32 i = 0; i < shape.texCoords.size() / 2; ++i) std::memcpy(mesh->GetTexCoord(i, 0), &shape.texCoords[2 * i], 8);
  for (U32 f = 0; f < desc.faceCount; ++f) WriteFace(*mesh, f, shape.faces[f]);
  return mesh;
}

MeshShape CubeShape() {
  MeshShape shape;
  // The bits of i are the coordinates: corner 5 is binary 101 and lands at (1, 0, 1).
  for (U32 i = 0; i < 8; ++i) {
    shape.positions.insert(shape.positions.end(),
                          {static_cast<F32>(i & 1), static_cast<F32>((i >> 1) & 1), static_cast<F32>((i >> 2) & 1)});
  }
  // Ordered -x, +x, -y, +y, -z, +z like the rows of sides, because the row number s doubles as the
  // normal index.
  shape.normals = {-1, 0, 0, 1, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, -1, 0, 0, 1};
  shape.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  // Per side: its four corners counter-clockwise seen from outside.
  const U32 sides[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  // Splitting along the q[0]-q[2] diagonal keeps the winding: side 1 gives (1, 3, 7) and (1, 7,
  // 5), both with normal 1.
  for (U32 s = 0; s < 6; ++s) {
    const U32* q = sides[s];
    shape.faces.push_back(TestFace{{q[0], q[1], q[2]}, {s, s, s}, {0, 1, 2}, 0});
    shape.faces.push_back(TestFace{{q[0], q[2], q[3]}, {s, s, s}, {0, 2, 3}, 0});
  }
  return shape;
}

// w and h count cells and must be at least 1, since the texture coordinates divide by them. A null
// materialOf means material 0.
MeshShape GridShape(U32 w, U32 h, U32 (*materialOf)(U32 cell), bool bumpy) {
  MeshShape shape;
  auto height = [&](F32 x, F32 y) {
    return bumpy ? static_cast<F32>(0.4 * std::sin(x / 1.7) * std::cos(y / 1.3) + 0.03 * std::sin(7.1 * x * y)) : 0.0f;
  };
  for (U32 i = 0; i <= h; ++i) {
    for (U32 j = 0; j <= w; ++j) {
      const F32 x = static_cast<F32>(j), y = static_cast<F32>(i), z = height(x, y);
      shape.positions.insert(shape.positions.end(), {x, y, z});
      // Central differences give the slopes, and (-dx, -dy, 1) scaled to unit length is the
      // surface normal. A flat grid has zero slopes, which leaves +z.
      const F32 dx = (height(x + 0.01f, y) - height(x - 0.01f, y)) / 0.02f;
      const F32 dy = (height(x, y + 0.01f) - height(x, y - 0.01f)) / 0.02f;
      const F32 length = std::sqrt(dx * dx + dy * dy + 1.0f);
      shape.normals.insert(shape.normals.end(), {-dx / length, -dy / length, 1.0f / length});
      shape.texCoords.insert(shape.texCoords.end(), {x / static_cast<F32>(w), y / static_cast<F32>(h)});
    }
  }
  for (U32 i = 0; i < h; ++i) {
    for (U32 j = 0; j < w; ++j) {
      // Rows hold w + 1 positions. With w = 2, cell 1 has a = 1, b = 2, c = 4, d = 5 and gives (1,
      // 2, 5) and (1, 5, 4), counter-clockwise seen from +z.
      const U32 a = i * (w + 1) + j, b = a + 1, c = a + w + 1, d = c + 1;
      const U32 material = materialOf ? materialOf(i * w + j) : 0;
      shape.faces.push_back(TestFace{{a, b, d}, {a, b, d}, {a, b, d}, material});
      shape.faces.push_back(TestFace{{a, d, c}, {a, d, c}, {a, d, c}, material});
    }
  }
  return shape;
}

// A failed merge, conversion or Generate leaves both members of the returned Progressive null,
// which is how a caller can tell.
Progressive RunAuthor(IFXAuthorMeshGroup* input, const MRMAuthorParams* params) {
  Progressive out;
  IFXPtr<IFXAuthorMeshGroup> merged;
  VertexRemap remap;
  if (IFXFAILURE(MergeMeshes(input, merged, &remap))) return out;
  IFXAuthorMeshGroup* source = merged ? merged.Get() : input;
  MRMMesh* mesh = nullptr;
  if (IFXFAILURE(ConvertAuthorMeshToMRMMesh(source, &mesh))) return out;
  IFXPtr<IFXMRMAuthor> author;
  IFXCreateComponent(CID_CIFXMRMAuthor, author);
  MRMResult* result = nullptr;
  MRMAuthorParams defaults;
  if (IFXSUCCESS(author->Generate(mesh, params ? params : &defaults, &result))) {
    // Both conversions read from result, so they must come before ReleaseResult.
    ConvertMRMMeshToAuthorMeshGroup(result->mesh, out.group, 0);
    CreateUpdateRecordGroup(result->header, out.records);
    author->ReleaseResult(result);
  }
  // Reached whether or not Generate succeeded, since the converted mesh has to be destroyed either
  // way.
  DestroyMRMMesh(mesh, false);
  return out;
}

// Allocate needs the sum of all updates up front: steps with 2, 0 and 3 updates ask for 3 records
// and 5 updates.
IFXPtr<IFXAuthorUpdateRecordGroup> BuildRecords(const std::vector<StepPlan>& steps) {
  IFXPtr<IFXAuthorUpdateRecordGroup> records;
  IFXCreateComponent(CID_CIFXAuthorUpdateRecordGroup, records);
  U32 total = 0;
  for (const StepPlan& step : steps) total += static_cast<U32>(step.updates.size());
  records->Allocate(static_cast<U32>(steps.size()), total);
  for (U32 i = 0; i < steps.size(); ++i) {
    AuthorResolutionRecord* record = records->GetResolutionRecord(i);
    record->updateCount = static_cast<U32>(steps[i].updates.size());
    record->facesAdded = steps[i].faces;
    record->normalsAdded = steps[i].normals;
    record->texCoordsAdded = steps[i].texCoords;
    // Comes after updateCount is set and before record->updates is written; keep that order.
    records->AssignUpdates(i);
    for (U32 u = 0; u < record->updateCount; ++u) record->updates[u] = steps[i].updates[u];
  }
  return records;
}

// Needs at least one position, because back() requires a non-empty vector. The cube gives 8 steps:
// seven with zero counts, then one with 12 faces, 6 normals and 4 texture coordinates.
std::vector<StepPlan> AllAtLastStep(const MeshShape& shape) {
  std::vector<StepPlan> steps(shape.positions.size() / 3);
  steps.back().faces = static_cast<U32>(shape.faces.size());
  steps.back().normals = static_cast<U32>(shape.normals.size() / 3);
  steps.back().texCoords = static_cast<U32>(shape.texCoords.size() / 2);
  return steps;
}

std::vector<Triangle> AuthorTriangles(IFXAuthorMeshGroup& group) {
  std::vector<Triangle> out;
  IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group.GetMesh(0));
  const bool tex = mesh->GetTexCoordLayerCount() > 0;
  for (U32 f = 0; f < mesh->GetFaceCount(); ++f) {
    AuthorFaceRef face;
    mesh->GetFace(f, &face);
    // Zeroing keeps texCoord at (0, 0) without a layer; CompareTriangles compares it exactly, so
    // leftover values would make equal triangles differ.
    Triangle t{};
    t.material = face.MaterialIndex();
    for (U32 c = 0; c < 3; ++c) {
      std::memcpy(t.corner[c].position, mesh->GetPosition(face.PositionIndex(c)), 12);
      std::memcpy(t.corner[c].normal, mesh->GetNormal(face.NormalIndex(c)), 12);
      if (tex) std::memcpy(t.corner[c].texCoord, mesh->GetTexCoord(face.TexCoordIndex(c, 0), 0), 8);
    }
    out.push_back(t);
  }
  return out;
}

std::vector<Triangle> RenderTriangles(IFXMeshGroup& group) {
  std::vector<Triangle> out;
  for (U32 m = 0; m < group.GetNumMeshes(); ++m) {
    IFXMesh* mesh = group.GetMesh(m);
    MeshAttributes attributes = 0;
    const bool tex = MeshLayerCount(mesh->GetAttributes(attributes)) > 0;
    MeshIterator faces, positions, normals, texCoords;
    mesh->GetFaceIterator(faces);
    mesh->GetPositionIterator(positions);
    mesh->GetNormalIterator(normals);
    if (tex) mesh->GetTexCoordIterator(texCoords, 0);
    const U32 stride = positions.GetStride();
    for (U32 f = 0; f < mesh->GetNumFaces(); ++f) {
      // Faces are read as packed U32 triples, so face 2 starts at byte 24.
      const U32* corners = reinterpret_cast<const U32*>(static_cast<U8*>(faces.GetPointer()) + 12 * f);
      Triangle t{};
      t.material = m;
      for (U32 c = 0; c < 3; ++c) {
        // One index serves position, normal and texture coordinate, so all three must share the
        // position stride. With a stride of 32, vertex 5 is at byte 160.
        const U64 at = static_cast<U64>(stride) * corners[c];
        std::memcpy(t.corner[c].position, static_cast<U8*>(positions.GetPointer()) + at, 12);
        std::memcpy(t.corner[c].normal, static_cast<U8*>(normals.GetPointer()) + at, 12);
        if (tex) std::memcpy(t.corner[c].texCoord, static_cast<U8*>(texCoords.GetPointer()) + at, 8);
      }
      out.push_back(t);
    }
  }
  return out;
}

namespace {

// Normals stay out of the key because they are compared with a tolerance. Corner order counts: the
// same triangle started from another corner gets a different key.
auto KeyOf(const Triangle& t) {
  std::vector<F32> key;
  key.push_back(static_cast<F32>(t.material));
  for (const TriangleCorner& c : t.corner) {
    key.insert(key.end(), c.position, c.position + 3);
    key.insert(key.end(), c.texCoord, c.texCoord + 2);
  }
  return key;
}

std::string Describe(const Triangle& t) {
  std::ostringstream out;
  out << "material " << t.material;
  for (const TriangleCorner& c : t.corner) {
    out << " (" << c.position[0] << "," << c.position[1] << "," << c.position[2] << " uv " << c.texCoord[0] << ","
        << c.texCoord[1] << " n " << c.normal[0] << "," << c.normal[1] << "," << c.normal[2] << ")";
  }
  return out.str();
}

}  // namespace

std::string CompareTriangles(std::vector<Triangle> a, std::vector<Triangle> b, F32 minDot) {
  if (a.size() != b.size()) {
    return "triangle counts " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  }
  auto less = [](const Triangle& x, const Triangle& y) {
    const auto kx = KeyOf(x), ky = KeyOf(y);
    if (kx != ky) return kx < ky;
    // Equal keys fall back on the first corner's normal, which gives coincident triangles a
    // defined order.
    return std::lexicographical_compare(&x.corner[0].normal[0], &x.corner[0].normal[0] + 3, &y.corner[0].normal[0],
                                        &y.corner[0].normal[0] + 3);
  };
  std::sort(a.begin(), a.end(), less);
  std::sort(b.begin(), b.end(), less);
  for (size_t i = 0; i < a.size(); ++i) {
    if (KeyOf(a[i]) != KeyOf(b[i])) return "triangles differ: " + Describe(a[i]) + " / " + Describe(b[i]);
    for (U32 c = 0; c < 3; ++c) {
      const F32* n = a[i].corner[c].normal;
      const F32* m = b[i].corner[c].normal;
      const F32 dot = n[0] * m[0] + n[1] * m[1] + n[2] * m[2];
      // The negated form also reports a NaN dot product as a difference.
      if (!(dot >= minDot)) return "normals differ: " + Describe(a[i]) + " / " + Describe(b[i]);
    }
  }
  return "";
}
