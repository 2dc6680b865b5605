// w3dconv: converts a 3D scene into a W3D file or a KMZ package.

#include <cstdio>

#include "ComponentRegistry.h"

namespace {

constexpr const char* kUsage =
    "usage: w3dconv <input> [<output>] [-A<angle>] [-C<quality>] [-D] [-F] [-M<rate>] "
    "[-N<longitude>] [-T<latitude>] [-U<scale>] [-Y] [-e<word>]\n";

}  // namespace

int main(int argc, char** argv) {
  (void)argv;
  int exitCode = -1;
  if (argc < 2) {
    std::fputs(kUsage, stderr);
  } else {
    std::fputs("w3dconv: no converter is available for this input\n", stderr);
  }
  ComponentRegistry::Shutdown();
  return exitCode;
}
