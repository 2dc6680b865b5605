#pragma once
// Writes one node block per node entry: a light, model, view or group node
// block, whichever of those kinds the node answers first. Nodes name their
// parent, their resources and the nodes they refer to by palette name. A
// model node's block is followed by the blocks of the modifier parameters on
// it, made by a modifier-parameter writer of its own.

#include "CIFXQueuedWriter.h"
#include "IFXComponent.h"

class BlockFields;
class IFXLight;
class IFXModel;
class IFXNode;
class IFXView;

class CIFXWriterNode final : public IFXComponent<CIFXWriterNode, CIFXQueuedWriter> {
 public:
  using Answered = IFXInterfaceList<IFXWriter>;
  static constexpr U32 kGroupNodeBlockType = 0xFFFFFF70;
  static constexpr U32 kLightNodeBlockType = 0xFFFFFF71;
  static constexpr U32 kModelNodeBlockType = 0xFFFFFF72;
  static constexpr U32 kViewNodeBlockType = 0xFFFFFF74;
  // The model resource index of a model bound to none.
  static constexpr U32 kNoResource = 0xFFFFFFFF;

  // Initialize given null or called again lets go of what it kept: the
  // writer is then uninitialised.
  CIFXWriterNode() { SetRules(kReleasingSetUp, kEntryNotSupported); }

  // IFX_E_NOT_SUPPORTED for null arguments, an uninitialised writer, a
  // resource that is no node, or a modifier parameter the parameter writer
  // does not know; any getter, palette, stream or parameter-writer failure
  // (the entry's blocks not yet queued are dropped).
  IFXRESULT AddEntry(IFXBaseInterface* resource, const KitString* name) override;

 private:
  IFXRESULT WriteGroup(IFXNode& node, const KitString& name);
  IFXRESULT WriteLight(IFXLight& light, const KitString& name);
  IFXRESULT WriteModel(IFXModel& model, const KitString& name);
  IFXRESULT WriteView(IFXView& view, const KitString& name);
  // Name, parent name, user properties and local matrix.
  void WriteHead(BlockFields& fields, IFXNode& node, const KitString& name) const;
  // Resource, style, visibility and shader.
  void WriteModelFields(BlockFields& fields, IFXModel& model) const;
  // The name of the entry `index` of a palette of the scene being written.
  IFXRESULT ResourceName(ScenePalette palette, U32 index, KitString* name) const;
  // Moves the blocks of the node's modifier parameters into the queue.
  IFXRESULT QueueParameterBlocks(IFXNode& node, const KitString& name);
};
