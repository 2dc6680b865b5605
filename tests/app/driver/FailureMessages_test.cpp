// Every failing run says why on standard error, "w3dconv: " first, exits
// 255 and leaves no output; the converters' console lines on standard
// output stay as they were. Switches that read otherwise than they look are
// warned of, and the run goes on as before.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FileTestKit.h"
#include "TestPaths.h"
#include "TestProgram.h"

namespace fs = std::filesystem;

namespace {

// The crate example's console lines up to the write.
constexpr const char* kCrateLines =
    "BRXConverter\nTexture Planks\nMaterial Wood\nMaterial Stone\nGeometry CrateAndFloor\n"
    "Light Sun\t Parent <NULL>\nCamera Camera\t Parent <NULL>\nGroup Props\t Parent <NULL>\n"
    "Model Crate\t Parent Props\nCompiling... \n";

// The spot angle on line 9, column 3, is no number (this project).
constexpr const char* kBrxTypo =
    "brxfile { 1 0 }\n"
    "/* a spot light whose angle is mistyped */\n"
    "light {\n"
    "  \"Sun\" \"<NULL>\"\n"
    "  matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }\n"
    "  \"spot\"\n"
    "  color { 1 1 1 }\n"
    "  point3 { 1 0 0 }\n"
    "  abc\n"
    "}\n";

// The group's translation on line 5, column 13, is a misspelt point3 (this
// project).
constexpr const char* kKtqTypo =
    "ktqfile { version { 1 } exporttime { \"today\" } }\n"
    "group {\n"
    "  \"Props\" \"<NULL>\"\n"
    "  matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 }\n"
    "            pointe { 0 0 0 } }\n"
    "}\n";

std::string Failed(std::vector<int> lines) {
  std::string text;
  for (int line : lines) text += "Something Failed prior to Line " + std::to_string(line) + "\n";
  return text;
}

// Each line begins "w3dconv: " (the usage line aside), and a result code
// never stands without its words.
void ExpectMarkedLines(const std::string& errors) {
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("usage: ", 0) == 0) continue;
    EXPECT_EQ(line.rfind("w3dconv: ", 0), 0u) << line;
    const std::size_t code = line.find("with result 0x");
    if (code != std::string::npos) {
      EXPECT_NE(line.find(" (", code), std::string::npos) << line;
    }
  }
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// A folder holding the examples (crate.brx with planks.png, pyramid.ktq
// without its texture as missing.ktq), the two typos, an OBJ file and a
// folder named like an output.
class FailureMessages : public ::testing::Test {
 protected:
  FailureMessages() : m_current(m_temp.Path()) {
    const fs::path examples = SourceFolder() / "examples";
    fs::copy_file(examples / "crate.brx", Here() / "crate.brx");
    fs::copy_file(examples / "planks.png", Here() / "planks.png");
    WriteFile(Here() / "missing.ktq", Replaced(ReadFile(examples / "pyramid.ktq"), "checker.tga", "missing.tga"));
    WriteFile(Here() / "nomap.brx", Replaced(ReadFile(examples / "crate.brx"), "planks.png", "nothere.png"));
    WriteFile(Here() / "typo.brx", kBrxTypo);
    WriteFile(Here() / "typo.ktq", kKtqTypo);
    WriteFile(Here() / "scene.obj", "v 0 0 0\n");
    fs::create_directory(Here() / "folder.w3d");
  }
  const fs::path& Here() const { return m_temp.Path(); }

  TempTestFolder m_temp;
  ScopedCurrentFolder m_current;
};

TEST_F(FailureMessages, EveryFailingRunSaysWhatAndWhere) {
  struct Case {
    std::string arguments;
    std::string output;  // none may be left as a file
    std::string standardOutput;
    std::vector<std::string> words;  // on standard error
  };
  const std::string here = Here().string() + "/";
  std::vector<Case> cases = {
      // Text scenes: file, line and column, what was expected, what was found.
      {"typo.brx out.w3d", "out.w3d", "BRXConverter\nLight Sun\t Parent <NULL>\n" + Failed({350, 209, 250}),
       {here + "typo.brx:9:3: ", "expected a number", "light \"Sun\"", "found \"abc\""}},
      {"typo.ktq out.w3d", "out.w3d", "KTQConverter \n" + Failed({1214, 1179, 1269, 570, 217, 228}),
       {here + "typo.ktq:5:13: ", "the keyword \"point3\"", "group \"Props\" > matrix3", "found \"pointe\""}},
      {"missing.ktq out.w3d", "out.w3d",
       "KTQConverter \nLight Sun\t Parent <NULL>\nCamera Camera\t Parent <NULL>\nGroup Monuments\t Parent <NULL>\n"
       "Mesh 1\n" + Failed({1388, 1308, 1106, 939, 910, 608, 539, 197, 228}),
       {here + "missing.ktq:", "\"missing.tga\": No such file or directory"}},
      // Writing: the output and the system's reason.
      {"crate.brx missing/out.w3d", "missing/out.w3d", kCrateLines,
       {"cannot write " + here + "missing/out.w3d: No such file or directory"}},
      {"crate.brx folder.w3d", "folder.w3d", kCrateLines, {"cannot write " + here + "folder.w3d: Is a directory"}},
      {"crate.brx /dev/full", "/dev/full", kCrateLines, {"cannot write /dev/full: No space left on device"}},
      {"crate.brx missing/out.kmz", "missing/out.kmz", kCrateLines,
       {"cannot write " + here + "missing/out.kmz: No such file or directory"}},
      // Values that would write a wrong file, refused before reading.
      {"crate.brx out.kmz -U0", "out.kmz", "", {"-U0 is refused", "above 0"}},
      {"crate.brx out.kmz -Uinf", "out.kmz", "", {"-Uinf is refused"}},
      {"crate.brx out.kmz -T90.5", "out.kmz", "", {"-T90.5 is refused", "-90 and 90"}},
      {"crate.brx out.kmz -N-180.5", "out.kmz", "", {"-N-180.5 is refused", "-180 and 180"}},
      {"crate.brx out.w3d -Anan", "out.w3d", "", {"-Anan is refused"}},
      {"crate.brx out.w3d -Minf", "out.w3d", "", {"-Minf is refused"}},
      // What the program cannot start on.
      {"scene.obj out.w3d", "out.w3d", "", {"use -eany-file to read .obj files through the general importer"}},
      {"", "crate.w3d", "", {"usage: w3dconv", "no loader.cfg beside the program: looked for "}},
  };
  if (::geteuid() != 0) {  // root writes anywhere
    fs::create_directory(Here() / "locked");
    ::chmod((Here() / "locked").c_str(), 0555);
    cases.push_back({"crate.brx locked/out.w3d", "locked/out.w3d", kCrateLines,
                     {"cannot write " + here + "locked/out.w3d: Permission denied"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = RunW3dconvApart(c.arguments);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_FALSE(fs::is_regular_file(c.output));
    EXPECT_EQ(run.standardOutput, c.standardOutput);
    for (const std::string& words : c.words) {
      EXPECT_NE(run.standardError.find(words), std::string::npos) << words << "\n" << run.standardError;
    }
    ExpectMarkedLines(run.standardError);
  }

  // A temporary folder that cannot hold the run's scratch folder: both KMZ
  // roads name it and the system's reason.
  WriteFile(Here() / "scene.kmz", "PK");
  struct TempCase {
    fs::path temp;
    std::string reason;
  };
  std::vector<TempCase> temps = {{Here() / "nothere", "No such file or directory"},
                                 {Here() / "scene.obj", "Not a directory"}};
  if (::geteuid() != 0) temps.push_back({Here() / "locked", "Permission denied"});
  for (const TempCase& t : temps) {
    const ScopedEnvironment tmpdir("TMPDIR", t.temp.string());
    const std::string where = "the temporary folder " + t.temp.string() + ": " + t.reason;
    const std::pair<std::string, std::string> roads[] = {
        {"crate.brx staged.kmz", "w3dconv: cannot prepare the package's staging folder in " + where + "\n"},
        {"scene.kmz unpacked.w3d", "w3dconv: cannot make a scratch folder in " + where + "\n"}};
    for (const auto& [arguments, line] : roads) {
      SCOPED_TRACE(arguments + " with TMPDIR " + t.temp.string());
      const ProgramRun run = RunW3dconvApart(arguments);
      EXPECT_EQ(run.exitCode, 255);
      EXPECT_NE(run.standardError.find(line), std::string::npos) << run.standardError;
      ExpectMarkedLines(run.standardError);
    }
  }
  EXPECT_FALSE(fs::exists(Here() / "staged.kmz"));
  EXPECT_FALSE(fs::exists(Here() / "unpacked.w3d"));
}

// A failed write through an output that is a symbolic link leaves the link
// and what it points to, on both output roads.
TEST_F(FailureMessages, AFailedWriteLeavesTheUsersLink) {
  WriteFile(Here() / "target", "mine");
  struct Case {
    std::string link;
    fs::path target;
  };
  const Case cases[] = {
      {"full.w3d", "/dev/full"},
      {"full.kmz", "/dev/full"},
      // The model's file name ("<252 bytes>.dae") is one byte too long: the
      // package fails after its archive was begun through the link.
      {std::string(252, 'b') + ".kz", Here() / "target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const fs::path link = Here() / c.link;
    fs::create_symlink(c.target, link);
    const ProgramRun run = RunW3dconvApart("crate.brx " + Quoted(link));
    EXPECT_EQ(run.exitCode, 255);
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), c.target);
    EXPECT_TRUE(fs::exists(c.target));
  }
}

TEST_F(FailureMessages, SwitchesThatReadOtherwiseAreNamedAndTheRunGoesOn) {
  const ProgramRun clean = RunW3dconvApart("crate.brx clean.w3d -C0");
  ASSERT_EQ(clean.exitCode, 0) << clean.standardError;
  const ProgramRun run = RunW3dconvApart("crate.brx out.w3d extra -Q -Cx -M12x -eany -c80 -h");
  EXPECT_EQ(run.exitCode, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, kCrateLines);
  // -Cx reads as 0, as the switch always read it.
  EXPECT_EQ(ReadFile(Here() / "out.w3d"), ReadFile(Here() / "clean.w3d"));
  const std::vector<std::string> named = {"\"extra\"", "-Q ", "-Cx:", "-M12x:", "-eany ", "-c80 ", "-h "};
  std::size_t lines = 0;
  for (std::size_t at = run.standardError.find("w3dconv: "); at != std::string::npos;
       at = run.standardError.find("w3dconv: ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, named.size()) << run.standardError;
  for (const std::string& argument : named) {
    EXPECT_NE(run.standardError.find(argument), std::string::npos) << argument << "\n" << run.standardError;
  }

  // A texture the BRX reader cannot read is left out, named with the reason.
  const ProgramRun nomap = RunW3dconvApart("nomap.brx nomap.w3d");
  EXPECT_EQ(nomap.exitCode, 0) << nomap.standardError;
  EXPECT_EQ(nomap.standardOutput, kCrateLines);
  EXPECT_NE(nomap.standardError.find(Here().string() + "/nomap.brx:4:"), std::string::npos) << nomap.standardError;
  EXPECT_NE(nomap.standardError.find("\"nothere.png\": No such file or directory"), std::string::npos);
  // So is a texture block whose items are missing.
  WriteFile(Here() / "items.brx", "brxfile { 1 0 }\ntexture { \"a\" }\n");
  const ProgramRun items = RunW3dconvApart("items.brx items.w3d");
  EXPECT_EQ(items.exitCode, 0) << items.standardError;
  EXPECT_EQ(items.standardOutput, "BRXConverter\nTexture a\nCompiling... \n");
  EXPECT_NE(items.standardError.find(Here().string() + "/items.brx:2:15: a texture is left out: expected a string"),
            std::string::npos)
      << items.standardError;

  const ProgramRun help = RunW3dconvApart("-help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.standardOutput.rfind("usage: w3dconv", 0), 0u);
  EXPECT_EQ(help.standardError, "");
}

}  // namespace
