#pragma once
// The progressive-mesh author's parameter record. A field is read only when
// its bit is set in `flags`. The two arrays are normally the caller's and only
// referred to; an array handed over with Adopt* belongs to the record, which
// frees it in Reset and on destruction. A copy refers to the arrays without
// owning them.

#include "IFXDataTypes.h"
#include "MemoryHooks.h"

struct MRMAuthorParams {
  // Bits of `flags`.
  static constexpr U32 kVirtualPairThreshold = 0x1;
  static constexpr U32 kVirtualPairMode = 0x2;
  static constexpr U32 kProgressCallback = 0x4;
  static constexpr U32 kCallbackPeriod = 0x8;
  static constexpr U32 kProtectedVertices = 0x10;
  static constexpr U32 kMetricSwitchCount = 0x40;
  static constexpr U32 kNormalMode = 0x80;
  static constexpr U32 kCreaseAngle = 0x100;
  static constexpr U32 kErrorOutput = 0x200;

  U32 size;                       // the record's size in bytes
  U32 flags;
  F32 virtualPairThreshold;       // negative: no virtual pairs
  I32 virtualPairMode;
  void (*progressCallback)(I32);  // where the author can be aborted from
  I32 callbackPeriod;             // steps between two callbacks
  U32 protectedVertexCount;
  U32* protectedVertices;         // positions kept while there is another choice
  U32 reserved[2];                // not read
  I32 metricSwitchCount;
  I32 normalMode;                 // 1: keep and re-index normals; 0: recompute them
  F32 creaseAngle;                // degrees
  F32* errorOutput;               // one F32 per position

  MRMAuthorParams() { Reset(); }
  MRMAuthorParams(const MRMAuthorParams& other) { CopyFields(other); }
  MRMAuthorParams& operator=(const MRMAuthorParams& other);

  // Frees the owned arrays and restores the defaults: size = sizeof the record,
  // flags 0x180, normal mode 1, crease angle 75, everything else 0.
  void Reset();
  // Sets flags 0x80 and 0x100 and stores both values.
  void SetModeAndCreaseAngle(I32 mode, F32 angle);
  // Takes a MemoryHooks block of `count` indices as the protected list (the
  // list it had is dropped, and freed when it was owned) and sets flag 0x10.
  void AdoptProtectedVertices(U32* list, U32 count);
  // Takes a MemoryHooks block as the error output (freeing an owned one) and
  // sets flag 0x200.
  void AdoptErrorOutput(F32* errors);

 private:
  void CopyFields(const MRMAuthorParams& other);
  void FreeOwned();

  HooksPtr<U32> m_ownedProtected;
  HooksPtr<F32> m_ownedErrors;
};
