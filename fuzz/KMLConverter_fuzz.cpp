// The KML reader on any bytes, as the program runs it: the bytes up to a
// line "#dae" are the KML document, the rest the COLLADA document
// "model.dae" beside it (a line "#kmz" instead: the same, read as an
// unpacked archive's "doc.kml", nothing outside the folder opened; no such
// line: the whole input is the KML document). The private folder also holds
// a small picture ("t.tga") an image may name. A conversion that succeeds
// leaves a W3D file that reads back whole (W3dReadBack); one that fails
// leaves none.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzKit.h"
#include "KmlConversion.h"
#include "TextScenePicture.h"
#include "W3dReadBack.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kColladaLine = "\n#dae\n";
constexpr std::string_view kArchiveLine = "\n#kmz\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view kml = input, collada;
  bool archive = false;
  const std::size_t colladaAt = input.find(kColladaLine), archiveAt = input.find(kArchiveLine);
  const std::size_t split = std::min(colladaAt, archiveAt);
  if (split != std::string_view::npos) {
    archive = split == archiveAt;
    kml = input.substr(0, split);
    collada = input.substr(split + kColladaLine.size());
  }

  fuzz::PrivateFolder folder;
  const fs::path document = folder / "doc.kml";
  fuzz::WriteFile(document, kml);
  if (split != std::string_view::npos) fuzz::WriteFile(folder / "model.dae", collada);
  fuzz::WriteFile(folder / "t.tga", fuzz::SmallTga());
  Conversion conversion;
  conversion.input = document.string();
  conversion.output = (folder / "doc.w3d").string();
  const IFXRESULT result = archive ? RunKmzConversion(conversion) : RunKmlConversion(conversion);

  std::error_code error;
  const bool written = fs::exists(conversion.output, error);
  if (IFXFAILURE(result) && written) {
    std::fprintf(stderr, "fuzz: a failed conversion left its output\n");
    std::abort();
  }
  if (IFXSUCCESS(result)) {
    const std::string fault = written ? fuzz::ReadBackW3d(conversion.output) : "no file was written";
    if (!fault.empty()) {
      std::fprintf(stderr, "fuzz: %s\n", fault.c_str());
      std::abort();
    }
  }
  return 0;
}
