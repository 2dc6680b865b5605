/*
 * Flattens layer 0 of one mesh into arrays of points, normals, UVs, material and texture
 * combinations and bone weights, and into triangles whose corners index them. Gather drives the
 * steps in a fixed order: polygons come first because the later steps walk their corners, and
 * triangles are cut only when each corner has its indices. An index outside its array ends the
 * gathering with a message kept by Fail, while the skin step leaves out what it cannot place.
 * ComputeCreaseNormals is a separate pass over the finished triangles, so it has to follow Gather.
 */
#include "FBXMeshData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "KFbxMesh.h"
#include "KFbxNode.h"
#include "Vector3.h"

namespace {

// Indexed by texture slot for the messages in GatherMaterials, so the order and number must match
// the slots.
constexpr const char* kElementNames[] = {"diffuse", "reflection", "light-map", "shininess", "specular"};

// The sign is tested before the cast, because a negative index cast to unsigned would become a
// huge number. Markers such as -1 and -2 are thus never held.
template <class Vector>
bool Holds(const Vector& values, long long index) {
  return index >= 0 && static_cast<unsigned long long>(index) < values.size();
}

// An index array's -1 names no value: that place has none.
constexpr int kNoValue = -1;

// The direct-array index an element gives a corner of polygon `polygon` at
// control point `point`, the `corner`-th corner of the mesh: -1 for a
// mapping or an index that gives the corner none. False when the element
// names an index outside its arrays.
template <class Element>
bool CornerIndex(const Element& element, int polygon, int point, int corner, int& index) {
  // First the place that the mapping selects, then, through the index array, the place in the
  // direct array. Mapped by polygon corner, corner 7 reads IndexArray()[7]; if that is 3, the
  // result is 3. With direct reference the result is 7 itself.
  int place = 0;
  switch (element.MappingMode()) {
    case kMappingByPolygon: place = polygon; break;
    case kMappingByControlPoint: place = point; break;
    case kMappingByPolygonCorner: place = corner; break;
    case kMappingAllSame: place = 0; break;
    default: index = -1; return true;
  }
  if (element.ReferenceMode() != kReferenceDirect) {
    // An index array too short for the mesh is an error, not a missing value.
    if (!Holds(element.IndexArray(), place)) return false;
    place = element.IndexArray()[static_cast<std::size_t>(place)];
    if (place == kNoValue) {
      index = kNoValue;
      return true;
    }
  }
  if (!Holds(element.DirectArray(), place)) return false;
  index = place;
  return true;
}

// (P1 - P0) x (P2 - P0), normalised; (0, 0, 1) when it has no length.
KFbxVector4 FaceNormal(const std::vector<KFbxVector4>& points, const std::array<int, 3>& corners) {
  // The corners must already be valid control points, which GatherPolygons checks. Their order
  // decides the side: (0,0,0), (1,0,0), (0,1,0) give (0, 0, 1), and swapping the last two gives
  // (0, 0, -1).
  const KFbxVector4& p0 = points[static_cast<std::size_t>(corners[0])];
  const KFbxVector4& p1 = points[static_cast<std::size_t>(corners[1])];
  const KFbxVector4& p2 = points[static_cast<std::size_t>(corners[2])];
  const double ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
  const double bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
  KFbxVector4 n{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx, 0.0};
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length == 0.0) return KFbxVector4{0.0, 0.0, 1.0, 0.0};
  return KFbxVector4{n.x / length, n.y / length, n.z / length, 0.0};
}

// A vector without length stays zero rather than being divided by 0; unlike FaceNormal, no
// direction is put in its place.
void Normalise(KFbxVector4& n) {
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length == 0.0) return;
  n.x /= length;
  n.y /= length;
  n.z /= length;
}

}  // namespace

// Returns the failure code as well, so that a check can keep its message and leave in one
// statement.
IFXRESULT FBXMeshData::Fail(std::string problem) {
  m_problem = std::move(problem);
  return IFX_E_GENERAL;
}

// Expects a fresh object, because combinations, bones and triangles are appended to what is there.
// The mesh may be changed: it can receive a small triangle or computed normals.
IFXRESULT FBXMeshData::Gather(KFbxMesh& mesh, bool recomputeNormals) {
  if (!mesh.LayerAt(0)) {
    // Without polygons there is nothing to stand in for: the node becomes a
    // group.
    if (mesh.PolygonCount() == 0) return IFX_SUCCESS;
    // A mesh with polygons but no layer is replaced by one tiny triangle. Its three corners are
    // distinct, so MakeTriangles keeps it, and the added layer gives the later steps the layer 0
    // they dereference.
    mesh.InitControlPoints(3);
    mesh.ControlPoints()[0] = {-0.005, 0.0, 0.005, 1.0};
    mesh.ControlPoints()[1] = {0.005, 0.0, 0.005, 1.0};
    mesh.ControlPoints()[2] = {0.0, 0.005, -0.005, 1.0};
    mesh.BeginPolygonAt();
    for (int corner = 0; corner < 3; ++corner) mesh.AddPolygonCorner(corner);
    mesh.AddLayer();
    // The triangle replaces the polygons: the earlier ones are not read.
    m_firstPolygon = mesh.PolygonCount() - 1;
  }
  // Read only now, since the branch above may have replaced the points.
  m_controlPoints = mesh.ControlPoints();
  IFXRESULT result = GatherPolygons(mesh);
  if (IFXSUCCESS(result)) result = GatherNormals(mesh, recomputeNormals);
  if (IFXSUCCESS(result)) result = GatherUVs(mesh);
  if (IFXSUCCESS(result)) result = GatherMaterials(mesh);
  if (IFXSUCCESS(result)) result = GatherCombinations(mesh);
  if (IFXFAILURE(result)) return result;
  // From here on nothing can fail. FillMissingIndices comes last because it works on triangles,
  // and so adds face normals only for those that were kept.
  GatherSkin(mesh);
  MakeTriangles();
  FillMissingIndices();
  return IFX_SUCCESS;
}

IFXRESULT FBXMeshData::GatherPolygons(const KFbxMesh& mesh) {
  // Polygon numbers here and in the messages count from m_firstPolygon, not from the start of the
  // mesh.
  const int count = mesh.PolygonCount() - m_firstPolygon;
  m_polygons.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    FbxPolygon& polygon = m_polygons[static_cast<std::size_t>(i)];
    const int size = mesh.PolygonSize(m_firstPolygon + i);
    // A negative size is taken as 0, giving a polygon without corners that later yields no
    // triangle.
    polygon.corners.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    for (int c = 0; c < size; ++c) {
      const int point = mesh.PolygonCorner(m_firstPolygon + i, c);
      // Later steps index m_controlPoints and the per-point arrays by this position without
      // another check, so it must hold here.
      if (!Holds(m_controlPoints, point)) {
        return Fail("polygon " + std::to_string(i) + " names control point " + std::to_string(point) +
                    " of " + std::to_string(m_controlPoints.size()));
      }
      polygon.corners[static_cast<std::size_t>(c)].position = point;
    }
  }
  return IFX_SUCCESS;
}

IFXRESULT FBXMeshData::GatherNormals(KFbxMesh& mesh, bool recomputeNormals) {
  // Noted before the computation, after which the layer has normals in either case. It therefore
  // tells whether the mesh came with normals, even when they are then recomputed.
  const bool own = mesh.LayerAt(0)->Normals() != nullptr;
  if (!own || recomputeNormals) mesh.ComputeVertexNormals(false);
  m_ownNormals = own;
  const KFbxLayerElementNormal& element = *mesh.LayerAt(0)->Normals();
  m_normals = element.DirectArray();
  // Counts through the whole mesh and is not reset per polygon: after a polygon of 4 corners, the
  // next one starts at 4. It advances for each corner, including those that get no value.
  int corner = 0;
  for (std::size_t i = 0; i < m_polygons.size(); ++i) {
    for (FbxCorner& c : m_polygons[i].corners) {
      if (!CornerIndex(element, static_cast<int>(i), c.position, corner++, c.normal)) {
        return Fail("the normals name a value they do not have (polygon " + std::to_string(i) + ")");
      }
    }
  }
  return IFX_SUCCESS;
}

IFXRESULT FBXMeshData::GatherUVs(const KFbxMesh& mesh) {
  const KFbxLayerElementUV* element = mesh.LayerAt(0)->UVs();
  // Without a UV element m_uvs stays empty, and FillMissingIndices takes that as a mesh without
  // UVs and adds none.
  if (!element) return IFX_SUCCESS;
  m_uvs = element->DirectArray();
  int corner = 0;
  for (std::size_t i = 0; i < m_polygons.size(); ++i) {
    for (FbxCorner& c : m_polygons[i].corners) {
      if (!CornerIndex(*element, static_cast<int>(i), c.position, corner++, c.uv)) {
        return Fail("the UVs name a value they do not have (polygon " + std::to_string(i) + ")");
      }
    }
  }
  return IFX_SUCCESS;
}

// Stores per polygon an index into the layer's material array and one per texture slot. Only the
// all-same and by-polygon mappings are followed; any other gives -1, meaning none.
IFXRESULT FBXMeshData::GatherMaterials(const KFbxMesh& mesh) {
  const KFbxLayer& layer = *mesh.LayerAt(0);
  const KFbxLayerElementMaterial* materials = layer.Materials();
  if (materials && !materials->DirectArray().empty()) {
    for (std::size_t i = 0; i < m_polygons.size(); ++i) {
      int index = -1;
      if (materials->MappingMode() == kMappingAllSame) {
        index = 0;
      } else if (materials->MappingMode() == kMappingByPolygon) {
        index = static_cast<int>(i);
        if (materials->ReferenceMode() != kReferenceDirect) {
          // The -2 marks a polygon beyond the index array. It differs from kNoValue and is held by
          // no array, so the next check fails on it, whereas a -1 read from the array passes as no
          // material.
          index = Holds(materials->IndexArray(), index) ? materials->IndexArray()[i] : -2;
        }
        if (index != kNoValue && !Holds(materials->DirectArray(), index)) {
          return Fail("the materials name one they do not have (polygon " + std::to_string(i) + ")");
        }
      }
      m_polygons[i].material = index;
    }
  }
  for (int k = 0; k < kFbxTextureSlots; ++k) {
    const KFbxLayerElementTexture* textures = layer.Textures(k);
    // A slot that is absent, empty or referenced directly is passed over, and its entry in the
    // polygons stays as it was.
    if (!textures || textures->ReferenceMode() == kReferenceDirect || textures->DirectArray().empty()) continue;
    for (std::size_t i = 0; i < m_polygons.size(); ++i) {
      int index = -1;
      if (textures->MappingMode() == kMappingAllSame) {
        index = 0;
      } else if (textures->MappingMode() == kMappingByPolygon) {
        index = Holds(textures->IndexArray(), static_cast<long long>(i)) ? textures->IndexArray()[i] : -2;
        if (index != kNoValue && !Holds(textures->DirectArray(), index)) {
          return Fail(std::string("the ") + kElementNames[k] + " textures name one they do not have (polygon " +
                      std::to_string(i) + ")");
        }
      }
      m_polygons[i].textures[static_cast<std::size_t>(k)] = index;
    }
  }
  return IFX_SUCCESS;
}

// Numbers the distinct sets of material and textures in order of first use. Polygons with
// materials 0, 1, 0 and equal textures get combinations 0, 1, 0.
IFXRESULT FBXMeshData::GatherCombinations(const KFbxMesh& mesh) {
  std::map<FbxCombination, int> known;
  for (FbxPolygon& polygon : m_polygons) {
    FbxCombination combination{polygon.material};
    for (int k = 0; k < kFbxTextureSlots; ++k) combination[static_cast<std::size_t>(k) + 1] = polygon.textures[k];
    // The number offered is the current size, that is, the place the new entry will take. For a
    // known set emplace ignores it and returns the earlier one.
    const auto [place, added] = known.emplace(combination, static_cast<int>(m_combinations.size()));
    if (added) {
      // Tested before the push, so exactly kMaxFbxCombinations are allowed and the next new one
      // fails.
      if (m_combinations.size() == kMaxFbxCombinations) {
        return Fail("it has more than " + std::to_string(kMaxFbxCombinations) + " material and texture combinations");
      }
      m_combinations.push_back(combination);
    }
    polygon.combination = place->second;
  }
  const KFbxLayer& layer = *mesh.LayerAt(0);
  const KFbxLayerElementMaterial* materials = layer.Materials();
  // Shader records exist only if the layer has a material element. They are then made one per
  // combination in the same order, so a combination's number finds its record too.
  if (!materials) return IFX_SUCCESS;
  // The indices were checked against these arrays when they were gathered.
  for (const FbxCombination& combination : m_combinations) {
    FbxShaderRecord record;
    if (combination[0] >= 0) record.material = materials->DirectArray()[static_cast<std::size_t>(combination[0])];
    for (int k = 0; k < kFbxTextureSlots; ++k) {
      const int index = combination[static_cast<std::size_t>(k) + 1];
      const KFbxLayerElementTexture* textures = layer.Textures(k);
      if (textures && index >= 0) record.textures[static_cast<std::size_t>(k)] = textures->DirectArray()[static_cast<std::size_t>(index)];
    }
    m_shaderRecords.push_back(record);
  }
  return IFX_SUCCESS;
}

// Collects the bones and, for each control point, its pairs of bone and weight. A mesh without a
// skin leaves these empty; a skin without a usable first cluster still gets one empty weight list
// per point.
void FBXMeshData::GatherSkin(const KFbxMesh& mesh) {
  const auto* skin = static_cast<const KFbxSkin*>(mesh.DeformerAt(0, KFbxDeformer::kSkin));
  if (!skin) return;
  m_hasSkin = true;
  m_weights.assign(m_controlPoints.size(), {});
  if (skin->ClusterCount() == 0 || !skin->ClusterAt(0)->LinkNode()) return;
  const KFbxNode* root = skin->ClusterAt(0)->LinkNode();
  // Climbs from the first cluster's node to the topmost ancestor reached through skeleton nodes
  // alone. That node becomes bone 0 even if no cluster links to it.
  if (root->SkeletonAttribute()) {
    while (root->ParentNode() && root->ParentNode()->SkeletonAttribute()) root = root->ParentNode();
  }
  std::unordered_set<const KFbxNode*> links;
  for (int c = 0; c < skin->ClusterCount(); ++c) links.insert(skin->ClusterAt(c)->LinkNode());
  m_bones.push_back(root);
  // Depth first in child order through nodes that carry a skeleton.
  std::vector<const KFbxNode*> pending;
  // Pushed in reverse so that the first child is taken first; bone numbers follow this order.
  for (int i = root->ChildCount(); i-- > 0;) pending.push_back(root->ChildAt(i));
  while (!pending.empty()) {
    const KFbxNode* node = pending.back();
    pending.pop_back();
    // A node without a skeleton cuts off its whole subtree, so bones below it are not found.
    if (!node->SkeletonAttribute()) continue;
    // A skeleton node no cluster uses gets no bone number, yet its children are still visited.
    if (links.count(node)) m_bones.push_back(node);
    for (int i = node->ChildCount(); i-- > 0;) pending.push_back(node->ChildAt(i));
  }
  std::unordered_map<const KFbxNode*, int> boneIndex;
  for (std::size_t k = 0; k < m_bones.size(); ++k) {
    boneIndex.emplace(m_bones[k], static_cast<int>(k));
    // A starting value for each bone. The loop below replaces it with the cluster's link matrix,
    // so it remains only for a bone without a cluster, such as a root that was merely climbed to.
    m_boneMatrices.push_back(m_bones[k]->GlobalMatrixDefaultTake());
  }
  for (int c = 0; c < skin->ClusterCount(); ++c) {
    const KFbxCluster& cluster = *skin->ClusterAt(c);
    const auto bone = boneIndex.find(cluster.LinkNode());
    // Indices and weights are read in pairs; surplus entries of the longer array are ignored.
    const std::size_t entries = std::min(cluster.Indices().size(), cluster.Weights().size());
    // The cluster's node was not reached from the root. Its name and number of weights are
    // recorded if it had any, and the other clusters go on.
    if (bone == boneIndex.end()) {
      if (cluster.LinkNode() && entries != 0) {
        m_bonesLeftOut.push_back(cluster.LinkNode()->ObjectName());
        m_weightsLeftOut += entries;
      }
      continue;
    }
    std::printf("%s\n", cluster.LinkNode()->ObjectName().c_str());
    m_boneMatrices[static_cast<std::size_t>(bone->second)] = cluster.LinkMatrix();
    for (std::size_t j = 0; j < entries; ++j) {
      const int point = cluster.Indices()[j];
      if (!Holds(m_weights, point)) continue;  // names no control point
      m_weights[static_cast<std::size_t>(point)].push_back(FbxWeight{bone->second, cluster.Weights()[j]});
    }
  }
}

// Cuts each polygon into a fan around its first corner: a quad 0, 1, 2, 3 becomes (0, 1, 2) and
// (0, 2, 3), and n corners give n - 2 triangles.
void FBXMeshData::MakeTriangles() {
  for (const FbxPolygon& polygon : m_polygons) {
    const std::size_t size = polygon.corners.size();
    // Written as j + 1 < size because size - 1 would wrap around for a polygon without corners;
    // fewer than three corners give no triangle.
    for (std::size_t j = 1; j + 1 < size; ++j) {
      const FbxCorner* corners[3] = {&polygon.corners[0], &polygon.corners[j], &polygon.corners[j + 1]};
      FbxTriangle triangle;
      for (std::size_t c = 0; c < 3; ++c) {
        triangle.position[c] = corners[c]->position;
        triangle.normal[c] = corners[c]->normal;
        triangle.uv[c] = corners[c]->uv;
      }
      const auto& p = triangle.position;
      // Compares control point numbers, not coordinates. Two different points at the same spot are
      // kept, and FaceNormal then falls back to its fixed direction.
      if (p[0] == p[1] || p[1] == p[2] || p[0] == p[2]) {
        ++m_collapsed;
        continue;
      }
      triangle.combination = polygon.combination;
      m_triangles.push_back(triangle);
    }
  }
}

// A corner no element gives a normal takes its triangle's face normal; one
// no element gives a UV (in a mesh with UVs) takes (0, 0).
void FBXMeshData::FillMissingIndices() {
  // One (0, 0) entry serves the whole mesh, while a face normal is added per triangle. Both are
  // appended only when first needed, so existing indices stay valid.
  int fallbackUV = -1;
  for (FbxTriangle& triangle : m_triangles) {
    int faceNormal = -1;
    for (std::size_t c = 0; c < 3; ++c) {
      if (triangle.normal[c] < 0) {
        if (faceNormal < 0) {
          faceNormal = static_cast<int>(m_normals.size());
          m_normals.push_back(FaceNormal(m_controlPoints, triangle.position));
        }
        triangle.normal[c] = faceNormal;
      }
      if (triangle.uv[c] < 0 && !m_uvs.empty()) {
        if (fallbackUV < 0) {
          fallbackUV = static_cast<int>(m_uvs.size());
          m_uvs.push_back(KFbxVector2{0.0, 0.0});
        }
        triangle.uv[c] = fallbackUV;
      }
    }
  }
}

// Splits smooth normals at sharp creases. The angle is in radians, as std::cos takes it. Two
// triangles need only share a control point, not an edge, to be compared.
void FBXMeshData::ComputeCreaseNormals(double angle) {
  // The face normal of triangle t lies at first + t, so nothing else may be appended before the
  // last loop.
  const std::size_t first = m_normals.size();
  for (const FbxTriangle& triangle : m_triangles) m_normals.push_back(FaceNormal(m_controlPoints, triangle.position));
  for (KFbxVector4& normal : m_normals) Normalise(normal);
  // The cosine falls as the angle grows from 0 to pi, so a dot product above the threshold means a
  // smaller angle. With an angle of pi / 3 the threshold is 0.5: faces at a right angle have dot 0
  // and turn flat, coplanar ones have dot 1 and stay smooth.
  const double threshold = std::cos(angle);
  // The corners at each position: a corner turns flat when another triangle
  // at its position meets its triangle at the angle or more. This is the
  // all-pairs rule without visiting pairs that share no position.
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> atPosition(m_controlPoints.size());
  for (std::size_t t = 0; t < m_triangles.size(); ++t) {
    for (std::size_t c = 0; c < 3; ++c) atPosition[static_cast<std::size_t>(m_triangles[t].position[c])].push_back({t, c});
  }
  std::vector<std::array<bool, 3>> flat(m_triangles.size(), {false, false, false});
  for (const auto& corners : atPosition) {
    for (std::size_t a = 0; a < corners.size(); ++a) {
      // Starting at a + 1 visits each pair once. The two corners belong to different triangles, as
      // MakeTriangles dropped those that name a point twice.
      for (std::size_t b = a + 1; b < corners.size(); ++b) {
        const std::size_t j = corners[a].first;
        const std::size_t k = corners[b].first;
        if (Dot(m_normals[first + j], m_normals[first + k]) > threshold) continue;
        flat[j][corners[a].second] = true;
        flat[k][corners[b].second] = true;
      }
    }
  }
  for (std::size_t t = 0; t < m_triangles.size(); ++t) {
    for (std::size_t c = 0; c < 3; ++c) {
      // Only the marked corners switch to the face normal, so one triangle can be flat at one
      // corner and smooth at the others.
      if (flat[t][c]) m_triangles[t].normal[c] = static_cast<int>(first + t);
    }
  }
}
