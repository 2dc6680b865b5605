// w3dconv: converts a 3D scene into a W3D file or a KMZ package.

#include <span>

#include "BRXConverter.h"
#include "ConverterProgram.h"
#include "FbxConversion.h"
#include "KTQConverter.h"
#include "KmlConversion.h"

namespace {

// The converters by input extension.
constexpr ConverterSlot kConverters[] = {
    {"BRX", "the BRX reader", RunBRXConversion},
    {"KTQ", "the KTQ reader", RunKTQConversion},
    {"KMZ", "the KML reader", RunKmzConversion, true},
    {"KML", "the KML reader", RunKmlConversion},
};

constexpr ConverterTable kTable{kConverters, {"", "the general importer", RunFbxConversion, false, GeneralImporterReads}};

}  // namespace

int main(int argc, char** argv) {
  return RunConverterProgram(std::span<const char* const>(argv, static_cast<std::size_t>(argc)), kTable);
}
