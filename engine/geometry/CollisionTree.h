#pragma once
// A bounding-box hierarchy over the triangles of one mesh group, with the
// tests that collision and picking run on it: box against box, box against
// sphere, triangles against triangles and a ray against triangles. The tree
// is built once in the model's own coordinates; each test places it through
// one of two placement slots (side 0 and side 1), so one tree can stand for
// two models. A placed box has its centre carried by the whole matrix, the
// matrix's orthonormal frame as axes and its half extents times the matrix's
// scale factors; triangles are carried by the whole matrix.
//
// The model data that builds a tree owns it. Every test clears the contact
// lists of the trees it involves first; their records return to the tree's
// pool, from which they are handed out in blocks of 50.

#include <utility>
#include <vector>

#include "AuthorArray.h"
#include "IFXDataTypes.h"
#include "IFXResult.h"
#include "Matrix4x4.h"
#include "Vector3.h"
#include "Vector4.h"

class IFXMeshGroup;

// A root box in its tree's own coordinates (w 1).
struct CollisionBox {
  Vector4 minimum;
  Vector4 maximum;
};

// One contact or ray hit. A contact keeps in points[0] the sum of the first
// tree's touching triangle's three vertices (own coordinates) and the own
// triangle's plane normal as the test computed it (not normalised), with
// value 1; a ray hit keeps the hit triangle's vertices (own coordinates),
// u, v and the distance along the ray.
struct ContactRecord {
  U32 mesh = 0;
  U32 face = 0;
  Vector3 points[3];
  Vector3 normal;
  F32 value = 0.0f;
  F32 u = -1.0f;
  F32 v = -1.0f;
  F32 distance = -1.0f;
  ContactRecord* next = nullptr;

  // IFX_E_NULL_ARGUMENT.
  IFXRESULT GetPoint(Vector3* out) const;
  IFXRESULT GetNormal(Vector3* out) const;
  IFXRESULT GetTriangle(U32* meshNumber, U32* faceNumber) const;
  // Vertex i of a hit triangle. IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE for
  // i >= 3 (nothing copied).
  IFXRESULT GetVertex(U32 i, Vector3* out) const;
};

// One face of the mesh group.
struct CollisionTriangle {
  Vector4 centroid;   // the mean of the three vertices, w 1
  U32 vertices[3];    // into the tree's position array
  U32 mark = 0;       // 1 once a ray hit it or it touched another triangle
  U32 face = 0;       // within its mesh
  U32 mesh = 0;
};

class CollisionTree {
 public:
  static constexpr U32 kLeafTriangles = 8;
  // More faces than this split by count instead of by the longest axis.
  static constexpr U32 kAxisSplitFaces = 30000;
  static constexpr U32 kRecordBlock = 50;

  // A new tree over the current faces of every mesh (vertex indices shifted
  // by the vertices of the meshes before; faces naming a vertex past their
  // mesh's are left out). A group without faces or vertices gives no tree
  // and IFX_SUCCESS. IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE (more than 32
  // bits of faces or vertices), IFX_E_NO_MEMORY; *out is null after a
  // failure.
  static IFXRESULT Build(CollisionTree** out, U32 mode, IFXMeshGroup* group);

  ~CollisionTree();
  CollisionTree(const CollisionTree&) = delete;
  CollisionTree& operator=(const CollisionTree&) = delete;

  // Frees the hierarchy, the positions, the contact lists and the pool.
  void Clear();

  // Places the tree for one side of the next test: the scale factors are the
  // lengths of the first three columns (raised to 1 below 1), the frame
  // their Gram-Schmidt orthonormal form (a column shorter than 0.0001
  // becomes zero), the translation taken over. IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE for a side above 1.
  IFXRESULT SetTransform(U32 side, const Matrix4x4* matrix);

  // The head of a side's list (null for none or a side above 1).
  ContactRecord* GetContacts(U32 side) const;
  U32 GetContactCount(U32 side) const;
  bool GetHitFlag() const { return m_hit; }

  // 1 when this root box (side 0) and the other's (side 1) overlap, else 0;
  // `boxes` (may be null) receives both root boxes, this tree's first.
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP without a root.
  IFXRESULT TestBoxes(CollisionTree* other, CollisionBox* boxes);
  // The squared distance from the other root box's centre (placed by its
  // side 1) to this root box (side 0; an axis without extent counts as
  // [-10, 10]); 1 when it is not above `squaredRadius`, else 0.
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP.
  IFXRESULT TestSphere(CollisionTree* other, F32 squaredRadius, F32* squaredDistance);
  // 1 when a triangle of this tree (side 0) intersects one of the other's
  // (side 1); each such triangle gets one contact record in its tree's side
  // list (this tree's side 0, the other's side 1). IFX_E_NULL_ARGUMENT,
  // IFX_E_NOT_SET_UP, IFX_E_NO_MEMORY (no room for a record).
  IFXRESULT TestTriangles(CollisionTree* other);
  // 1 when the ray (world coordinates) meets a triangle's front face placed
  // by side 0; the hits, nearest first (equal distances in the order met),
  // in side 0's list, whose head goes to *first. IFX_E_NULL_ARGUMENT,
  // IFX_E_NOT_SET_UP, IFX_E_NO_MEMORY.
  IFXRESULT IntersectRay(const Vector3* origin, const Vector3* direction, ContactRecord** first);

  // What the tree is made of.
  U32 GetSplitMode() const { return m_splitMode; }
  U32 GetFaceCount() const { return m_faceCount; }
  U32 GetVertexCount() const { return m_vertexCount; }
  U32 GetNodeCount() const { return m_nodeCount; }
  // Node 0 is the root; a leaf has no children (both 0).
  U32 GetChild(U32 node, U32 which) const { return m_nodes[node].children[which]; }
  U32 GetNodeTriangleCount(U32 node) const { return m_nodes[node].count; }
  const CollisionTriangle& GetNodeTriangle(U32 node, U32 i) const { return m_triangles[m_nodes[node].first + i]; }
  const Vector3& GetPosition(U32 vertex) const { return m_positions[vertex]; }

 private:
  struct Node {
    Vector3 minimum;
    Vector3 maximum;
    Vector3 centre;
    Vector3 half;
    U32 first = 0;  // into the triangle array
    U32 count = 0;
    U32 children[2] = {0, 0};
    U32 depth = 0;
    bool IsLeaf() const { return children[0] == 0; }
  };

  // A box placed by one side.
  struct PlacedBox {
    Vector3 centre;
    Vector3 axes[3];
    F32 half[3];
  };

  struct Placement {
    Matrix4x4 matrix;
    Vector3 frame[3];
    F32 scale[3] = {1.0f, 1.0f, 1.0f};
  };

  struct RecordBlock;

  CollisionTree() = default;
  IFXRESULT Gather(IFXMeshGroup& group);
  IFXRESULT Split();
  IFXRESULT AddNode(U32 first, U32 count, U32 depth, U32* index);
  void ComputeBox(Node& node) const;
  bool SplitByAxis(const Node& node, U32* firstCount);

  PlacedBox Place(const Node& node, U32 side) const;
  Vector3 PlacePoint(const Vector3& point, U32 side) const;
  static bool BoxesOverlap(const PlacedBox& a, const PlacedBox& b);
  bool RayMeetsBox(const Node& node, const Vector3& origin, const Vector3& direction) const;
  IFXRESULT TestLeaves(CollisionTree& other, const Node& a, const Node& b);
  IFXRESULT TestRayLeaf(const Node& node, const Vector3& origin, const Vector3& direction);
  void SortHits();

  void ClearContacts();
  void AdvanceTestStamp();
  IFXRESULT NewRecord(ContactRecord** out);
  void Push(U32 side, ContactRecord* record);

  AuthorArray<Vector3> m_positions;
  AuthorArray<CollisionTriangle> m_triangles;
  AuthorArray<Node> m_nodes;
  U32 m_nodeCount = 0;
  IFXMeshGroup* m_group = nullptr;  // borrowed
  Placement m_placements[2];
  bool m_hit = false;
  U32 m_splitMode = 0;
  U32 m_mode = 0;
  U32 m_side = 1;
  U32 m_vertexCount = 0;
  U32 m_faceCount = 0;

  ContactRecord* m_contacts[2] = {nullptr, nullptr};
  U32 m_contactCounts[2] = {0, 0};
  ContactRecord* m_freeRecords = nullptr;
  RecordBlock* m_blocks = nullptr;
  // Per side and triangle, the test that last gave the triangle a record.
  AuthorArray<U32> m_recorded[2];
  U32 m_testStamp = 0;
  // Scratch of the descents.
  std::vector<std::pair<U32, U32>> m_pairStack;
  std::vector<U32> m_nodeStack;
};
