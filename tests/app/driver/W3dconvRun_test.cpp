// The program as a user runs it: lines on standard error, exit codes, paths
// relative to the user's folder, "loader.cfg" beside the program, and the
// scratch folder of KMZ inputs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DriverTestKit.h"
#include "TestPaths.h"
#include "TestProgram.h"

namespace w3dconv_run_test {

namespace fs = std::filesystem;

namespace {

// A plain substring search, so the tests hold the program to phrases and leave the rest of its
// output free.
bool Says(const ProgramRun& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

TEST(W3dconvRun, NoInputPrintsTheUsageAndFails) {
  const ProgramRun run = RunW3dconv("");
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_TRUE(Says(run, "usage: w3dconv <input> [<output>]"));
  EXPECT_EQ(RunW3dconv("-D -C50").exitCode, 255);  // switches alone: no input either
}

// Unlike a missing input, which prints the same usage text, asking for help counts as success.
TEST(W3dconvRun, HelpAloneGivesTheUsageAndSucceeds) {
  for (const char* help : {"-h", "--help"}) {
    const ProgramRun run = RunW3dconv(help);
    EXPECT_EQ(run.exitCode, 0) << help;
    EXPECT_TRUE(Says(run, "usage: w3dconv")) << help;
    EXPECT_TRUE(Says(run, "-eany-file")) << help;
  }
}

// Each case runs in a fresh folder holding "scene.xyz", "scene.obj",
// "scene.", "scene.brx" (not empty), "empty.brx", the folder "dir.brx" and
// a file named "-D".
TEST(W3dconvRun, InputsThatCannotBeConvertedSayWhy) {
  TempTestFolder temp;
  const fs::path& here = temp.Path();
  // The file "-D" has to exist: its case then shows that a switch in first place is read as the
  // input path and refused for its missing extension, not for a missing file.
  for (const char* name : {"scene.xyz", "scene.obj", "scene.", "scene.brx", "-D"}) WriteFile(here / name, "x");
  WriteFile(here / "empty.brx", "");
  fs::create_directory(here / "dir.brx");
  ScopedCurrentFolder current(here);
  // The expected lines also fix how paths are shown: a refused extension repeats the path as it
  // was typed, while the messages about opening, checking and converting a file give it in full.
  const std::pair<std::string, std::string> cases[] = {
      {"scene.xyz", "w3dconv: no converter for \"XYZ\" input: scene.xyz"},
      {"scene.obj", "no converter for \"OBJ\" input: scene.obj"},
      {"scene.obj -eany-file", (here / "scene.obj").string() + ": OBJ-file is too small."},
      {"scene. -eany-file", "no converter for \"\" input: scene."},
      // The BRX reader refuses the file's header.
      {"scene.brx", "converting " + (here / "scene.brx").string() + " failed with result 0x80000000"},
      {"scene.brx out.w3d -D -C50", "converting " + (here / "scene.brx").string() + " failed"},
      {"-D scene.brx out.w3d", "no converter for input without an extension: -D"},  // paths by position
      {"missing.brx", "w3dconv: cannot open " + (here / "missing.brx").string() + ": No such file or directory"},
      {"dir.brx", (here / "dir.brx").string() + " is a folder, not a scene file"},
      {"empty.brx", (here / "empty.brx").string() + " is empty"},
  };
  for (const auto& [arguments, line] : cases) {
    const ProgramRun run = RunW3dconv(arguments);
    EXPECT_EQ(run.exitCode, 255) << arguments;
    EXPECT_TRUE(Says(run, line)) << arguments << "\n" << run.output;
  }
}

TEST(W3dconvRun, OverlongPathsAreRefusedNeverCut) {
  TempTestFolder temp;
  ScopedCurrentFolder current(temp.Path());
  const std::string longName(2048, 'a');
  const std::string nearlyLong = std::string(2045, 'b');  // its default name has 2049 characters
  // These 2044 characters fit as typed; only the test folder put in front takes the path over
  // 2047. The other cases are too long before any folder is added.
  const std::string relative = std::string(2040, 'c') + ".brx";  // too long once absolute
  const std::pair<std::string, std::string> cases[] = {
      {longName + ".brx", "the input path is longer than 2047 characters"},
      {"in.brx " + longName, "the output path is longer than 2047 characters"},
      {nearlyLong, "the default output path is longer than 2047 characters"},
      {relative, "the input path made absolute is longer than 2047 characters"},
  };
  for (const auto& [arguments, line] : cases) {
    const ProgramRun run = RunW3dconv(arguments);
    EXPECT_EQ(run.exitCode, 255);
    // The output repeats paths of some 2000 characters, so a failure prints only its beginning.
    EXPECT_TRUE(Says(run, "w3dconv: " + line)) << run.output.substr(0, 200);
  }
}

TEST(W3dconvRun, RelativeInputsAreFoundFromTheUsersFolder) {
  TempTestFolder temp;
  fs::create_directories(temp.Path() / "in");
  fs::create_directories(temp.Path() / "work");
  // A full scene is not needed: the refusal names the file that was opened, which is all this test
  // looks for.
  WriteFile(temp.Path() / "in" / "scene.brx", "brxfile { 1 }");  // a header the reader refuses
  ScopedCurrentFolder current(temp.Path() / "work");
  ProgramRun run = RunW3dconv("../in/scene.brx out.w3d");
  // The path is the current folder joined with the argument, and its ".." stays in the message
  // instead of being resolved.
  EXPECT_TRUE(Says(run, "converting " + (temp.Path() / "work" / ".." / "in" / "scene.brx").string() + " failed"))
      << run.output;
  // This name exists only in "in", so the program must look for it in "work" and fail there.
  run = RunW3dconv("scene.brx");
  EXPECT_TRUE(Says(run, "cannot open " + (temp.Path() / "work" / "scene.brx").string())) << run.output;
}

// An output that is the input file, by its own path, a hard link or a
// symbolic link, on the W3D, KMZ and write-back roads: refused before
// anything is read, the input left as it was.
TEST(W3dconvRun, AnOutputThatIsTheInputIsRefused) {
  TempTestFolder temp;
  const fs::path& here = temp.Path();
  const std::string scene = ReadFile(SourceFolder() / "examples" / "crate.brx");
  const std::string mesh = ReadFile(SourceFolder() / "tests" / "data" / "obj" / "cube_usemtl.obj");
  WriteFile(here / "crate.brx", scene);
  WriteFile(here / "cube.obj", mesh);
  // The links give the input names with other extensions, so comparing the text of the paths would
  // not notice that both are one file. The link soft.obj has a relative target, which counts from
  // the folder of the link.
  fs::create_hard_link(here / "crate.brx", here / "hard.w3d");
  fs::create_symlink(here / "crate.brx", here / "soft.kmz");
  fs::create_symlink("cube.obj", here / "soft.obj");
  // With -D the program also writes a dump named after the output. Here dump.w3d itself is a new
  // name, and only the dump would land on the input.
  fs::create_symlink("crate.brx", here / "dump.w3d.DebugInfo.txt");
  ScopedCurrentFolder current(here);
  const std::pair<std::string, std::string> cases[] = {
      {"crate.brx crate.brx", "crate.brx"},
      {"crate.brx ./crate.brx", "./crate.brx"},
      {"crate.brx hard.w3d", "hard.w3d"},
      {"crate.brx soft.kmz", "soft.kmz"},
      {"cube.obj cube.obj -eany-file", "cube.obj"},
      {"cube.obj soft.obj -eany-file", "soft.obj"},
      {"crate.brx dump.w3d -D", "dump.w3d.DebugInfo.txt"},  // the dump beside the output
  };
  for (const auto& [arguments, output] : cases) {
    const ProgramRun run = RunW3dconv(arguments);
    EXPECT_EQ(run.exitCode, 255) << arguments;
    // The input is the first word of the arguments, up to the first space.
    const std::string input = arguments.substr(0, arguments.find(' '));
    EXPECT_TRUE(Says(run, "w3dconv: the output " + (here / output).string() + " is the input " +
                              (here / input).string() + ": nothing converted"))
        << arguments << "\n" << run.output;
    // Converters announce themselves by name, as "KMLConverter" does in the KMZ tests, so the word
    // must be absent when the refusal comes first.
    EXPECT_FALSE(Says(run, "Converter")) << arguments;  // no converter ran
  }
  EXPECT_EQ(ReadFile(here / "crate.brx"), scene);
  EXPECT_EQ(ReadFile(here / "cube.obj"), mesh);
  // Refusing must not replace the link with a regular file either.
  EXPECT_TRUE(fs::is_symlink(here / "soft.kmz"));
  // Shows that the refusals come from the choice of output and not from the scene.
  EXPECT_EQ(RunW3dconv("crate.brx other.w3d").exitCode, 0);  // another output still converts
}

// A copy of the program in its own folder, with or without "loader.cfg".
class LoaderConfig : public ::testing::Test {
 protected:
  // The program looks for "loader.cfg" in its own folder, so each test gets a copy of it and can
  // put a file there without touching the built program. If W3DCONV is not set, the ASSERT fails
  // and the test body does not run.
  void SetUp() override {
    const char* program = std::getenv("W3DCONV");
    ASSERT_NE(program, nullptr);
    fs::create_directories(Bin());
    fs::copy_file(program, Program());
    WriteFile(Bin() / "scene.brx", "brxfile { 1 }");  // a header the reader refuses
    WriteFile(Bin() / "scene.xyz", "x");
    // The programs started by RunWith have this empty folder as the current one, so a scene named
    // in the configuration is found only if its path counts from the program's folder.
    fs::create_directories(m_temp.Path() / "elsewhere");
  }
  fs::path Bin() const { return m_temp.Path() / "bin"; }
  fs::path Program() const { return Bin() / "w3dconv"; }
  // Writes the configuration anew before each run. Without arguments the program depends on the
  // file alone.
  ProgramRun RunWith(const std::string& config, const std::string& arguments = "") {
    WriteFile(Bin() / "loader.cfg", config);
    ScopedCurrentFolder current(m_temp.Path() / "elsewhere");
    return RunProgram(Program().string(), arguments);
  }

  TempTestFolder m_temp;
};

TEST_F(LoaderConfig, ItsLinesNameTheInputAndOutputBesideTheProgram) {
  const std::string refused = "converting " + (Bin() / "scene.brx").string() + " failed";
  // The first line is the input and the second the output. A missing final newline and Windows
  // line ends make no difference: a carriage return left on the name would stand between the path
  // and " failed" and break the match. An empty first line means no input, even when an output
  // follows.
  const std::pair<std::string, std::string> cases[] = {
      {"scene.brx\n", refused},
      {"scene.brx", refused},
      {"scene.brx\nout.w3d\n", refused},
      {"scene.brx\r\nout.w3d\r\n", refused},
      {"scene.xyz\n", "no converter for \"XYZ\" input: scene.xyz"},
      {"missing.brx\n", "cannot open " + (Bin() / "missing.brx").string() + ":"},
      {"\nout.w3d\n", "usage: w3dconv"},
      {"", "usage: w3dconv"},
      {std::string(3000, 'x') + ".brx\n", "the input path is longer than 2047 characters"},
      {"scene.brx\n" + std::string(3000, 'y') + "\n", "the output path is longer than 2047 characters"},
  };
  for (const auto& [config, line] : cases) {
    const ProgramRun run = RunWith(config);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_TRUE(Says(run, line)) << config.substr(0, 40) << "\n" << run.output.substr(0, 300);
  }
  // Switches alone still read the file.
  EXPECT_TRUE(Says(RunWith("scene.brx\n", "-D -C50"), refused));
}

// SetUp writes no "loader.cfg", so this test starts the program directly; RunWith would create
// one.
TEST_F(LoaderConfig, WithoutTheFileThereIsNoInput) {
  const ProgramRun run = RunProgram(Program().string(), "-D");
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_TRUE(Says(run, "usage: w3dconv"));
}

// KMZ inputs with the temporary folder pointed at a test folder: whatever
// happens, nothing of the run remains there, and what was there stays.
class KmzInput : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so m_temp has its path before m_tmpdir puts
  // it into TMPDIR. The programs started by the tests inherit that setting.
  KmzInput() : m_tmpdir("TMPDIR", m_temp.Path().string()) { fs::create_directories(m_temp.Path()); }
  // Runs after each test, also after a failed one, while the folder still exists. The listing must
  // equal m_kept, which is empty unless the test put something there, so a scratch folder left
  // behind fails the test.
  void TearDown() override { EXPECT_EQ(ListTree(m_temp.Path()), m_kept); }
  fs::path Work() const { return m_work.Path(); }

  TempTestFolder m_work;
  TempTestFolder m_temp;
  ScopedEnvironment m_tmpdir;
  std::vector<std::string> m_kept;
};

// The exit code is a failure although unpacking works. The proof is in the messages: the reader
// started, and its complaint is about the content of doc.kml.
TEST_F(KmzInput, ASoundArchiveIsUnpackedAndItsDocumentGoesToTheKmlReader) {
  const ProgramRun run = RunW3dconv(Quoted(KmzData("libkml_doc.kmz")));
  EXPECT_EQ(run.exitCode, 255);
  // Its doc.kml is a Placemark, which the KML reader refuses.
  EXPECT_TRUE(Says(run, "KMLConverter\n")) << run.output;
  EXPECT_TRUE(Says(run, "the archive's doc.kml: its top-level element is not \"kml\"")) << run.output;
  EXPECT_FALSE(Says(run, "cannot unpack"));
}

TEST_F(KmzInput, BrokenArchivesFailWithAReason) {
  for (const char* name : {"libkml_bad-too-large.kmz", "libkml_overflow_bad_offset.kmz", "libkml_bad-pk-data.kmz"}) {
    const ProgramRun run = RunW3dconv(Quoted(KmzData(name)));
    EXPECT_EQ(run.exitCode, 255) << name;
    // The text ends in a colon and a space because a reason has to follow the path; which one is
    // left open for these archives.
    EXPECT_TRUE(Says(run, "w3dconv: cannot unpack " + KmzData(name).string() + ": ")) << run.output;
  }
  WriteFile(Work() / "junk.kmz", "not a zip at all");
  const ProgramRun run = RunW3dconv(Quoted(Work() / "junk.kmz"));
  EXPECT_TRUE(Says(run, "junk.kmz: not a readable ZIP archive")) << run.output;
}

TEST_F(KmzInput, UnsafeEntriesAreLeftOutAndNamed) {
  // The refused entries climb out with ".." in either style of slash, start at the root, or are a
  // link to a place outside the archive. Ordinary entries stand among them, so the run has to go
  // on after leaving something out.
  WriteZip(Work() / "crafted.kmz", {{"doc.kml", "<kml/>"},
                                    {"files/x.jpg", "x"},
                                    {"../evil", "evil"},
                                    {"..\\evil", "evil"},
                                    {"/abs", "evil"},
                                    {"files\\y.jpg", "y"},
                                    {"files/link", "/etc/passwd", ZipEntry::kLink}});
  const ProgramRun run = RunW3dconv(Quoted(Work() / "crafted.kmz"));
  for (const char* name : {"../evil", "..\\evil", "/abs", "files/link"}) {
    EXPECT_TRUE(Says(run, std::string("left out the unsafe entry \"") + name + "\"")) << run.output;
  }
  EXPECT_TRUE(Says(run, "KMLConverter\n"));
  // The empty document converts; its output is the only new file.
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The full listing shows that no entry was unpacked beside the archive and that the default
  // output takes the input's name. An entry that ended up in the temporary folder would be caught
  // by TearDown.
  EXPECT_EQ(ListTree(Work()), (std::vector<std::string>{"crafted.kmz", "crafted.w3d"}));
}

TEST_F(KmzInput, ParallelRunsKeepToTheirOwnFolders) {
  std::vector<ZipEntry> entries{{"doc.kml", "<kml/>"}};
  // Eight entries of 1 MiB each make every run unpack 8 MiB, which lengthens the time in which the
  // six runs overlap.
  for (int i = 0; i < 8; ++i) entries.push_back({"files/" + std::to_string(i) + ".bin", std::string(1 << 20, 'a' + i)});
  WriteZip(Work() / "big.kmz", entries);
  // Another run's scratch folders, as a parallel run would have them.
  fs::create_directories(m_temp.Path() / "zn5expqyx");
  // One folder has the bare name and one a suffix with a file inside, so a run that reused or
  // cleared folders by the start of their name would be noticed.
  fs::create_directories(m_temp.Path() / "zn5expqyxOTHER1");
  WriteFile(m_temp.Path() / "zn5expqyxOTHER1" / "doc.kml", "theirs");
  // TearDown compares in order, so these entries are sorted, with a slash after each folder.
  m_kept = {"zn5expqyx/", "zn5expqyxOTHER1/", "zn5expqyxOTHER1/doc.kml"};
  std::string script;
  const std::string program = std::getenv("W3DCONV");
  for (int i = 0; i < 6; ++i) {
    const std::string output = "big" + std::to_string(i) + ".w3d";
    // Each run goes to the background and has an output of its own; with the default name all six
    // would write to the same file.
    script += Quoted(program) + " " + Quoted(Work() / "big.kmz") + " " + Quoted(Work() / output) + " & ";
  }
  // Holds the shell until every background run has ended, or the outputs would be looked for too
  // early. The shell's exit code says nothing about the single runs, so their results are read
  // from the joint output.
  script += "wait";
  const ProgramRun run = RunProgram("/bin/sh", "-c " + Quoted(script));
  size_t reached = 0;
  // Counts the runs whose document reached the reader; starting one character after each find
  // moves the search past it.
  for (size_t at = run.output.find("KMLConverter\n"); at != std::string::npos;
       at = run.output.find("KMLConverter\n", at + 1)) {
    ++reached;
  }
  EXPECT_EQ(reached, 6u) << run.output;
  // Takes in every message with that word, such as "cannot unpack" and "cannot open".
  EXPECT_FALSE(Says(run, "cannot")) << run.output;
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(fs::exists(Work() / ("big" + std::to_string(i) + ".w3d"))) << i;
}

}  // namespace

}  // namespace w3dconv_run_test
