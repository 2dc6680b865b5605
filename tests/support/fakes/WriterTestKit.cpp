/*
 * Implements the writer tests' two ends: a scene for the writer to read, and the capture of what
 * comes out, either as blocks or as buffer writes. WriterScene names the default entries and links
 * the core services to the scene graph before a test adds its resources.
 */
#include "WriterTestKit.h"

#include <algorithm>

#include "IFXMarker.h"
#include "IFXPalette.h"
#include "KitString.h"

namespace writer_test {

IFXRESULT MemoryWriteBuffer::Write(const U8* source, U32 position, U32 count) {
  if (!source) return IFX_E_NULL_ARGUMENT;
  // Failed calls count too, but null sources do not. The count is at least 1 here, so a
  // failingWrite of 0 matches no call.
  if (++calls == failingWrite) return failure;
  writes.emplace_back(position, count);
  if (!keepBytes) return IFX_SUCCESS;
  const std::size_t end = std::size_t{position} + count;
  // Gaps are filled with zeros: 4 bytes at position 10 of an empty image give 14 bytes, the first
  // 10 zero.
  if (bytes.size() < end) bytes.resize(end, 0);
  std::copy(source, source + count, bytes.begin() + position);
  return IFX_SUCCESS;
}

IFXRESULT WriterCoreServices::GetSceneGraph(const IFXIID& iid, void** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  // The chosen failure wins even when a scene graph is set.
  if (IFXFAILURE(sceneGraphResult)) return sceneGraphResult;
  if (!sceneGraph) return IFX_E_NOT_SET_UP;
  return sceneGraph->QueryInterface(iid, out);
}

WriterScene::WriterScene()
    : sceneGraph(fakes::Make<fakes::FakeSceneGraph>()),
      coreServices(fakes::Make<WriterCoreServices>()) {
  static const char* const kDefaultNames[kScenePaletteCount] = {
      "DefaultLight",     "DefaultMaterial", "DefaultModel", "DefaultShader",
      "DefaultTexture", "DefaultIFXMotion", "World",        "DefaultMotion"};
  for (U32 palette = 0; palette < kScenePaletteCount; ++palette) {
    U32 index = 0;
    // The names are indexed by palette number, so their order must follow ScenePalette.
    sceneGraph->palettes[palette]->SetDefaultNameText(kDefaultNames[palette], &index);
  }
  coreServices->sceneGraph = IFXPtr<IFXSceneGraph>(sceneGraph.Get());
}

// The core services hold the scene graph, which holds nothing of them.
WriterScene::~WriterScene() { coreServices->sceneGraph.Reset(); }

U32 WriterScene::Add(ScenePalette palette, const char* name, IFXBaseInterface* resource) {
  IFXPtr<IFXMarker> marker;
  // A null resource skips the query but still gets its palette entry.
  if (resource && IFXSUCCESS(IFXQuery(resource, marker))) marker->SetSceneGraph(sceneGraph.Get());
  return sceneGraph->Add(palette, name, resource);
}

DrainedBlock Describe(IFXDataBlock& block) {
  DrainedBlock described;
  block.GetBlockType(&described.type);
  described.priority = block.GetPriority();
  U32 size = 0;
  U8* data = nullptr;
  block.GetSize(&size);
  if (size > 0 && IFXSUCCESS(block.GetData(&data)) && data) described.payload.assign(data, data + size);
  return described;
}

std::vector<DrainedBlock> Drain(IFXWriter& writer, IFXRESULT* last) {
  std::vector<DrainedBlock> blocks;
  IFXRESULT result = IFX_SUCCESS;
  for (;;) {
    IFXPtr<IFXDataBlock> block;
    result = writer.GetNextBlock(block.ReceiveTyped());
    // Stored before the stop test, so a block that arrives with a successful final answer is kept.
    if (IFXSUCCESS(result) && block) blocks.push_back(Describe(*block));
    if (IFXFAILURE(result) || !block || result == IFX_W_NO_MORE_BLOCKS) break;
  }
  if (last) *last = result;
  return blocks;
}

}  // namespace writer_test
