// Skinned and animated conversions with one allocation failing, for
// allocations across the run: the skeleton, its weights and motions go
// through the bones components as well as the writer. Each run must end in a
// failure with no output file, or in success with the same bytes as a run
// without failures; never an escaped exception, a crash or a leak (the
// sanitizer build checks the last two).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ConversionSweep.h"
#include "TestPaths.h"

namespace animated_conversion_sweep_test {

namespace fs = std::filesystem;

// The sanitizer build fails every third allocation, the others every one.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kStride = 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kStride = 3;
#else
constexpr long kStride = 1;
#endif
#else
constexpr long kStride = 1;
#endif

std::string Bone(const char* name, const char* parent, const char* keys = "") {
  return std::string("bone { \"") + name + "\" \"" + parent +
         "\" 1 point3 { 0 1 0 } point3 { 0 0 0 } quat { 0 0 0 1 } " + keys + "}\n";
}

std::string Key(const char* time, const char* x) {
  return std::string("key { ") + time + " point3 { " + x + " 0 0 } quat { 0 0 0.2 0.98 } point3 { 1 1 1 } }";
}

// Four faces over six positions (a strip the progressive mesh can collapse),
// their weights on a chain of three bones.
const char* const kMesh =
    "meshformat { 4 0 0 0 0 6 1 1 0 1 }\n"
    "facepositions [4] { 0 1 2  1 3 2  2 3 4  3 5 4 }\n"
    "facenormals [4] { 0 0 0  0 0 0  0 0 0  0 0 0 }\n"
    "facetexcoords [4] { 0 0 0  0 0 0  0 0 0  0 0 0 }\n"
    "facematerials [4] { 0 0 0 0 }\n"
    "positions [6] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } point3 { 1 1 0 }"
    " point3 { 0 2 0 } point3 { 1 2.2 0 } }\n"
    "normals [1] { point3 { 0 0 1 } }\n"
    "texcoords [1] { point2 { 0 0 } }\n";

std::string Weights(bool named) {
  const auto bone = [named](int index) {
    static const char* const kNames[] = {"\"A\"", "\"B\"", "\"C\""};
    return named ? std::string(kNames[index]) : std::to_string(index);
  };
  std::string text = "vertexweights [6] {\n";
  for (int vertex = 0; vertex < 6; ++vertex) {
    const int first = vertex / 2;
    const int second = std::min(first + 1, 2);
    text += " weights [2] { weight { " + bone(first) + " 0.75 } weight { " + bone(second) + " 0.25 } }\n";
  }
  return text + "}\n";
}

// A geometry with its skeleton and a motion with two tracks played by the
// model.
std::string BrxScene() {
  return "brxfile { 1 0 }\n"
         "geometry { \"G\" skeleton [3] {\n" +
         Bone("A", "<NULL>") + Bone("B", "A") + Bone("C", "B") + "} meshgroup [1] { mesh {\n" + kMesh +
         Weights(false) + "} } }\n" +
         "motion { \"Walk\" trackarray [2] { track { \"A\" keys [2] { " + Key("0", "0") + " " + Key("1", "2") +
         " } } track { \"C\" keys [2] { " + Key("0", "1") + " " + Key("0.5", "3") + " } } } }\n" +
         "material { \"M\" color { 0.2 0.2 0.2 } 1.0 color { 0.8 0.8 0.5 } 1.0 color { 0 0 0 } 1.0 0 1.0"
         " color { 0 0 0 } \"\" 0 \"\" 0 \"\" 0 \"\" 0 \"\" 0 }\n"
         "model { \"Body\" \"<NULL>\" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }"
         " \"G\" materialarray [1] { \"M\" } \"\" \"Walk\" }\n";
}

// A model whose bones carry keys and whose node carries its own: a skeleton
// motion and a key-frame motion on one node.
std::string KtqScene() {
  const std::string keys = "keys [2] { " + Key("0", "0") + " " + Key("1", "1") + " } ";
  return "ktqfile { version { 3 } exporttime { \"2024-01-01\" } }\n"
         "model { \"Box\" \"<NULL>\" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }\n"
         "skeleton [3] {\n" +
         Bone("A", "<NULL>", keys.c_str()) + Bone("B", "A", keys.c_str()) + Bone("C", "B", "keys [0] { } ") +
         "}\nmeshgroup [1] { mesh {\n"
         "materialarray [1] { material { \"M\" color { 1 1 1 } 1 color { 1 1 1 } 1 color { 1 1 1 } 1 0 0 0 0"
         " color { 0 0 0 } } }\n" +
         kMesh + Weights(true) + "} }\n" + keys + "}\n";
}

std::vector<char> FileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Fails each allocation of the conversion of `scene` in turn (every
// kStride-th).
void Sweep(const char* fileName, const std::string& scene) {
  TempTestFolder folder;
  const fs::path input = folder.Path() / fileName;
  std::ofstream(input) << scene;
  const fs::path output = folder.Path() / "scene.w3d";
  const allocation_sweep::Arguments arguments{input.string(), output.string()};
  const long requests = allocation_sweep::CountRequests(arguments);
  ASSERT_GT(requests, 0);
  const std::vector<char> expected = FileBytes(output);
  fs::remove(output);

  const long failures =
      allocation_sweep::FailEach(arguments, requests, kStride, [&](const allocation_sweep::FailedRun& run) {
        ASSERT_FALSE(run.escaped);
        if (run.exitCode == 0) {
          ASSERT_TRUE(FileBytes(output) == expected);
        } else {
          ASSERT_EQ(run.exitCode, -1);
          ASSERT_FALSE(fs::exists(output));
        }
      });
  EXPECT_GT(failures, 0);
}

TEST(AnimatedConversionSweep, ASkinnedBrxModelPlayingAMotion) { Sweep("scene.brx", BrxScene()); }

TEST(AnimatedConversionSweep, AKtqModelWithBoneKeysAndModelKeys) { Sweep("scene.ktq", KtqScene()); }

}  // namespace animated_conversion_sweep_test
