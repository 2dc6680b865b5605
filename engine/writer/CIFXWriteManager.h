#pragma once
// Writes a scene graph's marked entries as one W3D file. It owns one writer
// per kind of palette entry; a write walks the palettes in a fixed order,
// hands every marked entry (never a palette's default entry) to its writer,
// collects the writers' blocks and the file-language block in a priority
// queue and passes them, in the queue's order, to a block writer on the
// caller's buffer.
//
// The model-resource walk never ends the write: a resource whose entry fails
// is left out, the write goes on, and its failure is the write's result.

#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXDataBlockQueue.h"
#include "IFXPtr.h"
#include "IFXSceneGraph.h"
#include "IFXWriteManager.h"
#include "IFXWriter.h"

class IFXBlockWriter;

class CIFXWriteManager final : public IFXComponent<CIFXWriteManager, IFXWriteManager> {
 public:
  static constexpr U32 kFileLanguageBlockType = 0xFFFFFF02;

  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  IFXRESULT Write(IFXWriteBuffer* buffer, U32 flags) override;
  IFXRESULT SetQuality(U32 quality, U32 mask) override;

 private:
  enum Writer : U32 { kMotion, kModel, kLight, kMaterial, kMisc, kNode, kShader, kTexture, kWriterCount };

  bool HasEveryWriter() const;
  IFXWriter& Get(Writer writer) const { return *m_writers[writer]; }
  // Steps of a write; each answers the first failure.
  IFXRESULT WalkPalettes(IFXSceneGraph& sceneGraph, U32 flags, IFXRESULT* modelFailure);
  IFXRESULT QueueFileLanguage(IFXDataBlockQueue& queue) const;
  IFXRESULT CollectBlocks(IFXDataBlockQueue& queue);
  static IFXRESULT Transfer(IFXDataBlockQueue& queue, IFXBlockWriter& blockWriter);

  IFXPtr<IFXWriter> m_writers[kWriterCount];
  IFXPtr<IFXCoreServices> m_coreServices;
};
