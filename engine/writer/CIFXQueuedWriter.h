#pragma once
// What the writers that collect their blocks in a queue share: keeping the
// core services, making the queue, the entry checks, handing the blocks out
// and turning a finished bit stream into a queued block.
//
//   class CIFXWriterThing final : public IFXComponent<CIFXWriterThing, CIFXQueuedWriter> {
//    public:
//     using Answered = IFXInterfaceList<IFXWriter>;
//     CIFXWriterThing() { SetRules(kReleasingSetUp, kEntryNotSupported); }  // when not the standard ones
//     IFXRESULT AddEntry(IFXBaseInterface* resource, const KitString* name) override;
//   };

#include "BlockFields.h"
#include "ComponentRegistry.h"
#include "IFXBitStream.h"
#include "IFXCoreServices.h"
#include "IFXDataBlockQueue.h"
#include "IFXPalette.h"
#include "IFXPtr.h"
#include "IFXSceneGraph.h"
#include "IFXWriter.h"

class CIFXQueuedWriter : public IFXWriter {
 public:
  static constexpr U32 kBlockPriority = 0;

  // How Initialize treats a null argument and a second call.
  enum SetUpRule {
    // Both refused; what an earlier call kept stays.
    kStandardSetUp,
    // Both refused, and what an earlier call kept is let go: the writer is
    // uninitialised afterwards.
    kReleasingSetUp,
    // A null argument as kReleasingSetUp; a second call starts over.
    kRestartingSetUp,
  };
  // What AddEntry answers for a null argument or an uninitialised writer.
  enum EntryRule { kEntryNullOrNotSetUp, kEntryNotSupported };

  // Keeps the core services and makes the queue, as the set-up rule says. The
  // queue's creation failure (the writer is then uninitialised, except under
  // kStandardSetUp, where nothing changes).
  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP; IFX_W_NO_MORE_BLOCKS once the queue
  // gives its last block (handed out with it) or none; the queue's failure.
  IFXRESULT GetNextBlock(IFXDataBlock** block) override;

 protected:
  CIFXQueuedWriter() = default;
  ~CIFXQueuedWriter() = default;
  void SetRules(SetUpRule setUpRule, EntryRule entryRule) {
    m_setUpRule = setUpRule;
    m_entryRule = entryRule;
  }

  // The checks every AddEntry makes first; IFX_SUCCESS when the entry may be
  // encoded.
  IFXRESULT CheckEntry(IFXBaseInterface* resource, const KitString* name) const;
  bool IsInitialized() const { return static_cast<bool>(m_queue); }
  IFXCoreServices* CoreServices() const { return m_coreServices.Get(); }

  // Makes one block of `type`: a fresh bit stream (asked for `Stream`), the
  // fields `write` puts into it, then the stream's bytes as a data block of
  // priority 0 in the queue. The first failure ends it and nothing is queued.
  template <class Stream = IFXBitStream, class WriteFields>
  IFXRESULT ProduceBlock(U32 type, WriteFields&& write) {
    IFXPtr<Stream> stream;
    const IFXRESULT result = IFXCreateComponent(CID_CIFXBitStream, stream);
    if (IFXFAILURE(result)) return result;
    BlockFields fields(*stream);
    write(fields);
    if (!fields.Ok()) return fields.Result();
    return QueueBlock(*stream, type);
  }
  IFXRESULT QueueBlock(IFXDataBlock* block) { return m_queue->AppendBlock(block); }
  // A palette of the scene graph the core services hold.
  IFXRESULT GetScenePalette(ScenePalette palette, IFXPtr<IFXPalette>& out) const;

 private:
  void LetGo();
  IFXRESULT QueueBlock(IFXBitStream& stream, U32 type);

  SetUpRule m_setUpRule = kStandardSetUp;
  EntryRule m_entryRule = kEntryNullOrNotSetUp;
  IFXPtr<IFXCoreServices> m_coreServices;
  IFXPtr<IFXDataBlockQueue> m_queue;
};
