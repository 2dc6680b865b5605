#pragma once
// Encodes one model resource's modifier chain into W3D blocks, kept in a
// private queue until the model writer takes them. The chain is walked once,
// on the first take: every element gets its chain index and is classified by
// the first of fourteen kinds it answers; its kind's encoder queues its
// blocks. An element of no kind, or whose kind answers IFX_E_NOT_SUPPORTED,
// adds nothing.
//
// The model resource becomes its CLOD blocks (ClodSequence), whose shared
// state (meshes, records, quanta) stays in the encoder for the elements after
// it: the skeleton block of a skeleton modifier further down uses the
// declaration's mesh count and mesh group. The generator and modifier kinds
// are written by ModifierBlocks.

#include "ClodState.h"
#include "IFXComponent.h"
#include "IFXDataBlockQueue.h"
#include "IFXModifier.h"
#include "IFXModifierEncoder.h"
#include "IFXPtr.h"
#include "KitString.h"
#include "ModifierBlocks.h"

class CIFXModifierEncoder final : public IFXComponent<CIFXModifierEncoder, IFXModifierEncoder> {
 public:
  using Answered = IFXInterfaceList<IFXModifierEncoder, IFXEncoder>;
  static constexpr U32 kDefaultQuality = 100;
  static constexpr U32 kMaxQuality = 1000;
  static constexpr U32 kSkeletonBlockType = 0xFFFFFF4B;

  CIFXModifierEncoder() = default;
  ~CIFXModifierEncoder();

  // IFXEncoder
  // Walks the chain from the head and queues the blocks of every element;
  // the chain counts as encoded afterwards, also after a failure (the blocks
  // queued before it stay). IFX_E_NULL_ARGUMENT without a head; the first
  // failure of an element's index, its classification or its kind's encoder.
  IFXRESULT Encode() override;
  // Encodes first when that has not been done (its failure is returned);
  // then the queue's next block: IFX_W_LAST_BLOCK with the last one (the
  // encoder is then done), IFX_E_QUEUE_EMPTY when none is left.
  // IFX_E_NULL_ARGUMENT.
  IFXRESULT GetNextBlock(IFXDataBlock** block) override;
  // 1 before Initialize and once the last block was taken.
  // IFX_E_NULL_ARGUMENT.
  IFXRESULT IsDone(U32* done) override;

  // IFXModifierEncoder
  IFXRESULT Initialize(IFXModifier* head, const KitString* name) override;
  IFXRESULT SetQuality(U32 quality) override;
  IFXRESULT GetQuality(U32* quality) override;

 private:
  // The kind of `element`: the first of the kinds' interfaces it answers
  // (null for none). A query's failure other than IFX_E_NOT_SUPPORTED.
  static IFXRESULT Classify(IFXModifier& element, const modifier_blocks::KindEntry** kind);
  IFXRESULT EncodeElement(IFXModifier& element, const modifier_blocks::KindEntry& kind);
  // The CLOD blocks of the model resource at the head of the chain (mesh
  // declaration, mesh index, update records, progressive-geometry chunks),
  // encoded at m_quality.
  IFXRESULT EncodeModelResource(IFXModifier& element);
  // The skeleton block of a skeleton modifier further down the chain: its
  // bones, then the weight total of each mesh the declaration counted. The
  // failure of the IFXSkeleton query, of a bone read after counting, of a
  // weight total other than IFX_E_OUT_OF_RANGE (a mesh without weights) or
  // of a write; nothing is queued then.
  IFXRESULT EncodeSkeleton(IFXModifier& element);
  // One block of a generator or modifier kind: the name, the element's chain
  // index and the kind's payload.
  IFXRESULT EncodeModifierBlock(IFXModifier& element, const modifier_blocks::KindEntry& kind);

  U32 m_done = 1;
  bool m_encoded = false;
  IFXPtr<IFXModifier> m_head;
  IFXPtr<IFXDataBlockQueue> m_queue;
  KitString m_name;
  U32 m_quality = kDefaultQuality;
  ClodState m_clod;
};
