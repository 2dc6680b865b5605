#pragma once
// Writes the marked entries of a scene graph as one W3D file: it owns a
// writer for every kind of palette entry, feeds them the marked entries
// palette by palette, and puts their blocks, ordered by priority, on a write
// buffer behind the file header and the file-language block.

#include "IFXBaseInterface.h"

class IFXCoreServices;
class IFXWriteBuffer;

inline constexpr IFXIID IID_IFXWriteManager{"c7c93f01-d804-11d3-a924-00a0c977eb2f"};

// Which palettes a write takes (only the low byte counts).
enum WriteFlags : U32 {
  kWriteMotions = 0x01,
  kWriteModels = 0x02,
  kWriteLights = 0x04,
  kWriteMaterials = 0x08,
  kWriteNodes = 0x10,
  kWriteShaders = 0x20,
  kWriteTextures = 0x40,
  kWriteEverything = 0xFFFF,
};

// Which writers SetQuality reaches.
enum QualityMask : U32 {
  kMotionQuality = 0x01,
  kModelQuality = 0x02,
  kTextureQuality = 0x40,  // reaches no writer
};

class IFXWriteManager : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXWriteManager;

  // Keeps the core services and makes and initialises the writers.
  // IFX_E_NULL_ARGUMENT, IFX_E_ALREADY_SET_UP; the first writer's failure
  // (the manager then counts as initialised with the writers made so far).
  virtual IFXRESULT Initialize(IFXCoreServices* coreServices) = 0;
  // Writes one file into the buffer. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP
  // (also while a writer is missing); the first failure of the scene graph, a
  // writer, the queue or the block writer (what was written stays).
  virtual IFXRESULT Write(IFXWriteBuffer* buffer, U32 flags) = 0;
  // Hands the quality to the motion (0x01) and model (0x02) writers.
  // IFX_E_NOT_SET_UP while a writer is missing; a writer's failure.
  virtual IFXRESULT SetQuality(U32 quality, U32 mask) = 0;
};
