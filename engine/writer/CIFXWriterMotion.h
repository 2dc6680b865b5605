#pragma once
// Writes one motion block per motion entry. Each track keeps its first and
// last key times and its first key raw; everything else travels as quantised
// differences to the previous key, arithmetic-coded. The differences are
// taken against the keys as a reader rebuilds them, and the motion's keys are
// replaced by those rebuilt ones, so that the scene and the file agree.

#include <bit>

#include "CIFXQueuedWriter.h"
#include "HooksVector.h"
#include "IFXComponent.h"
#include "IFXWriterQuality.h"
#include "MotionKeyFrame.h"

class IFXMotionResource;

class CIFXWriterMotion final : public IFXComponent<CIFXWriterMotion, CIFXQueuedWriter, IFXWriterQuality> {
 public:
  using Answered = IFXInterfaceList<IFXWriter, IFXWriterQuality>;
  static constexpr U32 kMotionBlockType = 0xFFFFFF67;
  static constexpr U32 kDefaultQuality = 100;
  // The time quantum, F32(1 / F32(333.3)) (bits 0x3B44A0AF), and the scale
  // that quantises times: 333.3 as an F32.
  static constexpr F32 kTimeStep = std::bit_cast<F32>(0x3B44A0AFu);
  static constexpr double kTimeScale = static_cast<double>(333.3f);
  // The coder contexts of the coded parts of a key.
  enum Context : U32 {
    kTimeSign = 1,
    kTimeMagnitude = 2,
    kPositionSigns = 3,
    kPositionMagnitude = 4,
    kRotationSigns = 5,
    kRotationMagnitude = 6,
    kScaleSigns = 7,
    kScaleMagnitude = 8,
  };

  // The quanta of rotation, position (before a track's range scales it) and
  // scale at a quality.
  struct Steps {
    F32 rotation;
    F32 position;
    F32 scale;
  };
  static Steps StepsFor(U32 quality);

  // Initialize given null or called again lets go of what it kept.
  CIFXWriterMotion() { SetRules(kReleasingSetUp, kEntryNullOrNotSetUp); }

  // Encodes the motion and queues its block; the motion's keys become the
  // rebuilt ones, track by track. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP,
  // IFX_E_NOT_SUPPORTED for a resource that is no motion, IFX_E_OUT_OF_RANGE
  // for a key value that is not finite or a difference whose quantum does
  // not fit 32 unsigned bits (either named in a problem line),
  // IFX_E_NO_MEMORY, a getter's or the stream's failure (nothing queued;
  // tracks finished before keep their rebuilt keys).
  IFXRESULT AddEntry(IFXBaseInterface* resource, const KitString* name) override;

  // Values above 1000 become 1000. IFX_SUCCESS.
  IFXRESULT SetQuality(U32 quality) override;
  IFXRESULT GetQuality(U32* quality) override;

 private:
  // One track record; `keys` holds the track's keys while it is encoded.
  // A track that cannot be coded is named in a problem line.
  static void WriteTrack(BlockFields& fields, IFXMotionResource& motion, const char* motionName, U32 track,
                         const Steps& steps, HooksVector<MotionKeyFrame>& keys);

  U32 m_quality = kDefaultQuality;
};
