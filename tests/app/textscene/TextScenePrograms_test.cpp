// The shipped examples as the readers see them, and the readers inside the
// program: what a failed conversion prints, returns and leaves behind.

#include <gtest/gtest.h>

#include <filesystem>

#include "BRXConverter.h"
#include "ConverterProgram.h"
#include "KTQConverter.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "TextSceneTestKit.h"

namespace fs = std::filesystem;

namespace {

class TextSceneExamplesTest : public ::testing::Test {
 protected:
  TempTestFolder m_folder;
};

// The console text and the call list are both compared whole and in order, so a new example node,
// a changed message or a reordered call all show up here.
TEST_F(TextSceneExamplesTest, TheCrateExampleReadsWhole) {
  BRXConverter reader;
  // Built on the reader's own builder, so the names this target adds to the palettes are the ones
  // the reader looks up later in the same run. Declared after the reader, it is destroyed before
  // it.
  RecordingTarget target(reader.builder);
  const ReaderRun run =
      RunReader(reader, target, SourceFolder() / "examples" / "crate.brx", m_folder.Path() / "crate.w3d");
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.console;
  EXPECT_EQ(run.console,
            "BRXConverter\n"
            "Texture Planks\n"
            "Material Wood\n"
            "Material Stone\n"
            "Geometry CrateAndFloor\n"
            "Light Sun\t Parent <NULL>\n"
            "Camera Camera\t Parent <NULL>\n"
            "Group Props\t Parent <NULL>\n"
            "Model Crate\t Parent Props\n"
            "Compiling... \n");
  // Order matters here: a texture and its shader must exist before they are bound, and the shaders
  // before the model takes them. The final 1 in the bind line is the blend value, which is left
  // out when the reader gives none, as in the pyramid example.
  EXPECT_EQ(target.calls, (std::vector<std::string>{
                              "AddTexture Planks 32x32x3",
                              "AddShader Wood",
                              "BindShaderTexture Wood 0x10002 Planks 1",
                              "AddShader Stone",
                              "CompileMeshGroup CrateAndFloor bones none",
                              "AddModel Crate CrateAndFloor",
                              "SetModelShaders Crate Wood Stone",
                              "Write",
                          }));
  // Stops the test before compiled[0] is used when nothing was compiled.
  ASSERT_EQ(target.compiled.size(), 1u);
  const MeshContents crate = ContentsOf(*MeshAt(target.compiled[0], 0));
  const MeshContents floor = ContentsOf(*MeshAt(target.compiled[0], 1));
  // A face's material is a position in the model's shader list, "Wood Stone": 0 is Wood and 1 is
  // Stone. The parentheses build twelve zeros, one per face.
  EXPECT_EQ(crate.materials, std::vector<U32>(12, 0));
  EXPECT_EQ(floor.materials, std::vector<U32>(2, 1)) << "the floor's faces are Stone's";
  // 24 floats are 8 positions of three floats, the corners of a box.
  EXPECT_EQ(crate.positions.size(), 24u);
  EXPECT_EQ(floor.texCoords, (std::vector<F32>{0, 0, 4, 0, 4, 4, 0, 4}));
}

TEST_F(TextSceneExamplesTest, ThePyramidExampleReadsWhole) {
  KTQConverter reader;
  RecordingTarget target(reader.builder);
  const ReaderRun run =
      RunReader(reader, target, SourceFolder() / "examples" / "pyramid.ktq", m_folder.Path() / "pyramid.w3d");
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.console;
  EXPECT_EQ(run.console,
            "KTQConverter \n"
            "Light Sun\t Parent <NULL>\n"
            "Camera Camera\t Parent <NULL>\n"
            "Group Monuments\t Parent <NULL>\n"
            "Mesh 1\n"
            "Model Pyramid\t Parent Monuments\n"
            "Compiling... \n");
  EXPECT_EQ(target.calls, (std::vector<std::string>{
                              "AddShader Stone",
                              "AddTexture checker 8x8x3",
                              "BindShaderTexture Stone 0x10002 checker",
                              "AddShader Gold",
                              "CompileMeshGroup Pyramid bones none",
                              "AddModel Pyramid Pyramid",
                              "SetModelShaders Pyramid Stone Gold",
                              "Write",
                          }));
  ASSERT_EQ(target.textures.size(), 1u);
  // The checker's bottom-left pixel, red first.
  EXPECT_EQ(std::vector<U8>(target.textures[0].pixels.begin(), target.textures[0].pixels.begin() + 3),
            (std::vector<U8>{200, 170, 120}));
  // The first four faces take shader 0, Stone, and the last two shader 1, Gold, in the order of
  // the SetModelShaders line.
  EXPECT_EQ(ContentsOf(*MeshAt(target.compiled[0], 0)).materials, (std::vector<U32>{0, 0, 0, 0, 1, 1}));
}

// The program with the two readers plugged in, run in this process.
constexpr ConverterSlot kSlots[] = {
    {"BRX", "the BRX reader", RunBRXConversion},
    {"KTQ", "the KTQ reader", RunKTQConversion},
};
constexpr ConverterTable kTable{kSlots, {"", "the general importer", nullptr}};

struct ProgramOutcome {
  int exitCode = 0;
  std::string out;
  std::string err;
};

ProgramOutcome RunProgramHere(const fs::path& input, const fs::path& output) {
  // These strings must outlive the call, because the argument array holds only pointers into them.
  const std::string in = input.string();
  const std::string outPath = output.string();
  const char* arguments[] = {"w3dconv", in.c_str(), outPath.c_str()};
  // GoogleTest allows one capture per stream at a time, so each capture started here has to be
  // ended by its GetCaptured call before the next run.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ProgramOutcome outcome;
  outcome.exitCode = RunConverterProgram(arguments, kTable);
  outcome.out = testing::internal::GetCapturedStdout();
  outcome.err = testing::internal::GetCapturedStderr();
  return outcome;
}

// Runs inputs that fail at different points: a misspelt block name, a header with one number
// instead of two, and a mesh count of 2000000000 with an empty block. That count still fits a
// signed 32-bit integer, whose limit is 2147483647.
TEST_F(TextSceneExamplesTest, AFailedConversionEndsTheProgramWithoutOutput) {
  struct Case {
    const char* file;
    std::string content;
    std::string out;
  };
  const Case cases[] = {
      {"misspelt.brx", "brxfile { 1 0 } lihgt { }",
       "BRXConverter\nSomething Failed prior to Line 246\nSomething Failed prior to Line 250\n"},
      {"header.brx", "brxfile { 1 }", "BRXConverter\n"},
      {"keys.ktq",
       "ktqfile { version { 1 } exporttime { 2 } } model { \"M\" \"<NULL>\" matrix3 { point3 { 1 0 0 } "
       "point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } } meshgroup [2000000000] { } }",
       "KTQConverter \nSomething Failed prior to Line 608\nSomething Failed prior to Line 539\n"
       "Something Failed prior to Line 197\nSomething Failed prior to Line 228\n"},
  };
  // All cases share one output path and nothing deletes it between them, so a file left by one
  // case also fails those after it.
  for (const Case& c : cases) {
    const fs::path input = m_folder.Path() / c.file;
    const fs::path output = m_folder.Path() / "out.w3d";
    WriteTextFile(input, c.content);
    const ProgramOutcome outcome = RunProgramHere(input, output);
    // Called in this process, the program's result is seen as -1. A shell sees only its low eight
    // bits, hence 255 in the test of the real executable.
    EXPECT_EQ(outcome.exitCode, -1) << c.file;
    EXPECT_EQ(outcome.out, c.out) << c.file;
    // Standard error is only searched for this message, whereas standard output must match
    // exactly.
    EXPECT_NE(outcome.err.find("w3dconv: converting " + input.string() + " failed with result 0x80000000"),
              std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(output)) << c.file;
  }
}

TEST(TextScenePrograms, W3dconvExitsWith255AndWritesNothingForABadScene) {
  TempTestFolder folder;
  const struct {
    const char* content;
    std::vector<int> lines;
  } cases[] = {
      {"brxfile { 1 }\n", {}},
      {"brxfile { 1 0 } lihgt { }\n", {246, 250}},
      {"brxfile { 1 0 } geometry { \"G\" meshgroup [1] { mesh { meshformat { 1 0 0 0 0 3 0 0 0 0 }"
       " facepositions [1] { 0 1 3 } } } }\n",
       {1230, 1494, 1042, 1162, 234, 250}},
  };
  for (const auto& c : cases) {
    const fs::path input = folder.Path() / "bad.brx";
    const fs::path output = folder.Path() / "bad.w3d";
    WriteTextFile(input, c.content);
    // The quotes keep a path with spaces together as one argument of the command.
    const ProgramRun run = RunW3dconv("'" + input.string() + "' '" + output.string() + "'");
    EXPECT_EQ(run.exitCode, 255) << c.content;
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // first line.
    EXPECT_EQ(run.output.rfind("BRXConverter\n", 0), 0u) << run.output;
    // Compares just the failure numbers, in printed order. The bad header expects an empty list:
    // it fails with no such line.
    EXPECT_EQ(FailureLines(run.output), c.lines) << run.output;
    EXPECT_FALSE(fs::exists(output)) << c.content;
  }
}

}  // namespace
