#pragma once
// Runs the built w3dconv program the way a user would.

#include <string>

struct ProgramRun {
  int exitCode = -1;   // 0..255, or -1 when the program did not exit normally
  std::string output;  // standard output and standard error, interleaved
  // Filled only by the *Apart runs, which leave `output` empty.
  std::string standardOutput;
  std::string standardError;
};

// `arguments` is passed to the shell as it stands: quote paths yourself.
ProgramRun RunW3dconv(const std::string& arguments);
// The same with another program (a copy of w3dconv, say).
ProgramRun RunProgram(const std::string& program, const std::string& arguments);
// The same with standard output and standard error kept apart.
ProgramRun RunW3dconvApart(const std::string& arguments);
ProgramRun RunProgramApart(const std::string& program, const std::string& arguments);
