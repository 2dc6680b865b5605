#include <gtest/gtest.h>

#include "TestProgram.h"

namespace {

TEST(CommandLine, NoInputPrintsUsageAndFails) {
  ProgramRun run = RunW3dconv("");
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_NE(run.output.find("usage: w3dconv"), std::string::npos);
}

}  // namespace
