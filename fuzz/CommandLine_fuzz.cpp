// The program around the converters on any command line and any
// "loader.cfg": the bytes are up to eight arguments separated by NUL bytes,
// then, after a 0xFF byte, the text of "loader.cfg" (written beside this
// program, which is why it lives in a folder of its own). The converters are
// stand-ins that check what they are handed: absolute paths within the
// length limit, the input an existing regular file. The run's current folder
// is a private folder holding a few inputs the arguments may name.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "ConverterProgram.h"
#include "FuzzKit.h"
#include "PlatformFiles.h"

namespace fs = std::filesystem;

namespace {

IFXRESULT CheckConversion(const Conversion& conversion) {
  for (const std::string* path : {&conversion.input, &conversion.output}) {
    if (path->empty() || path->front() != '/' || path->size() > kMaxPathLength) std::abort();
  }
  std::error_code error;
  if (!fs::is_regular_file(conversion.input, error)) std::abort();
  return conversion.options.debugDump ? IFX_E_GENERAL : IFX_SUCCESS;
}

constexpr ConverterSlot kSlots[] = {
    {"BRX", "the BRX reader", CheckConversion},
    {"KTQ", "the KTQ reader", CheckConversion},
    {"KMZ", "the KML reader", CheckConversion, true},
    {"KML", "the KML reader", CheckConversion},
};
constexpr ConverterTable kTable{kSlots, {"", "the general importer", CheckConversion}};

// A stored ZIP archive holding "doc.kml".
constexpr std::uint8_t kSmallKmz[] = {
    0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x50, 0x4a, 0xc5, 0x94, 0x2f,
    0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x64, 0x6f, 0x63, 0x2e, 0x6b, 0x6d,
    0x6c, 0x6b, 0x6d, 0x6c, 0x50, 0x4b, 0x01, 0x02, 0x14, 0x03, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x21, 0x50, 0x4a, 0xc5, 0x94, 0x2f, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x64, 0x6f, 0x63, 0x2e,
    0x6b, 0x6d, 0x6c, 0x50, 0x4b, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x35, 0x00, 0x00,
    0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path config = *platform::ProgramFolder() / "loader.cfg";
  fuzz::PrivateFolder folder;
  fuzz::WriteFile(folder / "a.brx", "brxfile { 1 2 }");
  fuzz::WriteFile(folder / "b.ktq", "ktqfile");
  fuzz::WriteFile(folder / "c.kmz", std::span(kSmallKmz, sizeof kSmallKmz));
  fuzz::WriteFile(folder / "d.obj", "v 0 0 0");
  fs::create_directory(folder / "e.brx");
  platform::SetCurrentFolder(folder.Path());

  std::vector<std::string> words{"w3dconv"};
  std::size_t i = 0;
  for (; i < size && data[i] != 0xFF && words.size() < 9; ++i) {
    if (data[i] == 0) words.emplace_back();
    else if (words.size() == 1) words.emplace_back(1, static_cast<char>(data[i]));
    else words.back() += static_cast<char>(data[i]);
  }
  const bool hasConfig = i < size && data[i] == 0xFF;
  if (hasConfig) fuzz::WriteFile(config, std::span(data + i + 1, size - i - 1));
  std::vector<const char*> arguments;
  for (const std::string& word : words) arguments.push_back(word.c_str());
  RunConverterProgram(arguments, kTable);
  if (hasConfig) fs::remove(config);
  return 0;
}
