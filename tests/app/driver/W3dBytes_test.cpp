// Whole conversions whose W3D files must not change by a single byte: both
// examples, the sample files that convert, and generated meshes of several
// kinds and sizes (smooth, bumpy and flat surfaces, hard-edged boxes, a
// skinned and animated grid, several materials over several meshes). Work on
// speed or memory must leave every checksum below as it is; a change that
// means to alter the output sets W3D_PRINT_CHECKSUMS=1 to print the new table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FileTestKit.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "W3dFileReader.h"

namespace fs = std::filesystem;

namespace {

// A mesh of a BRX geometry: per face its position, normal and texture
// indices and its material.
struct Mesh {
  std::vector<std::array<double, 3>> positions;
  std::vector<std::array<double, 3>> normals;
  std::vector<std::array<double, 2>> texCoords;
  // Positions, normals and texture coordinates are indexed separately, so a corner can share its
  // position yet have a normal of its own, as in Box. These lists and faceMaterials run in
  // parallel, one entry per face; WriteMesh writes a single face count for all of them.
  std::vector<std::array<unsigned, 3>> facePositions, faceNormals, faceTexCoords;
  std::vector<unsigned> faceMaterials;
  // Pairs of bone index and weight. Empty means no skin: WriteMesh then leaves the section out and
  // writes 0 as the last number of the mesh format.
  std::vector<std::array<std::pair<int, double>, 2>> weights;  // per position, when skinned

  // The single place where faces are added, which keeps the four face lists equally long. Grid and
  // Sphere pass {} as normals, three zeros that stand only until SmoothNormals replaces the whole
  // list.
  void AddFace(std::array<unsigned, 3> position, std::array<unsigned, 3> normal, std::array<unsigned, 3> tex,
               unsigned material) {
    facePositions.push_back(position);
    faceNormals.push_back(normal);
    faceTexCoords.push_back(tex);
    faceMaterials.push_back(material);
  }
};

// A deterministic noise in [-0.05, 0.05).
double Noise(unsigned& state) {
  // Unsigned arithmetic wraps by definition, so the sequence is the same on every run. It relies
  // on a 32-bit unsigned: after the shift 24 bits are left, and dividing by 2^24 gives a value
  // from 0 up to but not including 1.
  state = state * 1664525u + 1013904223u;
  return (state >> 8) / 16777216.0 * 0.1 - 0.05;
}

// Normals per position: the normalised sum of the face normals around.
void SmoothNormals(Mesh& mesh) {
  // Every sum must start from zero; this also drops normals the mesh had before.
  mesh.normals.assign(mesh.positions.size(), {0, 0, 0});
  for (const auto& f : mesh.facePositions) {
    const auto& a = mesh.positions[f[0]];
    const auto& b = mesh.positions[f[1]];
    const auto& c = mesh.positions[f[2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product is left unnormalised on purpose of the sum: its length is twice the
    // triangle's area, so large faces weigh more than small ones. For (0,0,0), (1,0,0), (1,1,0) it
    // is (0,0,1), upwards for counter-clockwise corners.
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    for (unsigned k : f) {
      for (int i = 0; i < 3; ++i) mesh.normals[k][i] += n[i];
    }
  }
  for (auto& n : mesh.normals) {
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A position no face uses, or whose face normals cancel out, has a zero sum. It gets the z
    // axis, since dividing by zero would write NaN into the scene file.
    n = length > 0 ? std::array<double, 3>{n[0] / length, n[1] / length, n[2] / length} : std::array<double, 3>{0, 0, 1};
  }
  // There is now exactly one normal per position, in the same order, so the position indices serve
  // for the normals too.
  mesh.faceNormals = mesh.facePositions;
}

// A grid of n x n unit squares, heights from `height`; texture coordinates
// and normals per position; material `material` on every face.
Mesh Grid(unsigned n, const std::function<double(unsigned, unsigned)>& height, unsigned material = 0) {
  // Holds (n + 1) x (n + 1) positions, row by row with x running fastest. n must be at least 1, as
  // the texture coordinates divide by it.
  Mesh mesh;
  for (unsigned i = 0; i <= n; ++i) {
    for (unsigned j = 0; j <= n; ++j) {
      // The height function is called once per position in this loop order. Bumpy's noise advances
      // with each call, so swapping the loops would change its heights and with them the
      // checksums.
      mesh.positions.push_back({double(j), double(i), height(i, j)});
      mesh.texCoords.push_back({double(j) / n, double(i) / n});
    }
  }
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned j = 0; j < n; ++j) {
      // The corners of one square: b is right of a, c above a and d above b. With n = 2, i = 1, j
      // = 0 they are 3, 4, 6 and 7.
      const unsigned a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
      // Both triangles share the diagonal a-d and run counter-clockwise seen from above, so their
      // normals point to +z.
      mesh.AddFace({a, b, d}, {}, {a, b, d}, material);
      mesh.AddFace({a, d, c}, {}, {a, d, c}, material);
    }
  }
  SmoothNormals(mesh);
  return mesh;
}

// All triangles lie in one plane and every normal is (0, 0, 1).
Mesh Flat(unsigned n) {
  return Grid(n, [](unsigned, unsigned) { return 0.0; });
}

Mesh Bumpy(unsigned n) {
  // The seed is local and constant, so a grid of a given size is the same whichever meshes were
  // made before it.
  unsigned state = 12345;
  return Grid(n, [&](unsigned i, unsigned j) { return 0.4 * std::sin(j / 7.0) * std::cos(i / 5.0) + Noise(state); });
}

// A UV sphere of radius 10; with `materials` above 1, bands of latitude take
// materials in turn.
Mesh Sphere(unsigned segments, unsigned materials = 1) {
  // Counts the steps from pole to pole. With 8 segments there are 4 steps, hence 3 rings of 8
  // positions and 2 poles: 26 positions. At least 4 segments are needed, or there is no ring for
  // the two caps to meet.
  const unsigned rings = segments / 2;
  const double pi = std::acos(-1.0);
  Mesh mesh;
  mesh.positions.push_back({0, 0, 10});
  for (unsigned i = 1; i < rings; ++i) {
    for (unsigned j = 0; j < segments; ++j) {
      const double theta = pi * i / rings, phi = 2 * pi * j / segments;
      mesh.positions.push_back({10 * std::sin(theta) * std::cos(phi), 10 * std::sin(theta) * std::sin(phi),
                                10 * std::cos(theta)});
    }
  }
  const unsigned south = static_cast<unsigned>(mesh.positions.size());
  mesh.positions.push_back({0, 0, -10});
  // Maps the angle around z and the height to 0..1; at the poles atan2(0, 0) is 0, which gives
  // 0.5. Positions are not doubled at the seam, so triangles across the jump of atan2 at pi span
  // nearly the whole texture width.
  for (const auto& p : mesh.positions) mesh.texCoords.push_back({std::atan2(p[1], p[0]) / (2 * pi) + 0.5, p[2] / 20 + 0.5});
  // Index of a ring position: 0 is the north pole and ring 1 starts at 1. The modulo closes the
  // ring: with 8 segments at(2, 8) is 9, the same as at(2, 0).
  auto at = [&](unsigned ring, unsigned j) { return 1 + (ring - 1) * segments + j % segments; };
  // Integer division cuts the steps into equal runs. With 3 materials and 6 steps, 0 and 1 take
  // material 0, 2 and 3 take 1, 4 and 5 take 2; a step below rings cannot reach the value of
  // materials.
  auto band = [&](unsigned ring) { return ring * materials / rings; };
  for (unsigned j = 0; j < segments; ++j) {
    const std::array<unsigned, 3> f{0, at(1, j), at(1, j + 1)};
    mesh.AddFace(f, {}, f, band(0));
  }
  // The strips between two rings; the caps at both poles are built apart, because there one edge
  // shrinks to a point and a second triangle would have no area.
  for (unsigned i = 1; i + 1 < rings; ++i) {
    for (unsigned j = 0; j < segments; ++j) {
      const std::array<unsigned, 3> f{at(i, j), at(i + 1, j), at(i + 1, j + 1)}, g{at(i, j), at(i + 1, j + 1), at(i, j + 1)};
      mesh.AddFace(f, {}, f, band(i));
      mesh.AddFace(g, {}, g, band(i));
    }
  }
  for (unsigned j = 0; j < segments; ++j) {
    // The ring corners come in the reverse order of the north cap, so that this cap also faces
    // outwards.
    const std::array<unsigned, 3> f{south, at(rings - 1, j + 1), at(rings - 1, j)};
    mesh.AddFace(f, {}, f, band(rings - 1));
  }
  SmoothNormals(mesh);
  return mesh;
}

// A box whose six sides are n x n grids of their own (edges not shared, as a
// CAD export with hard edges has them), every corner with its own normal.
Mesh Box(unsigned n) {
  Mesh mesh;
  for (unsigned side = 0; side < 6; ++side) {
    // Sides 0 and 1 lie across x, 2 and 3 across y, 4 and 5 across z; the even one of each pair is
    // at n, the odd one at 0.
    const unsigned axis = side / 2;
    const bool positive = side % 2 == 0;
    const unsigned base = static_cast<unsigned>(mesh.positions.size());
    for (unsigned i = 0; i <= n; ++i) {
      for (unsigned j = 0; j <= n; ++j) {
        std::array<double, 3> p{};
        p[axis] = positive ? n : 0;
        // On the sides at 0 this coordinate runs backwards. The mirroring turns the winding round,
        // so the same two triangles per square face outwards on all six sides.
        p[(axis + 1) % 3] = positive ? j : n - j;
        p[(axis + 2) % 3] = i;
        mesh.positions.push_back(p);
        mesh.texCoords.push_back({double(j) / n, double(i) / n});
      }
    }
    std::array<double, 3> normal{};
    normal[axis] = positive ? 1 : -1;
    for (unsigned i = 0; i < n; ++i) {
      for (unsigned j = 0; j < n; ++j) {
        const unsigned a = base + i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
        for (const std::array<unsigned, 3>& f : {std::array<unsigned, 3>{a, b, d}, std::array<unsigned, 3>{a, d, c}}) {
          // Normals are never shared, not even between the two triangles of a square. With n = 2
          // the box has 6 x 9 = 54 positions but 6 x 8 x 3 = 144 normals.
          const unsigned first = static_cast<unsigned>(mesh.normals.size());
          for (int k = 0; k < 3; ++k) mesh.normals.push_back(normal);
          mesh.AddFace(f, {first, first + 1, first + 2}, f, 0);
        }
      }
    }
  }
  return mesh;
}

// A bumpy grid weighted to a chain of `bones` bones along x, two weights per
// position.
Mesh Skinned(unsigned n, int bones) {
  Mesh mesh = Bumpy(n);
  for (const auto& p : mesh.positions) {
    // Dividing by n + 1 rather than n keeps b below `bones` at the far edge, where x is n. With n
    // = 6 and 4 bones, x = 3 gives 1.714: bone 1 with weight 0.286 and bone 2 with 0.714.
    const int b = static_cast<int>(p[0] * bones / (n + 1));
    const double share = p[0] / (n + 1) * bones - b;
    // The two weights add up to 1. Positions of the last bone take bone 0 as their second one,
    // because the index wraps round.
    mesh.weights.push_back({std::pair<int, double>{b, 1 - share}, std::pair<int, double>{(b + 1) % bones, share}});
  }
  return mesh;
}

// The count in brackets comes before the rows, so it is taken from the list itself and cannot
// disagree with what follows.
void WriteRows(std::ofstream& out, const char* name, const std::vector<std::array<unsigned, 3>>& rows) {
  out << name << " [" << rows.size() << "] {\n";
  for (const auto& r : rows) out << r[0] << ' ' << r[1] << ' ' << r[2] << '\n';
  out << "}\n";
}

void WriteMesh(std::ofstream& out, const Mesh& mesh) {
  char line[160];
  // The counts here repeat those of the sections below, and the last number says whether
  // vertexweights follows. All of them come from the same lists, so a new list needs its count and
  // its section changed together.
  out << "mesh {\nmeshformat { " << mesh.facePositions.size() << " 0 0 0 0 " << mesh.positions.size() << ' '
      << mesh.normals.size() << ' ' << mesh.texCoords.size() << " 0 " << (mesh.weights.empty() ? 0 : 1) << " }\n";
  WriteRows(out, "facepositions", mesh.facePositions);
  WriteRows(out, "facenormals", mesh.faceNormals);
  WriteRows(out, "facetexcoords", mesh.faceTexCoords);
  out << "facematerials [" << mesh.faceMaterials.size() << "] {\n";
  for (unsigned m : mesh.faceMaterials) out << m << '\n';
  out << "}\npositions [" << mesh.positions.size() << "] {\n";
  for (const auto& p : mesh.positions) {
    // Six decimals fix the text of the input, which also rounds away differences in the last bits
    // of the sine and square root results, unless a value sits right on a rounding border.
    std::snprintf(line, sizeof line, "point3 { %.6f %.6f %.6f }\n", p[0], p[1], p[2]);
    out << line;
  }
  out << "}\nnormals [" << mesh.normals.size() << "] {\n";
  for (const auto& p : mesh.normals) {
    std::snprintf(line, sizeof line, "point3 { %.6f %.6f %.6f }\n", p[0], p[1], p[2]);
    out << line;
  }
  out << "}\ntexcoords [" << mesh.texCoords.size() << "] {\n";
  for (const auto& t : mesh.texCoords) {
    std::snprintf(line, sizeof line, "point2 { %.6f %.6f }\n", t[0], t[1]);
    out << line;
  }
  out << "}\n";
  if (!mesh.weights.empty()) {
    out << "vertexweights [" << mesh.weights.size() << "] {\n";
    for (const auto& w : mesh.weights) {
      // Two weights are written for every position, even where the second is 0, as at x = 0.
      std::snprintf(line, sizeof line, "weights [2] { weight { %d %.6f } weight { %d %.6f } }\n", w[0].first,
                    w[0].second, w[1].first, w[1].second);
      out << line;
    }
    out << "}\n";
  }
  out << "}\n";
}

// A chain of bones along x and a motion "Wave" that sways the first one.
void WriteSkeleton(std::ofstream& out, int bones, double length) {
  out << "skeleton [" << bones << "] {\n";
  // Each bone names the one before it as its parent, and the first names "<NULL>". With 4 bones
  // and length 1.5, B1 has parent B0 and the offset 1.5 0 0, while B0 has no offset.
  for (int b = 0; b < bones; ++b) {
    out << "bone { \"B" << b << "\" \"" << (b == 0 ? std::string("<NULL>") : "B" + std::to_string(b - 1)) << "\" "
        << length << " point3 { " << (b == 0 ? 0.0 : length) << " 0 0 } point3 { 0 0 0 } quat { 0 0 0 1 } }\n";
  }
  out << "}\n";
}

void WriteMotion(std::ofstream& out, int keys) {
  char line[200];
  out << "motion { \"Wave\" trackarray [1] { track { \"B0\" keys [" << keys << "] {\n";
  for (int k = 0; k < keys; ++k) {
    // The angle swings within 0.3 radians either way. The key holds it as a unit quaternion about
    // z, made from the sine and cosine of half the angle; key 0 has angle 0 and so no rotation.
    const double angle = 0.3 * std::sin(k * 0.5);
    std::snprintf(line, sizeof line, "key { %.6f point3 { 0 0 0 } quat { 0 0 %.6f %.6f } point3 { 1 1 1 } }\n",
                  k / 10.0, std::sin(angle / 2), std::cos(angle / 2));
    out << line;
  }
  out << "} } } }\n";
}

// A scene of one geometry made of `meshes`, its materials in grey shades, and
// one model over it (playing "Wave" when there are bones).
void WriteScene(const fs::path& path, const std::vector<Mesh>& meshes, int bones = 0) {
  // One more than the highest index in use, and at least 1, so that every face index has a
  // material to refer to.
  unsigned materials = 1;
  for (const Mesh& mesh : meshes) {
    for (unsigned m : mesh.faceMaterials) materials = std::max(materials, m + 1);
  }
  std::ofstream out(path);
  out << "brxfile { 1 0 }\ngeometry { \"Shape\" ";
  // The last position of a grid is its far corner, so its x divided by the bones spreads the chain
  // over the grid: 6 / 4 = 1.5 for a 6 x 6 grid. With bones, the first mesh must therefore exist
  // and have positions.
  if (bones > 0) WriteSkeleton(out, bones, meshes[0].positions.back()[0] / bones);
  out << "meshgroup [" << meshes.size() << "] {\n";
  for (const Mesh& mesh : meshes) WriteMesh(out, mesh);
  out << "} }\n";
  if (bones > 0) WriteMotion(out, 12);
  for (unsigned m = 0; m < materials; ++m) {
    // Gives each material a shade of its own, so no two are alike: four materials get 0.2, 0.35,
    // 0.5 and 0.65.
    const double shade = 0.2 + 0.6 * m / materials;
    out << "material { \"M" << m << "\" color { 0.2 0.2 0.2 } 1.0 color { " << shade << ' ' << shade << " 0.5 } 1.0 "
        << "color { 0 0 0 } 1.0 0 1.0 color { 0 0 0 } \"\" 0 \"\" 0 \"\" 0 \"\" 0 \"\" 0 }\n";
  }
  out << "model { \"Shape\" \"<NULL>\"\n"
         "  matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }\n"
         "  \"Shape\" materialarray ["
      << materials << "] {";
  // Listed in index order, to go with the numbers in facematerials.
  for (unsigned m = 0; m < materials; ++m) out << " \"M" << m << '"';
  out << " } \"\" \"" << (bones > 0 ? "Wave" : "") << "\" }\n";
}

// One row of the table below. The size is kept beside the checksum so that a failure shows whether
// the file changed its length or only its content.
struct Expected {
  const char* name;
  std::uint64_t size;
  std::uint64_t checksum;
};

// The 64-bit FNV-1a hash: XOR first, then multiply modulo 2^64. It depends on the order of the
// bytes, and no bytes at all give the start value.
std::uint64_t Checksum(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

// Conversions run a few at a time; each result is checked against the table
// once all have run.
class W3dBytesTest : public ::testing::Test {
 protected:
  // Converts `input` (with `switches`) into a W3D file named after `name`.
  void Add(const std::string& name, const fs::path& input, const std::string& switches = "") {
    // A slash in the name would point into a subfolder of the test folder, so "obj/spider.obj" is
    // written to "obj_spider.obj.w3d". The job keeps the unchanged name, which is the key into the
    // table.
    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '_');
    // Only queues the conversion; nothing runs before RunAndCheck.
    m_jobs.push_back(Job{name, Quoted(input) + " " + Quoted(m_folder.Path() / (file + ".w3d")) + " " + switches,
                         m_folder.Path() / (file + ".w3d"), {}});
  }

  void AddScene(const std::string& name, const std::vector<Mesh>& meshes, int bones = 0) {
    const fs::path input = m_folder.Path() / (name + ".brx");
    WriteScene(input, meshes, bones);
    Add(name, input);
  }

  void RunAndCheck() {
    // The shared counter hands each index to exactly one worker, so every worker writes to the
    // `run` of its own jobs and no lock is needed. The list of jobs must not grow while the
    // threads run.
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int k = 0; k < 4; ++k) {
      workers.emplace_back([&] {
        for (size_t j = next++; j < m_jobs.size(); j = next++) m_jobs[j].run = RunW3dconv(m_jobs[j].arguments);
      });
    }
    // The checks wait for all workers and then run on the test's own thread, in the order the jobs
    // were added.
    for (std::thread& worker : workers) worker.join();
    for (const Job& job : m_jobs) Check(job);
  }

  static fs::path Data(const std::string& relative) { return SourceFolder() / "tests" / "data" / relative; }

 private:
  struct Job {
    std::string name;
    std::string arguments;
    fs::path output;
    ProgramRun run;
  };

  static const Expected* Find(const std::string& name);

  static void Check(const Job& job) {
    // A failed ASSERT leaves only this call of Check, so the remaining jobs are still checked.
    ASSERT_EQ(job.run.exitCode, 0) << job.name << ": " << job.run.output;
    const std::vector<std::uint8_t> bytes = w3d_test::ReadFileBytes(job.output.string());
    const std::uint64_t checksum = Checksum(bytes);
    // Printed before the lookup, so a newly added conversion shows its row even though the table
    // does not have it yet.
    if (std::getenv("W3D_PRINT_CHECKSUMS") != nullptr) {
      std::printf("    {\"%s\", %zu, 0x%016llxull},\n", job.name.c_str(), bytes.size(),
                  static_cast<unsigned long long>(checksum));
    }
    const Expected* expected = Find(job.name);
    ASSERT_NE(expected, nullptr) << job.name << " has no checksum";
    EXPECT_EQ(bytes.size(), expected->size) << job.name;
    EXPECT_EQ(checksum, expected->checksum) << job.name;
  }

  TempTestFolder m_folder;
  std::vector<Job> m_jobs;
};

// Made by the conversions before the work on speed and memory.
constexpr Expected kExpected[] = {
    {"crate", 3888, 0x92ea35bd714ea081ull},
    {"pyramid", 2712, 0xf6b4f97d60dea7acull},
    {"3ds/RotatingCube.3DS", 1704, 0x3491cb63f52de9d6ull},
    {"3ds/TargetCameraAnim.3ds", 1432, 0xf0cfdd02cae80751ull},
    {"3ds/cubes_with_alpha.3DS", 5936, 0x381fcbdd62241e75ull},
    {"3ds/test1.3ds", 12088, 0xc16922e16cf72eacull},
    {"collada/box_nested_animation.dae", 1948, 0x3ba9c5fa1afe73e7ull},
    {"collada/cameras.dae", 780, 0x308f600930ea47b5ull},
    {"collada/cube_UTF8BOM.dae", 2052, 0x5c1c57ca902c267bull},
    {"collada/handmade_part_textured.dae", 1748, 0x533a02bd8d8234d7ull},
    {"collada/cube_xml_escapes.dae", 2052, 0x5c1c57ca902c267bull},
    {"collada/lights.dae", 756, 0xf7a0980733ec0ebeull},  // its ambient light with its own colour
    {"collada/pycollada_wam_library_nodes.dae", 410276, 0xc9f3b6e20ae49e74ull},
    {"collada/teapot_instancenodes.DAE", 37104, 0x5f4c66181e0f3fa6ull},
    {"collada/turtlebot_r200_sketchup8.dae", 38072, 0x5fe1e425072fafecull},
    {"dxf/PinkEggFromLW.dxf", 8028, 0x362d3a3cf1c644c4ull},
    {"fbx/assimp_animation_with_skeleton.fbx", 79460, 0x65d2b707e8b05533ull},
    {"fbx/assimp_boxWithCompressedCTypeArray.FBX", 1068, 0x4a8a6b65183fce37ull},
    {"fbx/assimp_box_orphant_embedded_texture.fbx", 12484, 0x385160e8f943c28aull},
    {"fbx/assimp_cubes_with_mirroring_and_pivot.fbx", 14876, 0x5b603e2d3a181cd4ull},
    {"fbx/assimp_global_settings.fbx", 19572, 0x72f5ae8b44c35549ull},
    {"fbx/assimp_huesitos.fbx", 9356, 0x3e34d1e311023c86ull},
    {"fbx/assimp_spider.fbx", 129864, 0x4cb137933e690539ull},
    {"fbx/handmade_unnamed_meshes.fbx", 948, 0x0a9e1aa626335186ull},
    {"fbx/ufbx_blender_293_embedded_textures_7400_binary.fbx", 11640, 0x1c8b10cd3b106d60ull},
    {"fbx/ufbx_maya_camera_light_axes_y_up_7700_binary.fbx", 528, 0x3fac1a00de982a9full},
    {"fbx/ufbx_maya_transformed_skin_7700_ascii.fbx", 2684, 0x4eef23339b6b2215ull},
    {"obj/concave_polygon.obj", 2040, 0x9ccce359e777e65full},
    {"obj/cube_usemtl.obj", 1600, 0xf28ef0de9c9f5b42ull},
    {"obj/handmade_one_shiny.obj", 39332, 0x35eb1d35267697e6ull},
    {"obj/handmade_part_textured.obj", 1748, 0xa4206c080ea5741bull},
    {"obj/spider.obj", 157732, 0x21e5a3f6acaa2901ull},
    {"kmz/libkml_model-macky.kmz", 3939984, 0x3ed83277de92f2d9ull},
    {"sphere-8", 1548, 0x720e204fe5eebd6cull},
    {"sphere-24", 7932, 0x7067df1a323b0fcaull},
    {"sphere-48", 29572, 0x8f107e3aa7de2e44ull},
    {"bumpy-5", 1728, 0x658ec29e8310589eull},
    {"bumpy-16", 8304, 0x7c72da35a2ec4901ull},
    {"bumpy-40", 45972, 0x383ae7771ad24f71ull},
    {"flat-3", 1064, 0x1d4ea8948dfeba81ull},
    {"flat-12", 4576, 0xcabf61e9af903528ull},
    {"flat-36", 34768, 0x5655dc2da6aaf6c2ull},
    {"box-2", 1692, 0xa03f500c91f122bfull},
    {"box-6", 7220, 0x940b51bbb9ab9aa3ull},
    {"box-16", 42392, 0xcfd4927c7a70b72cull},
    {"skinned-6", 2444, 0x9d3088b4ed53afa7ull},
    {"skinned-20", 13456, 0x3895ed7fd501d89aull},
    {"materials-12", 5008, 0x372306dbbf8fbb2eull},
    {"materials-32", 22504, 0xe250adbeb566ef18ull},
};

// Defined here because it needs the table, which follows the class. The name must match exactly,
// upper and lower case included; null for an unknown name makes Check fail rather than pass over
// the conversion.
const Expected* W3dBytesTest::Find(const std::string& name) {
  for (const Expected& expected : kExpected) {
    if (name == expected.name) return &expected;
  }
  return nullptr;
}

TEST_F(W3dBytesTest, ExamplesKeepTheirBytes) {
  Add("crate", SourceFolder() / "examples" / "crate.brx");
  Add("pyramid", SourceFolder() / "examples" / "pyramid.ktq");
  RunAndCheck();
}

TEST_F(W3dBytesTest, SampleFilesKeepTheirBytes) {
  for (const char* file :
       {"3ds/RotatingCube.3DS", "3ds/TargetCameraAnim.3ds", "3ds/cubes_with_alpha.3DS", "3ds/test1.3ds",
        "collada/box_nested_animation.dae", "collada/cameras.dae", "collada/cube_UTF8BOM.dae",
        "collada/handmade_part_textured.dae",
        "collada/cube_xml_escapes.dae", "collada/lights.dae", "collada/pycollada_wam_library_nodes.dae",
        "collada/teapot_instancenodes.DAE", "collada/turtlebot_r200_sketchup8.dae", "dxf/PinkEggFromLW.dxf",
        "fbx/assimp_animation_with_skeleton.fbx", "fbx/assimp_boxWithCompressedCTypeArray.FBX",
        "fbx/assimp_box_orphant_embedded_texture.fbx", "fbx/assimp_cubes_with_mirroring_and_pivot.fbx",
        "fbx/assimp_global_settings.fbx", "fbx/assimp_huesitos.fbx", "fbx/assimp_spider.fbx",
        "fbx/handmade_unnamed_meshes.fbx", "fbx/ufbx_blender_293_embedded_textures_7400_binary.fbx",
        "fbx/ufbx_maya_camera_light_axes_y_up_7700_binary.fbx",
        "fbx/ufbx_maya_transformed_skin_7700_ascii.fbx", "obj/concave_polygon.obj", "obj/cube_usemtl.obj",
        "obj/handmade_one_shiny.obj", "obj/handmade_part_textured.obj", "obj/spider.obj"}) {
    // The switch is needed for inputs such as OBJ, which the program otherwise refuses as having
    // no converter; the KMZ below goes without it.
    Add(file, Data(file), "-eany-file");
  }
  Add("kmz/libkml_model-macky.kmz", Data("kmz/libkml_model-macky.kmz"));
  RunAndCheck();
}

TEST_F(W3dBytesTest, GeneratedMeshesKeepTheirBytes) {
  // The names built here must be those of the table, such as "sphere-8", so another size needs a
  // row of its own.
  for (unsigned segments : {8u, 24u, 48u}) AddScene("sphere-" + std::to_string(segments), {Sphere(segments)});
  for (unsigned n : {5u, 16u, 40u}) AddScene("bumpy-" + std::to_string(n), {Bumpy(n)});
  for (unsigned n : {3u, 12u, 36u}) AddScene("flat-" + std::to_string(n), {Flat(n)});
  for (unsigned n : {2u, 6u, 16u}) AddScene("box-" + std::to_string(n), {Box(n)});
  // Both 4s are the number of bones, once for the weights and once for the skeleton. If they
  // differed, weights could name bones the skeleton does not have.
  for (unsigned n : {6u, 20u}) AddScene("skinned-" + std::to_string(n), {Skinned(n, 4)}, 4);
  // Three materials over a sphere and a grid beside it: two meshes merged.
  for (unsigned segments : {12u, 32u}) {
    // The sphere uses materials 0 to 2 and the grid 3, so the scene gets four. The grid's heights
    // are steps of 0.1 from 0 to 0.4: i = 1, j = 0 gives 7 % 5 = 2, hence 0.2.
    AddScene("materials-" + std::to_string(segments), {Sphere(segments, 3), Grid(segments / 2, [](unsigned i, unsigned j) {
                 return 0.1 * ((i * 7 + j * 3) % 5);
               }, 3)});
  }
  RunAndCheck();
}

}  // namespace
