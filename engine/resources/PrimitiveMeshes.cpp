/*
 * Builds grids and swept surfaces as indexed triangle meshes and packs them into one mesh group.
 * BuildPlane and BuildCylinder work on one facing at a time: MakePart puts a mesh into a slot of
 * the shape, and a PartWriter then fills its vertices and faces. The cylinder first derives 2D
 * profiles from radii and height, and Sweep carries each profile round the axis. The parts stay
 * owned by the shape's slots until CollectParts hands them to a group or FreeParts deletes them.
 * Reorient works on the finished group, so it comes after CollectParts.
 */
#include "PrimitiveMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshFactory.h"
#include "Pi.h"

namespace primitive_meshes {

namespace {

// Must cover every attribute PartWriter opens an iterator for: positions, normals and texture
// layer 0.
constexpr MeshAttributes kPartAttributes = kMeshPositions | kMeshNormals | MeshLayerBits(1);  // 0x13
constexpr F32 kLowCoordinate = 0.0001f;
constexpr F32 kHighCoordinate = 0.9999f;
constexpr U64 kMaxCount = std::numeric_limits<U32>::max();

bool IsInside(U32 facing) { return facing == kFacingInside; }

// a x b <= limit, without overflow.
bool ProductFits(U64 a, U64 b, U64 limit) { return a == 0 || b <= limit / a; }

// Writes one vertex's attributes and one face's corners of a part mesh.
class PartWriter {
 public:
  // The iterators are taken once here, so the mesh must already be allocated; both builders
  // construct the writer after MakePart has succeeded.
  explicit PartWriter(IFXMesh& mesh) {
    mesh.GetPositionIterator(m_positions);
    mesh.GetNormalIterator(m_normals);
    mesh.GetTexCoordIterator(m_coordinates, 0);
    mesh.GetFaceIterator(m_faces);
  }
  // The index is not checked. The callers keep it below the vertex count they passed to MakePart.
  void Vertex(U32 index, const Vector3& position, const Vector3& normal, F32 u, F32 v) {
    const F32 p[3] = {position.x, position.y, position.z};
    const F32 n[3] = {normal.x, normal.y, normal.z};
    const F32 uv[2] = {u, v};
    std::memcpy(At(m_positions, index), p, sizeof p);
    std::memcpy(At(m_normals, index), n, sizeof n);
    std::memcpy(At(m_coordinates, index), uv, sizeof uv);
  }
  void Face(U32 index, U32 a, U32 b, U32 c) {
    const U32 corners[3] = {a, b, c};
    std::memcpy(At(m_faces, index), corners, sizeof corners);
  }

 private:
  static U8* At(const MeshIterator& iterator, U32 index) {
    // The index is widened before the multiplication because a byte offset can pass 32 bits even
    // when the index does not: 200,000,000 vertices at a stride of 24 already need 4,800,000,000
    // bytes.
    return static_cast<U8*>(iterator.GetPointer()) + static_cast<U64>(index) * iterator.GetStride();
  }

  MeshIterator m_positions;
  MeshIterator m_normals;
  MeshIterator m_coordinates;
  MeshIterator m_faces;
};

// A new part mesh of the given counts in `slot` (where a failure leaves it
// for FreeParts). IFX_E_OUT_OF_RANGE for counts past 32 bits.
IFXRESULT MakePart(PrimitiveShape& shape, U32 slot, U64 vertices, U64 faces, IFXMesh*& out) {
  if (vertices > kMaxCount || faces > kMaxCount) return IFX_E_OUT_OF_RANGE;
  std::unique_ptr<IFXMesh> made(shape.meshFactory->CreateMesh());
  if (made == nullptr) return IFX_E_NO_MEMORY;
  IFXMesh* mesh = made.get();
  // The slot takes ownership before Allocate runs, so a mesh whose allocation fails is still
  // reachable for FreeParts. A mesh already in the slot is deleted by this assignment. The
  // caller's pointer is a borrowed one.
  shape.parts[slot] = std::move(made);
  out = mesh;
  return mesh->Allocate(kPartAttributes, static_cast<U32>(vertices), static_cast<U32>(faces));
}

// A coordinate that moves by `step` from `start` and stays within the
// texture's inner edges.
class Coordinate {
 public:
  Coordinate(F32 start, F32 step) : m_value(start), m_step(step) {}
  F32 Value() const { return m_value; }
  void Rise() { m_value = std::min(m_value + m_step, kHighCoordinate); }
  // The clamp absorbs the overshoot of the last step. With a step of 0.25 from 0.9999 the values
  // are 0.9999, 0.7499, 0.4999 and 0.2499, and the fifth would be -0.0001 but becomes 0.0001.
  void Fall() { m_value = std::max(m_value - m_step, kLowCoordinate); }

 private:
  F32 m_value;
  F32 m_step;
};

// ---------------------------------------------------------------------------
// Cylinder

// The side profile from the top ring to the bottom ring, and the two caps
// (centre and rim; a rim of radius 0 would make a cap without area).
IFXRESULT BuildProfiles(PrimitiveShape& shape, U32 facing) {
  // Must not be 0, since both steps below divide by it; BuildCylinder rejects that before calling.
  const U32 n = shape.profileSegments;
  const F32 s = IsInside(facing) ? -1.0f : 1.0f;
  const F32 h = shape.height;
  const F32 g = IsInside(facing) ? shape.bottomRadius - shape.topRadius : shape.topRadius - shape.bottomRadius;
  // Scales the side normal to unit length. For height 4, top radius 1 and bottom radius 4 seen
  // from outside, g is -3 and k is 1/5, giving the normal (0, 0.8, 0.6). The inside flips the
  // signs of both s and g, giving (0, -0.8, -0.6).
  const F32 k = 1.0f / std::sqrt(h * h * s * s + g * g);
  IFXRESULT result = shape.sideProfile.positions.Allocate(static_cast<U64>(n) + 1);
  if (IFXSUCCESS(result)) result = shape.sideProfile.normals.Allocate(static_cast<U64>(n) + 1);
  if (IFXFAILURE(result)) return result;
  const F32 radiusStep = (shape.topRadius - shape.bottomRadius) / static_cast<F32>(n);
  const F32 heightStep = h / static_cast<F32>(n);
  for (U32 i = 0; i <= n; ++i) {
    // Each point is computed from its index rather than by adding steps up, so rounding errors do
    // not accumulate. Height 4 in 2 segments gives z = 2, 0, -2.
    shape.sideProfile.positions[i].Set(0.0f, shape.topRadius - static_cast<F32>(i) * radiusStep,
                                       h / 2.0f - static_cast<F32>(i) * heightStep);
    shape.sideProfile.normals[i].Set(0.0f, h * s * k, -g * k);
  }
  // A rim at exactly 0 would count as on the axis in Sweep, which would then drop both triangles
  // of every step and leave the cap with 2m - m - m = 0 faces.
  const auto capRadius = [](F32 radius) { return radius == 0.0f ? 0.0001f : radius; };
  const struct {
    ShapeProfile& profile;
    F32 radius;
    F32 z;
    F32 normal;
  } caps[] = {{shape.topCapProfile, capRadius(shape.topRadius), h / 2.0f, s},
              {shape.bottomCapProfile, capRadius(shape.bottomRadius), -h / 2.0f, -s}};
  // Both cap profiles are filled even when a cap is off; BuildCylinder decides which of them are
  // swept.
  for (const auto& cap : caps) {
    result = cap.profile.positions.Allocate(2);
    if (IFXSUCCESS(result)) result = cap.profile.normals.Allocate(2);
    if (IFXFAILURE(result)) return result;
    cap.profile.positions[0].Set(0.0f, 0.0f, cap.z);
    cap.profile.positions[1].Set(0.0f, cap.radius, cap.z);
    cap.profile.normals[0].Set(0.0f, 0.0f, cap.normal);
    cap.profile.normals[1].Set(0.0f, 0.0f, cap.normal);
  }
  return IFX_SUCCESS;
}

// The comparison is exact, so the substitute rim radius of 0.0001 counts as off the axis.
bool OnAxis(const Vector3& point) { return point.x == 0.0f && point.y == 0.0f; }

Vector3 Turn(const Vector3& p, F32 c, F32 s) { return Vector3{p.x * c - p.y * s, p.x * s - p.y * c, p.z}; }

// The profile swept in the shape's steps from its start to its end angle:
// one ring of vertices per step, two triangles per segment of each step
// except where a profile end lies on the axis.
IFXRESULT Sweep(PrimitiveShape& shape, const ShapeProfile& profile, U32 facing, U32 slot) {
  // Fewer than two points would leave no segment, and an empty profile would wrap the subtraction
  // below. Zero steps would divide by zero in the angle step.
  if (profile.positions.Count() < 2 || shape.sweepSteps == 0) return IFX_E_OUT_OF_RANGE;
  const U64 n = profile.positions.Count() - 1;
  const U64 m = shape.sweepSteps;
  // The halved limit leaves room for two triangles per quad, so each vertex and face index below
  // fits 32 bits.
  if (!ProductFits(m + 1, n + 1, kMaxCount) || !ProductFits(m, n, kMaxCount / 2)) return IFX_E_OUT_OF_RANGE;
  const bool firstOnAxis = OnAxis(profile.positions[0]);
  const bool lastOnAxis = OnAxis(profile.positions[n]);
  // Must agree with the two skip conditions in the face loop, or the allocated count would differ
  // from the faces written. With 8 steps, a side of 2 segments off the axis has 32 faces, and a
  // cap with its centre on the axis has 16 - 8 = 8.
  const U64 faces = 2 * m * n - (firstOnAxis ? m : 0) - (lastOnAxis ? m : 0);
  IFXMesh* mesh = nullptr;
  // There is one ring more than there are steps. On a full circle the last ring repeats the
  // positions of the first, but needs vertices of its own because its u lies at the other end of
  // the texture.
  const IFXRESULT result = MakePart(shape, slot, (m + 1) * (n + 1), faces, mesh);
  if (IFXFAILURE(result)) return result;

  PartWriter writer(*mesh);
  const F32 angleStep = (shape.endAngle - shape.startAngle) / static_cast<F32>(m);
  Coordinate u(IsInside(facing) ? kLowCoordinate : kHighCoordinate, 1.0f / static_cast<F32>(m));
  for (U64 k = 0; k <= m; ++k) {
    F32 angle = shape.startAngle + static_cast<F32>(k) * angleStep;
    if (k == m && shape.endAngle == kTwoPi) angle = 0.0f;  // closes the ring exactly
    const F32 c = std::cos(angle);
    const F32 s = std::sin(angle);
    Coordinate v(kHighCoordinate, 1.0f / static_cast<F32>(n));
    for (U64 j = 0; j <= n; ++j) {
      writer.Vertex(static_cast<U32>(k * (n + 1) + j), Turn(profile.positions[j], c, s),
                    Turn(profile.normals[j], c, s), u.Value(), v.Value());
      v.Fall();
    }
    if (IsInside(facing)) {
      u.Rise();
    } else {
      u.Fall();
    }
  }

  U32 face = 0;
  for (U64 k = 1; k <= m; ++k) {
    for (U64 j = 0; j < n; ++j) {
      // p and q are the same profile point on the previous and the current ring. With 2 segments a
      // ring has 3 vertices, so step 1, segment 0 gives p = 0 and q = 3.
      const U32 p = static_cast<U32>((k - 1) * (n + 1) + j);
      const U32 q = static_cast<U32>(k * (n + 1) + j);
      // When the first profile point is on the axis, p and q coincide there and this triangle
      // would have no area. The same holds for p + 1 and q + 1 at the last point.
      if (!(j == 0 && firstOnAxis)) {
        if (IsInside(facing)) {
          writer.Face(face++, q, p, p + 1);
        } else {
          writer.Face(face++, q, p + 1, p);
        }
      }
      if (!(j == n - 1 && lastOnAxis)) {
        if (IsInside(facing)) {
          writer.Face(face++, q, p + 1, q + 1);
        } else {
          writer.Face(face++, q, q + 1, p + 1);
        }
      }
    }
  }
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Orientation

using Turning = Vector3 (*)(const Vector3&);

Vector3 Unchanged(const Vector3& p) { return p; }
Vector3 AxisAlongY(const Vector3& p) { return Vector3{p.x, p.z, -p.y}; }
Vector3 MirrorXZ(const Vector3& p) { return Vector3{-p.x, p.y, -p.z}; }
Vector3 MirrorXSwapYZ(const Vector3& p) { return Vector3{-p.x, p.z, p.y}; }

// Codes 0 and 1 turn alike for both kinds, and any kind other than the cylinder uses the plane's
// table. Every entry is a proper rotation despite the mirror names (two sign changes, or a swap
// with one), so the winding of the faces stays valid and only vectors need turning.
Turning TurningOf(U32 kind, U32 orientation) {
  const U32 code = orientation > 3 ? 0 : orientation;
  if (kind == kPrimitiveCylinder) {
    static constexpr Turning kCylinder[] = {AxisAlongY, AxisAlongY, MirrorXSwapYZ, Unchanged};
    return kCylinder[code];
  }
  static constexpr Turning kPlane[] = {Unchanged, Unchanged, MirrorXZ, MirrorXSwapYZ};
  return kPlane[code];
}

// Rewrites the vectors in place. The turnings have no translation and keep lengths, so the same
// function serves positions and unit normals.
void TurnVectors(const MeshIterator& iterator, U32 count, Turning turning) {
  U8* at = static_cast<U8*>(iterator.GetPointer());
  if (at == nullptr) return;
  for (U32 v = 0; v < count; ++v, at += iterator.GetStride()) {
    F32 xyz[3];
    std::memcpy(xyz, at, sizeof xyz);
    const Vector3 turned = turning(Vector3{xyz[0], xyz[1], xyz[2]});
    const F32 out[3] = {turned.x, turned.y, turned.z};
    std::memcpy(at, out, sizeof out);
  }
}

}  // namespace

IFXRESULT BuildPlane(PrimitiveShape& shape, U32 facing) {
  const U32 across = shape.widthVertices;
  const U32 along = shape.lengthVertices;
  // Two vertices each way are the least that make a quad, and they keep the divisions by across -
  // 1 and along - 1 below from dividing by zero.
  if (across < 2 || along < 2) return IFX_E_OUT_OF_RANGE;
  if (shape.meshFactory == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!ProductFits(across, along, kMaxCount) || !ProductFits(across - 1, along - 1, kMaxCount / 2)) {
    return IFX_E_OUT_OF_RANGE;
  }
  IFXMesh* mesh = nullptr;
  const U64 vertices = static_cast<U64>(across) * along;
  // A grid of 3 by 3 vertices has 2 * 2 quads and so 8 faces.
  const U64 faces = 2 * static_cast<U64>(across - 1) * (along - 1);
  const IFXRESULT result = MakePart(shape, PrimitiveShape::Slot(facing, PrimitiveShape::kSide), vertices, faces, mesh);
  if (IFXFAILURE(result)) return result;

  PartWriter writer(*mesh);
  const F32 lengthStep = shape.length / static_cast<F32>(along - 1);
  const F32 widthStep = shape.width / static_cast<F32>(across - 1);
  const Vector3 normal{0.0f, 0.0f, IsInside(facing) ? 1.0f : -1.0f};
  Coordinate v(kLowCoordinate, 1.0f / static_cast<F32>(across - 1));
  for (U32 i = 0; i < across; ++i) {
    Coordinate u(IsInside(facing) ? kHighCoordinate : kLowCoordinate, 1.0f / static_cast<F32>(along - 1));
    for (U32 j = 0; j < along; ++j) {
      // x falls from +length/2 along a row while y rises from -width/2 row by row. Length 4 with 3
      // vertices gives x = 2, 0, -2.
      const Vector3 position{shape.length / 2.0f - static_cast<F32>(j) * lengthStep,
                             -shape.width / 2.0f + static_cast<F32>(i) * widthStep, 0.0f};
      writer.Vertex(i * along + j, position, normal, u.Value(), v.Value());
      if (IsInside(facing)) {
        u.Fall();
      } else {
        u.Rise();
      }
    }
    v.Rise();
  }

  U32 face = 0;
  for (U32 i = 1; i < across; ++i) {
    for (U32 j = 1; j < along; ++j) {
      // a and b are neighbours in the previous row, d and e those above them in the current one.
      // With 3 vertices per row the first quad is a = 0, b = 1, d = 3, e = 4. Both facings split
      // it along a-e and differ in corner order, matching the opposite normals.
      const U32 a = (i - 1) * along + j - 1;
      const U32 b = (i - 1) * along + j;
      const U32 d = i * along + j - 1;
      const U32 e = i * along + j;
      if (IsInside(facing)) {
        writer.Face(face++, e, b, a);
        writer.Face(face++, d, e, a);
      } else {
        writer.Face(face++, e, a, b);
        writer.Face(face++, d, a, e);
      }
    }
  }
  return IFX_SUCCESS;
}

IFXRESULT BuildCylinder(PrimitiveShape& shape, U32 facing) {
  if (shape.meshFactory == nullptr) return IFX_E_NULL_ARGUMENT;
  const U64 n = shape.profileSegments;
  const U64 m = shape.sweepSteps;
  if (n == 0 || m == 0) return IFX_E_OUT_OF_RANGE;
  // Checked before the profiles are allocated, so an oversized side fails early; Sweep repeats the
  // test for each profile it is given.
  if (!ProductFits(m + 1, n + 1, kMaxCount) || !ProductFits(m, n, kMaxCount / 2)) return IFX_E_OUT_OF_RANGE;
  // The profiles are rebuilt on each call because their normals depend on the facing.
  IFXRESULT result = BuildProfiles(shape, facing);
  if (IFXSUCCESS(result)) {
    result = Sweep(shape, shape.sideProfile, facing, PrimitiveShape::Slot(facing, PrimitiveShape::kSide));
  }
  if (IFXSUCCESS(result) && shape.topCap) {
    result = Sweep(shape, shape.topCapProfile, facing, PrimitiveShape::Slot(facing, PrimitiveShape::kTopCap));
  }
  if (IFXSUCCESS(result) && shape.bottomCap) {
    // Both caps run from centre to rim but face opposite ways, so the bottom one needs the reverse
    // winding. Its normals already point the other way in the profile, and its slot still follows
    // the original facing.
    const U32 inverted = IsInside(facing) ? kFacingOutside : kFacingInside;
    result = Sweep(shape, shape.bottomCapProfile, inverted, PrimitiveShape::Slot(facing, PrimitiveShape::kBottomCap));
  }
  return result;
}

IFXRESULT CollectParts(PrimitiveShape& shape) {
  U32 count = 0;
  for (const std::unique_ptr<IFXMesh>& part : shape.parts) count += part != nullptr ? 1 : 0;
  MeshGroupPtr group(new (std::nothrow) IFXMeshGroup());
  // Nothing is released from the slots until the group has its room, which is why a failure here
  // leaves all parts in place.
  if (group == nullptr || IFXFAILURE(group->Allocate(count))) return IFX_E_NO_MEMORY;
  U32 index = 0;
  for (std::unique_ptr<IFXMesh>& part : shape.parts) {
    // The index advances for filled slots alone, so the group has no gaps: a side and a bottom cap
    // without a top cap become meshes 0 and 1.
    if (part != nullptr) group->SetMesh(index++, part.release());
  }
  shape.meshGroup = group.release();
  return IFX_SUCCESS;
}

void FreeParts(PrimitiveShape& shape) {
  // Emptied slots are skipped without effect, so calling this after CollectParts leaves the
  // group's meshes alone.
  for (std::unique_ptr<IFXMesh>& part : shape.parts) part.reset();
}

// The turn is applied to the stored data and not remembered, so a second call turns the shape
// again.
void Reorient(IFXMeshGroup& group, U32 kind, U32 orientation) {
  const Turning turning = TurningOf(kind, orientation);
  if (turning == Unchanged) return;
  for (U32 i = 0; i < group.GetNumMeshes(); ++i) {
    IFXMesh* mesh = group.GetMesh(i);
    if (mesh == nullptr) continue;
    MeshIterator positions;
    MeshIterator normals;
    mesh->GetPositionIterator(positions);
    mesh->GetNormalIterator(normals);
    TurnVectors(positions, mesh->GetMaxNumVertices(), turning);
    TurnVectors(normals, mesh->GetMaxNumVertices(), turning);
  }
}

}  // namespace primitive_meshes
