#pragma once
// Runs a piece of work in a child process and measures it from outside: the
// whole-conversion benchmarks time the built program this way.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <system_error>

#include "PlatformFiles.h"

namespace child_run {

struct ChildRun {
  int status = -1;
  double seconds = 0.0;
  long peakKilobytes = 0;
};

// Runs `work` in a child process; its exit status, wall time and peak
// resident set.
inline ChildRun InChild(const std::function<int()>& work) {
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) _exit(work());
  if (child < 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}

// A benchmark's main: `measure` runs in the folder named on the command line,
// else in a fresh scratch folder removed afterwards.
inline int InScratchFolder(int argc, char** argv, const std::function<int(const std::filesystem::path&)>& measure) {
  namespace fs = std::filesystem;
  if (argc == 2) {
    fs::create_directories(argv[1]);
    return measure(argv[1]);
  }
  const auto temp = platform::TempFolder();
  const auto folder = temp ? platform::CreateUniqueFolder(*temp, "w3dconv-bench-") : std::nullopt;
  if (!folder) return 1;
  const int status = measure(*folder);
  std::error_code ignored;
  fs::remove_all(*folder, ignored);
  return status;
}

}  // namespace child_run
