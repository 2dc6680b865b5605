// The KTQ reader on any bytes, as the program runs it on a file, with the
// stand-ins of FuzzSceneTarget for the engine parts still missing. The
// private folder also holds a small picture ("t.tga") that a texture may
// name.

#include <cstdint>
#include <cstdio>

#include "FuzzKit.h"
#include "FuzzSceneTarget.h"
#include "KTQConverter.h"
#include "TextScenePicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* console = std::fopen("/dev/null", "w");
  fuzz::PrivateFolder folder;
  fuzz::WriteFile(folder / "scene.ktq", std::span(data, size));
  fuzz::WriteFile(folder / "t.tga", fuzz::SmallTga());
  KTQConverter reader;
  FuzzSceneTarget target(reader.builder);
  reader.UseTarget(target);
  reader.UseConsole(console);
  reader.Run((folder / "scene.ktq").string(), (folder / "scene.w3d").string());
  return 0;
}
