/*
 * Writes a scene to a buffer by way of eight specialised writers, which Initialize creates and
 * SetQuality and Write require. Write first offers the marked palette entries to the writers, then
 * collects their blocks in one queue, and only then transfers the queue to the block writer. The
 * file header is the exception: it goes out when the block writer is initialised, ahead of the
 * palette walks. Failures end the write at once, except those met while walking the model palette,
 * which are remembered and returned after the rest has been written.
 */
#include "CIFXWriteManager.h"

#include <utility>

#include "ComponentRegistry.h"
#include "FloatModeGuard.h"
#include "IFXBitStream.h"
#include "IFXBlockWriter.h"
#include "IFXLanguageTools.h"
#include "IFXMarker.h"
#include "IFXPalette.h"
#include "IFXWriterQuality.h"
#include "KitString.h"

IFXRESULT CIFXWriteManager_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXWriteManager>(iid, out);
}

namespace {

// Hands every marked entry of the palette but its default entry to the
// writer. With `skipFailedEntries` an entry the writer refuses is left out
// and the walk goes on; the first such refusal goes to *skipped.
IFXRESULT WalkPalette(IFXSceneGraph& sceneGraph, ScenePalette palette, IFXWriter& writer, bool skipFailedEntries,
                      IFXRESULT* skipped) {
  IFXPtr<IFXPalette> entries;
  IFXRESULT result = sceneGraph.GetPalette(palette, entries.ReceiveTyped());
  if (IFXFAILURE(result)) return result;
  U32 index = 0;
  // First and Next share the checks below, and each continue moves on through Next. An empty
  // palette that answers IFX_E_PALETTE_END to First ends in success.
  for (result = entries->First(&index);; result = entries->Next(&index)) {
    if (result == IFX_E_PALETTE_END) return IFX_SUCCESS;
    if (IFXFAILURE(result)) return result;
    KitString name;
    IFXPtr<IFXBaseInterface> resource;
    result = entries->GetName(index, &name);
    if (IFXSUCCESS(result)) result = entries->GetResource(index, resource.ReceiveTyped());
    // An entry that has a name but no resource is passed over and is not a failure.
    if (result == IFX_E_PALETTE_NO_RESOURCE) continue;
    if (IFXFAILURE(result)) return result;
    IFXPtr<IFXMarker> marker;
    result = IFXQuery(resource.Get(), marker);
    // A resource that does not answer IFXMarker ends the walk even with `skipFailedEntries`, which
    // covers only refusals by AddEntry.
    if (IFXFAILURE(result)) return result;
    U32 marked = 0;
    // A failed query of the mark counts as unmarked, so the entry is left out and the walk goes
    // on.
    if (IFXFAILURE(marker->Marked(&marked))) marked = 0;
    if (index == 0 || marked == 0) continue;

    result = writer.AddEntry(resource.Get(), &name);
    if (IFXFAILURE(result)) {
      if (!skipFailedEntries) return result;
      if (IFXSUCCESS(*skipped)) *skipped = result;
    }
  }
}

// Takes one block from the writer into the queue; *finished once the writer
// has none left. The writer's or the queue's failure.
IFXRESULT TakeBlock(IFXWriter& writer, IFXDataBlockQueue& queue, bool* finished) {
  IFXPtr<IFXDataBlock> block;
  const IFXRESULT result = writer.GetNextBlock(block.ReceiveTyped());
  if (IFXFAILURE(result)) return result;
  // The block is queued before the result is examined, because a writer may hand out its last
  // block together with IFX_W_NO_MORE_BLOCKS. Stopping on that result first would lose the block.
  if (block) {
    const IFXRESULT appended = queue.AppendBlock(block.Get());
    if (IFXFAILURE(appended)) return appended;
  }
  *finished = result == IFX_W_NO_MORE_BLOCKS || !block;
  return IFX_SUCCESS;
}

IFXRESULT DrainWriter(IFXWriter& writer, IFXDataBlockQueue& queue) {
  for (bool finished = false; !finished;) {
    const IFXRESULT result = TakeBlock(writer, queue, &finished);
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}

}  // namespace

// Initialize can fail part of the way and leave later slots empty, so SetQuality and Write ask
// here before they use a slot.
bool CIFXWriteManager::HasEveryWriter() const {
  for (const IFXPtr<IFXWriter>& writer : m_writers) {
    if (!writer) return false;
  }
  return true;
}

IFXRESULT CIFXWriteManager::Initialize(IFXCoreServices* coreServices) {
  // Lives until the function returns, so the writers' own set-up below runs under it as well.
  const FloatModeGuard roundToNearest;
  if (coreServices == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_coreServices) return IFX_E_ALREADY_SET_UP;
  m_coreServices = IFXPtr<IFXCoreServices>(coreServices);

  struct Made {
    Writer slot;
    const IFXCID* cid;
  };
  static const Made kOrder[] = {
      {kMotion, &CID_CIFXWriterMotion}, {kLight, &CID_CIFXWriterLight},   {kMaterial, &CID_CIFXWriterMaterial},
      {kMisc, &CID_CIFXWriterMisc},     {kModel, &CID_CIFXWriterModel},   {kNode, &CID_CIFXWriterNode},
      {kShader, &CID_CIFXWriterShader}, {kTexture, &CID_CIFXWriterTexture},
  };
  for (const Made& made : kOrder) {
    // The slot comes from the table and not from the loop position, so the order of creation is
    // independent of the order of the enumerators.
    IFXPtr<IFXWriter>& writer = m_writers[made.slot];
    if (writer) continue;
    IFXRESULT result = IFXCreateComponent(*made.cid, writer);
    if (IFXSUCCESS(result)) result = writer->Initialize(coreServices);
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXWriteManager::SetQuality(U32 quality, U32 mask) {
  if (!HasEveryWriter()) return IFX_E_NOT_SET_UP;
  IFXRESULT result = IFX_SUCCESS;
  // Motion is handled before models, so if the model writer fails, the motion writer keeps its new
  // quality. A mask with neither bit set changes nothing and succeeds.
  for (const auto& [bit, writer] : {std::pair{kMotionQuality, kMotion}, std::pair{kModelQuality, kModel}}) {
    if ((mask & bit) == 0) continue;
    IFXPtr<IFXWriterQuality> qualities;
    result = IFXQuery(m_writers[writer].Get(), qualities);
    if (IFXSUCCESS(result)) result = qualities->SetQuality(quality);
    if (IFXFAILURE(result)) return result;
  }
  return result;
}

IFXRESULT CIFXWriteManager::Write(IFXWriteBuffer* buffer, U32 flags) {
  const FloatModeGuard roundToNearest;
  if (buffer == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!m_coreServices || !HasEveryWriter()) return IFX_E_NOT_SET_UP;

  IFXPtr<IFXSceneGraph> sceneGraph;
  IFXPtr<IFXBlockWriter> blockWriter;
  IFXPtr<IFXDataBlockQueue> queue;
  // Kept apart from `result` so that a model failure does not stop the steps below; it is returned
  // at the end if nothing else failed.
  IFXRESULT modelFailure = IFX_SUCCESS;
  IFXRESULT result = m_coreServices->GetSceneGraph(IID_IFXSceneGraph, sceneGraph.Receive());
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXBlockWriter, blockWriter);
  if (IFXSUCCESS(result)) result = blockWriter->Initialize(buffer);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXBlockPriorityQueue, queue);
  // Only the low byte of the flags selects palettes: 0x1FF walks the same ones as 0xFF.
  if (IFXSUCCESS(result)) result = WalkPalettes(*sceneGraph, flags & 0xFF, &modelFailure);
  if (IFXSUCCESS(result)) result = QueueFileLanguage(*queue);
  // All blocks are collected before any is transferred, so a writer that fails here leaves only
  // the header in the buffer.
  if (IFXSUCCESS(result)) result = CollectBlocks(*queue);
  if (IFXSUCCESS(result)) result = Transfer(*queue, *blockWriter);
  return IFXSUCCESS(result) ? modelFailure : result;
}

IFXRESULT CIFXWriteManager::WalkPalettes(IFXSceneGraph& sceneGraph, U32 flags, IFXRESULT* modelFailure) {
  struct Walk {
    U32 flag;
    ScenePalette palette;
    Writer writer;
  };
  static const Walk kWalks[] = {
      {kWriteMaterials, kMaterialPalette, kMaterial}, {kWriteTextures, kTexturePalette, kTexture},
      {kWriteShaders, kShaderPalette, kShader},       {kWriteMotions, kMotionPalette, kMotion},
      {kWriteLights, kLightPalette, kLight},          {kWriteModels, kModelPalette, kModel},
      {kWriteNodes, kNodePalette, kNode},
  };
  for (const Walk& walk : kWalks) {
    if ((flags & walk.flag) == 0) continue;
    // Only the model walk may skip entries, so it alone can set *modelFailure from inside
    // WalkPalette.
    const bool models = walk.palette == kModelPalette;
    const IFXRESULT result = WalkPalette(sceneGraph, walk.palette, Get(walk.writer), models, modelFailure);
    if (IFXFAILURE(result) && !models) return result;
    // A failure of the model-resource walk itself only ends that walk; the
    // write goes on, but it fails as a skipped entry fails it, since the
    // models after that point are missing.
    if (IFXFAILURE(result) && IFXSUCCESS(*modelFailure)) *modelFailure = result;
  }
  return IFX_SUCCESS;
}

// Builds the block directly, without a writer of its own. Write calls it before CollectBlocks, so
// the language block enters the queue ahead of the writers' blocks.
IFXRESULT CIFXWriteManager::QueueFileLanguage(IFXDataBlockQueue& queue) const {
  IFXPtr<IFXBitStream> stream;
  IFXPtr<IFXLanguageTools> languageTools;
  IFXPtr<IFXDataBlock> block;
  LanguageRecord language;
  IFXRESULT result = IFXCreateComponent(CID_CIFXBitStream, stream);
  if (IFXSUCCESS(result)) result = m_coreServices->GetLanguageTools(IID_IFXLanguageTools, languageTools.Receive());
  if (IFXSUCCESS(result)) result = languageTools->GetSystemLanguage(&language);
  if (IFXSUCCESS(result)) result = stream->WriteU8(language.platform);
  if (IFXSUCCESS(result)) result = stream->WriteU16(language.language);
  if (IFXSUCCESS(result)) result = stream->GetDataBlock(block.ReceiveTyped());
  if (IFXSUCCESS(result)) result = block->SetBlockType(kFileLanguageBlockType);
  if (IFXFAILURE(result)) return result;
  block->SetPriority(0);
  return queue.AppendBlock(block.Get());
}

IFXRESULT CIFXWriteManager::CollectBlocks(IFXDataBlockQueue& queue) {
  // These writers are emptied one after the other, so the blocks of one enter the queue together,
  // nodes first.
  for (Writer writer : {kNode, kLight, kMaterial, kShader}) {
    const IFXRESULT result = DrainWriter(Get(writer), queue);
    if (IFXFAILURE(result)) return result;
  }
  // The model, texture and motion writers take turns, a block each.
  struct Turn {
    Writer writer;
    bool finished;
  };
  // With three model blocks, one texture block and no motion block, the queue receives model,
  // texture, model, model. A finished writer is passed over in later rounds and is not asked
  // again.
  Turn turns[] = {{kModel, false}, {kTexture, false}, {kMotion, false}};
  for (bool anyLeft = true; anyLeft;) {
    anyLeft = false;
    for (Turn& turn : turns) {
      if (turn.finished) continue;
      const IFXRESULT result = TakeBlock(Get(turn.writer), queue, &turn.finished);
      if (IFXFAILURE(result)) return result;
      // Stays true as soon as one writer has blocks left after its turn, which brings on another
      // round.
      anyLeft = anyLeft || !turn.finished;
    }
  }
  // The misc writer is not fed by a palette walk, but whatever it holds is still collected, after
  // all the others.
  return DrainWriter(Get(kMisc), queue);
}

IFXRESULT CIFXWriteManager::Transfer(IFXDataBlockQueue& queue, IFXBlockWriter& blockWriter) {
  for (;;) {
    IFXPtr<IFXDataBlock> block;
    const IFXRESULT taken = queue.GetNextBlock(block.ReceiveTyped());
    // Covers a queue that is empty from the start; otherwise the loop normally ends on
    // IFX_W_LAST_BLOCK.
    if (taken == IFX_E_QUEUE_EMPTY) return IFX_SUCCESS;
    if (IFXFAILURE(taken)) return taken;
    const IFXRESULT written = blockWriter.WriteBlock(block.Get());
    if (IFXFAILURE(written)) return written;
    // Tested after the write, since this result comes with a block that still has to go out.
    if (taken == IFX_W_LAST_BLOCK) return IFX_SUCCESS;
  }
}
