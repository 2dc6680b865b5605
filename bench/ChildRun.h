#pragma once
// Runs a piece of work in a child process and measures it from outside: the
// whole-conversion benchmarks time the built program this way.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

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

}  // namespace child_run
