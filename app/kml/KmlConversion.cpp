/*
 * Copies the conversion's options into a KMLConverter and runs it on the input and output paths;
 * the KML and KMZ entry points differ only in the archive folder, which is absent or the input's
 * parent folder.
 */
#include "KmlConversion.h"

#include <filesystem>
#include <optional>

#include "KMLConverter.h"

namespace {

IFXRESULT Convert(const Conversion& conversion, std::optional<std::filesystem::path> archiveFolder) {
  KMLConverter converter;
  converter.creaseAngle = static_cast<F32>(conversion.options.creaseAngle);
  ApplyBuilderOptions(conversion.options, converter.builder);
  converter.archiveFolder = std::move(archiveFolder);
  return converter.Run(conversion.input, conversion.output);
}

}  // namespace

IFXRESULT RunKmlConversion(const Conversion& conversion) { return Convert(conversion, std::nullopt); }

IFXRESULT RunKmzConversion(const Conversion& conversion) {
  return Convert(conversion, std::filesystem::path(conversion.input).parent_path());
}
