#include "ConverterProgram.h"

#include <FreeImage.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>

#include "AnyCaseFile.h"
#include "ComponentRegistry.h"
#include "KmzUnpacker.h"
#include "PathParts.h"
#include "ProblemLines.h"
#include "PlatformFiles.h"
#include "PlatformMessages.h"
#include "PlatformText.h"
#include "ResultWords.h"
#include "TextSearch.h"
#include "WorkingFolders.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: w3dconv <input> [<output>] [-A<angle>] [-C<quality>] [-D] [-F] [-M<rate>] "
    "[-N<longitude>] [-T<latitude>] [-U<scale>] [-Y] [-e<word>]\n";

constexpr const char* kHelp =
    "Converts a BRX, KTQ, KML or KMZ scene into a W3D file, or into a KMZ package when\n"
    "the output's extension begins with K. With -eany-file, inputs of any other\n"
    "extension go to the general importer.\n"
    "  <output>        default: the input with the extension .w3d\n"
    "  -A<degrees>     crease angle (60)\n"
    "  -C<quality>     texture JPEG quality, 0 to 100 (100)\n"
    "  -D              also write <output>.DebugInfo.txt, a dump of the scene\n"
    "  -F              reverse the winding of imported triangles\n"
    "  -M<rate>        animation samples per second of imported scenes (12)\n"
    "  -N<longitude> -T<latitude> -U<metres per unit> -Y (Y up): KMZ output placement\n"
    "  -e<word>        general import: -eany-file\n"
    "Paths come first, switches after them. Without paths, loader.cfg beside the program\n"
    "names the input (first line) and the output (second line).\n"
    "Exit code 0 on success, 255 on failure.\n";

constexpr const char* kLoaderConfig = "loader.cfg";

using platform::Printable;
constexpr auto& Say = platform::ReportProblem;

// What the engine and the builder refuse or change, said the same way
// (after the converter's lines so far).
void SayProblem(const char* line) {
  std::fflush(stdout);
  Say(line);
}

// FreeImage, the engine's problem lines, the scratch folder, the registry and
// the current folder, put back in order whatever way the run ends.
class ProgramScope {
 public:
  ProgramScope() : m_folder(platform::CurrentFolder()) {
    FreeImage_Initialise(FALSE);
    SetProblemLineReceiver(SayProblem);
  }
  ~ProgramScope() {
    SetProblemLineReceiver(nullptr);
    DeleteScratchFolder();
    ComponentRegistry::Shutdown();
    FreeImage_DeInitialise();
    if (m_folder) platform::SetCurrentFolder(*m_folder);
  }
  ProgramScope(const ProgramScope&) = delete;
  ProgramScope& operator=(const ProgramScope&) = delete;

 private:
  std::optional<fs::path> m_folder;
};

struct Paths {
  std::string inputAsGiven;
  std::string input;   // absolute
  std::string output;  // absolute
};

// Reasons a path is refused, or empty.
std::string TooLong(const std::string& path, const char* what) {
  if (path.size() <= kMaxPathLength) return std::string();
  return std::string(what) + " is longer than " + std::to_string(kMaxPathLength) + " characters";
}

// `path` against `base` unless it is absolute.
std::string Absolute(const std::string& path, const fs::path& base) {
  return fs::path(path).is_absolute() ? path : (base / path).string();
}

// The input and output from their texts (the output may be empty: the
// default name), resolved against `base`. Empty `problem` and no paths: no
// input was named.
std::optional<Paths> MakePaths(const std::string& input, std::string output, const fs::path& base,
                               std::string& problem) {
  problem = TooLong(input, "the input path");
  if (problem.empty()) problem = TooLong(output, "the output path");
  if (!problem.empty() || input.empty()) return std::nullopt;
  if (output.empty()) output = MakeDefaultOutputName(input);
  Paths paths{input, Absolute(input, base), Absolute(output, base)};
  problem = TooLong(output, "the default output path");
  if (problem.empty()) problem = TooLong(paths.input, "the input path made absolute");
  if (problem.empty()) problem = TooLong(paths.output, "the output path made absolute");
  if (!problem.empty()) return std::nullopt;
  return paths;
}

// The first two path arguments; the output is the default name when only
// one was given.
std::optional<Paths> PathsFromArguments(std::span<const char* const> arguments, int count, std::string& problem) {
  const std::optional<fs::path> user = platform::CurrentFolder();
  if (!user) {
    problem = "cannot read the current folder";
    return std::nullopt;
  }
  const std::string input = arguments.size() > 1 ? arguments[1] : "";
  const std::string output = count >= 3 && arguments.size() > 2 ? arguments[2] : "";
  return MakePaths(input, output, *user, problem);
}

// One line of the file without its line end ("\n" or "\r\n").
bool ReadLine(std::istream& file, std::string& line) {
  if (!std::getline(file, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// The input (first line) and output (second line) of "loader.cfg" in the
// program folder, relative paths resolved there. `noInput` when the file is
// missing or names no input (the usage goes before the problem then).
std::optional<Paths> PathsFromLoaderConfig(std::string& problem, bool& noInput) {
  problem.clear();
  const std::optional<fs::path> folder = platform::ProgramFolder();
  if (!folder) return std::nullopt;
  const fs::path config = *folder / kLoaderConfig;
  std::ifstream file(config, std::ios::binary);
  std::string input;
  std::string output;
  noInput = true;
  if (!file) {
    problem = "no loader.cfg beside the program: looked for " + Printable(config.string());
    return std::nullopt;
  }
  ReadLine(file, input);
  ReadLine(file, output);
  if (input.empty()) {
    problem = "the first line of " + Printable(config.string()) + " names no input";
    return std::nullopt;
  }
  noInput = false;
  return MakePaths(input, output, *folder, problem);
}

// Why the input cannot be converted, or empty.
std::string InputProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "cannot open " + Printable(path) + ": " + std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return Printable(path) + " is a folder, not a scene file";
  if (!S_ISREG(info.st_mode)) return Printable(path) + " is not a regular file";
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    std::fclose(file);
  } else {
    return "cannot open " + Printable(path) + ": " + std::strerror(errno);
  }
  if (info.st_size == 0) return Printable(path) + " is empty";
  return std::string();
}

// Why the output may not be written, or empty: an existing output that is
// the input file itself (the same device and inode, so also through a hard
// or symbolic link) would be overwritten by what is read from it.
std::string OutputProblem(const std::string& input, const std::string& output) {
  struct stat in {};
  struct stat out {};
  if (::stat(output.c_str(), &out) != 0 || ::stat(input.c_str(), &in) != 0) return std::string();
  if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return std::string();
  return "the output " + Printable(output) + " is the input " + Printable(input) + ": nothing converted";
}

// The extension as the lines name it.
std::string ExtensionWords(const std::string& path, const std::string& extension) {
  if (path.find('.') == std::string::npos) return "input without an extension";
  return "\"" + Printable(extension) + "\" input";
}

// The slot for the input's extension: the table's, else the general
// importer's (only with -e and a nonempty extension); null when none.
const ConverterSlot* PickSlot(const std::string& extension, const ConverterOptions& options,
                              const ConverterTable& table) {
  for (const ConverterSlot& slot : table.byExtension) {
    if (CompareNoCase(extension.c_str(), slot.extension) == 0) return &slot;
  }
  if (!extension.empty() && options.generalImport) return &table.generalImport;
  return nullptr;
}

// Unpacks the archive into the scratch folder; the path of its "doc.kml".
std::optional<std::string> UnpackInput(const std::string& archive) {
  const std::optional<fs::path> scratch = ScratchFolder();
  if (!scratch) {
    Say("cannot make a scratch folder in " + ScratchFolderFailure());
    return std::nullopt;
  }
  const KmzUnpackResult unpacked = UnpackKmz(archive, *scratch);
  for (const std::string& name : unpacked.skipped) {
    Say("left out the unsafe entry \"" + Printable(name) + "\" of " + Printable(archive));
  }
  if (!unpacked.ok) {
    Say("cannot unpack " + Printable(archive) + ": " + unpacked.reason);
    return std::nullopt;
  }
  // Archives made where case does not count name it in any case.
  const std::optional<fs::path> found = FindFileAnyCase("doc.kml", *scratch);
  std::string document = (found ? *found : *scratch / "doc.kml").string();
  const std::string problem = TooLong(document, "the scratch folder's path");
  if (!problem.empty()) {
    Say(problem);
    return std::nullopt;
  }
  return document;
}

// The line for an input no converter takes; it points to the switch when the
// general importer would read the file.
std::string NoConverter(const std::string& path, const std::string& words, const ConverterSlot& general) {
  std::string line = "no converter for " + words + ": " + Printable(path);
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || !general.reads || !general.reads(path)) return line;
  std::string extension = path.substr(dot);
  for (char& c : extension) c = platform::AsciiLower(c);
  return line + "; use -e" + kGeneralImportWord + " to read " + Printable(extension) +
         " files through the general importer";
}

// Tells the switch warnings; false (after telling why) when a value is
// refused.
bool SwitchesAccepted(const SwitchReport& report) {
  for (const std::string& line : report.warnings) Say(line);
  for (const std::string& line : report.refusals) Say(line);
  return report.refusals.empty();
}

int Convert(std::span<const char* const> arguments, const ConverterTable& table) {
  SwitchReport report;
  const ConverterOptions options = ReadSwitches(arguments, &report);
  if (!SwitchesAccepted(report)) return -1;
  const int count = CountPathArguments(arguments);
  std::string problem;
  bool noInput = false;
  std::optional<Paths> paths;
  if (count >= 2) paths = PathsFromArguments(arguments, count, problem);
  EnterProgramFolder();
  if (count < 2) paths = PathsFromLoaderConfig(problem, noInput);
  if (!paths) {
    if (problem.empty() || noInput) std::fputs(kUsage, stderr);
    if (!problem.empty()) Say(problem);
    return -1;
  }
  problem = InputProblem(paths->input);
  if (problem.empty()) problem = OutputProblem(paths->input, paths->output);
  if (problem.empty() && options.debugDump) problem = OutputProblem(paths->input, paths->output + ".DebugInfo.txt");
  if (!problem.empty()) {
    Say(problem);
    return -1;
  }
  const std::string extension = GetUpperExtension(paths->inputAsGiven);
  const ConverterSlot* slot = PickSlot(extension, options, table);
  const std::string words = ExtensionWords(paths->inputAsGiven, extension);
  if (!slot) {
    Say(NoConverter(paths->inputAsGiven, words, table.generalImport));
    return -1;
  }
  Conversion conversion{paths->input, paths->output, options};
  if (slot->unpacksKmz) {
    const std::optional<std::string> document = UnpackInput(paths->input);
    if (!document) return -1;
    conversion.input = *document;
  }
  const IFXRESULT result = slot->run(conversion);
  if (IFXSUCCESS(result)) return 0;
  Say("converting " + Printable(paths->input) + " failed with result " + ResultCodeText(result));
  return -1;
}

}  // namespace

int RunConverterProgram(std::span<const char* const> arguments, const ConverterTable& table) {
  if (arguments.size() == 2 && IsHelpSwitch(arguments[1])) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  try {
    ProgramScope scope;
    return Convert(arguments, table);
  } catch (const std::bad_alloc&) {
    // Told without building a text: there may be no memory for one.
    Say("stopped: out of memory");
    return -1;
  } catch (const std::exception& error) {
    Say(std::string("stopped: ") + error.what());
    return -1;
  }
}
