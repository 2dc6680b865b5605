#pragma once
// One mesh of the scene-file layer read into plain lists: control points,
// normals, UVs, polygons with their per-corner indices, triangles, the
// distinct material-and-texture combinations with their objects, and the
// skin's weights and bones. Also the crease pass, which gives the corners
// where neighbouring triangles meet at more than an angle flat face normals.
//
// Every index a layer element or a cluster names is checked against its
// array: a bad layer index fails the gathering with a reason; a cluster
// entry naming no control point is passed by. An index array's -1 gives its
// place no value: no material or texture for that polygon; a corner without
// a normal takes its triangle's face normal, one without a UV (0, 0).

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "IFXResult.h"
#include "KFbxTypes.h"
#include "KFbxXMatrix.h"

class KFbxMesh;
class KFbxNode;
class KFbxSurfaceMaterial;
class KFbxTexture;

inline constexpr int kFbxTextureSlots = 5;
// The most material-and-texture combinations one mesh may have: the author
// mesh's material table holds no more.
inline constexpr std::size_t kMaxFbxCombinations = 1024;

struct FbxCorner {
  int position = -1;
  int normal = -1;  // -1: no element gives this corner one
  int uv = -1;
};

struct FbxPolygon {
  std::vector<FbxCorner> corners;
  int material = -1;
  std::array<int, kFbxTextureSlots> textures{-1, -1, -1, -1, -1};
  int combination = -1;
};

struct FbxTriangle {
  std::array<int, 3> position{};
  std::array<int, 3> normal{};
  std::array<int, 3> uv{};
  int combination = -1;
};

// Material index, then the five texture indices.
using FbxCombination = std::array<int, 1 + kFbxTextureSlots>;

struct FbxShaderRecord {
  const KFbxSurfaceMaterial* material = nullptr;
  std::array<const KFbxTexture*, kFbxTextureSlots> textures{};
};

struct FbxWeight {
  int bone = 0;
  double weight = 0.0;
};

class FBXMeshData {
 public:
  FBXMeshData() = default;
  virtual ~FBXMeshData() = default;
  FBXMeshData(const FBXMeshData&) = delete;
  FBXMeshData& operator=(const FBXMeshData&) = delete;

  // Fills every list from the mesh and its layer 0 (the mesh may be given a
  // layer, or vertex normals). Standard output gets the name of each skin
  // bone a cluster links. IFX_E_GENERAL with Problem() set for a layer
  // index outside its array or too many combinations.
  IFXRESULT Gather(KFbxMesh& mesh, bool recomputeNormals);
  // Appends one face normal per triangle, normalises every normal, and
  // gives a corner its triangle's face normal where another triangle at the
  // same position meets it at a dot product of cos(angle) or less.
  void ComputeCreaseNormals(double angle);

  const std::string& Problem() const { return m_problem; }

  const std::vector<KFbxVector4>& ControlPoints() const { return m_controlPoints; }
  const std::vector<KFbxVector4>& Normals() const { return m_normals; }
  const std::vector<KFbxVector2>& UVs() const { return m_uvs; }
  const std::vector<FbxPolygon>& Polygons() const { return m_polygons; }
  const std::vector<FbxTriangle>& Triangles() const { return m_triangles; }
  // Triangles left out because two of their corners are one control point.
  std::size_t CollapsedTriangles() const { return m_collapsed; }
  const std::vector<FbxCombination>& Combinations() const { return m_combinations; }
  const std::vector<FbxShaderRecord>& ShaderRecords() const { return m_shaderRecords; }
  // One list per control point when the mesh has a skin; empty otherwise.
  const std::vector<std::vector<FbxWeight>>& Weights() const { return m_weights; }
  bool HasWeights() const { return m_hasSkin; }
  const std::vector<const KFbxNode*>& Bones() const { return m_bones; }
  const std::vector<KFbxXMatrix>& BoneMatrices() const { return m_boneMatrices; }
  // The bones whose weights are left out, being outside the skeleton the
  // skin's first bone leads to, and how many weights they held.
  const std::vector<std::string>& BonesLeftOut() const { return m_bonesLeftOut; }
  std::size_t WeightsLeftOut() const { return m_weightsLeftOut; }
  bool HasOwnNormals() const { return m_ownNormals; }

 private:
  IFXRESULT Fail(std::string problem);
  IFXRESULT GatherPolygons(const KFbxMesh& mesh);
  IFXRESULT GatherNormals(KFbxMesh& mesh, bool recomputeNormals);
  IFXRESULT GatherUVs(const KFbxMesh& mesh);
  IFXRESULT GatherMaterials(const KFbxMesh& mesh);
  IFXRESULT GatherCombinations(const KFbxMesh& mesh);
  void GatherSkin(const KFbxMesh& mesh);
  void MakeTriangles();
  void FillMissingIndices();

  std::string m_problem;
  std::vector<KFbxVector4> m_controlPoints;
  std::vector<KFbxVector4> m_normals;
  std::vector<KFbxVector2> m_uvs;
  std::vector<FbxPolygon> m_polygons;
  std::vector<FbxTriangle> m_triangles;
  std::vector<FbxCombination> m_combinations;
  std::vector<FbxShaderRecord> m_shaderRecords;
  std::vector<std::vector<FbxWeight>> m_weights;
  std::vector<const KFbxNode*> m_bones;
  std::vector<KFbxXMatrix> m_boneMatrices;
  std::vector<std::string> m_bonesLeftOut;
  std::size_t m_weightsLeftOut = 0;
  std::size_t m_collapsed = 0;
  int m_firstPolygon = 0;
  bool m_ownNormals = false;
  bool m_hasSkin = false;
};
