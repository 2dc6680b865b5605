#pragma once
// The command line: switches wherever they stand, paths by position.

#include <span>
#include <string>
#include <vector>

// The switch values handed to the converters, with their defaults.
struct ConverterOptions {
  double creaseAngle = 60.0;   // -A<degrees>
  double quality = 100.0;      // -C<quality>
  bool debugDump = false;      // -D
  bool swapWinding = false;    // -F
  double sampleRate = 12.0;    // -M<rate>
  double longitude = 0.0;      // -N<degrees>
  double latitude = 0.0;       // -T<degrees>
  double unitScale = 1.0;      // -U<metres>
  bool yUp = false;            // -Y
  bool generalImport = false;  // -e<word> with the general-import word
};

// The word that -e must carry (compared without regard to the case of A-Z).
inline constexpr const char* kGeneralImportWord = "any-file";

// What the command line holds that the user should hear of: a warning for
// each argument that does nothing or reads otherwise than it looks (an
// unknown switch, a value that is not wholly a number, another -e word, a
// path beyond the two that are read, "-h" among other arguments), and a
// refusal for each value that would write a wrong file (-U not above 0,
// -T outside -90..90, -N outside -180..180, a value that is not finite).
struct SwitchReport {
  std::vector<std::string> warnings;
  std::vector<std::string> refusals;
};

// Reads every argument that begins with '-' (the program path included): its
// second character picks the switch (case counts), the rest is the value.
// Numbers read as the runtime's atof (no number: 0); flags ignore the rest;
// an unknown letter does nothing; a later value wins; a set flag stays set.
// With a report, fills it (warnings never change what is read).
ConverterOptions ReadSwitches(std::span<const char* const> arguments, SwitchReport* report = nullptr);

// "-h", "-help" or "--help".
bool IsHelpSwitch(const char* argument);

// The arguments that do not begin with '-', the program path included.
int CountPathArguments(std::span<const char* const> arguments);

class SceneBuilder;
// Copies -C, -D, -T, -N, -U and -Y into the builder.
void ApplyBuilderOptions(const ConverterOptions& options, SceneBuilder& builder);
