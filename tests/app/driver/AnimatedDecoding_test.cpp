// Animated scenes converted by the program and read back block by block:
// the skeleton, the weights that travel with the vertices, the motions' keys,
// the players on the model nodes, the nodes' matrices and the geometry, each
// compared with what the scene file says.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DriverTestKit.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "W3dAnimationReader.h"

namespace animated_decoding_test {

namespace fs = std::filesystem;

namespace {

using Matrix = std::array<double, 16>;  // column-major
using Vec3 = std::array<float, 3>;
using Quat = std::array<float, 4>;  // w, x, y, z

struct Weight {
  std::uint32_t bone;
  float weight;
};

w3d_test::AnimatedW3d Convert(const TempTestFolder& folder, const std::string& input, const std::string& text) {
  WriteFile(folder.Path() / input, text);
  const fs::path output = folder.Path() / "scene.w3d";
  const ProgramRun run = RunW3dconv("'" + (folder.Path() / input).string() + "' '" + output.string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  w3d_test::AnimatedW3d file = w3d_test::ReadAnimatedW3d(output);
  EXPECT_EQ(file.fault, "");
  return file;
}

Matrix Product(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      out[column * 4 + row] = sum;
    }
  }
  return out;
}

// T(d) R(q) S(s): the pose of a bone as a matrix.
Matrix Pose(const Vec3& d, const Quat& q, const Vec3& s) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                          {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                          {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  Matrix m{};
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) m[column * 4 + row] = r[row][column] * s[column];
    m[12 + column] = d[column];
  }
  m[15] = 1.0;
  return m;
}

// A file's matrix3: its axes and translation are the columns.
Matrix FileMatrix(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& t) {
  Matrix m{};
  for (int row = 0; row < 3; ++row) {
    m[row] = x[row];
    m[4 + row] = y[row];
    m[8 + row] = z[row];
    m[12 + row] = t[row];
  }
  m[15] = 1.0;
  return m;
}

void ExpectMatrixNear(const std::array<float, 16>& written, const Matrix& expected) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(written[i], expected[i], 1e-5) << "element " << i;
}

// The written rotation of a file's quat { x y z w }: its conjugate.
Quat Conjugated(float x, float y, float z, float w) { return {w, -x, -y, -z}; }

// The input position nearest to a decoded vertex, and how far it lies on
// its farthest axis.
std::size_t Nearest(const std::vector<Vec3>& positions, const float* vertex, float& distance) {
  std::size_t best = 0;
  distance = 1e30f;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    float far = 0.0f;
    for (int a = 0; a < 3; ++a) far = std::max(far, std::fabs(positions[i][a] - vertex[a]));
    if (far < distance) {
      distance = far;
      best = i;
    }
  }
  return best;
}

// Every decoded vertex lies within q0 of an input position and carries that
// position's weights: the bones as given, the weights after the first within
// q4 below, the first as one minus the rest.
void ExpectBindPoseAndWeights(const clod_test::DecodedModel& model, const std::vector<Vec3>& positions,
                              const std::vector<std::vector<Weight>>& weights) {
  ASSERT_EQ(model.meshes.size(), 1u);
  const clod_test::DecodedMesh& mesh = model.meshes[0];
  const float q0 = model.quanta[0], q4 = model.quanta[4];
  ASSERT_EQ(mesh.weights.size(), mesh.positions.size() / 3);
  for (std::size_t v = 0; v < mesh.weights.size(); ++v) {
    float distance = 0.0f;
    const std::size_t p = Nearest(positions, &mesh.positions[3 * v], distance);
    EXPECT_LE(distance, q0) << "vertex " << v;
    const std::vector<Weight>& expected = weights[p];
    ASSERT_EQ(mesh.weights[v].size(), expected.size()) << "vertex " << v;
    double rest = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(mesh.weights[v][i].first, expected[i].bone) << "vertex " << v << " weight " << i;
      if (i == 0) continue;
      const double decoded = mesh.weights[v][i].second * static_cast<double>(q4);
      rest += decoded;
      EXPECT_LE(decoded, expected[i].weight) << "vertex " << v << " weight " << i;
      EXPECT_GT(decoded, expected[i].weight - q4) << "vertex " << v << " weight " << i;
    }
    EXPECT_NEAR(1.0 - rest, expected[0].weight, q4) << "vertex " << v;
  }
}

void ExpectBone(const w3d_test::DecodedBone& bone, const std::string& name, std::int32_t parent, float length,
                const Vec3& displacement, const Quat& rotation) {
  EXPECT_EQ(bone.name, name);
  EXPECT_EQ(bone.parent, parent) << name;
  EXPECT_EQ(bone.length, length) << name;
  EXPECT_EQ(bone.displacement, displacement) << name;
  EXPECT_EQ(bone.rotation, rotation) << name;
  EXPECT_EQ(bone.flags, 0u) << name;
}

struct GivenKey {
  float time;
  Vec3 position;
  Quat rotation;
  Vec3 scale;
};

// A decoded track against the keys it was given (sorted by time): each value
// within the step the block gives it.
void ExpectKeys(const motion_test::DecodedMotion& motion, const motion_test::DecodedTrack& track,
                const std::vector<GivenKey>& keys) {
  ASSERT_EQ(track.keys.size(), keys.size()) << track.name;
  for (std::size_t j = 0; j < keys.size(); ++j) {
    const MotionKeyFrame& got = track.keys[j];
    const GivenKey& want = keys[j];
    const float timeStep = (j == 0 || j + 1 == keys.size()) ? 1e-6f : motion.timeStep;
    EXPECT_NEAR(got.time, want.time, timeStep) << track.name << " key " << j;
    const float position[3] = {got.position.x, got.position.y, got.position.z};
    const float scale[3] = {got.scale.x, got.scale.y, got.scale.z};
    const float rotation[4] = {got.rotation.w, got.rotation.x, got.rotation.y, got.rotation.z};
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(position[a], want.position[a], track.positionStep) << track.name << " key " << j;
      EXPECT_NEAR(scale[a], want.scale[a], track.scaleStep) << track.name << " key " << j;
    }
    for (int a = 0; a < 4; ++a) EXPECT_NEAR(rotation[a], want.rotation[a], motion.rotationStep) << track.name << " key " << j;
  }
}

std::string BrxKey(const GivenKey& key, const std::array<float, 4>& quat) {
  char text[256];
  std::snprintf(text, sizeof text, "key { %g point3 { %g %g %g } quat { %g %g %g %g } point3 { %g %g %g } }",
                key.time, key.position[0], key.position[1], key.position[2], quat[0], quat[1], quat[2], quat[3],
                key.scale[0], key.scale[1], key.scale[2]);
  return text;
}

// The BRX scene: a three-bone chain, a quad whose four positions carry
// weights, and a motion driving the root and the tip, keys out of order.
constexpr const char* kBrxSkeleton =
    "brxfile { 1 0 }\n"
    "geometry { \"Chain\" skeleton [3] {\n"
    "  bone { \"Root\" \"<NULL>\" 2 point3 { 0.5 0 0 } point3 { 9 9 9 } quat { 0 0 0.6 0.8 } }\n"
    "  bone { \"Mid\" \"root\" 1.5 point3 { 2 0 0 } point3 { 0 0 0 } quat { 0.6 0 0 0.8 } }\n"
    "  bone { \"Tip\" \"Mid\" 1 point3 { 1.5 0 0 } point3 { 0 0 0 } quat { 0 0 0 1 } } }\n"
    " meshgroup [1] { mesh { meshformat { 2 0 0 0 0 4 1 0 0 1 }\n"
    "  facepositions [2] { 0 1 2 0 2 3 } facetexcoords [2] { 0 0 0 0 0 0 } facematerials [2] { 0 0 }\n"
    "  positions [4] { point3 { 0 0 0 } point3 { 3 0 0 } point3 { 3 1 0 } point3 { 0 1 0 } }\n"
    "  normals [1] { point3 { 0 0 1 } }\n"
    "  vertexweights [4] { weights [3] { weight { 0 0.7 } weight { 1 0.5 } weight { 2 0.2 } }\n"
    "   weights [3] { weight { 0 0.2 } weight { 1 0.3 } weight { 2 0.5 } }\n"
    "   weights [1] { weight { 1 1 } } weights [1] { weight { 2 1 } } } } } }\n";

const std::vector<GivenKey> kRootKeys = {
    {0.25f, {0.5f, 0.0f, 0.0f}, Conjugated(0, 0, 0.28f, 0.96f), {1, 1, 2}},
    {0.6f, {0.75f, 1.0f, 0.0f}, Conjugated(0, 0, 0.6f, 0.8f), {1, 1, 1}},
    {1.0f, {1.0f, 2.0f, 0.0f}, Conjugated(0, 0, 0.6f, 0.8f), {1, 1, 1}}};
const std::vector<GivenKey> kTipKeys = {{0.5f, {1.5f, 0.0f, 0.0f}, Conjugated(0.6f, 0, 0, 0.8f), {1, 1, 1}}};

std::string BrxScene() {
  const std::array<float, 4> rootQuats[3] = {{0, 0, 0.28f, 0.96f}, {0, 0, 0.6f, 0.8f}, {0, 0, 0.6f, 0.8f}};
  std::string scene = kBrxSkeleton;
  scene += "motion { \"Walk\" trackarray [2] { track { \"Root\" keys [3] { ";
  for (int k : {2, 0, 1}) scene += BrxKey(kRootKeys[k], rootQuats[k]) + " ";
  scene += "} }\n track { \"Tip\" keys [1] { ";
  scene += BrxKey(kTipKeys[0], {0.6f, 0, 0, 0.8f});
  scene += " } } } }\n";
  scene += "model { \"Body\" \"<NULL>\" matrix3 { point3 { 0 1 0 } point3 { -1 0 0 } point3 { 0 0 1 } "
           "point3 { 10 20 30 } } \"Chain\" materialarray [0] { } \"\" \"Walk\" }\n";
  return scene;
}

TEST(AnimatedDecoding, ABrxSkinnedModelReadsBackAsItsScene) {
  TempTestFolder folder;
  const w3d_test::AnimatedW3d file = Convert(folder, "scene.brx", BrxScene());
  ASSERT_EQ(file.fault, "");

  // The bones as given, each rotation the conjugate of the file's quat.
  ASSERT_EQ(file.skeletons.count("Chain"), 1u);
  const w3d_test::DecodedSkeleton& skeleton = file.skeletons.at("Chain");
  ASSERT_EQ(skeleton.bones.size(), 3u);
  ExpectBone(skeleton.bones[0], "Root", -1, 2.0f, {0.5f, 0, 0}, Conjugated(0, 0, 0.6f, 0.8f));
  ExpectBone(skeleton.bones[1], "Mid", 0, 1.5f, {2, 0, 0}, Conjugated(0.6f, 0, 0, 0.8f));
  ExpectBone(skeleton.bones[2], "Tip", 1, 1.0f, {1.5f, 0, 0}, Conjugated(0, 0, 0, 1));

  // Weights as stored: 0.7, 0.5, 0.2 keep 0.7, then what is left (0.3), then 0.
  const std::vector<Vec3> positions = {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}};
  const std::vector<std::vector<Weight>> weights = {
      {{0, 0.7f}, {1, 0.3f}, {2, 0.0f}}, {{0, 0.2f}, {1, 0.3f}, {2, 0.5f}}, {{1, 1.0f}}, {{2, 1.0f}}};
  ASSERT_EQ(file.models.count("Chain"), 1u);
  const clod_test::DecodedModel& model = file.models.at("Chain");
  std::uint32_t total = 0;
  for (const auto& vertex : model.meshes.at(0).weights) total += static_cast<std::uint32_t>(vertex.size());
  EXPECT_EQ(skeleton.totals, std::vector<std::uint32_t>{total});
  EXPECT_EQ(total, 8u);
  ExpectBindPoseAndWeights(model, positions, weights);

  // The keys sorted by time, each within the block's steps.
  ASSERT_EQ(file.motions.count("Walk"), 1u);
  const motion_test::DecodedMotion& motion = file.motions.at("Walk");
  ASSERT_EQ(motion.tracks.size(), 2u);
  EXPECT_EQ(motion.tracks[0].name, "Root");
  EXPECT_EQ(motion.tracks[1].name, "Tip");
  ExpectKeys(motion, motion.tracks[0], kRootKeys);
  ExpectKeys(motion, motion.tracks[1], kTipKeys);

  // The player right after its node: looping from the range's start, 0.25.
  ASSERT_EQ(file.nodes.count("Body"), 1u);
  const w3d_test::DecodedModelNode& node = file.nodes.at("Body");
  ASSERT_EQ(node.parameters.size(), 1u);
  const std::vector<std::uint8_t> player = w3d_test::ExpectedBytes()
                                               .String("Body")
                                               .U8(0x09)
                                               .F32(1.0f)
                                               .U32(1)
                                               .String("Walk")
                                               .U8(0x01)
                                               .F32(-0.25f)
                                               .F32(1.0f)
                                               .F32(0.5f)
                                               .U32(0)
                                               .U32(0);
  EXPECT_EQ(node.parameters[0], player);

  // The node stands where the file puts it, moved by the root's first key.
  const GivenKey& first = kRootKeys[0];
  ExpectMatrixNear(node.matrix, Product(FileMatrix({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {10, 20, 30}),
                                        Pose(first.position, first.rotation, first.scale)));
}

// A model with its own skeleton (the root's keys start the motion's range),
// weights (one naming no bone) and keys of its own.
constexpr const char* kKtqBoneKeysScene = R"(ktqfile { version { 3 } exporttime { "2024-01-01" } }
model { "Box" "<NULL>" matrix3 { point3 { 1 0 0 } point3 { 0 0 1 } point3 { 0 -1 0 } point3 { 1 2 3 } }
  skeleton [2] {
    bone { "Hip" "<NULL>" 1 point3 { 0 1 0 } point3 { 0 0 0 } quat { 0 0 0.6 0.8 }
      keys [2] { key { 1.5 point3 { 0 2 0 } quat { 0 0 0 1 } point3 { 1 2 1 } }
                 key { 0.25 point3 { 0 1 0.5 } quat { 0 0 0.28 0.96 } point3 { 1 1 1 } } } }
    bone { "Knee" "hip" 0.5 point3 { 0 -1 0 } point3 { 0 0 0 } quat { 0.6 0 0 0.8 }
      keys [1] { key { 0.5 point3 { 0 -1 0 } quat { 0 0 0 1 } point3 { 1 1 1 } } } }
  }
  meshgroup [1] {
    mesh {
      materialarray [1] {
        material { "M" color { 1 1 1 } 1 color { 1 1 1 } 1 color { 1 1 1 } 1 0 0 0 0 color { 0 0 0 } } }
      meshformat { 1 0 0 0 0 3 1 1 0 1 }
      facepositions [1] { 0 1 2 }
      facenormals [1] { 0 0 0 }
      facetexcoords [1] { 0 0 0 }
      facematerials [1] { 0 }
      positions [3] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } }
      normals [1] { point3 { 0 0 1 } }
      texcoords [1] { point2 { 0 0 } }
      vertexweights [3] {
        weights [2] { weight { "HIP" 0.7 } weight { "knee" 0.3 } }
        weights [1] { weight { "nobody" 1 } }
        weights [2] { weight { "Knee" 0.25 } weight { "Hip" 0.75 } } }
    }
  }
  keys [2] { key { 1 point3 { 1 0 0 } quat { 0 0 0 1 } point3 { 1 1 1 } }
             key { 0 point3 { 0 0 4 } quat { 0 0.6 0 0.8 } point3 { 2 2 2 } } }
}
)";

const std::vector<GivenKey> kHipKeys = {{0.25f, {0, 1, 0.5f}, Conjugated(0, 0, 0.28f, 0.96f), {1, 1, 1}},
                                   {1.5f, {0, 2, 0}, Conjugated(0, 0, 0, 1), {1, 2, 1}}};
const std::vector<GivenKey> kKneeKeys = {{0.5f, {0, -1, 0}, Conjugated(0, 0, 0, 1), {1, 1, 1}}};
const std::vector<GivenKey> kBoxKeys = {{0.0f, {0, 0, 4}, Conjugated(0, 0.6f, 0, 0.8f), {2, 2, 2}},
                                   {1.0f, {1, 0, 0}, Conjugated(0, 0, 0, 1), {1, 1, 1}}};

std::vector<std::uint8_t> Player(std::uint8_t flags, const std::string& motion, float start) {
  return w3d_test::ExpectedBytes()
      .String("Box")
      .U8(flags)
      .F32(1.0f)
      .U32(1)
      .String(motion)
      .U8(0x01)
      .F32(start)
      .F32(1.0f)
      .F32(0.5f)
      .U32(0)
      .U32(0);
}

TEST(AnimatedDecoding, AKtqModelWithBoneKeysAndModelKeysReadsBackAsItsScene) {
  TempTestFolder folder;
  const w3d_test::AnimatedW3d file = Convert(folder, "scene.ktq", kKtqBoneKeysScene);
  ASSERT_EQ(file.fault, "");

  ASSERT_EQ(file.skeletons.count("Box"), 1u);
  const w3d_test::DecodedSkeleton& skeleton = file.skeletons.at("Box");
  ASSERT_EQ(skeleton.bones.size(), 2u);
  ExpectBone(skeleton.bones[0], "Hip", -1, 1.0f, {0, 1, 0}, Conjugated(0, 0, 0.6f, 0.8f));
  ExpectBone(skeleton.bones[1], "Knee", 0, 0.5f, {0, -1, 0}, Conjugated(0.6f, 0, 0, 0.8f));
  EXPECT_EQ(skeleton.totals, std::vector<std::uint32_t>{5});

  // The weight naming no bone carries bone 65535 (-1 kept to 16 bits).
  ExpectBindPoseAndWeights(file.models.at("Box"), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                           {{{0, 0.7f}, {1, 0.3f}}, {{65535, 1.0f}}, {{1, 0.25f}, {0, 0.75f}}});

  // The skeleton motion, a track per bone; the key motion, one track named
  // after the model.
  ASSERT_EQ(file.motions.count("Box"), 1u);
  const motion_test::DecodedMotion& bones = file.motions.at("Box");
  ASSERT_EQ(bones.tracks.size(), 2u);
  EXPECT_EQ(bones.tracks[0].name, "Hip");
  EXPECT_EQ(bones.tracks[1].name, "Knee");
  ExpectKeys(bones, bones.tracks[0], kHipKeys);
  ExpectKeys(bones, bones.tracks[1], kKneeKeys);
  ASSERT_EQ(file.motions.count("Boxkey"), 1u);
  const motion_test::DecodedMotion& keys = file.motions.at("Boxkey");
  ASSERT_EQ(keys.tracks.size(), 1u);
  EXPECT_EQ(keys.tracks[0].name, "Box");
  ExpectKeys(keys, keys.tracks[0], kBoxKeys);

  // Both players in chain order; the key motion's range starts at 0, whose
  // negation is -0.0.
  const w3d_test::DecodedModelNode& node = file.nodes.at("Box");
  ASSERT_EQ(node.parameters.size(), 2u);
  EXPECT_EQ(node.parameters[0], Player(0x09, "Box", -0.25f));
  EXPECT_EQ(node.parameters[1], Player(0x0D, "Boxkey", -0.0f));
  EXPECT_EQ(node.parameters[1][node.parameters[1].size() - 17], 0x80);  // the sign bit of -0.0

  // File x root pose x key pose.
  const Matrix expected = Product(
      Product(FileMatrix({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {1, 2, 3}),
              Pose(kHipKeys[0].position, kHipKeys[0].rotation, kHipKeys[0].scale)),
      Pose(kBoxKeys[0].position, kBoxKeys[0].rotation, kBoxKeys[0].scale));
  ExpectMatrixNear(node.matrix, expected);
}

// Deformation at the reference pose is the identity: one grid written without
// bones, with bones and no motion, and with bones and a motion whose first keys
// are the reference pose. The grid's normals differ from corner to corner.
// The bones start at the origin, the grid's centre; they are unturned, or
// turned (whose skinning matrices are the identity only up to rounding).
constexpr int kGridColumns = 5, kGridRows = 4;

enum class Bones { kNone, kUnturned, kTurned };

std::string IdentityScene(Bones rig, bool splitWeights, bool motion) {
  const bool bones = rig != Bones::kNone;
  const char* rootQuat = rig == Bones::kTurned ? "quat { 0 0 0.6 0.8 }" : "quat { 0 0 0 1 }";
  const char* childQuat = rig == Bones::kTurned ? "quat { 0.28 0 0 0.96 }" : "quat { 0 0 0 1 }";
  const int positions = kGridColumns * kGridRows, faces = 2 * (kGridColumns - 1) * (kGridRows - 1);
  char text[256];
  std::string scene = "brxfile { 1 0 }\ngeometry { \"G\" ";
  if (bones) {
    scene += std::string("skeleton [2] { bone { \"R\" \"<NULL>\" 0.5 point3 { 0 0 0 } point3 { 0 0 0 } ") + rootQuat +
             " }\n bone { \"C\" \"R\" 0.5 point3 { 0.5 0.25 0 } point3 { 0 0 0 } " + childQuat + " } }\n";
  }
  std::snprintf(text, sizeof text, "meshgroup [1] { mesh { meshformat { %d 0 0 0 0 %d %d 1 0 %d }\n", faces,
                positions, positions, bones ? 1 : 0);
  scene += text;
  std::string corners;
  for (int row = 0; row + 1 < kGridRows; ++row) {
    for (int column = 0; column + 1 < kGridColumns; ++column) {
      const int a = row * kGridColumns + column, b = a + 1, c = b + kGridColumns, d = a + kGridColumns;
      std::snprintf(text, sizeof text, "%d %d %d %d %d %d ", a, b, c, a, c, d);
      corners += text;
    }
  }
  scene += "facepositions [" + std::to_string(faces) + "] { " + corners + "}\n";
  scene += "facenormals [" + std::to_string(faces) + "] { " + corners + "}\n";
  scene += "facetexcoords [" + std::to_string(faces) + "] { ";
  for (int f = 0; f < faces; ++f) scene += "0 0 0 ";
  scene += "}\nfacematerials [" + std::to_string(faces) + "] { ";
  for (int f = 0; f < faces; ++f) scene += "0 ";
  scene += "}\npositions [" + std::to_string(positions) + "] { ";
  for (int p = 0; p < positions; ++p) {
    const int column = p % kGridColumns, row = p / kGridColumns;
    std::snprintf(text, sizeof text, "point3 { %g %g %g } ", column * 0.5 - 1.0, row * 0.7 - 1.05,
                  0.1 * ((column * 3 + row) % 4) - 0.15);
    scene += text;
  }
  scene += "}\nnormals [" + std::to_string(positions) + "] { ";
  for (int p = 0; p < positions; ++p) {
    std::snprintf(text, sizeof text, "point3 { %g %g 1 } ", 0.1 * (p % 3), -0.2 * (p % 2));
    scene += text;
  }
  scene += "}\ntexcoords [1] { point2 { 0 0 } }\n";
  if (bones) {
    scene += "vertexweights [" + std::to_string(positions) + "] { ";
    for (int p = 0; p < positions; ++p) {
      if (splitWeights) {
        std::snprintf(text, sizeof text, "weights [2] { weight { %d 0.%d } weight { %d 1 } } ", p % 2, 2 + p % 5,
                      1 - p % 2);
      } else {
        std::snprintf(text, sizeof text, "weights [1] { weight { %d 1 } } ", p % 2);
      }
      scene += text;
    }
    scene += "}\n";
  }
  scene += "} } }\n";
  if (motion) {
    scene += std::string("motion { \"Rest\" trackarray [2] { track { \"R\" keys [2] { key { 0 point3 { 0 0 0 } ") +
             rootQuat +
             " point3 { 1 1 1 } } key { 1 point3 { 2 0 0 } quat { 0 0 0 1 } point3 { 1 2 1 } } } }"
             " track { \"C\" keys [2] { key { 0 point3 { 0.5 0.25 0 } " +
             childQuat + " point3 { 1 1 1 } } key { 1 point3 { 0 0 0 } quat { 0 0 0 1 } point3 { 1 1 1 } } } } } }\n";
  }
  scene += "model { \"Grid\" \"<NULL>\" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 }"
           " point3 { 0 0 0 } } \"G\" materialarray [0] { } \"\" \"";
  scene += motion ? "Rest" : "";
  scene += "\" }\n";
  return scene;
}

clod_test::DecodedMesh IdentityMesh(Bones rig, bool splitWeights, bool motion, F32* q0) {
  TempTestFolder folder;
  const w3d_test::AnimatedW3d file = Convert(folder, "grid.brx", IdentityScene(rig, splitWeights, motion));
  EXPECT_EQ(file.skeletons.size(), rig == Bones::kNone ? 0u : 1u);
  EXPECT_EQ(file.models.count("G"), 1u);
  if (file.models.count("G") == 0 || file.models.at("G").meshes.size() != 1) return {};
  if (q0) *q0 = file.models.at("G").quanta[0];
  return file.models.at("G").meshes[0];
}

std::vector<U32> Corners(const clod_test::DecodedMesh& mesh) {
  std::vector<U32> corners;
  for (const clod_test::DecodedFace& face : mesh.faces) corners.insert(corners.end(), face.corners, face.corners + 3);
  return corners;
}

// The bones lie inside the grid's bounding sphere, so both files quantise
// positions with the same step.
TEST(AnimatedDecoding, OneWeightOfOneAtTheReferencePoseWritesTheGeometryUnchanged) {
  F32 plainStep = 0.0f;
  const clod_test::DecodedMesh plain = IdentityMesh(Bones::kNone, false, false, &plainStep);
  ASSERT_FALSE(plain.positions.empty());
  for (bool motion : {false, true}) {
    F32 step = 0.0f;
    const clod_test::DecodedMesh skinned = IdentityMesh(Bones::kUnturned, false, motion, &step);
    EXPECT_EQ(step, plainStep) << "motion " << motion;
    EXPECT_EQ(Corners(skinned), Corners(plain)) << "motion " << motion;
    // Equal as bytes: -0.0 and 0.0 would differ.
    ASSERT_EQ(skinned.positions.size(), plain.positions.size());
    ASSERT_EQ(skinned.normals.size(), plain.normals.size());
    EXPECT_EQ(std::memcmp(skinned.positions.data(), plain.positions.data(), plain.positions.size() * sizeof(F32)), 0)
        << "motion " << motion;
    EXPECT_EQ(std::memcmp(skinned.normals.data(), plain.normals.data(), plain.normals.size() * sizeof(F32)), 0)
        << "motion " << motion;
  }
}

// Split weights sum weighted copies of each vertex, which round in f32: each
// decoded value lies within one quantisation step of the plain grid's.
TEST(AnimatedDecoding, SplitWeightsAtTheReferencePoseStayWithinAStep) {
  F32 plainStep = 0.0f;
  const clod_test::DecodedMesh plain = IdentityMesh(Bones::kNone, false, false, &plainStep);
  ASSERT_FALSE(plain.positions.empty());
  for (bool motion : {false, true}) {
    F32 step = 0.0f;
    const clod_test::DecodedMesh skinned = IdentityMesh(Bones::kUnturned, true, motion, &step);
    EXPECT_EQ(step, plainStep) << "motion " << motion;
    EXPECT_EQ(Corners(skinned), Corners(plain)) << "motion " << motion;
    ASSERT_EQ(skinned.positions.size(), plain.positions.size());
    ASSERT_EQ(skinned.normals.size(), plain.normals.size());
    for (std::size_t i = 0; i < plain.positions.size(); ++i) {
      EXPECT_NEAR(skinned.positions[i], plain.positions[i], step) << "motion " << motion << " at " << i;
    }
    for (std::size_t i = 0; i < plain.normals.size(); ++i) {
      EXPECT_NEAR(skinned.normals[i], plain.normals[i], 1.0f / 16384) << "motion " << motion << " at " << i;
    }
  }
}

// Turned bones: the skinning matrix (current x inverse reference, the inverse
// made from the matrix's decomposition) is the identity only to a few ulps,
// and the bones' reach widens the sphere and so the step. Each position stays
// within two steps, each normal within one angle step (a component of 0 may
// come back as a small value of either sign).
TEST(AnimatedDecoding, TurnedBonesAtTheReferencePoseStayNearTheGrid) {
  F32 plainStep = 0.0f;
  const clod_test::DecodedMesh plain = IdentityMesh(Bones::kNone, false, false, &plainStep);
  ASSERT_FALSE(plain.positions.empty());
  for (bool split : {false, true}) {
    for (bool motion : {false, true}) {
      F32 step = 0.0f;
      const clod_test::DecodedMesh skinned = IdentityMesh(Bones::kTurned, split, motion, &step);
      EXPECT_EQ(Corners(skinned), Corners(plain)) << "split " << split << " motion " << motion;
      ASSERT_EQ(skinned.positions.size(), plain.positions.size());
      ASSERT_EQ(skinned.normals.size(), plain.normals.size());
      const F32 tolerance = 2.0f * std::max(step, plainStep);
      for (std::size_t i = 0; i < plain.positions.size(); ++i) {
        EXPECT_NEAR(skinned.positions[i], plain.positions[i], tolerance)
            << "split " << split << " motion " << motion << " at " << i;
      }
      for (std::size_t i = 0; i < plain.normals.size(); ++i) {
        EXPECT_NEAR(skinned.normals[i], plain.normals[i], 1.0f / 512)
            << "split " << split << " motion " << motion << " at " << i;
      }
    }
  }
}

}  // namespace

}  // namespace animated_decoding_test
