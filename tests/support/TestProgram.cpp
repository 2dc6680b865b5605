#include "TestProgram.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>

ProgramRun RunW3dconv(const std::string& arguments) {
  const char* program = std::getenv("W3DCONV");
  if (!program) {
    ADD_FAILURE() << "W3DCONV is not set";
    return ProgramRun();
  }
  return RunProgram(program, arguments);
}

ProgramRun RunProgram(const std::string& program, const std::string& arguments) {
  ProgramRun run;
  const std::string command = std::string("'") + program + "' " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 256> chunk{};
  while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) run.output.append(chunk.data(), n);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}
