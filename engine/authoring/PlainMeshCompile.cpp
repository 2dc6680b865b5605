/*
 * Groups face corners into combinations, each a distinct set of material and attribute indices at
 * one position, and turns every combination into one render vertex. Materials are read first
 * because they size the mesh group and enter each key; the corners then build a linked list of
 * combinations per position. Numbering walks those lists to give each combination its vertex
 * within its material's mesh. The meshes, their vertices and the vertex map are written from that
 * shared numbering, so the lists must not change once it is done.
 */
#include "PlainMeshCompile.h"

#include <cstring>
#include <memory>

#include "AuthorArray.h"
#include "HooksVector.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshFactory.h"
#include "PairListTableArray.h"
#include "VertexMapRows.h"

namespace {

constexpr U32 kNone = 0xFFFFFFFFu;
// Marks a texture index in a key, whereas kNone ends a combination list; the two share a value but
// are never compared with each other.
constexpr U32 kUnresolved = 0xFFFFFFFFu;

// Words of a combination: material, normal, two colour indices, then one
// texture index per author layer.
constexpr U32 kMaterialWord = 0;
constexpr U32 kNormalWord = 1;
constexpr U32 kColorWord = 2;
constexpr U32 kTexWord = 4;

class PlainCompile {
 public:
  PlainCompile(IFXAuthorMesh& mesh, const AuthorMeshDesc& desc) : m_mesh(mesh), m_desc(desc) {}

  IFXRESULT Run(MeshFactory& factory, IFXMeshGroup& meshes, U32 minimumMaterials, const MeshAttributes* requested,
                PairListTableArray** vertexMap);

 private:
  IFXRESULT ReadMaterials(U32 minimumMaterials);
  IFXRESULT ReadCorners();
  IFXRESULT ReadKey(AuthorFaceRef& face, U32 corner, U32* key);
  U32 FindOrAdd(U32 position, const U32* key, IFXRESULT& result);
  IFXRESULT Number();
  IFXRESULT WriteMeshes(MeshFactory& factory, IFXMeshGroup& meshes, const MeshAttributes* requested);
  void WriteVertices(IFXMeshGroup& meshes);
  IFXRESULT WriteVertexMap(PairListTableArray** vertexMap);

  IFXMesh& Mesh(IFXMeshGroup& meshes, U32 m) { return *meshes.GetMesh(m); }

  IFXAuthorMesh& m_mesh;
  const AuthorMeshDesc& m_desc;
  U32 m_positions = 0;
  U32 m_faces = 0;
  U32 m_layers = 0;
  U32 m_width = 0;  // words per combination
  U32 m_materials = 0;
  // Set by ReadKey and turned into the return code only at the end of Run, so it does not stop the
  // compile.
  bool m_unresolved = false;
  AuthorArray<U32> m_faceMaterial;
  HooksVector<U32> m_keys;     // m_width words per combination
  HooksVector<U32> m_next;     // per combination: the next of its position, newest first
  HooksVector<U32> m_index;    // per combination: its render vertex
  HooksVector<U32> m_position; // per combination
  AuthorArray<U32> m_heads;    // per position
  AuthorArray<U32> m_corners;  // per face corner: its combination
};

IFXRESULT PlainCompile::Run(MeshFactory& factory, IFXMeshGroup& meshes, U32 minimumMaterials,
                            const MeshAttributes* requested, PairListTableArray** vertexMap) {
  m_positions = m_mesh.GetPositionCount();
  m_faces = m_mesh.GetFaceCount();
  // The limit keeps a key within the fixed buffer in ReadCorners. With two layers a combination
  // takes 4 + 2 = 6 words.
  m_layers = m_desc.texCoordLayerCount < AuthorMeshDesc::kMaxLayers ? m_desc.texCoordLayerCount
                                                                      : AuthorMeshDesc::kMaxLayers;
  m_width = kTexWord + m_layers;
  IFXRESULT result = ReadMaterials(minimumMaterials);
  if (IFXSUCCESS(result)) result = meshes.Allocate(m_materials);
  if (IFXSUCCESS(result)) result = m_heads.Allocate(m_positions);
  if (IFXSUCCESS(result)) result = m_corners.Allocate(3 * static_cast<U64>(m_faces));
  if (IFXFAILURE(result)) return result;
  // Zero is a valid combination number, so an empty list needs an explicit end mark.
  for (U32& head : m_heads) head = kNone;
  result = ReadCorners();
  if (IFXFAILURE(result)) return result;
  result = Number();
  if (IFXSUCCESS(result)) result = WriteMeshes(factory, meshes, requested);
  if (IFXSUCCESS(result)) WriteVertices(meshes);
  if (IFXSUCCESS(result)) result = WriteVertexMap(vertexMap);
  // Reported last: the caller gets this code with the meshes and the vertex map already written.
  if (IFXSUCCESS(result) && m_unresolved) result = IFX_E_MESH_UNRESOLVED;
  return result;
}

IFXRESULT PlainCompile::ReadMaterials(U32 minimumMaterials) {
  IFXRESULT result = m_faceMaterial.Allocate(m_faces);
  // The result is the larger of the minimum and the highest index plus one: a minimum of 2 and
  // faces using materials 0 and 4 give 5 meshes, of which 1 to 3 have no faces.
  U32 count = minimumMaterials;
  for (U32 f = 0; f < m_faces && IFXSUCCESS(result); ++f) {
    AuthorFaceRef face;
    result = m_mesh.GetFace(f, &face);
    if (IFXFAILURE(result)) break;
    const U32 material = face.MaterialIndex();
    if (material >= AuthorMeshDesc::kMaxMaterials) return IFX_E_MESH_INDEX_RANGE;
    m_faceMaterial[f] = material;
    if (material + 1 > count) count = material + 1;
  }
  m_materials = count;
  return result;
}

IFXRESULT PlainCompile::ReadKey(AuthorFaceRef& face, U32 corner, U32* key) {
  // The normal index stays part of the key even when the mesh has no normals; it is then not
  // range-checked, and WriteVertices does not look it up.
  key[kNormalWord] = face.NormalIndex(corner);
  if (m_desc.normalCount != 0 && key[kNormalWord] >= m_desc.normalCount) return IFX_E_OUT_OF_RANGE;
  for (U32 layer = 0; layer < 2; ++layer) {
    const bool present = layer < m_desc.colorLayerCount;
    // An absent colour layer contributes a constant, so it cannot split corners that otherwise
    // match.
    key[kColorWord + layer] = present ? face.ColorIndex(corner, layer) : 0;
    if (present && key[kColorWord + layer] >= m_desc.colorCounts[layer]) return IFX_E_OUT_OF_RANGE;
  }
  for (U32 layer = 0; layer < m_layers; ++layer) {
    const U32 index = face.TexCoordIndex(corner, layer);
    key[kTexWord + layer] = index;
    // An unresolved index is kept in the key rather than refused, so corners unresolved in the
    // same layer can still share a vertex.
    if (index == kUnresolved) {
      m_unresolved = true;
    } else if (index >= m_desc.texCoordCounts[layer]) {
      return IFX_E_OUT_OF_RANGE;
    }
  }
  return IFX_SUCCESS;
}

U32 PlainCompile::FindOrAdd(U32 position, const U32* key, IFXRESULT& result) {
  // Only combinations of this position are compared, which is why the position itself is not in
  // the key. With six words per key, combination 3 occupies words 18 to 23.
  for (U32 c = m_heads[position]; c != kNone; c = m_next[c]) {
    if (std::memcmp(&m_keys[static_cast<U64>(c) * m_width], key, m_width * sizeof(U32)) == 0) return c;
  }
  const U32 combination = static_cast<U32>(m_next.size());
  // Stops before a combination number could equal the end mark.
  if (m_next.size() >= kNone) {
    result = IFX_E_OUT_OF_RANGE;
    return kNone;
  }
  // The four arrays grow in step, so one number indexes them all. The head is changed only after
  // every append has worked, so no list leads to a half-made combination.
  for (U32 w = 0; w < m_width && IFXSUCCESS(result); ++w) result = m_keys.Append(key[w]);
  if (IFXSUCCESS(result)) result = m_next.Append(m_heads[position]);
  if (IFXSUCCESS(result)) result = m_index.Append(kNone);
  if (IFXSUCCESS(result)) result = m_position.Append(position);
  if (IFXFAILURE(result)) return kNone;
  m_heads[position] = combination;
  return combination;
}

IFXRESULT PlainCompile::ReadCorners() {
  // One buffer serves all corners: the material word is set once per face, and ReadKey overwrites
  // the rest of the used words for each corner.
  U32 key[kTexWord + AuthorMeshDesc::kMaxLayers] = {};
  IFXRESULT result = IFX_SUCCESS;
  for (U32 f = 0; f < m_faces && IFXSUCCESS(result); ++f) {
    AuthorFaceRef face;
    result = m_mesh.GetFace(f, &face);
    key[kMaterialWord] = m_faceMaterial[f];
    for (U32 c = 0; c < 3 && IFXSUCCESS(result); ++c) {
      const U32 position = face.PositionIndex(c);
      if (position >= m_positions) return IFX_E_OUT_OF_RANGE;
      result = ReadKey(face, c, key);
      if (IFXSUCCESS(result)) m_corners[3 * static_cast<U64>(f) + c] = FindOrAdd(position, key, result);
    }
  }
  return result;
}

// Per material by position, then newest combination first within a position.
IFXRESULT PlainCompile::Number() {
  // The counters must start at zero. If position 0 lists combinations 5 and 2 and position 1 lists
  // 3, all of one material, they become vertices 0, 1 and 2 in that order.
  AuthorArray<U32> counts;
  const IFXRESULT result = counts.Allocate(m_materials);
  if (IFXFAILURE(result)) return result;
  for (U32 p = 0; p < m_positions; ++p) {
    for (U32 c = m_heads[p]; c != kNone; c = m_next[c]) {
      m_index[c] = counts[m_keys[static_cast<U64>(c) * m_width + kMaterialWord]]++;
    }
  }
  return IFX_SUCCESS;
}

IFXRESULT PlainCompile::WriteMeshes(MeshFactory& factory, IFXMeshGroup& meshes, const MeshAttributes* requested) {
  AuthorArray<U32> vertices, faces;
  IFXRESULT result = vertices.Allocate(m_materials);
  if (IFXSUCCESS(result)) result = faces.Allocate(m_materials);
  if (IFXFAILURE(result)) return result;
  // Each combination is counted once under its material, just as Number counts them, so the
  // indices it gave out run from 0 to one below this size.
  for (U64 c = 0; c < m_next.size(); ++c) ++vertices[m_keys[c * m_width + kMaterialWord]];
  for (U32 f = 0; f < m_faces; ++f) ++faces[m_faceMaterial[f]];
  const MeshAttributes asked = requested ? *requested : 0;
  const U32 askedLayers = MeshLayerCount(asked);
  // The larger of the requested and the author's layer count wins, up to the mesh limit: one
  // requested and three authored give three.
  U32 layers = askedLayers > m_layers ? askedLayers : m_layers;
  if (layers > kMeshMaxLayers) layers = kMeshMaxLayers;
  // Positions and normals are included whatever was requested; the two colours are there only on
  // request.
  const MeshAttributes attributes =
      kMeshPositions | kMeshNormals | (asked & (kMeshDiffuse | kMeshSpecular)) | MeshLayerBits(layers);
  for (U32 m = 0; m < m_materials && IFXSUCCESS(result); ++m) {
    // Holds the mesh until the group has accepted it, so a failing SetMesh does not leak it.
    std::unique_ptr<IFXMesh> made(factory.CreateMesh());
    if (made == nullptr) return IFX_E_NO_MEMORY;
    IFXMesh* mesh = made.get();
    result = meshes.SetMesh(m, mesh);
    if (IFXFAILURE(result)) break;
    made.release();  // the group's now
    result = meshes.SetMaterialIndex(m, m);
    if (IFXSUCCESS(result)) result = mesh->Allocate(attributes, vertices[m], faces[m]);
  }
  // Faces in author order within each mesh.
  AuthorArray<U32*> cursors;
  if (IFXSUCCESS(result)) result = cursors.Allocate(m_materials);
  for (U32 m = 0; m < m_materials && IFXSUCCESS(result); ++m) {
    MeshIterator it;
    result = Mesh(meshes, m).GetFaceIterator(it);
    cursors[m] = static_cast<U32*>(it.GetPointer());
  }
  for (U32 f = 0; f < m_faces && IFXSUCCESS(result); ++f) {
    // A reference, so that each write advances the stored cursor and the next face of this
    // material follows on directly.
    U32*& cursor = cursors[m_faceMaterial[f]];
    for (U32 c = 0; c < 3; ++c) *cursor++ = m_index[m_corners[3 * static_cast<U64>(f) + c]];
  }
  return result;
}

void PlainCompile::WriteVertices(IFXMeshGroup& meshes) {
  for (U64 c = 0; c < m_next.size(); ++c) {
    const U32* key = &m_keys[c * m_width];
    IFXMesh& mesh = Mesh(meshes, key[kMaterialWord]);
    MeshAttributes attributes = 0;
    mesh.GetAttributes(attributes);
    const U32 vertex = m_index[c];
    MeshIterator it;
    mesh.GetPositionIterator(it);
    // The byte offset of the vertex, used for all its attributes, which relies on them sharing one
    // stride. A stride of 32 puts vertex 5 at byte 160.
    const U64 at = static_cast<U64>(it.GetStride()) * vertex;
    std::memcpy(static_cast<U8*>(it.GetPointer()) + at, m_mesh.GetPosition(m_position[c]), 3 * sizeof(F32));
    mesh.GetNormalIterator(it);
    if (m_desc.normalCount != 0) {
      std::memcpy(static_cast<U8*>(it.GetPointer()) + at, m_mesh.GetNormal(key[kNormalWord]), 3 * sizeof(F32));
    }
    for (U32 layer = 0; layer < 2; ++layer) {
      const MeshAttributes bit = layer == 0 ? kMeshDiffuse : kMeshSpecular;
      // A colour needs both a place in the mesh and a source layer; a requested colour the author
      // mesh lacks is not written here.
      if ((attributes & bit) == 0 || layer >= m_desc.colorLayerCount) continue;
      // The specular word follows the diffuse one when both are present.
      mesh.GetDiffuseIterator(it);
      const U64 offset = (layer == 1 && (attributes & kMeshDiffuse) != 0) ? 4 : 0;
      const U32 packed = PackColor(m_mesh.GetColor(key[kColorWord + layer], layer));
      std::memcpy(static_cast<U8*>(it.GetPointer()) + at + offset, &packed, sizeof(U32));
    }
    // Both limits matter: the mesh can have more layers than the author mesh, when more were
    // requested, or fewer, when its own maximum cut them.
    for (U32 layer = 0; layer < m_layers && layer < MeshLayerCount(attributes); ++layer) {
      const U32 index = key[kTexWord + layer];
      // The mark is no index to look up, so this vertex's coordinates stay as the mesh allocation
      // left them.
      if (index == kUnresolved) continue;
      mesh.GetTexCoordIterator(it, layer);
      std::memcpy(static_cast<U8*>(it.GetPointer()) + at, m_mesh.GetTexCoord(index, layer), 2 * sizeof(F32));
    }
  }
}

IFXRESULT PlainCompile::WriteVertexMap(PairListTableArray** vertexMap) {
  // Tells how many entries visit will append for the position; both walk the same list, so the two
  // agree.
  auto count = [&](U32 p) {
    U32 n = 0;
    for (U32 c = m_heads[p]; c != kNone; c = m_next[c]) ++n;
    return n;
  };
  auto visit = [&](U32 p, auto&& append) {
    IFXRESULT result = IFX_SUCCESS;
    for (U32 c = m_heads[p]; c != kNone && IFXSUCCESS(result); c = m_next[c]) {
      // An entry pairs the material, which is also the mesh number, with the vertex inside that
      // mesh.
      result = append(m_keys[static_cast<U64>(c) * m_width + kMaterialWord], m_index[c]);
    }
    return result;
  };
  return MakeVertexMap(m_positions, count, visit, vertexMap);
}

}  // namespace

U32 PackColor(const F32 color[4]) {
  U32 word = 0;
  for (U32 channel = 0; channel < 4; ++channel) {
    // For example 0.5 gives 127.5 and is stored as 127. A NaN fails both comparisons and leaves
    // the byte at zero. The colour (1, 0.5, 0, 1) packs to 0xFF007FFF.
    const F32 scaled = color[channel] * 255.0f;
    U32 byte = 0;
    if (scaled >= 255.0f) {
      byte = 255;
    } else if (scaled > 0.0f) {
      byte = static_cast<U32>(scaled);
    }
    word |= byte << (8 * channel);
  }
  return word;
}

IFXRESULT PlainMeshCompile(IFXAuthorMesh& mesh, MeshFactory& factory, IFXMeshGroup& meshes, U32 minimumMaterials,
                           const MeshAttributes* requested, PairListTableArray** vertexMap) {
  AuthorMeshDesc desc;
  const IFXRESULT result = mesh.GetDescriptor(&desc);
  if (IFXFAILURE(result)) return result;
  // Keeps references to the mesh and the descriptor, so both must outlive it, as they do here.
  PlainCompile compile(mesh, desc);
  return compile.Run(factory, meshes, minimumMaterials, requested, vertexMap);
}
