#pragma once
// What the W3D writer tests share: a write buffer in memory, core services
// that hand out a test scene graph whose palettes carry the default entries'
// names, and the draining of a writer's blocks.

#include <string>
#include <utility>
#include <vector>

#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXDataBlock.h"
#include "IFXPtr.h"
#include "IFXWriteBuffer.h"
#include "IFXWriter.h"
#include "KitString.h"
#include "SceneFakes.h"

namespace writer_test {

// A growable byte image. Write number `failingWrite` (counted from 1; 0: none)
// answers `failure` and changes nothing. With keepBytes off only the calls are
// recorded, for blocks whose claimed size has no bytes behind it.
class MemoryWriteBuffer final : public IFXComponent<MemoryWriteBuffer, IFXWriteBuffer> {
 public:
  IFXRESULT Write(const U8* source, U32 position, U32 count) override;

  std::vector<U8> bytes;
  std::vector<std::pair<U32, U32>> writes;  // position and count of each call that succeeded
  bool keepBytes = true;
  U32 failingWrite = 0;
  IFXRESULT failure = IFX_E_WRITE_ERROR;
  U32 calls = 0;
};

// Core services whose only service is the scene graph.
class WriterCoreServices final : public IFXComponent<WriterCoreServices, fakes::CoreServicesStub> {
 public:
  using Answered = IFXInterfaceList<IFXCoreServices>;
  IFXRESULT Initialize() override { return IFX_SUCCESS; }
  // `sceneGraphResult` when it is a failure.
  IFXRESULT GetSceneGraph(const IFXIID& iid, void** out) override;

  IFXPtr<IFXSceneGraph> sceneGraph;
  IFXRESULT sceneGraphResult = IFX_SUCCESS;
};

// A test scene graph whose eight palettes name their default entries as a
// built scene does ("DefaultLight", ..., "World", ...), and core services
// that hand it out.
struct WriterScene {
  WriterScene();
  ~WriterScene();
  WriterScene(const WriterScene&) = delete;
  WriterScene& operator=(const WriterScene&) = delete;

  // Attaches the object to the scene graph when it is a marker and names it in
  // the palette; the entry's index.
  U32 Add(ScenePalette palette, const char* name, IFXBaseInterface* resource);
  IFXPtr<IFXPalette> Palette(ScenePalette palette) { return sceneGraph->Palette(palette); }

  IFXPtr<fakes::FakeSceneGraph> sceneGraph;
  IFXPtr<WriterCoreServices> coreServices;
};

struct DrainedBlock {
  U32 type = 0;
  U32 priority = 0;
  std::vector<U8> payload;
};

// The block's type, priority and bytes.
DrainedBlock Describe(IFXDataBlock& block);

// Takes blocks from the writer until it answers IFX_W_NO_MORE_BLOCKS, gives
// no block or fails; *last receives that last answer.
std::vector<DrainedBlock> Drain(IFXWriter& writer, IFXRESULT* last = nullptr);

// A component factory that always fails with `code`.
template <IFXRESULT code>
IFXRESULT FailingFactory(const IFXIID&, void**) {
  return code;
}

}  // namespace writer_test
