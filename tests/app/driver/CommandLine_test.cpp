/*
 * Checks how an argument list becomes converter settings, a report on odd arguments, a path count
 * and the values of a scene builder. The reading tests pass literal arguments through ReadSwitches
 * into ConverterOptions and, where a report is handed in, into its warnings and refusals too.
 * Expected report lines are given as pieces, so the text around a piece may change without
 * breaking a test. The tests share no state: each builds its own options, and the tables run
 * through one loop per test.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneBuilder.h"

namespace {

// Puts a program name in front, since ReadSwitches takes the list as main would get it, and asks
// for no report. The parameter is a copy, so the insert leaves the caller's table row alone.
ConverterOptions Switches(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "w3dconv");
  return ReadSwitches(arguments);
}

TEST(ReadSwitches, DefaultsWithoutSwitches) {
  const ConverterOptions options = Switches({"scene.brx"});
  EXPECT_EQ(options.creaseAngle, 60.0);
  EXPECT_EQ(options.quality, 100.0);
  EXPECT_EQ(options.sampleRate, 12.0);
  EXPECT_EQ(options.longitude, 0.0);
  EXPECT_EQ(options.latitude, 0.0);
  EXPECT_EQ(options.unitScale, 1.0);
  EXPECT_FALSE(options.debugDump || options.swapWinding || options.yUp || options.generalImport);
}

TEST(ReadSwitches, LettersValuesRepeatsAndTheImportWord) {
  struct Case {
    std::vector<const char*> arguments;
    double quality;
    bool debugDump;
    bool generalImport;
  };
  // None of these lists starts with a path, yet -C80 in first place still gives quality 80: a
  // switch is read wherever it stands.
  const Case cases[] = {
      {{"-c80"}, 100.0, false, false},                 // lower-case c is no switch
      {{"-C80"}, 80.0, false, false},
      {{"-C"}, 0.0, false, false},                     // no value reads 0
      {{"-Cabc"}, 0.0, false, false},
      {{"-C75.9", "-C40"}, 40.0, false, false},        // the later value wins
      {{"-Dxyz"}, 100.0, true, false},                 // anything after a flag letter
      {{"-D", "-d"}, 100.0, true, false},
      {{"-eany-file"}, 100.0, false, true},
      {{"-eANY-File"}, 100.0, false, true},            // A-Z fold
      {{"-eany-files"}, 100.0, false, false},          // the whole word
      {{"-eany-file", "-eother"}, 100.0, false, true},  // a miss takes no match back
      {{"-e"}, 100.0, false, false},
      {{"-", "--help", "-9"}, 100.0, false, false},
  };
  for (const Case& c : cases) {
    const ConverterOptions options = Switches(c.arguments);
    EXPECT_EQ(options.quality, c.quality) << c.arguments[0];
    EXPECT_EQ(options.debugDump, c.debugDump) << c.arguments[0];
    EXPECT_EQ(options.generalImport, c.generalImport) << c.arguments[0];
  }
  // Only the first dash marks a switch. In -N-105.2 everything after the N is the value, sign
  // included, so the longitude is -105.2.
  const ConverterOptions all = Switches({"-A30", "-F", "-M24.5", "-N-105.2", "-T40", "-U0.0254", "-Y"});
  EXPECT_EQ(all.creaseAngle, 30.0);
  EXPECT_TRUE(all.swapWinding);
  EXPECT_EQ(all.sampleRate, 24.5);
  EXPECT_EQ(all.longitude, -105.2);
  EXPECT_EQ(all.latitude, 40.0);
  EXPECT_EQ(all.unitScale, 0.0254);
  EXPECT_TRUE(all.yUp);
  // NaN compares unequal even to itself, so EXPECT_EQ could not check this value.
  EXPECT_TRUE(std::isnan(Switches({"-Cnan"}).quality));
}

// Each argument gets at most one line, naming it; the values read stay the
// runtime's reading.
TEST(ReadSwitches, ReportsWhatReadsOtherwiseAndRefusesWhatWouldWriteAWrongFile) {
  struct Case {
    std::vector<const char*> arguments;
    std::vector<std::string> warnings;  // each a piece of its line, in order
    std::vector<std::string> refusals;
  };
  // Warnings follow the order of the arguments, while refusals follow the switch letters: -U-1
  // comes first in its list but is refused last, after A, M, N and T. Refusals look at the final
  // value only. With -Uinf then -Ux, the x reads as 0, so -Ux is both warned of and refused and
  // -Uinf goes unmentioned. The limits themselves pass: -T-90 and -N180 give no line.
  const Case cases[] = {
      {{"in.brx", "out.w3d", "-C80", "-D", "-eany-file", "-T-90", "-N180", "-U0.5"}, {}, {}},
      {{"in.brx", "-Q"}, {"unknown switch -Q is ignored"}, {}},
      {{"in.brx", "-c80", "-", "-9"}, {"-c80 is ignored (switch letters count their case: -C80?)", "switch - is", "-9"}, {}},
      {{"in.brx", "-Cx", "-Aabc", "-M12x", "-C"},
       {"-Cx: \"x\" is not a number: read as 0", "-Aabc: \"abc\"", "\"12x\" is not a number: read as 12",
        "-C has no number"},
       {}},
      {{"in.brx", "-eany", "-eanyfile"}, {"-eany is not -eany-file", "-eanyfile is not"}, {}},
      {{"in.brx", "out.w3d", "third", "-D", "fourth"}, {"\"third\" is ignored", "\"fourth\""}, {}},
      {{"-D", "in.brx"}, {"\"in.brx\" is ignored"}, {}},  // the first argument is taken as the input
      {{"in.brx", "-h", "-help", "--help"}, {"-h is ignored", "-help is", "--help is"}, {}},
      {{"in.brx", "-U0", "-U2"}, {}, {}},  // the later value is the one checked
      {{"in.brx", "-U0"}, {}, {"-U0 is refused"}},
      {{"in.brx", "-U-1", "-T90.01", "-N-180.5", "-Anan", "-Minf"},
       {},
       {"-Anan is refused", "-Minf is refused", "-N-180.5 is refused", "-T90.01 is refused", "-U-1 is refused"}},
      {{"in.brx", "-Tnan", "-Uinf", "-Ux"},
       {"-Ux: \"x\" is not a number"},
       {"-Tnan is refused", "-Ux is refused"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + std::string(" ") + c.arguments.back());
    std::vector<const char*> arguments = c.arguments;
    arguments.insert(arguments.begin(), "w3dconv");
    SwitchReport report;
    const ConverterOptions options = ReadSwitches(arguments, &report);
    // Asking for a report must not change what is read. A row with -Cnan would fail here, as NaN
    // equals nothing.
    EXPECT_EQ(options.quality, ReadSwitches(arguments).quality);
    // The sizes are asserted first because the loop indexes both lists by the same i.
    ASSERT_EQ(report.warnings.size(), c.warnings.size()) << testing::PrintToString(report.warnings);
    for (std::size_t i = 0; i < c.warnings.size(); ++i) {
      EXPECT_NE(report.warnings[i].find(c.warnings[i]), std::string::npos) << report.warnings[i];
    }
    ASSERT_EQ(report.refusals.size(), c.refusals.size()) << testing::PrintToString(report.refusals);
    for (std::size_t i = 0; i < c.refusals.size(); ++i) {
      EXPECT_NE(report.refusals[i].find(c.refusals[i]), std::string::npos) << report.refusals[i];
    }
  }
}

TEST(CountPathArguments, CountsEveryArgumentThatIsNoSwitchProgramIncluded) {
  // The program name counts as 1, so a run with switches alone gives 1. Two paths and a -D give 1
  // + 2 = 3, wherever the -D stands.
  const std::pair<std::vector<const char*>, int> cases[] = {
      {{"w3dconv"}, 1},
      {{"w3dconv", "-D"}, 1},
      {{"w3dconv", "scene.brx"}, 2},
      {{"w3dconv", "scene.brx", "-C50"}, 2},
      {{"w3dconv", "scene.brx", "out.w3d", "-D"}, 3},
      {{"w3dconv", "-D", "scene.brx", "out.w3d"}, 3},  // paths are still taken by position
      {{"w3dconv", "a", "b", "c"}, 4},
  };
  for (const auto& [arguments, count] : cases) EXPECT_EQ(CountPathArguments(arguments), count);
}

TEST(ApplyBuilderOptions, CopiesTheSixBuilderValues) {
  ConverterOptions options;
  // The four numbers differ from one another and from the option defaults, so a swapped latitude
  // and longitude or a value left uncopied in the options shows up.
  options.quality = 42.5;
  options.debugDump = true;
  options.latitude = 1.5;
  options.longitude = 2.5;
  options.unitScale = 3.5;
  options.yUp = true;
  SceneBuilder builder;
  ApplyBuilderOptions(options, builder);
  EXPECT_EQ(builder.quality, 42.5);
  EXPECT_TRUE(builder.debugDump);
  EXPECT_EQ(builder.latitude, 1.5);
  EXPECT_EQ(builder.longitude, 2.5);
  EXPECT_EQ(builder.unitScale, 3.5);
  EXPECT_TRUE(builder.yUp);
}

}  // namespace
