// A node's meshes merged into one mesh with welded control points.

#include <assimp/scene.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "AssimpMath.h"
#include "AssimpReadParts.h"
#include "KFbxNode.h"
#include "PlatformMessages.h"

namespace {

// Minus zero equals zero as a float but has other bits, so it is turned into plain zero to keep
// the two from becoming separate keys. Comparing bits also lets a NaN match itself, which a float
// comparison would never do.
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value == 0.0f ? 0.0f : value); }

// Folds a value into a hash; every input bit reaches the low bits that pick
// the slot.
std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
  hash = (hash ^ value) * 0x9e3779b97f4a7c15ULL;
  return hash ^ (hash >> 29);
}

// A control point: a position with the bone weights it carries.
struct PointKey {
  std::uint32_t x, y, z;
  // Index into MeshMerger's m_lists. Skin weights belong to control points, so vertices at one
  // position with different weights must stay separate points.
  int weights;
  bool operator==(const PointKey&) const = default;
};

struct PointKeyHash {
  size_t operator()(const PointKey& k) const {
    return static_cast<size_t>(Mix(Mix(Mix(Mix(0, k.x), k.y), k.z), static_cast<std::uint32_t>(k.weights)));
  }
};

// A normal or UV value, compared exactly.
struct ValueKey {
  // For a UV, `c` is always 0.
  std::uint32_t a, b, c;
  bool operator==(const ValueKey&) const = default;
};

struct ValueKeyHash {
  size_t operator()(const ValueKey& k) const { return static_cast<size_t>(Mix(Mix(Mix(0, k.a), k.b), k.c)); }
};

// Numbers keys 0, 1, 2, ... in the order first met (open addressing: a
// mesh's corners make millions of look-ups).
template <class Key, class Hash>
class KeyNumbers {
 public:
  // The key's number, and whether it was new.
  std::pair<int, bool> Number(const Key& key) {
    // Keeps the table at most half full, so the search below always reaches an empty slot. The
    // first call grows it from nothing to 64 slots, and the 33rd key finds (32 + 1) * 2 = 66 above
    // 64 and doubles it to 128.
    if ((m_keys.size() + 1) * 2 > m_slots.size()) Grow();
    // The mask stands in for a remainder, which works only because the slot count is a power of
    // two.
    size_t slot = Hash()(key) & (m_slots.size() - 1);
    while (m_slots[slot] >= 0) {
      if (m_keys[static_cast<size_t>(m_slots[slot])] == key) return {m_slots[slot], false};
      slot = (slot + 1) & (m_slots.size() - 1);
    }
    m_slots[slot] = static_cast<int>(m_keys.size());
    m_keys.push_back(key);
    return {m_slots[slot], true};
  }

 private:
  // Only the slots are rebuilt, from the keys in number order; numbers already given out stay
  // valid.
  void Grow() {
    m_slots.assign(std::max<size_t>(64, m_slots.size() * 2), -1);
    for (size_t number = 0; number < m_keys.size(); ++number) {
      size_t slot = Hash()(m_keys[number]) & (m_slots.size() - 1);
      while (m_slots[slot] >= 0) slot = (slot + 1) & (m_slots.size() - 1);
      m_slots[slot] = static_cast<int>(number);
    }
  }

  std::vector<Key> m_keys;
  std::vector<int> m_slots;
};

// Distinct values in the order first met, and each one's index.
template <class Value>
class DistinctValues {
 public:
  // A value is appended exactly when its key gets a new number, so the number is also its position
  // in m_values.
  int Index(const ValueKey& key, const Value& value) {
    const auto [number, added] = m_index.Number(key);
    if (added) m_values.push_back(value);
    return number;
  }
  std::vector<Value>& Values() { return m_values; }

 private:
  KeyNumbers<ValueKey, ValueKeyHash> m_index;
  std::vector<Value> m_values;
};

// An index array's entry for a place that has no value.
constexpr int kNoValue = -1;

// A list of (cluster, weight) pairs in cluster order; weights compared by bits.
using WeightList = std::vector<std::pair<int, std::uint64_t>>;

// Materials and textures go by polygon: one value for all polygons when
// they share it, else one index per polygon (-1 for none).
template <class Object>
void FillByPolygon(const std::vector<Object*>& perPolygon, KFbxLayerElementArray<Object*>& element) {
  // Expects an element whose direct array is still empty, as its size gives the next index. For
  // polygons A, B, A, none the direct array becomes A, B and the indices 0, 1, 0, -1.
  std::vector<int> indices;
  indices.reserve(perPolygon.size());
  std::unordered_map<Object*, int> index;
  for (Object* object : perPolygon) {
    if (!object) {
      indices.push_back(-1);
      continue;
    }
    auto [slot, added] = index.try_emplace(object, static_cast<int>(element.DirectArray().size()));
    if (added) element.DirectArray().push_back(object);
    indices.push_back(slot->second);
  }
  element.SetReferenceMode(kReferenceIndexToDirect);
  // One object is not enough for the all-same mapping: with A on one polygon and none on another,
  // it would give A to both. Only a list without any -1 shrinks to the single index 0.
  const bool allSame = element.DirectArray().size() == 1 &&
                       std::find(indices.begin(), indices.end(), -1) == indices.end();
  element.SetMappingMode(allSame ? kMappingAllSame : kMappingByPolygon);
  element.IndexArray() = allSame ? std::vector<int>{0} : std::move(indices);
}

template <class Object>
bool AnyObject(const std::vector<Object*>& objects) {
  return std::any_of(objects.begin(), objects.end(), [](Object* o) { return o != nullptr; });
}

struct ClusterSource {
  KFbxNode* link = nullptr;
  KFbxXMatrix offset;  // from the mesh's space to the bone's, at binding
};

// Builds one node's mesh and is good for one Build: the gathered lists are moved into the mesh,
// and the mesh into the node. Build sizes the input, settles which layer elements exist, adds each
// library mesh to the shared lists, then fills the layer and skin from them. The source, materials
// and nodes are held by reference and must outlive it.
class MeshMerger {
 public:
  MeshMerger(const aiScene& source, const aiNode& from, const AssimpMaterialTable& materials,
             const AssimpNodeTable& nodes)
      : m_source(source), m_from(from), m_materials(materials), m_nodes(nodes) {}

  bool Build(KFbxNode& node, std::string& error);

 private:
  // `i` counts within the node's own mesh list, which in turn holds indices into the scene's
  // meshes.
  const aiMesh& Mesh(unsigned i) const { return *m_source.mMeshes[m_from.mMeshes[i]]; }
  bool CheckSizes(std::string& error) const;
  void DecideLayers();
  std::vector<int> VertexWeightLists(const aiMesh& mesh);
  int ControlPoint(const aiMesh& mesh, unsigned vertex, int weights);
  int NormalIndex(const aiVector3D& n) {
    // A normal is a direction, hence w = 0; control points get w = 1.
    return m_normalValues.Index({Bits(n.x), Bits(n.y), Bits(n.z)}, FromLibrary(n, 0.0));
  }
  int UVIndex(const aiVector3D& t) { return m_uvValues.Index({Bits(t.x), Bits(t.y), 0}, KFbxVector2{t.x, t.y}); }
  void AddMesh(const aiMesh& mesh);
  void TellLeftOut() const;
  void FillLayer();
  void FillSkin(KFbxNode& node);

  const aiScene& m_source;
  const aiNode& m_from;
  const AssimpMaterialTable& m_materials;
  const AssimpNodeTable& m_nodes;

  std::unique_ptr<KFbxMesh> m_mesh;
  bool m_normals = false;
  bool m_uvs = false;
  KeyNumbers<PointKey, PointKeyHash> m_pointIndex;
  // Runs parallel to the mesh's control points; ControlPoint appends to both together.
  std::vector<int> m_pointWeights;  // weight list of each control point
  // List 0 is the empty list here and in m_lists, so a vertex without weights can take 0 with no
  // look-up.
  std::map<WeightList, int> m_listIndex{{WeightList{}, 0}};
  std::vector<WeightList> m_lists{WeightList{}};
  std::vector<ClusterSource> m_clusters;
  std::unordered_map<KFbxNode*, int> m_clusterIndex;
  DistinctValues<KFbxVector4> m_normalValues;
  DistinctValues<KFbxVector2> m_uvValues;
  // One entry per polygon corner, in the order the corners are added, -1 included; a skipped entry
  // would shift the values of all later corners.
  std::vector<int> m_normalCorners;
  std::vector<int> m_uvCorners;
  std::vector<KFbxSurfaceMaterial*> m_polygonMaterials;
  std::array<std::vector<KFbxTexture*>, kTextureSlotCount> m_polygonTextures;
  // Bones that name no node of the tree, in the order met, and their weights.
  std::unordered_set<std::string> m_bonesWithoutNode;
  std::vector<std::string> m_boneNamesWithoutNode;
  std::uint64_t m_weightsWithoutNode = 0;
};

bool MeshMerger::CheckSizes(std::string& error) const {
  // Counted in 64 bits because the totals may pass the int range that the mesh's indices use.
  // Faces with fewer than three corners are left out, just as AddMesh leaves them out.
  std::uint64_t polygons = 0, corners = 0;
  for (unsigned i = 0; i < m_from.mNumMeshes; ++i) {
    const aiMesh& mesh = Mesh(i);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      if (mesh.mFaces[f].mNumIndices < 3) continue;
      ++polygons;
      corners += mesh.mFaces[f].mNumIndices;
    }
  }
  if (polygons <= INT_MAX && corners <= INT_MAX) return true;
  error = "node '" + std::string(m_from.mName.C_Str()) + "' has more polygon corners than a mesh holds";
  return false;
}

// The layer has normals (UVs) when any mesh with polygons has them; the
// corners of a mesh without them name none (-1).
void MeshMerger::DecideLayers() {
  // Has to be settled before the first AddMesh. If the first mesh has no normals and the second
  // does, the first one's corners must already be given -1.
  m_normals = m_uvs = false;
  for (unsigned i = 0; i < m_from.mNumMeshes; ++i) {
    const aiMesh& mesh = Mesh(i);
    const bool polygons = std::any_of(mesh.mFaces, mesh.mFaces + mesh.mNumFaces,
                                      [](const aiFace& face) { return face.mNumIndices >= 3; });
    // A mesh of lines and points alone adds no corners, so its normals must not call for an
    // element.
    if (!polygons) continue;
    m_normals = m_normals || mesh.mNormals;
    m_uvs = m_uvs || mesh.mTextureCoords[0];
  }
}

// The weight list of each vertex of the mesh, as an index into m_lists.
std::vector<int> MeshMerger::VertexWeightLists(const aiMesh& mesh) {
  std::vector<int> lists(mesh.mNumVertices, 0);
  if (mesh.mNumBones == 0) return lists;
  std::vector<std::vector<std::pair<int, double>>> weights(mesh.mNumVertices);
  for (unsigned b = 0; b < mesh.mNumBones; ++b) {
    const aiBone& bone = *mesh.mBones[b];
    KFbxNode* link = m_nodes.Find(bone.mName.C_Str());
    // The weights of such a bone are counted per mesh, but its name is listed once however many
    // meshes use it. A bone without weights loses nothing and is not named.
    if (!link) {
      if (bone.mNumWeights != 0 && m_bonesWithoutNode.emplace(bone.mName.C_Str()).second)
        m_boneNamesWithoutNode.push_back(bone.mName.C_Str());
      m_weightsWithoutNode += bone.mNumWeights;
      continue;
    }
    // Clusters go by node, so meshes sharing a bone share its cluster. The offset matrix is taken
    // from the first mesh that names the bone.
    auto [slot, added] = m_clusterIndex.try_emplace(link, static_cast<int>(m_clusters.size()));
    if (added) m_clusters.push_back(ClusterSource{link, FromLibrary(bone.mOffsetMatrix)});
    for (unsigned w = 0; w < bone.mNumWeights; ++w)
      weights[bone.mWeights[w].mVertexId].emplace_back(slot->second, bone.mWeights[w].mWeight);
  }
  for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
    auto& entries = weights[v];
    if (entries.empty()) continue;
    // Sorting brings repeated clusters together for the merge below and makes the list independent
    // of the bones' order, so equal weights give equal lists.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    WeightList list;
    for (const auto& [cluster, weight] : entries) {
      // Several weights of one bone on a vertex are added up: (2, 0.5), (0, 0.25), (2, 0.25) sorts
      // and merges to (0, 0.25), (2, 0.75).
      if (!list.empty() && list.back().first == cluster) {
        list.back().second = std::bit_cast<std::uint64_t>(std::bit_cast<double>(list.back().second) + weight);
      } else {
        // Stored as bits because the map needs a strict order of its keys, which a NaN held as a
        // double would break.
        list.emplace_back(cluster, std::bit_cast<std::uint64_t>(weight));
      }
    }
    auto [slot, added] = m_listIndex.emplace(std::move(list), static_cast<int>(m_lists.size()));
    // Copied from the map's key, since `list` has been moved from by now.
    if (added) m_lists.push_back(slot->first);
    lists[v] = slot->second;
  }
  return lists;
}

// Welds vertices, also across the node's meshes, when position and weight list both match. The
// vertex's normal and UV play no part, as they are kept per corner.
int MeshMerger::ControlPoint(const aiMesh& mesh, unsigned vertex, int weights) {
  const aiVector3D& p = mesh.mVertices[vertex];
  const PointKey key{Bits(p.x), Bits(p.y), Bits(p.z), weights};
  const auto [number, added] = m_pointIndex.Number(key);
  if (added) {
    m_mesh->ControlPoints().push_back(FromLibrary(p, 1.0));
    m_pointWeights.push_back(weights);
  }
  return number;
}

void MeshMerger::AddMesh(const aiMesh& mesh) {
  const std::vector<int> lists = VertexWeightLists(mesh);
  // Remembers each vertex's control point so the hash look-up runs once per vertex, not once per
  // corner. Vertices used only by lines or points keep -1 and never become control points.
  std::vector<int> points(mesh.mNumVertices, -1);
  KFbxSurfaceMaterial* material = m_materials.materials[mesh.mMaterialIndex];
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    const aiFace& face = mesh.mFaces[f];
    if (face.mNumIndices < 3) continue;  // lines and points are no polygons
    m_mesh->BeginPolygonAt();
    for (unsigned c = 0; c < face.mNumIndices; ++c) {
      const unsigned v = face.mIndices[c];
      if (points[v] < 0) points[v] = ControlPoint(mesh, v, lists[v]);
      m_mesh->AddPolygonCorner(points[v]);
      // The test is on the node's decision, not this mesh's arrays, so a mesh without normals
      // still adds one -1 per corner and the index array stays in step.
      if (m_normals) m_normalCorners.push_back(mesh.mNormals ? NormalIndex(mesh.mNormals[v]) : kNoValue);
      if (m_uvs) m_uvCorners.push_back(mesh.mTextureCoords[0] ? UVIndex(mesh.mTextureCoords[0][v]) : kNoValue);
    }
    // Materials and the five texture lists each get one entry per polygon, nulls included, because
    // FillByPolygon reads them by polygon number.
    m_polygonMaterials.push_back(material);
    for (size_t slot = 0; slot < kTextureSlotCount; ++slot)
      m_polygonTextures[slot].push_back(material ? m_materials.textures[mesh.mMaterialIndex][slot] : nullptr);
  }
}

void MeshMerger::FillLayer() {
  KFbxLayer& layer = *m_mesh->LayerAt(m_mesh->AddLayer());
  if (m_normals) {
    KFbxLayerElementNormal& normals = layer.CreateNormals();
    normals.SetMappingMode(kMappingByPolygonCorner);
    normals.SetReferenceMode(kReferenceIndexToDirect);
    // The gathered values are moved out, so no corner can be added after this.
    normals.DirectArray() = std::move(m_normalValues.Values());
    normals.IndexArray() = std::move(m_normalCorners);
  }
  if (m_uvs) {
    KFbxLayerElementUV& uvs = layer.CreateUVs();
    uvs.SetMappingMode(kMappingByPolygonCorner);
    uvs.SetReferenceMode(kReferenceIndexToDirect);
    uvs.DirectArray() = std::move(m_uvValues.Values());
    uvs.IndexArray() = std::move(m_uvCorners);
  }
  // An element is made only if some polygon has an object for it; otherwise the layer goes
  // without.
  if (AnyObject(m_polygonMaterials)) FillByPolygon(m_polygonMaterials, layer.CreateMaterials());
  for (int slot = 0; slot < kTextureSlotCount; ++slot) {
    const auto& textures = m_polygonTextures[static_cast<size_t>(slot)];
    if (AnyObject(textures)) FillByPolygon(textures, *layer.CreateTextures(slot));
  }
}

// One cluster per bone; its link matrix is the bone's global transform when
// the skin was bound.
void MeshMerger::FillSkin(KFbxNode& node) {
  auto skin = std::make_unique<KFbxSkin>(node.ObjectName());
  // Read from the node, so its transform must already be in place when the mesh is built.
  const KFbxXMatrix meshGlobal = node.GlobalMatrixDefaultTake();
  std::vector<KFbxCluster*> clusters;
  for (const ClusterSource& from : m_clusters) {
    KFbxCluster& cluster = skin->AddCluster();
    cluster.SetObjectName(from.link->ObjectName());
    cluster.SetLinkNode(from.link);
    // The inverse offset leads from bone to mesh space and the mesh's matrix on to global space.
    // With translations alone, a mesh at (5, 0, 0) and an offset of (0, -2, 0) put the bone at (5,
    // 2, 0).
    cluster.SetLinkMatrix(meshGlobal * from.offset.Inverse());
    // Kept in m_clusters order, since the weight lists name clusters by that number. The skin's
    // clusters must stay at their addresses while more are added.
    clusters.push_back(&cluster);
  }
  // Points are visited in rising order, so each cluster receives its control points sorted. A
  // point with the empty list adds nothing.
  for (size_t point = 0; point < m_pointWeights.size(); ++point)
    for (const auto& [cluster, weight] : m_lists[static_cast<size_t>(m_pointWeights[point])])
      clusters[static_cast<size_t>(cluster)]->AddControlPoint(static_cast<int>(point), std::bit_cast<double>(weight));
  m_mesh->AddDeformer(std::move(skin));
}

// Lines and points have no place in a polygon mesh, and the layer keeps one
// set of texture coordinates and no vertex colours or morph targets: what is
// left is told, not dropped unseen.
void MeshMerger::TellLeftOut() const {
  std::uint64_t lines = 0, points = 0;
  unsigned uvSets = 0;
  bool colours = false;
  unsigned morphTargets = 0;
  for (unsigned i = 0; i < m_from.mNumMeshes; ++i) {
    const aiMesh& mesh = Mesh(i);
    morphTargets += mesh.mNumAnimMeshes;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      if (mesh.mFaces[f].mNumIndices == 2) ++lines;
      // A face with no index at all is counted as a point too.
      if (mesh.mFaces[f].mNumIndices < 2) ++points;
    }
    // The largest count among the node's meshes is reported, not their sum.
    uvSets = std::max(uvSets, mesh.GetNumUVChannels());
    colours = colours || mesh.GetNumColorChannels() > 0;
  }
  const std::string node = "node \"" + platform::Printable(m_from.mName.C_Str()) + "\" ";
  if (lines != 0 || points != 0) {
    std::string what = lines != 0 ? platform::Counted(lines, "line", "lines") : "";
    if (lines != 0 && points != 0) what += " and ";
    if (points != 0) what += platform::Counted(points, "point", "points");
    platform::ReportProblem(node + "holds " + what +
                            (lines + points == 1 ? ", which is no face; it is" : ", which are no faces; they are") +
                            " left out");
  }
  if (uvSets > 1) {
    platform::ReportProblem(node + "has " + std::to_string(uvSets) +
                            " sets of texture coordinates; only the first is read");
  }
  if (colours) platform::ReportProblem(node + "has vertex colours, which are left out");
  if (!m_boneNamesWithoutNode.empty()) {
    std::string bones;
    for (const std::string& bone : m_boneNamesWithoutNode)
      bones += (bones.empty() ? "\"" : ", \"") + platform::Printable(bone) + "\"";
    // Drops the space at the end of `node` so that the colon follows the closing quote.
    platform::ReportProblem(node.substr(0, node.size() - 1) + ": left out " +
                            platform::Counted(m_weightsWithoutNode, "weight", "weights") + " of " + bones +
                            (m_boneNamesWithoutNode.size() == 1 ? ", a bone that names no node"
                                                                : ", bones that name no node"));
  }
  if (morphTargets != 0) {
    platform::ReportProblem(node + "has " + platform::Counted(morphTargets, "morph target", "morph targets") +
                            (morphTargets == 1 ? ", which is" : ", which are") + " left out");
  }
}

bool MeshMerger::Build(KFbxNode& node, std::string& error) {
  // On failure nothing has been built and the node is left as it was; `error` holds the reason.
  if (!CheckSizes(error)) return false;
  // The merged mesh takes the first mesh's name. A node without meshes still gets a mesh, unnamed
  // and empty.
  m_mesh = std::make_unique<KFbxMesh>(m_from.mNumMeshes > 0 ? Mesh(0).mName.C_Str() : "");
  DecideLayers();
  for (unsigned i = 0; i < m_from.mNumMeshes; ++i) AddMesh(Mesh(i));
  // Must follow the AddMesh calls, which collect the bones without a node.
  TellLeftOut();
  if (m_mesh->PolygonCount() > 0) FillLayer();
  // Skin and layer go in before the mesh is handed over, as m_mesh is null afterwards.
  if (!m_clusters.empty()) FillSkin(node);
  node.SetAttribute(std::move(m_mesh));
  return true;
}

}  // namespace

bool BuildAssimpNodeMesh(const aiScene& source, const aiNode& from, KFbxNode& node,
                         const AssimpMaterialTable& materials, const AssimpNodeTable& nodes, std::string& error) {
  // A new merger per node, so control points, clusters and value numbers start from zero each
  // time.
  return MeshMerger(source, from, materials, nodes).Build(node, error);
}
