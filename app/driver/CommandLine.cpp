/*
 * Turns the argument list into option values and, when a report is passed, into lines for the
 * user. ReadSwitches walks the arguments once, storing values as it meets them and noting which
 * argument last set a number. Unread paths and value ranges are looked at after that walk, so they
 * are judged on the final state. Without a report the same options come back, but no range is
 * checked. ApplyBuilderOptions then copies part of them into a builder.
 */
#include "CommandLine.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "PlatformMessages.h"
#include "SceneBuilder.h"
#include "TextSearch.h"

namespace {

// The letters of number switches, in the order their refusals are told.
constexpr char kNumberLetters[] = "ACMNTU";

std::string Shown(const char* argument) { return platform::Printable(argument); }

// The value as atof reads it; a warning when the text is not wholly a number.
double ReadNumber(const char* argument, const char* value, std::vector<std::string>* warnings) {
  const double number = std::atof(value);
  if (!warnings) return number;
  char* end = nullptr;
  // Parsed a second time for the end pointer: "12abc" gives 12 and stops at 'a', so it is warned
  // about and still read as 12.
  std::strtod(value, &end);
  // Tested first because an empty value also leaves `end` at `value`.
  if (*value == '\0') {
    warnings->push_back(Shown(argument) + " has no number after its letter: read as 0");
  } else if (end == value || *end != '\0') {
    warnings->push_back(Shown(argument) + ": \"" + Shown(value) + "\" is not a number: read as " +
                        platform::ShortNumber(number));
  }
  return number;
}

// The warning for an argument that selects no switch.
std::string UnknownSwitch(const char* argument) {
  if (IsHelpSwitch(argument)) return Shown(argument) + " is ignored: it prints the usage only when it stands alone";
  const char letter = argument[1];
  // strchr also finds the terminating zero, so a lone "-" must be kept out. 'e' is missing from
  // the list because lower case is its valid form.
  if (letter != '\0' && std::strchr("acdfmntuy", letter) != nullptr) {
    std::string meant = Shown(argument);
    meant[1] = static_cast<char>(letter - 'a' + 'A');
    return "unknown switch " + Shown(argument) + " is ignored (switch letters count their case: " + meant + "?)";
  }
  return "unknown switch " + Shown(argument) + " is ignored";
}

// The refusals of the final values; `given[letter]` is the argument that
// set the value.
void CheckValues(const ConverterOptions& options, const char* const* given, std::vector<std::string>& refusals) {
  // `given` is null for a switch that did not appear, so the default of each value checked here
  // must pass its rule; otherwise Shown would get a null pointer.
  auto refuse = [&](char letter, bool fits, const char* rule) {
    if (!fits) refusals.push_back(Shown(given[static_cast<unsigned char>(letter)]) + " is refused: " + rule);
  };
  refuse('A', std::isfinite(options.creaseAngle), "the crease angle (-A) must be a finite number");
  refuse('M', std::isfinite(options.sampleRate), "the sample rate (-M) must be a finite number");
  // A NaN fails both comparisons and is refused without a test of its own.
  refuse('N', options.longitude >= -180.0 && options.longitude <= 180.0,
         "the longitude (-N) must lie between -180 and 180");
  refuse('T', options.latitude >= -90.0 && options.latitude <= 90.0, "the latitude (-T) must lie between -90 and 90");
  refuse('U', options.unitScale > 0.0 && std::isfinite(options.unitScale),
         "the unit (-U) must be a finite number of metres above 0");
}

// Path arguments beyond those taken: with three or more path arguments
// (the program path counted) arguments 1 and 2 are the paths, with two
// argument 1; any other argument that is no switch is read by nothing.
void WarnUnreadPaths(std::span<const char* const> arguments, std::vector<std::string>& warnings) {
  const int count = CountPathArguments(arguments);
  // For `prog -D a.ktq` the count is 2 and `taken` is 1, so the loop starts at index 2 and reports
  // a.ktq, which stands after a switch.
  const std::size_t taken = count >= 3 ? 2 : (count == 2 ? 1 : 0);
  for (std::size_t i = taken + 1; i < arguments.size(); ++i) {
    if (arguments[i] && arguments[i][0] != '-') {
      warnings.push_back("the path \"" + Shown(arguments[i]) + "\"" +
                         " is ignored: only an input and an output are read, both before the switches");
    }
  }
}

}  // namespace

bool IsHelpSwitch(const char* argument) {
  return argument && (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "-help") == 0 ||
                      std::strcmp(argument, "--help") == 0);
}

ConverterOptions ReadSwitches(std::span<const char* const> arguments, SwitchReport* report) {
  ConverterOptions options;
  // Indexed by the characters of kNumberLetters, which are all ASCII and so below 128.
  const char* given[128] = {};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const char* argument = arguments[i];
    if (!argument || argument[0] != '-') continue;
    // The program path is read as the others, but never warned about.
    std::vector<std::string>* warnings = report && i > 0 ? &report->warnings : nullptr;
    // A lone "-" ends after one character; skipping two would step past its terminator, so its
    // value is the empty string.
    const char* value = argument[1] != '\0' ? argument + 2 : argument + 1;
    const char letter = argument[1];
    if (letter != '\0' && std::strchr(kNumberLetters, letter) != nullptr) {
      // A repeated switch overwrites the entry, so a refusal quotes the argument whose value
      // stands.
      given[static_cast<unsigned char>(letter)] = argument;
    }
    switch (letter) {
      case 'A': options.creaseAngle = ReadNumber(argument, value, warnings); break;
      case 'C': options.quality = ReadNumber(argument, value, warnings); break;
      case 'D': options.debugDump = true; break;
      case 'F': options.swapWinding = true; break;
      case 'M': options.sampleRate = ReadNumber(argument, value, warnings); break;
      case 'N': options.longitude = ReadNumber(argument, value, warnings); break;
      case 'T': options.latitude = ReadNumber(argument, value, warnings); break;
      case 'U': options.unitScale = ReadNumber(argument, value, warnings); break;
      case 'Y': options.yUp = true; break;
      case 'e':
        // Another word leaves the flag as it is, so an earlier match is not undone.
        if (CompareNoCase(value, kGeneralImportWord) == 0) {
          options.generalImport = true;
        } else if (warnings) {
          warnings->push_back(Shown(argument) + " is not -e" + kGeneralImportWord + ": it does not turn on the general importer");
        }
        break;
      default:
        if (warnings) warnings->push_back(UnknownSwitch(argument));
        break;
    }
  }
  // Done after the loop because a later switch may replace a bad value: `-U0 -U2` ends at 2 and is
  // not refused.
  if (report) {
    WarnUnreadPaths(arguments, report->warnings);
    CheckValues(options, given, report->refusals);
  }
  return options;
}

int CountPathArguments(std::span<const char* const> arguments) {
  int count = 0;
  for (const char* argument : arguments) {
    // An empty argument counts as a path, its first character being the terminator.
    // WarnUnreadPaths uses the same test, and the two must agree.
    if (argument && argument[0] != '-') ++count;
  }
  return count;
}

// The crease angle, winding, sample rate and general-import flag are not copied; they stay in
// `options`.
void ApplyBuilderOptions(const ConverterOptions& options, SceneBuilder& builder) {
  builder.quality = options.quality;
  builder.debugDump = options.debugDump;
  builder.latitude = options.latitude;
  builder.longitude = options.longitude;
  builder.unitScale = options.unitScale;
  builder.yUp = options.yUp;
}
