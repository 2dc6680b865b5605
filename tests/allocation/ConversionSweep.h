#pragma once
// A text-scene conversion run once per allocation, with that allocation
// failing: the loop the sweeps share. Each run's result goes to the sweep's
// own check while its output is still in place.

#include <functional>
#include <string>

namespace allocation_sweep {

// The program's arguments, made before any allocation is counted.
struct Arguments {
  std::string input;
  std::string output;
  const char* list[3] = {"w3dconv", input.c_str(), output.c_str()};
};

// One conversion through the BRX and KTQ readers, the progressive-mesh
// author's shared tie-breaking cursor started where a process starts it.
int Convert(const Arguments& arguments);

// How many allocations one conversion without failures asks for; -1 when
// that conversion fails.
long CountRequests(const Arguments& arguments);

struct FailedRun {
  int exitCode = 0;
  bool escaped = false;  // an exception left the program
  std::string lines;     // standard error
};

// Converts once for every `stride`-th of `requests` allocations failing,
// hands each run to `check` and removes the output after it; the number of
// runs that failed.
long FailEach(const Arguments& arguments, long requests, long stride, const std::function<void(const FailedRun&)>& check);

}  // namespace allocation_sweep
