/*
 * Builds a tree of bounding boxes over the triangles of a mesh group and tests it against another
 * tree or a ray. Gather copies positions and faces out of the meshes, Split divides the triangle
 * array into nested ranges, and the tests walk the nodes with an explicit stack, going down only
 * where placed boxes meet. In a test between two trees the called tree is placed by its side 0
 * transform and the other by its own side 1 transform, so both are set beforehand. Contacts are
 * kept in lists owned by the tree, and the next test recycles them.
 */
#include "CollisionTree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "CatchNoMemory.h"
#include "CollisionGeometry.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshAccess.h"
#include "MemoryHooks.h"

namespace {

constexpr F32 kShortColumn = 0.0001f;
// Added to each rotation term in BoxesOverlap, so that rounding on nearly parallel axes widens the
// boxes a little instead of separating them.
constexpr F32 kRotationSlack = 1e-6f;
constexpr F32 kParallelRay = 1e-6f;
constexpr F32 kFlatBoxExtent = 10.0f;

F32 Component(const Vector3& v, U32 axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
F32 Component(const Vector4& v, U32 axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// v normalised; zero when shorter than 0.0001.
Vector3 Normalised(const Vector3& v) {
  const F32 length = std::sqrt(Dot(v, v));
  if (length < kShortColumn) return {};
  return {v.x / length, v.y / length, v.z / length};
}

Vector3 Sum3(const Vector3& a, const Vector3& b, const Vector3& c) {
  return {a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z};
}

// The records of a linked list, merged in ascending distance; equal
// distances keep their order.
ContactRecord* MergeByDistance(ContactRecord* a, ContactRecord* b) {
  // A dummy head on the stack gives `tail` something to append to before the first record is
  // taken.
  ContactRecord head;
  ContactRecord* tail = &head;
  while (a && b) {
    // `taken` is a reference to the pointer `a` or `b`, so advancing it below advances the list
    // the record came from. The strict comparison takes from `a`, the earlier half, on a tie.
    ContactRecord*& taken = b->distance < a->distance ? b : a;
    tail->next = taken;
    tail = taken;
    taken = taken->next;
  }
  tail->next = a ? a : b;
  return head.next;
}

// `count` must be the true length of the list, since the cut is found by stepping and not by
// looking for the end. Five records are cut into two and three.
ContactRecord* SortByDistance(ContactRecord* list, U32 count) {
  if (count < 2) return list;
  const U32 firstCount = count / 2;
  ContactRecord* cut = list;
  for (U32 i = 1; i < firstCount; ++i) cut = cut->next;
  ContactRecord* second = cut->next;
  cut->next = nullptr;
  return MergeByDistance(SortByDistance(list, firstCount), SortByDistance(second, count - firstCount));
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

IFXRESULT ContactRecord::GetPoint(Vector3* out) const {
  if (!out) return IFX_E_NULL_ARGUMENT;
  *out = points[0];
  return IFX_SUCCESS;
}

IFXRESULT ContactRecord::GetNormal(Vector3* out) const {
  if (!out) return IFX_E_NULL_ARGUMENT;
  *out = normal;
  return IFX_SUCCESS;
}

IFXRESULT ContactRecord::GetTriangle(U32* meshNumber, U32* faceNumber) const {
  if (!meshNumber || !faceNumber) return IFX_E_NULL_ARGUMENT;
  *meshNumber = mesh;
  *faceNumber = face;
  return IFX_SUCCESS;
}

// A ray hit fills all three points with the triangle's corners; a triangle test fills only the
// first.
IFXRESULT ContactRecord::GetVertex(U32 i, Vector3* out) const {
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (i >= 3) return IFX_E_OUT_OF_RANGE;
  *out = points[i];
  return IFX_SUCCESS;
}

// Records are allocated a block at a time and handed out through the free list. Blocks go back to
// the allocator only in Clear, so a record keeps its address while the tree lives, though a later
// test may reuse it.
struct CollisionTree::RecordBlock {
  ContactRecord records[kRecordBlock];
  RecordBlock* next = nullptr;
};

// ---------------------------------------------------------------------------
// Building

IFXRESULT CollisionTree::Build(CollisionTree** out, U32 mode, IFXMeshGroup* group) {
  if (!out || !group) return IFX_E_NULL_ARGUMENT;
  *out = nullptr;
  std::unique_ptr<CollisionTree> tree(new (std::nothrow) CollisionTree);
  if (!tree) return IFX_E_NO_MEMORY;
  tree->m_mode = mode;
  tree->m_group = group;
  // Identity placements let a tree be tested in its meshes' own coordinates before a caller sets a
  // transform.
  tree->SetTransform(0, &Matrix4x4::Identity());
  tree->SetTransform(1, &Matrix4x4::Identity());
  IFXRESULT result = tree->Gather(*group);
  // A group without usable vertices or faces is no error: the call succeeds and *out stays null,
  // which callers have to check for.
  if (IFXSUCCESS(result) && (tree->m_faceCount == 0 || tree->m_vertexCount == 0)) return IFX_SUCCESS;
  if (IFXSUCCESS(result)) {
    // Above kAxisSplitFaces the search for a split axis is skipped, and nodes are halved by count
    // in the order the faces were gathered.
    tree->m_splitMode = tree->m_faceCount > kAxisSplitFaces ? 1 : 0;
    result = tree->Split();
  }
  for (U32 side = 0; side < 2 && IFXSUCCESS(result); ++side) result = tree->m_recorded[side].Allocate(tree->m_faceCount);
  if (IFXFAILURE(result)) return result;
  *out = tree.release();
  return IFX_SUCCESS;
}

CollisionTree::~CollisionTree() { Clear(); }

void CollisionTree::Clear() {
  // The contact lists and the free list point into the blocks, so they are emptied or reset along
  // with them.
  ClearContacts();
  while (m_blocks) {
    RecordBlock* next = m_blocks->next;
    // The block was made by placement new in storage from MemoryHooks, so its destructor is called
    // by hand and the storage returned the same way.
    m_blocks->~RecordBlock();
    MemoryHooks::Free(m_blocks);
    m_blocks = next;
  }
  m_freeRecords = nullptr;
  m_nodes.Free();
  m_nodeCount = 0;
  m_positions.Free();
  m_triangles.Free();
  m_recorded[0].Free();
  m_recorded[1].Free();
  m_vertexCount = 0;
  m_faceCount = 0;
}

// Every mesh's current positions, and its faces as triangles whose vertex
// indices count across the meshes.
IFXRESULT CollisionTree::Gather(IFXMeshGroup& group) {
  // Summed in 64 bits, so that the totals of many meshes cannot wrap before they are compared with
  // the 32-bit limit.
  U64 vertices = 0;
  U64 faces = 0;
  const U32 meshCount = group.GetNumMeshes();
  for (U32 m = 0; m < meshCount; ++m) {
    IFXMesh* mesh = group.GetMesh(m);
    if (!mesh) continue;
    vertices += ReadableVertexCount(*mesh);
    faces += ReadableFaceCount(*mesh);
  }
  constexpr U64 kLimit = std::numeric_limits<U32>::max();
  if (vertices > kLimit || faces > kLimit) return IFX_E_OUT_OF_RANGE;
  if (vertices == 0 || faces == 0) return IFX_SUCCESS;
  IFXRESULT result = m_positions.Allocate(vertices);
  if (IFXSUCCESS(result)) result = m_triangles.Allocate(faces);
  if (IFXFAILURE(result)) return result;

  // The arrays are sized from the counts of the first pass, so this pass relies on the meshes
  // reporting the same counts again.
  U32 base = 0;
  for (U32 m = 0; m < meshCount; ++m) {
    IFXMesh* mesh = group.GetMesh(m);
    if (!mesh) continue;
    const U32 meshVertices = ReadableVertexCount(*mesh);
    for (U32 v = 0; v < meshVertices; ++v) ReadPosition(*mesh, v, m_positions[base + v]);
    const U32 meshFaces = ReadableFaceCount(*mesh);
    for (U32 f = 0; f < meshFaces; ++f) {
      U32 corners[3];
      if (!ReadFace(*mesh, f, corners)) continue;
      // Corners are checked against their own mesh and not the whole array, because base + corner
      // could otherwise name a vertex of a following mesh. Skipped faces do not raise m_faceCount,
      // which may end below the allocated size.
      if (corners[0] >= meshVertices || corners[1] >= meshVertices || corners[2] >= meshVertices) continue;
      CollisionTriangle& triangle = m_triangles[m_faceCount++];
      // If mesh 0 has 100 vertices, corner 5 of mesh 1 becomes vertex 105.
      for (U32 k = 0; k < 3; ++k) triangle.vertices[k] = base + corners[k];
      const Vector3 sum = Sum3(m_positions[triangle.vertices[0]], m_positions[triangle.vertices[1]],
                               m_positions[triangle.vertices[2]]);
      triangle.centroid.Set(sum.x / 3.0f, sum.y / 3.0f, sum.z / 3.0f, 1.0f);
      // The mesh's own face number is stored because skipped faces and later reordering both move
      // a triangle away from that position in the array.
      triangle.face = f;
      triangle.mesh = m;
    }
    base += meshVertices;
  }
  m_vertexCount = base;
  return IFX_SUCCESS;
}

// Nodes are split in the order they are made; a node's children always come
// after it.
IFXRESULT CollisionTree::Split() {
  U32 root = 0;
  IFXRESULT result = AddNode(0, m_faceCount, 0, &root);
  // m_nodeCount grows inside the loop, so the children just added are reached in turn and the loop
  // ends once only leaves remain.
  for (U32 i = 0; i < m_nodeCount && IFXSUCCESS(result); ++i) {
    // This is a copy because AddNode may resize the array and move the nodes; the children are
    // written back through m_nodes[i] for the same reason.
    const Node node = m_nodes[i];
    if (node.count <= kLeafTriangles) continue;
    // Half by count, rounded up, so 5 triangles give 3 and 2. It stands when SplitByAxis finds no
    // usable axis, and it leaves both children a triangle, so splitting always comes to an end.
    U32 firstCount = (node.count + 1) / 2;
    if (m_splitMode == 0) SplitByAxis(node, &firstCount);
    U32 children[2] = {0, 0};
    result = AddNode(node.first, firstCount, node.depth + 1, &children[0]);
    if (IFXSUCCESS(result)) result = AddNode(node.first + firstCount, node.count - firstCount, node.depth + 1, &children[1]);
    if (IFXSUCCESS(result)) std::copy(children, children + 2, m_nodes[i].children);
  }
  return result;
}

IFXRESULT CollisionTree::AddNode(U32 first, U32 count, U32 depth, U32* index) {
  if (m_nodeCount == m_nodes.Count()) {
    // The first allocation is a guess from the face count, 51 nodes for 100 faces, and the
    // capacity doubles whenever it runs out.
    const U64 capacity = m_nodes.Count() == 0 ? 2 * (m_faceCount / 4) + 1 : 2 * m_nodes.Count();
    const IFXRESULT result = m_nodes.Resize(capacity);
    if (IFXFAILURE(result)) return result;
  }
  Node& node = m_nodes[m_nodeCount];
  node = Node{};
  node.first = first;
  node.count = count;
  node.depth = depth;
  // The box is computed from first and count, so the range must be set, and the parent's triangles
  // already partitioned, before this call.
  ComputeBox(node);
  *index = m_nodeCount++;
  return IFX_SUCCESS;
}

void CollisionTree::ComputeBox(Node& node) const {
  // The starting bounds are inside out so that the first vertex replaces both. A NaN coordinate
  // compares false and leaves the bounds unchanged.
  Vector3 low{FLT_MAX, FLT_MAX, FLT_MAX};
  Vector3 high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (U32 t = node.first; t < node.first + node.count; ++t) {
    for (U32 vertex : m_triangles[t].vertices) {
      const Vector3& p = m_positions[vertex];
      low.Set(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
      high.Set(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
  }
  node.minimum = low;
  node.maximum = high;
  node.centre.Set((low.x + high.x) / 2.0f, (low.y + high.y) / 2.0f, (low.z + high.z) / 2.0f);
  node.half.Set((high.x - low.x) / 2.0f, (high.y - low.y) / 2.0f, (high.z - low.z) / 2.0f);
}

// The axis of the largest extent first (x before y before z on a tie), then
// the other two in order: triangles whose centroid lies above the box centre
// go to the second child. False when no axis leaves both children a
// triangle.
bool CollisionTree::SplitByAxis(const Node& node, U32* firstCount) {
  const Vector3 extent = Minus(node.maximum, node.minimum);
  U32 largest = 0;
  for (U32 axis = 1; axis < 3; ++axis) {
    if (Component(extent, axis) > Component(extent, largest)) largest = axis;
  }
  // The order is 0, 1, 2 for largest 0, then 1, 0, 2 for largest 1, and 2, 0, 1 for largest 2.
  const U32 order[3] = {largest, largest == 0 ? 1u : 0u, largest == 2 ? 1u : 2u};
  CollisionTriangle* begin = m_triangles.Data() + node.first;
  CollisionTriangle* end = begin + node.count;
  for (U32 axis : order) {
    const F32 centre = Component(node.centre, axis);
    const auto below = [&](const CollisionTriangle& t) { return !(Component(t.centroid, axis) > centre); };
    const U32 above = static_cast<U32>(std::count_if(begin, end, [&](const CollisionTriangle& t) { return !below(t); }));
    // Centroids can all fall on one side: with a box from 0 to 10 and centroids at 1, 2 and 3,
    // none lies above 5, and the next axis is tried.
    if (above == 0 || above == node.count) continue;
    // Reorders m_triangles only inside this node's range, so the ranges of its ancestors and of
    // other nodes still cover the same triangles.
    std::stable_partition(begin, end, below);
    *firstCount = node.count - above;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Placement

IFXRESULT CollisionTree::SetTransform(U32 side, const Matrix4x4* matrix) {
  if (!matrix) return IFX_E_NULL_ARGUMENT;
  if (side > 1) return IFX_E_OUT_OF_RANGE;
  Placement& placement = m_placements[side];
  placement.matrix = *matrix;
  Vector3 columns[3];
  for (U32 k = 0; k < 3; ++k) {
    columns[k] = matrix->GetColumn(k);
    const F32 length = std::sqrt(Dot(columns[k], columns[k]));
    // Columns shorter than 1 count as 1, so a length of 0.5 leaves the half extent unreduced while
    // a length of 2 doubles it.
    placement.scale[k] = length < 1.0f ? 1.0f : length;
  }
  // Each column loses its part along the axes already found, so the order matters: (1, 0, 0) and
  // (1, 1, 0) give the axes (1, 0, 0) and (0, 1, 0). A column with nearly nothing left becomes a
  // zero axis.
  for (U32 k = 0; k < 3; ++k) {
    Vector3 column = columns[k];
    for (U32 before = 0; before < k; ++before) {
      const F32 along = Dot(column, placement.frame[before]);
      const Vector3& e = placement.frame[before];
      column = {column.x - along * e.x, column.y - along * e.y, column.z - along * e.z};
    }
    placement.frame[k] = Normalised(column);
  }
  m_side = side;
  return IFX_SUCCESS;
}

Vector3 CollisionTree::PlacePoint(const Vector3& p, U32 side) const {
  return m_placements[side].matrix.TransformPoint(p);
}

CollisionTree::PlacedBox CollisionTree::Place(const Node& node, U32 side) const {
  const Placement& placement = m_placements[side];
  PlacedBox box;
  // Only the centre goes through the full matrix; the box's directions and sizes come from the
  // frame and scales that SetTransform prepared.
  box.centre = PlacePoint(node.centre, side);
  for (U32 k = 0; k < 3; ++k) {
    box.axes[k] = placement.frame[k];
    box.half[k] = Component(node.half, k) * placement.scale[k];
  }
  return box;
}

// Separating axes among the six face normals only.
bool CollisionTree::BoxesOverlap(const PlacedBox& a, const PlacedBox& b) {
  // Axes built from pairs of edges are not tried, so a true result may include boxes that are
  // slightly apart. For the tree walk that costs extra tests but loses no contact.
  F32 r[3][3];
  F32 absolute[3][3];
  for (U32 i = 0; i < 3; ++i) {
    for (U32 j = 0; j < 3; ++j) {
      r[i][j] = Dot(a.axes[i], b.axes[j]);
      absolute[i][j] = std::fabs(r[i][j]) + kRotationSlack;
    }
  }
  const Vector3 between = Minus(b.centre, a.centre);
  const F32 t[3] = {Dot(between, a.axes[0]), Dot(between, a.axes[1]), Dot(between, a.axes[2])};
  for (U32 i = 0; i < 3; ++i) {
    // The reach of b along a's axis i. Two aligned boxes of half size 1 with centres 3 apart are
    // separated, as 3 exceeds about 2; boxes that just touch count as overlapping.
    const F32 rb = b.half[0] * absolute[i][0] + b.half[1] * absolute[i][1] + b.half[2] * absolute[i][2];
    if (std::fabs(t[i]) > a.half[i] + rb) return false;
  }
  for (U32 j = 0; j < 3; ++j) {
    const F32 ra = a.half[0] * absolute[0][j] + a.half[1] * absolute[1][j] + a.half[2] * absolute[2][j];
    // `t` is already in a's frame, so the rotation terms turn it into the distance along b's axis
    // j without another dot product.
    const F32 along = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(along) > ra + b.half[j]) return false;
  }
  return true;
}

// The slab test on the box's three axes; an axis the ray runs parallel to is
// not tested.
bool CollisionTree::RayMeetsBox(const Node& node, const Vector3& origin, const Vector3& direction) const {
  const PlacedBox box = Place(node, 0);
  F32 entry = -FLT_MAX;
  F32 exit = FLT_MAX;
  const Vector3 toCentre = Minus(box.centre, origin);
  for (U32 k = 0; k < 3; ++k) {
    const F32 g = Dot(box.axes[k], direction);
    // Besides avoiding a division by almost zero, this skips the zero axes that SetTransform may
    // leave.
    if (!(std::fabs(g) > kParallelRay)) continue;
    const F32 e = Dot(box.axes[k], toCentre);
    F32 t1 = (e - box.half[k]) / g;
    F32 t2 = (e + box.half[k]) / g;
    // A ray running against the axis meets the far slab plane first in this formula, so the two
    // are put in order.
    if (t1 > t2) std::swap(t1, t2);
    entry = std::max(entry, t1);
    exit = std::min(exit, t2);
    // The ray misses when it leaves one slab before entering another, or when the box lies wholly
    // behind the origin. An origin inside the box has a negative entry and a positive exit and is
    // kept.
    if (entry > exit || exit < 0.0f) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Contact records

void CollisionTree::ClearContacts() {
  for (U32 side = 0; side < 2; ++side) {
    while (ContactRecord* record = m_contacts[side]) {
      m_contacts[side] = record->next;
      // Records move to the free list and are not released, so pointers from an earlier test will
      // show other contacts once they are reused.
      record->next = m_freeRecords;
      m_freeRecords = record;
    }
    m_contactCounts[side] = 0;
  }
  m_hit = false;
}

// A triangle counts as recorded when its stamp equals m_testStamp, so raising the stamp forgets
// the previous test's records without touching the arrays.
void CollisionTree::AdvanceTestStamp() {
  if (++m_testStamp != 0) return;
  // Wrapped: no triangle may look recorded by an earlier test.
  for (AuthorArray<U32>& recorded : m_recorded) std::fill(recorded.begin(), recorded.end(), 0u);
  m_testStamp = 1;
}

IFXRESULT CollisionTree::NewRecord(ContactRecord** out) {
  if (!m_freeRecords) {
    void* storage = MemoryHooks::Allocate(sizeof(RecordBlock));
    if (!storage) return IFX_E_NO_MEMORY;
    RecordBlock* block = new (storage) RecordBlock;
    block->next = m_blocks;
    m_blocks = block;
    // Threads the new records onto the free list, so the last one of the block is handed out
    // first.
    for (ContactRecord& record : block->records) {
      record.next = m_freeRecords;
      m_freeRecords = &record;
    }
  }
  // A recycled record still holds its old contact, so it is reset before it is handed out.
  ContactRecord* record = m_freeRecords;
  m_freeRecords = record->next;
  *record = ContactRecord{};
  *out = record;
  return IFX_SUCCESS;
}

// The record must come fresh from NewRecord, since its next pointer is overwritten. The count has
// to match the list, as SortHits passes it on as the length.
void CollisionTree::Push(U32 side, ContactRecord* record) {
  record->next = m_contacts[side];
  m_contacts[side] = record;
  ++m_contactCounts[side];
}

ContactRecord* CollisionTree::GetContacts(U32 side) const { return side < 2 ? m_contacts[side] : nullptr; }

U32 CollisionTree::GetContactCount(U32 side) const { return side < 2 ? m_contactCounts[side] : 0; }

// ---------------------------------------------------------------------------
// Tests

IFXRESULT CollisionTree::TestBoxes(CollisionTree* other, CollisionBox* boxes) {
  if (!other) return IFX_E_NULL_ARGUMENT;
  if (m_nodeCount == 0 || other->m_nodeCount == 0) return IFX_E_NOT_SET_UP;
  ClearContacts();
  other->ClearContacts();
  const Node& mine = m_nodes[0];
  const Node& theirs = other->m_nodes[0];
  // The answer is 1 or 0, with failures as IFX_E codes. `boxes` needs room for two entries; it is
  // left alone when the boxes are apart and otherwise receives the root bounds in each tree's own
  // coordinates.
  if (!BoxesOverlap(Place(mine, 0), other->Place(theirs, 1))) return 0;
  if (boxes) {
    boxes[0] = {{mine.minimum.x, mine.minimum.y, mine.minimum.z, 1.0f},
                {mine.maximum.x, mine.maximum.y, mine.maximum.z, 1.0f}};
    boxes[1] = {{theirs.minimum.x, theirs.minimum.y, theirs.minimum.z, 1.0f},
                {theirs.maximum.x, theirs.maximum.y, theirs.maximum.z, 1.0f}};
  }
  return 1;
}

IFXRESULT CollisionTree::TestSphere(CollisionTree* other, F32 squaredRadius, F32* squaredDistance) {
  if (!other || !squaredDistance) return IFX_E_NULL_ARGUMENT;
  if (m_nodeCount == 0 || other->m_nodeCount == 0) return IFX_E_NOT_SET_UP;
  ClearContacts();
  other->ClearContacts();
  const Node& root = m_nodes[0];
  // The other tree counts only as the placed centre of its root box; what follows is the squared
  // distance from that point to this tree's root box.
  const Vector3 centre = other->PlacePoint(other->m_nodes[0].centre, 1);
  const PlacedBox box = Place(root, 0);
  const Vector3 offset = Minus(centre, box.centre);
  F32 distance = 0.0f;
  for (U32 k = 0; k < 3; ++k) {
    // A box with no thickness along an axis is given 10 to either side there, whatever the scale.
    // A centre 12 away on a flat axis is thus 2 outside and adds 4.
    const bool flat = Component(root.minimum, k) == Component(root.maximum, k);
    const F32 low = flat ? -kFlatBoxExtent : -box.half[k];
    const F32 high = flat ? kFlatBoxExtent : box.half[k];
    const F32 c = Dot(offset, box.axes[k]);
    const F32 outside = c < low ? low - c : (c > high ? c - high : 0.0f);
    distance += outside * outside;
  }
  *squaredDistance = distance;
  return distance <= squaredRadius ? 1 : 0;
}

IFXRESULT CollisionTree::TestTriangles(CollisionTree* other) {
  if (!other) return IFX_E_NULL_ARGUMENT;
  if (m_nodeCount == 0 || other->m_nodeCount == 0) return IFX_E_NOT_SET_UP;
  ClearContacts();
  other->ClearContacts();
  AdvanceTestStamp();
  if (other != this) other->AdvanceTestStamp();
  std::vector<std::pair<U32, U32>>& stack = m_pairStack;
  // The stack of node pairs may need more room than the last query's.
  const IFXRESULT result = CatchNoMemory([&] {
    stack.assign(1, {0, 0});
    IFXRESULT found = IFX_SUCCESS;
    while (!stack.empty() && IFXSUCCESS(found)) {
      // The pair is copied out before the pop, so it stays valid while the pushes below change the
      // stack.
      const auto [a, b] = stack.back();
      stack.pop_back();
      const Node& mine = m_nodes[a];
      const Node& theirs = other->m_nodes[b];
      if (!BoxesOverlap(Place(mine, 0), other->Place(theirs, 1))) continue;
      // This tree is taken down to a leaf before the other one is opened. The first child is
      // pushed last and so visited first: after the root pair (0, 0) comes (1, 0), then (2, 0).
      if (!mine.IsLeaf()) {
        stack.push_back({mine.children[1], b});
        stack.push_back({mine.children[0], b});
      } else if (!theirs.IsLeaf()) {
        stack.push_back({a, theirs.children[1]});
        stack.push_back({a, theirs.children[0]});
      } else {
        found = TestLeaves(*other, mine, theirs);
      }
    }
    return found;
  });
  // Contacts found before a failure stay in the lists until the next test clears them.
  if (IFXFAILURE(result)) return result;
  return m_hit ? 1 : 0;
}

// Every triangle of one leaf against every triangle of the other.
IFXRESULT CollisionTree::TestLeaves(CollisionTree& other, const Node& a, const Node& b) {
  // The other leaf's corners are placed once, ahead of the loop over pairs. The array is large
  // enough because Split divides every node with more than kLeafTriangles triangles.
  Vector3 theirs[kLeafTriangles][3];
  for (U32 j = 0; j < b.count; ++j) {
    const CollisionTriangle& triangle = other.m_triangles[b.first + j];
    for (U32 k = 0; k < 3; ++k) theirs[j][k] = other.PlacePoint(other.m_positions[triangle.vertices[k]], 1);
  }
  for (U32 i = 0; i < a.count; ++i) {
    const U32 mineIndex = a.first + i;
    CollisionTriangle& mine = m_triangles[mineIndex];
    Vector3 placed[3];
    for (U32 k = 0; k < 3; ++k) placed[k] = PlacePoint(m_positions[mine.vertices[k]], 0);
    for (U32 j = 0; j < b.count; ++j) {
      Vector3 normalMine, normalTheirs;
      if (!collision_geometry::TrianglesIntersect(placed[0], placed[1], placed[2], theirs[j][0], theirs[j][1],
                                                  theirs[j][2], &normalMine, &normalTheirs)) {
        continue;
      }
      const U32 theirIndex = b.first + j;
      CollisionTriangle& their = other.m_triangles[theirIndex];
      mine.mark = 1;
      their.mark = 1;
      m_hit = true;
      other.m_hit = true;
      const Vector3 point =
          Sum3(m_positions[mine.vertices[0]], m_positions[mine.vertices[1]], m_positions[mine.vertices[2]]);
      struct Entry {
        CollisionTree& tree;
        U32 side;
        U32 index;
        const CollisionTriangle& triangle;
        const Vector3& normal;
      };
      for (const Entry& entry : {Entry{*this, 0, mineIndex, mine, normalMine},
                                 Entry{other, 1, theirIndex, their, normalTheirs}}) {
        // The index is the triangle's position in m_triangles, not its face number, and each side
        // has its own array, so a tree tested against itself records both roles.
        U32& recorded = entry.tree.m_recorded[entry.side][entry.index];
        // A triangle gets one record per test, from the first partner it meets: one that crosses
        // three others yields one record on its side and up to three on the other.
        if (recorded == entry.tree.m_testStamp) continue;
        ContactRecord* record = nullptr;
        const IFXRESULT result = entry.tree.NewRecord(&record);
        if (IFXFAILURE(result)) return result;
        // Stamped only after a record was obtained, so that a failed allocation does not leave the
        // triangle looking recorded.
        recorded = entry.tree.m_testStamp;
        record->mesh = entry.triangle.mesh;
        record->face = entry.triangle.face;
        record->points[0] = point;
        // This normal comes from the placed corners and is not normalised; its length is twice the
        // triangle's area.
        record->normal = entry.normal;
        record->value = 1.0f;
        entry.tree.Push(entry.side, record);
      }
    }
  }
  return IFX_SUCCESS;
}

IFXRESULT CollisionTree::IntersectRay(const Vector3* origin, const Vector3* direction, ContactRecord** first) {
  if (!origin || !direction || !first) return IFX_E_NULL_ARGUMENT;
  if (m_nodeCount == 0) return IFX_E_NOT_SET_UP;
  ClearContacts();
  std::vector<U32>& stack = m_nodeStack;
  const IFXRESULT result = CatchNoMemory([&] {
    stack.assign(1, 0);
    IFXRESULT found = IFX_SUCCESS;
    while (!stack.empty() && IFXSUCCESS(found)) {
      const Node& node = m_nodes[stack.back()];
      stack.pop_back();
      // The walk is not cut short at the nearest hit, so the list ends up with all the triangles
      // the ray meets.
      if (!RayMeetsBox(node, *origin, *direction)) continue;
      if (node.IsLeaf()) {
        found = TestRayLeaf(node, *origin, *direction);
      } else {
        stack.push_back(node.children[1]);
        stack.push_back(node.children[0]);
      }
    }
    return found;
  });
  // Sorting only relinks records, so it also runs after a failure and leaves the hits found so far
  // in order. *first is written on success only, and is null when nothing was hit.
  SortHits();
  if (IFXFAILURE(result)) return result;
  *first = m_contacts[0];
  return m_hit ? 1 : 0;
}

IFXRESULT CollisionTree::TestRayLeaf(const Node& node, const Vector3& origin, const Vector3& direction) {
  for (U32 i = node.first; i < node.first + node.count; ++i) {
    CollisionTriangle& triangle = m_triangles[i];
    Vector3 own[3];
    Vector3 placed[3];
    for (U32 k = 0; k < 3; ++k) {
      own[k] = m_positions[triangle.vertices[k]];
      placed[k] = PlacePoint(own[k], 0);
    }
    collision_geometry::RayHit hit;
    if (!collision_geometry::RayHitsTriangle(origin, direction, placed[0], placed[1], placed[2], &hit)) continue;
    ContactRecord* record = nullptr;
    // No stamp is needed here: leaf ranges do not overlap, so one ray reaches each triangle at
    // most once.
    const IFXRESULT result = NewRecord(&record);
    if (IFXFAILURE(result)) return result;
    triangle.mark = 1;
    m_hit = true;
    record->mesh = triangle.mesh;
    record->face = triangle.face;
    // The corners are stored unplaced, while the distance was measured against the placed
    // triangle. With u = 0.25 and v = 0.5 the corners weigh 0.25, 0.25 and 0.5.
    std::copy(own, own + 3, record->points);
    record->u = hit.u;
    record->v = hit.v;
    record->distance = hit.distance;
    Push(0, record);
  }
  return IFX_SUCCESS;
}

// The hits were pushed newest first: back into the order they were met, then
// sorted by distance keeping that order among equals.
void CollisionTree::SortHits() {
  ContactRecord* met = nullptr;
  while (ContactRecord* record = m_contacts[0]) {
    m_contacts[0] = record->next;
    record->next = met;
    met = record;
  }
  // Relinking leaves the number of records unchanged, so m_contactCounts[0] stays valid.
  m_contacts[0] = SortByDistance(met, m_contactCounts[0]);
}
