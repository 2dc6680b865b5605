// The program with converters of the tests' own plugged into its table: what
// each converter is handed, and what becomes of its result.

#include "ConverterProgram.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <vector>

#include "DriverTestKit.h"
#include "IFXResult.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// What the last converter that ran was handed, and which one it was.
struct Seen {
  std::string converter;
  Conversion conversion;
  std::string document;  // the input's content at the time
};
std::optional<Seen> g_seen;
IFXRESULT g_result = IFX_SUCCESS;

template <const char* kName>
IFXRESULT Record(const Conversion& conversion) {
  g_seen = Seen{kName, conversion, ReadFile(conversion.input)};
  // A converter writes its output where it is told.
  if (IFXSUCCESS(g_result)) WriteFile(conversion.output, "converted");
  return g_result;
}

constexpr char kBrx[] = "brx";
constexpr char kKml[] = "kml";
constexpr char kGeneral[] = "general";

IFXRESULT Throwing(const Conversion&) { throw std::bad_alloc(); }

constexpr ConverterSlot kSlots[] = {
    {"BRX", "the BRX reader", Record<kBrx>},
    {"KMZ", "the KML reader", Record<kKml>, true},
    {"KML", "the KML reader", Record<kKml>},
    {"THR", "a throwing reader", Throwing},
};
constexpr ConverterTable kTable{kSlots, {"", "the general importer", Record<kGeneral>}};

class ConverterProgramTest : public ::testing::Test {
 protected:
  ConverterProgramTest() : m_current(m_work.Path()), m_tmpdir("TMPDIR", m_temp.Path().string()) {
    g_seen.reset();
    g_result = IFX_SUCCESS;
  }
  // Runs the program; its lines to standard error go to m_lines.
  int Run(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "w3dconv");
    ::testing::internal::CaptureStderr();
    const int exitCode = RunConverterProgram(arguments, kTable);
    m_lines += ::testing::internal::GetCapturedStderr();
    return exitCode;
  }
  fs::path Here(const std::string& name) const { return m_work.Path() / name; }

  TempTestFolder m_work;
  TempTestFolder m_temp;
  ScopedCurrentFolder m_current;
  ScopedEnvironment m_tmpdir;
  std::string m_lines;
};

TEST_F(ConverterProgramTest, RelativePathsLandInTheUsersFolder) {
  fs::create_directories(Here("in"));
  fs::create_directories(Here("out"));
  WriteFile(Here("in/scene.brx"), "brx");
  EXPECT_EQ(Run({"in/scene.brx", "out/result.w3d", "-C80"}), 0);
  ASSERT_TRUE(g_seen);
  EXPECT_EQ(g_seen->converter, "brx");
  EXPECT_EQ(g_seen->conversion.input, Here("in/scene.brx").string());
  EXPECT_EQ(g_seen->conversion.output, Here("out/result.w3d").string());
  EXPECT_EQ(g_seen->conversion.options.quality, 80.0);
  EXPECT_EQ(ReadFile(Here("out/result.w3d")), "converted");
  EXPECT_TRUE(fs::equivalent(fs::current_path(), m_work.Path()));  // the program folder was only visited

  EXPECT_EQ(Run({"in/scene.brx"}), 0);
  EXPECT_EQ(g_seen->conversion.output, Here("in/scene.w3d").string());
}

TEST_F(ConverterProgramTest, TheGeneralImporterTakesOtherExtensionsOnlyWithTheWord) {
  fs::create_directories(Here("a.b"));
  WriteFile(Here("a.b/scene"), "obj");
  WriteFile(Here("model.OBJ"), "obj");
  WriteFile(Here("-D"), "switch-like name");
  EXPECT_EQ(Run({"model.OBJ"}), -1);
  EXPECT_FALSE(g_seen);
  EXPECT_EQ(m_lines, "w3dconv: no converter for \"OBJ\" input: model.OBJ\n");
  EXPECT_EQ(Run({"model.OBJ", "-eAny-File"}), 0);
  EXPECT_EQ(g_seen->converter, "general");
  EXPECT_TRUE(g_seen->conversion.options.generalImport);
  // No extension at all counts ("XXX"); the default name keeps the folder.
  EXPECT_EQ(Run({"a.b/scene", "-eany-file"}), 0);
  EXPECT_EQ(g_seen->conversion.output, Here("a.b/scene.w3d").string());
  // Paths by position: a switch before the paths is the input.
  EXPECT_EQ(Run({"-D", "scene.brx", "out.w3d", "-eany-file"}), 0);
  EXPECT_EQ(g_seen->conversion.input, Here("-D").string());
  EXPECT_EQ(g_seen->conversion.output, Here("scene.brx").string());
  EXPECT_TRUE(g_seen->conversion.options.debugDump);
}

TEST_F(ConverterProgramTest, ExtensionsMatchOnThreeCharactersInAnyCase) {
  WriteFile(Here("scene.Brxz"), "brx");
  WriteFile(Here("scene.br"), "brx");
  EXPECT_EQ(Run({"scene.Brxz"}), 0);
  EXPECT_EQ(g_seen->converter, "brx");
  EXPECT_EQ(m_lines, "");  // a converter that succeeds: main says nothing
  g_seen.reset();
  EXPECT_EQ(Run({"scene.br"}), -1);
  EXPECT_FALSE(g_seen);
}

TEST_F(ConverterProgramTest, AKmzInputReachesTheKmlReaderAsItsUnpackedDocument) {
  WriteZip(Here("city.kmz"), {{"doc.kml", "<kml>city</kml>"}, {"files\\roof.jpg", "jpg"}});
  EXPECT_EQ(Run({"city.kmz", "city.w3d"}), 0);
  ASSERT_TRUE(g_seen);
  EXPECT_EQ(g_seen->converter, "kml");
  EXPECT_EQ(g_seen->document, "<kml>city</kml>");
  const fs::path document = g_seen->conversion.input;
  EXPECT_EQ(document.filename(), "doc.kml");
  EXPECT_EQ(document.parent_path().parent_path(), m_temp.Path());
  EXPECT_EQ(document.parent_path().filename().string().rfind("zn5expqyx", 0), 0u);
  EXPECT_EQ(g_seen->conversion.output, Here("city.w3d").string());
  EXPECT_TRUE(ListTree(m_temp.Path()).empty());  // removed at the end of the run
}

TEST_F(ConverterProgramTest, FailuresBecomeMinusOneWithALine) {
  WriteFile(Here("scene.brx"), "brx");
  WriteFile(Here("scene.thr"), "thr");
  WriteZip(Here("scene.kmz"), {{"doc.kml", "<kml/>"}});
  g_result = IFX_E_GENERAL;
  EXPECT_EQ(Run({"scene.brx"}), -1);
  EXPECT_EQ(Run({"scene.thr"}), -1);
  EXPECT_EQ(Run({"scene.kmz"}), -1);
  const std::string& lines = m_lines;
  EXPECT_NE(lines.find("w3dconv: converting " + Here("scene.brx").string() +
                       " failed with result 0x80000000 (general failure)\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("w3dconv: stopped: "), std::string::npos);
  EXPECT_NE(lines.find("converting " + Here("scene.kmz").string() + " failed"), std::string::npos);
  EXPECT_FALSE(fs::exists(Here("scene.w3d")));
  EXPECT_TRUE(ListTree(m_temp.Path()).empty());
}

}  // namespace
