/*
 * Runs a converter or another program through the shell and collects its output and exit code. The
 * plain runners merge both streams into output; the Apart runners fill standardOutput and
 * standardError instead.
 */
#include "TestProgram.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const char* Program() {
  const char* program = std::getenv("W3DCONV");
  if (!program) ADD_FAILURE() << "W3DCONV is not set";
  return program;
}

// Runs the shell command; its standard output and exit code.
ProgramRun RunCommand(const std::string& command) {
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  // Reading to the end before pclose keeps the child from blocking on a full pipe.
  std::array<char, 256> chunk{};
  while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) run.output.append(chunk.data(), n);
  const int status = ::pclose(pipe);
  // A child ended by a signal has no exit code, so the field keeps its initial value.
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

}  // namespace

ProgramRun RunW3dconv(const std::string& arguments) {
  const char* program = Program();
  return program ? RunProgram(program, arguments) : ProgramRun();
}

ProgramRun RunProgram(const std::string& program, const std::string& arguments) {
  // Only the program path is quoted; the shell splits and expands the arguments.
  return RunCommand(std::string("'") + program + "' " + arguments + " 2>&1");
}

ProgramRun RunW3dconvApart(const std::string& arguments) {
  const char* program = Program();
  return program ? RunProgramApart(program, arguments) : ProgramRun();
}

ProgramRun RunProgramApart(const std::string& program, const std::string& arguments) {
  char name[] = "/tmp/w3dconv-stderr-XXXXXX";
  const int descriptor = ::mkstemp(name);
  if (descriptor < 0) {
    ADD_FAILURE() << "no file for standard error";
    return ProgramRun();
  }
  ::close(descriptor);
  // popen captures one stream, so standard error goes through a file.
  ProgramRun run = RunCommand(std::string("'") + program + "' " + arguments + " 2>'" + name + "'");
  run.standardOutput = std::move(run.output);
  // A moved-from string has unspecified content, hence the clear.
  run.output.clear();
  std::stringstream errors;
  errors << std::ifstream(name, std::ios::binary).rdbuf();
  run.standardError = errors.str();
  std::filesystem::remove(name);
  return run;
}
