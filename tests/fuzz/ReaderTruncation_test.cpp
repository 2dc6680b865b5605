// Every reader fixture fed at every truncated length and with trailing
// garbage: each read must fail cleanly or read the same as the whole file
// (the sanitizer builds see any read past a buffer). What a read gave is
// summed up as text, so "the same" is compared whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BRXConverter.h"
#include "FuzzSceneTarget.h"
#include "KFbxImporter.h"
#include "KFbxMesh.h"
#include "KFbxScene.h"
#include "KFbxSdkManager.h"
#include "KTQConverter.h"
#include "KmzUnpacker.h"
#include "TestPaths.h"
#include "TextureImage.h"
#include "TgaImage.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<char>;

Bytes ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& bytes, std::size_t count) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(count));
}

// What one read of `file` gave; nullopt when it failed.
using Reader = std::function<std::optional<std::string>(const fs::path& file, const fs::path& work)>;

std::optional<std::string> UnpackSummary(const fs::path& file, const fs::path& work) {
  const fs::path target = work / "unpacked";
  fs::remove_all(target);
  fs::create_directory(target);
  const KmzUnpackResult result = UnpackKmz(file, target);
  if (!result.ok) return std::nullopt;
  std::map<std::string, std::size_t> files;
  for (const auto& entry : fs::recursive_directory_iterator(target)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), target).string()] = ReadAll(entry.path()).size();
  }
  std::ostringstream summary;
  for (const auto& [name, size] : files) summary << name << " " << size << "\n";
  for (const std::string& name : result.skipped) summary << "skipped " << name << "\n";
  return summary.str();
}

template <class R>
std::optional<std::string> TextSceneSummary(const fs::path& file, const fs::path& work) {
  R reader;
  FuzzSceneTarget target(reader.builder);
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* console = open_memstream(&text, &size);
  reader.UseTarget(target);
  reader.UseConsole(console);
  const IFXRESULT result = reader.Run(file.string(), (work / "out.w3d").string());
  std::fclose(console);
  std::string lines(text ? text : "", size);
  std::free(text);
  if (IFXFAILURE(result)) return std::nullopt;
  return lines;
}

std::optional<std::string> TgaSummary(const fs::path& file, const fs::path&) {
  TgaImage image;
  if (!image.Read(file.string())) return std::nullopt;
  return std::to_string(image.width) + "x" + std::to_string(image.height) + "x" + std::to_string(image.channels) +
         std::string(image.pixels.begin(), image.pixels.end());
}

std::optional<std::string> PictureSummary(const fs::path& file, const fs::path&) {
  TextureImage image;
  if (!image.Load(file.string())) return std::nullopt;
  return std::to_string(image.width) + "x" + std::to_string(image.height) + "x" + std::to_string(image.channels) +
         std::string(image.pixels.begin(), image.pixels.end());
}

void Describe(const KFbxNode& node, std::ostringstream& out) {
  out << node.ObjectName();
  if (const KFbxMesh* mesh = node.MeshAttribute()) out << " mesh " << mesh->ControlPointCount() << " " << mesh->PolygonCount();
  out << "\n";
  for (int i = 0; i < node.ChildCount(); ++i) Describe(*node.ChildAt(i), out);
}

std::optional<std::string> SceneFileSummary(const fs::path& file, const fs::path&) {
  auto manager = KFbxSdkManager::CreateManager();
  KFbxScene* scene = manager->CreateScene("");
  auto importer = manager->CreateImporter("");
  if (!importer->Initialize(file.string()) || !importer->ReadScene(scene)) return std::nullopt;
  std::ostringstream summary;
  Describe(*scene->RootNode(), summary);
  summary << scene->CollectMaterials().size() << " materials " << scene->CollectTextures().size() << " textures";
  return summary.str();
}

// Lengths tried per fixture: more for this program's own readers than for
// those whose reading is mostly a library's (and takes milliseconds a file).
constexpr std::size_t kOwnReader = 96;
constexpr std::size_t kLibraryReader = 24;

struct Fixture {
  std::string path;  // below the source folder
  Reader read;
  // Formats without an end mark read a cut-off file as a smaller valid one:
  // for them a cut read only has to succeed or fail cleanly.
  bool closed = true;
  // How many lengths the run tries: every length of a file this short, else
  // the quarter nearest either end and the rest spread evenly between, so
  // that the suite stays quick. W3D_EVERY_LENGTH=1 in the environment tries
  // every length of every file (minutes: a run by hand after a reader
  // changed).
  std::size_t budget = kOwnReader;
};

std::vector<std::size_t> Lengths(std::size_t size, std::size_t budget) {
  const char* every = std::getenv("W3D_EVERY_LENGTH");
  if ((every && std::string(every) == "1") || size <= budget) budget = size;
  const std::size_t ends = budget / 4;
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n < ends; ++n) lengths.push_back(n);
  const std::size_t between = budget - 2 * ends;
  for (std::size_t i = 0; i < between; ++i) lengths.push_back(ends + i * (size - 2 * ends) / between);
  for (std::size_t n = size - ends; n < size; ++n) lengths.push_back(n);
  return lengths;
}

void Sweep(const Fixture& fixture) {
  SCOPED_TRACE(fixture.path);
  TempTestFolder work;
  const fs::path source = SourceFolder() / fixture.path;
  const Bytes whole = ReadAll(source);
  ASSERT_TRUE(fs::is_regular_file(source)) << "no fixture at " << source;
  const fs::path copy = work.Path() / source.filename();
  const std::optional<std::string> expected = fixture.read(source, work.Path());

  for (std::size_t length : Lengths(whole.size(), fixture.budget)) {
    WriteAll(copy, whole, length);
    const std::optional<std::string> read = fixture.read(copy, work.Path());
    if (read && fixture.closed) {
      EXPECT_EQ(read, expected) << "cut to " << length << " bytes";
    }
  }
  for (const std::string& garbage : {std::string("\0", 1), std::string("garbage }\xFF\xFE"), std::string(700, 'x')}) {
    Bytes longer = whole;
    longer.insert(longer.end(), garbage.begin(), garbage.end());
    WriteAll(copy, longer, longer.size());
    const std::optional<std::string> read = fixture.read(copy, work.Path());
    if (read && fixture.closed) {
      EXPECT_EQ(read, expected) << "with " << garbage.size() << " bytes of garbage";
    }
  }
}

// The reader of each fixture in tests/data, by extension.
std::optional<Fixture> FixtureFor(const fs::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string path = fs::relative(file, SourceFolder()).string();
  if (extension == ".kmz") return Fixture{path, UnpackSummary};
  const std::size_t budget = kLibraryReader;
  if (extension == ".jpg" || extension == ".png") return Fixture{path, PictureSummary, false, budget};
  if (extension == ".fbx" || extension == ".dae") return Fixture{path, SceneFileSummary, true, budget};
  if (extension == ".obj" || extension == ".3ds" || extension == ".dxf")
    return Fixture{path, SceneFileSummary, false, budget};
  return std::nullopt;
}

TEST(ReaderTruncation, EveryFixtureOfTheTestData) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(SourceFolder() / "tests" / "data"))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  int swept = 0;
  for (const fs::path& file : files) {
    if (const std::optional<Fixture> fixture = FixtureFor(file)) {
      Sweep(*fixture);
      ++swept;
    }
  }
  EXPECT_GT(swept, 0) << "no fixture found below tests/data";
}

TEST(ReaderTruncation, TheExampleScenesAndPictures) {
  // A scene cut between two elements is a smaller valid scene.
  Sweep({"examples/crate.brx", TextSceneSummary<BRXConverter>, false});
  Sweep({"examples/pyramid.ktq", TextSceneSummary<KTQConverter>, false});
  Sweep({"examples/checker.tga", TgaSummary});
  Sweep({"examples/planks.png", PictureSummary, false, kLibraryReader});
}

}  // namespace
