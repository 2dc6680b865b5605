/*
 * Builds indexed triangle meshes in memory from a kind name and a size factor, with the same input
 * giving the same mesh on each run. Positions are laid down ring by ring or row by row, and the
 * faces are then computed from that order, so the two must change together. Normals are a separate
 * pass over a finished mesh.
 */
#pragma once
// The large meshes of the simplification benchmarks: a UV sphere of radius
// 100 (every face above 1.2e-5, so that figures compare with builds that left
// smaller faces out), a bumpy grid with seeded noise and a flat grid, each
// with a texture coordinate per position.

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "MRMMesh.h"
#include "Vector3.h"

namespace bench_meshes {

struct Mesh {
  std::vector<Vector3> positions;
  std::vector<std::array<U32, 3>> faces;
  std::vector<MRMTexCoord> uv;  // per position
};

inline Mesh UVSphere(U32 rings, U32 segments) {
  constexpr double kRadius = 100.0;
  Mesh mesh;
  mesh.positions.push_back({0, 0, kRadius});
  for (U32 i = 1; i < rings; ++i) {
    const double theta = M_PI * i / rings;
    for (U32 j = 0; j < segments; ++j) {
      const double phi = 2 * M_PI * j / segments;
      mesh.positions.push_back({static_cast<F32>(kRadius * std::sin(theta) * std::cos(phi)),
                                static_cast<F32>(kRadius * std::sin(theta) * std::sin(phi)),
                                static_cast<F32>(kRadius * std::cos(theta))});
    }
  }
  const U32 south = static_cast<U32>(mesh.positions.size());
  mesh.positions.push_back({0, 0, -kRadius});
  // Index of a ring position: the north pole holds index 0, so ring 1 starts at 1, and j wraps to
  // close the ring. With 4 segments, at(2, 5) is 1 + 4 + 1 = 6. There must be at least 2 rings.
  auto at = [&](U32 ring, U32 j) { return 1 + (ring - 1) * segments + j % segments; };
  for (U32 j = 0; j < segments; ++j) mesh.faces.push_back({0, at(1, j), at(1, j + 1)});
  // Bands lie between neighbouring rings; with 2 rings there are none and the two caps share ring
  // 1.
  for (U32 i = 1; i + 1 < rings; ++i) {
    for (U32 j = 0; j < segments; ++j) {
      mesh.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      mesh.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  for (U32 j = 0; j < segments; ++j) mesh.faces.push_back({south, at(rings - 1, j + 1), at(rings - 1, j)});
  for (const Vector3& p : mesh.positions) {
    mesh.uv.push_back({static_cast<F32>(std::atan2(p.y, p.x) / (2 * M_PI) + 0.5), static_cast<F32>(p.z / 200 + 0.5)});
  }
  return mesh;
}

inline Mesh Grid(U32 n, bool bumpy) {
  Mesh mesh;
  // The fixed seed and the fixed order of draws keep the noise repeatable between runs.
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
  for (U32 i = 0; i <= n; ++i) {
    for (U32 j = 0; j <= n; ++j) {
      const F32 z = bumpy ? static_cast<F32>(0.4 * std::sin(j / 7.0) * std::cos(i / 5.0)) + noise(random) : 0.0f;
      mesh.positions.push_back({static_cast<F32>(j), static_cast<F32>(i), z});
      mesh.uv.push_back({static_cast<F32>(j) / n, static_cast<F32>(i) / n});
    }
  }
  for (U32 i = 0; i < n; ++i) {
    for (U32 j = 0; j < n; ++j) {
      // Each row has n + 1 positions: for n = 2, i = 1, j = 0 the corners are 3, 4, 6 and 7. Both
      // triangles keep the same winding, facing +z.
      const U32 a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
      mesh.faces.push_back({a, b, d});
      mesh.faces.push_back({a, d, c});
    }
  }
  return mesh;
}

// "sphere" and "bumpy" have about 1M triangles at factor 1, "flat" 100k.
inline Mesh Sized(const std::string& kind, double factor) {
  if (kind == "sphere") {
    // Faces number 2 x segments x (rings - 1), so the square root makes them grow in step with the
    // factor: 1000 segments and 501 rings give 1,000,000.
    const double segments = 1000 * std::sqrt(factor);
    return UVSphere(static_cast<U32>(segments / 2 + 1), static_cast<U32>(segments));
  }
  if (kind == "bumpy") return Grid(static_cast<U32>(707 * std::sqrt(factor)), true);
  return Grid(static_cast<U32>(224 * std::sqrt(factor)), false);
}

// Per-position normals: the normalised sum of the face normals around.
inline std::vector<Vector3> PositionNormals(const Mesh& input) {
  std::vector<Vector3> sums(input.positions.size());
  for (const auto& f : input.faces) {
    const Vector3& a = input.positions[f[0]];
    const Vector3& b = input.positions[f[1]];
    const Vector3& c = input.positions[f[2]];
    const Vector3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    // Left unnormalised: the cross product's length is twice the face's area, so larger faces
    // weigh more in the sum.
    const Vector3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    for (U32 k : f) sums[k] = {sums[k].x + n.x, sums[k].y + n.y, sums[k].z + n.z};
  }
  for (Vector3& s : sums) {
    const F32 length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    // A position without faces, or whose normals cancel out, gets +z instead of a division by
    // zero.
    s = length > 0 ? Vector3{s.x / length, s.y / length, s.z / length} : Vector3{0, 0, 1};
  }
  return sums;
}

}  // namespace bench_meshes
