#pragma once
// The program's own lines for the user: one line per problem on standard
// error, "w3dconv: " first. Standard output (the converters' console lines)
// is flushed before each, so the two streams read in order on a terminal.

#include <string>
#include <string_view>

namespace platform {

// "w3dconv: <line>\n" on standard error.
void ReportProblem(std::string_view line);

// The text with control bytes shown as '?', for lines that name paths and
// names taken from files or the command line.
std::string Printable(std::string_view text);

// "cannot write <path>: <the system's words for error>"; without the words
// when error is 0 (the system gave no reason).
std::string CannotWrite(std::string_view path, int error);

// "<count> <one>" or "<count> <many>", as the count asks ("1 line", "2 lines").
std::string Counted(unsigned long long count, std::string_view one, std::string_view many);

// A number in the shortest of plain and exponent form, six digits ("0.1",
// "1.77778", "1e+10").
std::string ShortNumber(double value);

}  // namespace platform
