/*
 * Holds the common state of queue-based writers: Initialize sets up the queue and the core
 * services, derived classes add blocks through QueueBlock, and GetNextBlock hands them out. The
 * two rules chosen by the derived class decide how misuse is answered and whether it costs the
 * writer its state.
 */
#include "CIFXQueuedWriter.h"

#include "ComponentRegistry.h"

void CIFXQueuedWriter::LetGo() {
  m_queue.Reset();
  m_coreServices.Reset();
}

IFXRESULT CIFXQueuedWriter::Initialize(IFXCoreServices* coreServices) {
  if (coreServices == nullptr || (IsInitialized() && m_setUpRule != kRestartingSetUp)) {
    if (m_setUpRule != kStandardSetUp) LetGo();
    return coreServices == nullptr ? IFX_E_NULL_ARGUMENT : IFX_E_ALREADY_SET_UP;
  }
  // Comes before the queue is created, so under kRestartingSetUp a failed creation leaves the
  // writer uninitialised instead of holding the old queue.
  LetGo();
  IFXPtr<IFXDataBlockQueue> queue;
  const IFXRESULT result = IFXCreateComponent(CID_CIFXDataBlockQueue, queue);
  if (IFXFAILURE(result)) return result;
  // Both members are set only after creation has succeeded, which lets IsInitialized test m_queue
  // alone.
  m_queue = std::move(queue);
  m_coreServices = IFXPtr<IFXCoreServices>(coreServices);
  return IFX_SUCCESS;
}

IFXRESULT CIFXQueuedWriter::CheckEntry(IFXBaseInterface* resource, const KitString* name) const {
  if (m_entryRule == kEntryNotSupported) {
    return resource == nullptr || name == nullptr || !IsInitialized() ? IFX_E_NOT_SUPPORTED : IFX_SUCCESS;
  }
  if (resource == nullptr || name == nullptr) return IFX_E_NULL_ARGUMENT;
  return IsInitialized() ? IFX_SUCCESS : IFX_E_NOT_SET_UP;
}

IFXRESULT CIFXQueuedWriter::GetNextBlock(IFXDataBlock** block) {
  if (block == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!IsInitialized()) return IFX_E_NOT_SET_UP;
  const IFXRESULT result = m_queue->GetNextBlock(block);
  // The last block arrives together with IFX_W_NO_MORE_BLOCKS, so a caller has to use *block
  // before it stops.
  if (result == IFX_W_LAST_BLOCK || result == IFX_E_QUEUE_EMPTY) return IFX_W_NO_MORE_BLOCKS;
  return result;
}

IFXRESULT CIFXQueuedWriter::QueueBlock(IFXBitStream& stream, U32 type) {
  IFXPtr<IFXDataBlock> block;
  IFXRESULT result = stream.GetDataBlock(block.ReceiveTyped());
  if (IFXSUCCESS(result)) result = block->SetBlockType(type);
  if (IFXFAILURE(result)) return result;
  block->SetPriority(kBlockPriority);
  return m_queue->AppendBlock(block.Get());
}

IFXRESULT CIFXQueuedWriter::GetScenePalette(ScenePalette palette, IFXPtr<IFXPalette>& out) const {
  IFXPtr<IFXSceneGraph> sceneGraph;
  IFXRESULT result = m_coreServices->GetSceneGraph(IID_IFXSceneGraph, sceneGraph.Receive());
  if (IFXSUCCESS(result)) result = sceneGraph->GetPalette(palette, out.ReceiveTyped());
  return result;
}
