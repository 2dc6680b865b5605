#pragma once
// Brings the model-resource palette into the file. It encodes nothing
// itself: each resource gets a modifier encoder for its chain, which encodes
// on its first turn, and the writer hands out the encoders' blocks one at a
// time, turn by turn over the resources, so the models interleave in the
// file. A finished encoder leaves the turn at the next call.
//
// Finished encoders leave a gap in the table that the turn skips; the table
// is closed up once the gaps outnumber the encoders. Only an encoder that
// was just served, or was added since the last call, can have finished, so
// only those are asked.

#include "HooksVector.h"
#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXEncoder.h"
#include "IFXPtr.h"
#include "IFXWriter.h"
#include "IFXWriterQuality.h"

class CIFXWriterModel final : public IFXComponent<CIFXWriterModel, IFXWriter, IFXWriterQuality> {
 public:
  using Answered = IFXInterfaceList<IFXWriter, IFXWriterQuality>;
  static constexpr U32 kTableGrowth = 100;
  static constexpr U32 kDefaultQuality = 100;

  CIFXWriterModel() = default;
  ~CIFXWriterModel();

  // Keeps the core services (a second call replaces them).
  // IFX_E_NULL_ARGUMENT.
  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  // Makes and keeps an encoder for the resource's chain, with the writer's
  // quality once that was set. IFX_E_NULL_ARGUMENT, the resource's refusal to
  // be a modifier, the encoder's creation or set-up failure, IFX_E_NO_MEMORY
  // (no encoder is kept).
  IFXRESULT AddEntry(IFXBaseInterface* resource, const KitString* name) override;
  // The next block of the next encoder in turn, with that encoder's answer
  // (IFX_W_LAST_BLOCK for its last block). IFX_W_NO_MORE_BLOCKS with no block
  // once every encoder is finished. IFX_E_NULL_ARGUMENT; an encoder's
  // failure (the turn stays with it).
  IFXRESULT GetNextBlock(IFXDataBlock** block) override;

  // Stored unchanged; reaches the encoders of entries added afterwards.
  // IFX_SUCCESS.
  IFXRESULT SetQuality(U32 quality) override;
  IFXRESULT GetQuality(U32* quality) override;

 private:
  static constexpr U64 kNone = ~U64{0};

  // Drops the encoders that may have finished and have. An encoder's IsDone
  // failure.
  IFXRESULT DropFinished();
  IFXRESULT DropIfFinished(U64 slot);
  // Closes up the gaps, keeping the turn on the same encoder.
  void Compact();
  // The first encoder at or after `slot`, wrapping to the table's start;
  // kNone when there is none.
  U64 NextLive(U64 slot) const;
  void ReleaseAll();

  IFXPtr<IFXCoreServices> m_coreServices;
  HooksVector<IFXEncoder*> m_encoders;  // a reference each; null: dropped
  U64 m_live = 0;
  U64 m_current = 0;      // the encoder in turn (or the gap before it)
  U64 m_served = kNone;   // the encoder served last
  U64 m_unchecked = 0;    // encoders from here on were never asked IsDone
  U32 m_quality = kDefaultQuality;
  bool m_qualitySet = false;
};
