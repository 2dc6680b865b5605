#include "CommandLine.h"

#include <cstdlib>

#include "SceneBuilder.h"
#include "TextSearch.h"

ConverterOptions ReadSwitches(std::span<const char* const> arguments) {
  ConverterOptions options;
  for (const char* argument : arguments) {
    if (!argument || argument[0] != '-') continue;
    const char* value = argument[1] != '\0' ? argument + 2 : argument + 1;
    switch (argument[1]) {
      case 'A': options.creaseAngle = std::atof(value); break;
      case 'C': options.quality = std::atof(value); break;
      case 'D': options.debugDump = true; break;
      case 'F': options.swapWinding = true; break;
      case 'M': options.sampleRate = std::atof(value); break;
      case 'N': options.longitude = std::atof(value); break;
      case 'T': options.latitude = std::atof(value); break;
      case 'U': options.unitScale = std::atof(value); break;
      case 'Y': options.yUp = true; break;
      case 'e':
        if (CompareNoCase(value, kGeneralImportWord) == 0) options.generalImport = true;
        break;
      default: break;
    }
  }
  return options;
}

int CountPathArguments(std::span<const char* const> arguments) {
  int count = 0;
  for (const char* argument : arguments) {
    if (argument && argument[0] != '-') ++count;
  }
  return count;
}

void ApplyBuilderOptions(const ConverterOptions& options, SceneBuilder& builder) {
  builder.quality = options.quality;
  builder.debugDump = options.debugDump;
  builder.latitude = options.latitude;
  builder.longitude = options.longitude;
  builder.unitScale = options.unitScale;
  builder.yUp = options.yUp;
}
