/*
 * Turns one scene graph node into queued blocks. AddEntry probes the resource for its kind and
 * passes it to the matching writer, whose lambda fills the block through a BlockFields; every kind
 * begins with WriteHead and then adds its own fields in a fixed order. Getters that return a
 * result run only while fields.Ok() holds and report through fields.Check, so after a failure the
 * later ones are skipped and the fields fall back to their local defaults. A model goes on to run
 * a second writer over its modifier parameters, once its own block has succeeded.
 */
#include "CIFXWriterNode.h"

#include "ComponentRegistry.h"
#include "IFXLight.h"
#include "IFXModel.h"
#include "IFXModifierParam.h"
#include "IFXUserPropertyList.h"
#include "IFXView.h"
#include "Matrix4x4.h"

IFXRESULT CIFXWriterNode_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXWriterNode>(iid, out);
}

namespace {

// The node palette of the scene graph `node` belongs to.
IFXRESULT GetNodePalette(IFXNode& node, IFXPtr<IFXPalette>& nodes) {
  IFXPtr<IFXSceneGraph> sceneGraph;
  IFXRESULT result = node.GetSceneGraph(sceneGraph.ReceiveTyped());
  if (IFXSUCCESS(result)) result = sceneGraph->GetPalette(kNodePalette, nodes.ReceiveTyped());
  return result;
}

// The palette name of `node`; "" for none.
IFXRESULT GetNodeName(IFXPalette* nodes, IFXNode* node, KitString* name) {
  // Returns before `nodes` is touched, so the palette may be null when there is no node; WriteHead
  // relies on this for a node without a parent.
  if (node == nullptr) return name->Assign("");
  // The palette is searched with the pointer the node answers for IID_IFXBaseInterface, not with
  // the IFXNode pointer, because an object with several interfaces can have a different address
  // for each.
  IFXPtr<IFXBaseInterface> identity;
  IFXRESULT result = node->QueryInterface(IID_IFXBaseInterface, identity.Receive());
  U32 index = 0;
  if (IFXSUCCESS(result)) result = nodes->FindByResource(identity.Get(), &index);
  if (IFXSUCCESS(result)) result = nodes->GetName(index, name);
  return result;
}

// Writes the name of `node`, or "" for none.
void WriteNodeName(BlockFields& fields, IFXPalette* nodes, IFXNode* node) {
  KitString name;
  if (fields.Ok()) fields.Check(GetNodeName(nodes, node, &name));
  fields.StringField(name);
}

void WriteMatrix(BlockFields& fields, IFXNode& node) {
  Matrix4x4 matrix;  // identity, should the getter leave it
  if (fields.Ok()) fields.Check(node.GetMatrix(&matrix));
  fields.F32Fields(matrix.m, 16);
}

void WriteUserProperties(BlockFields& fields, IFXNode& node) {
  KitString text;
  IFXPtr<IFXUserPropertyList> properties;
  if (fields.Ok()) fields.Check(node.GetUserPropertyList(properties.ReceiveTyped()));
  if (fields.Ok()) fields.Check(properties->GetText(&text));
  fields.StringField(text);
}

// View flags (projection, fog on, fog mode), clip distances, field of view,
// offset and size.
void WriteProjection(BlockFields& fields, IFXView& view) {
  U32 projection = 0;
  U32 fogEnabled = 0;
  U32 fogMode = 0;
  if (fields.Ok()) fields.Check(view.GetProjectionMode(&projection));
  if (fields.Ok()) fields.Check(view.GetFogEnabled(&fogEnabled));
  if (fields.Ok()) fields.Check(view.GetFogMode(&fogMode));
  // Bits 0 and 1 hold the projection, bit 2 the fog switch, bits 3 and 4 the fog mode. Projection
  // 1 with fog on and fog mode 2 gives 1 | 4 | 16 = 21. The switch is tested as a signed number,
  // so a value with the top bit set counts as off.
  const U32 flags = (projection & 3) | (static_cast<I32>(fogEnabled) > 0 ? 4u : 0u) | ((fogMode & 3) << 3);
  // The clip getters return their values directly, so they have no result to check and are called
  // even after an earlier getter has failed.
  fields.U32Field(flags).F32Field(view.GetNearClip()).F32Field(view.GetFarClip());

  F32 fieldOfView = 0.0f;
  F32 offset[2] = {0.0f, 0.0f};
  F32 size[2] = {0.0f, 0.0f};
  if (fields.Ok()) fields.Check(view.GetFieldOfView(&fieldOfView));
  if (fields.Ok()) fields.Check(view.GetViewOffset(&offset[0], &offset[1]));
  if (fields.Ok()) fields.Check(view.GetViewSize(&size[0], &size[1]));
  fields.F32Field(fieldOfView).F32Fields(offset, 2).F32Fields(size, 2);
}

// Which buffers are cleared, and with what.
void WriteClearing(BlockFields& fields, IFXView& view) {
  U32 clearFlags = 0;
  // Each constant does double duty: it selects the buffer to ask about and is the bit set in the
  // written mask.
  for (U32 flag : {kViewClearColor, kViewClearAccumulator, kViewClearDepth, kViewClearStencil}) {
    U32 on = 0;
    if (fields.Ok()) fields.Check(view.GetClearFlag(flag, &on));
    if (on != 0) clearFlags |= flag;
  }
  fields.U32Field(clearFlags);
  // Both clear colours carry red, green and blue; their fourth value is 1.0.
  for (U32 selector : {kViewClearColor, kViewClearAccumulator}) {
    F32 color[3] = {0.0f, 0.0f, 0.0f};
    // GetClearValue fills a buffer whose type depends on the selector: three F32 for a colour, one
    // F32 for depth, one U32 for stencil. Selector and buffer must be changed together.
    if (fields.Ok()) fields.Check(view.GetClearValue(selector, color));
    fields.F32Fields(color, 3).F32Field(1.0f);
  }
  F32 depth = 0.0f;
  U32 stencil = 0;
  if (fields.Ok()) fields.Check(view.GetClearValue(kViewClearDepth, &depth));
  if (fields.Ok()) fields.Check(view.GetClearValue(kViewClearStencil, &stencil));
  fields.F32Field(depth).I32Field(static_cast<I32>(stencil));
}

// Root node, next view and second node by name.
void WriteViewReferences(BlockFields& fields, IFXView& view, IFXPalette* nodes) {
  // Held as a plain pointer and not released here, unlike the next view and the second node below,
  // which are received into an IFXPtr.
  IFXNode* root = nullptr;
  if (fields.Ok()) fields.Check(view.GetRootNode(&root));
  WriteNodeName(fields, nodes, root);

  // A next view that is not in the node palette is written without a name.
  IFXPtr<IFXView> nextView;
  KitString nextName;
  if (fields.Ok()) fields.Check(view.GetNextView(nextView.ReceiveTyped()));
  // The lookup's result is kept away from Check, so whatever makes it fail, the block stays sound.
  // The root and second node go through WriteNodeName instead, where a failed lookup fails the
  // block. Assign clears anything the lookup may have left in the name.
  if (fields.Ok() && IFXFAILURE(GetNodeName(nodes, nextView.Get(), &nextName))) nextName.Assign("");
  fields.StringField(nextName);

  IFXPtr<IFXNode> secondNode;
  if (fields.Ok()) fields.Check(view.GetSecondNode(secondNode.ReceiveTyped()));
  WriteNodeName(fields, nodes, secondNode.Get());
}

// Orthographic height and fog.
void WriteFog(BlockFields& fields, IFXView& view) {
  F32 orthoHeight = 0.0f;
  Vector4 fogColor{0.0f, 0.0f, 0.0f, 1.0f};
  F32 fogNear = 0.0f;
  F32 fogFar = 0.0f;
  if (fields.Ok()) fields.Check(view.GetOrthoHeight(&orthoHeight));
  if (fields.Ok()) fields.Check(view.GetFogColor(&fogColor));
  if (fields.Ok()) fields.Check(view.GetFogNear(&fogNear));
  if (fields.Ok()) fields.Check(view.GetFogFar(&fogFar));
  fields.F32Field(orthoHeight).F32Field(fogColor.x).F32Field(fogColor.y).F32Field(fogColor.z);
  fields.F32Field(fogColor.w).F32Field(fogNear).F32Field(fogFar);
}

}  // namespace

// Lights, models and views are nodes too, as WriteHead takes each of them as an IFXNode. The plain
// node test therefore has to come last; placed earlier, it could claim them and write them as
// groups without their own fields.
IFXRESULT CIFXWriterNode::AddEntry(IFXBaseInterface* resource, const KitString* name) {
  const IFXRESULT result = CheckEntry(resource, name);
  if (IFXFAILURE(result)) return result;
  if (IFXPtr<IFXLight> light; IFXSUCCESS(IFXQuery(resource, light))) return WriteLight(*light, *name);
  if (IFXPtr<IFXModel> model; IFXSUCCESS(IFXQuery(resource, model))) return WriteModel(*model, *name);
  if (IFXPtr<IFXView> view; IFXSUCCESS(IFXQuery(resource, view))) return WriteView(*view, *name);
  if (IFXPtr<IFXNode> node; IFXSUCCESS(IFXQuery(resource, node))) return WriteGroup(*node, *name);
  return IFX_E_NOT_SUPPORTED;
}

// The common start of all four node blocks; the order of the calls is the order of the fields in
// the block. Without a parent `nodes` stays null and the parent name is written as an empty
// string.
void CIFXWriterNode::WriteHead(BlockFields& fields, IFXNode& node, const KitString& name) const {
  fields.StringField(name);
  IFXNode* parent = nullptr;
  if (fields.Ok()) fields.Check(node.GetParent(&parent));
  // The node palette is fetched only for a parent to name.
  IFXPtr<IFXPalette> nodes;
  if (fields.Ok() && parent != nullptr) fields.Check(GetNodePalette(node, nodes));
  WriteNodeName(fields, nodes.Get(), parent);
  WriteUserProperties(fields, node);
  WriteMatrix(fields, node);
}

IFXRESULT CIFXWriterNode::ResourceName(ScenePalette palette, U32 index, KitString* name) const {
  IFXPtr<IFXPalette> entries;
  IFXRESULT result = GetScenePalette(palette, entries);
  if (IFXSUCCESS(result)) result = entries->GetName(index, name);
  return result;
}

IFXRESULT CIFXWriterNode::WriteGroup(IFXNode& node, const KitString& name) {
  return ProduceBlock(kGroupNodeBlockType, [&](BlockFields& fields) { WriteHead(fields, node, name); });
}

IFXRESULT CIFXWriterNode::WriteLight(IFXLight& light, const KitString& name) {
  return ProduceBlock(kLightNodeBlockType, [&](BlockFields& fields) {
    WriteHead(fields, light, name);
    U32 index = 0;
    KitString resourceName;
    if (fields.Ok()) fields.Check(light.GetLightResourceIndex(&index));
    // There is no index here that means unbound, as kNoResource does for a model: a light whose
    // index the light palette cannot name fails the block.
    if (fields.Ok()) fields.Check(ResourceName(kLightPalette, index, &resourceName));
    fields.StringField(resourceName);
  });
}

IFXRESULT CIFXWriterNode::WriteModel(IFXModel& model, const KitString& name) {
  const IFXRESULT result = ProduceBlock(kModelNodeBlockType, [&](BlockFields& fields) {
    WriteHead(fields, model, name);
    WriteModelFields(fields, model);
  });
  if (IFXFAILURE(result)) return result;
  return QueueParameterBlocks(model, name);
}

void CIFXWriterNode::WriteModelFields(BlockFields& fields, IFXModel& model) const {
  U32 resourceIndex = 0;
  KitString resourceName;
  if (fields.Ok()) fields.Check(model.GetResourceIndex(&resourceIndex));
  // An unbound model skips the lookup, yet the name field is still written, empty, so that the
  // style name after it keeps its place.
  if (fields.Ok() && resourceIndex != kNoResource) {
    fields.Check(ResourceName(kModelPalette, resourceIndex, &resourceName));
  }
  fields.StringField(resourceName);

  KitString styleName;
  if (fields.Ok()) fields.Check(model.GetStyleName(&styleName));
  fields.StringField(styleName).U32Field(model.GetVisibility());

  U32 shaderIndex = 0;
  KitString shaderName;
  if (fields.Ok()) fields.Check(model.GetShaderIndex(&shaderIndex));
  // The shader index gets no such exemption, so a model needs a shader the palette can name.
  if (fields.Ok()) fields.Check(ResourceName(kShaderPalette, shaderIndex, &shaderName));
  fields.StringField(shaderName);
}

// Works in two passes: first every parameter on the node is added to a local writer, then that
// writer is drained into this one's queue. A parameter that is refused ends the call before any
// parameter block has been moved. Blocks still in the local writer go with it on return.
IFXRESULT CIFXWriterNode::QueueParameterBlocks(IFXNode& node, const KitString& name) {
  IFXPtr<IFXWriter> writer;
  IFXRESULT result = IFXCreateComponent(CID_CIFXWriterModifierParam, writer);
  if (IFXSUCCESS(result)) result = writer->Initialize(CoreServices());
  if (IFXFAILURE(result)) return result;

  auto param = IFXPtr<IFXModifierParam>::Adopt(node.GetFirstModifierParam());
  while (param) {
    result = writer->AddEntry(param.Get(), &name);
    if (IFXFAILURE(result)) return result;
    // The following parameter is fetched through `param` before the assignment lets go of the
    // current one.
    param = IFXPtr<IFXModifierParam>::Adopt(param->GetNextParam());
  }
  for (;;) {
    IFXPtr<IFXDataBlock> block;
    result = writer->GetNextBlock(block.ReceiveTyped());
    if (IFXFAILURE(result)) return result;
    if (!block) return IFX_SUCCESS;
    const IFXRESULT queued = QueueBlock(block.Get());
    if (IFXFAILURE(queued)) return queued;
    // Tested only after queueing, because the end code may arrive together with a last block,
    // which must still be moved. A null block ends the loop as well, whatever success code came
    // with it.
    if (result == IFX_W_NO_MORE_BLOCKS) return IFX_SUCCESS;
  }
}

IFXRESULT CIFXWriterNode::WriteView(IFXView& view, const KitString& name) {
  return ProduceBlock(kViewNodeBlockType, [&](BlockFields& fields) {
    // The view names nodes of its own scene graph, whether or not it has a
    // parent, so it needs the node palette before anything else.
    IFXPtr<IFXPalette> nodes;
    // Needs no Ok() test, being the first step of the block. If it fails, `nodes` may be null, and
    // the Ok() tests in the helpers keep it from being used.
    fields.Check(GetNodePalette(view, nodes));
    WriteHead(fields, view, name);
    WriteProjection(fields, view);
    WriteClearing(fields, view);
    WriteViewReferences(fields, view, nodes.Get());
    WriteFog(fields, view);
  });
}
