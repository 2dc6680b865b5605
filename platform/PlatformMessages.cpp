/*
 * Builds short message texts and writes finished lines to standard error; ReportProblem doesn't
 * filter control bytes, so callers pass names through Printable first.
 */
#include "PlatformMessages.h"

#include <cstdio>
#include <cstring>

namespace platform {

void ReportProblem(std::string_view line) {
  std::fflush(stdout);
  // The explicit length is needed because a string_view need not end in a null.
  std::fprintf(stderr, "w3dconv: %.*s\n", static_cast<int>(line.size()), line.data());
}

std::string Printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // The cast keeps bytes from 0x80 up, such as UTF-8 letters, from counting as negative and
    // becoming '?'.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

std::string CannotWrite(std::string_view path, int error) {
  std::string line = "cannot write " + Printable(path);
  if (error != 0) line += std::string(": ") + std::strerror(error);
  return line;
}

std::string Counted(unsigned long long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string ShortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace platform
