// SceneBuilder: the nodes, resources, shaders, textures, lookups and motions
// of a scene.

#include "BoundingSphere.h"
#include "ComponentRegistry.h"
#include "GeomCompileParams.h"
#include "IFXAuthorGeomCompiler.h"
#include "IFXAuthorMesh.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXCoreServices.h"
#include "IFXIdentity.h"
#include "IFXLight.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXMixerConstruct.h"
#include "IFXModel.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXMotionResource.h"
#include "IFXNode.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXShaderLitTexture.h"
#include "IFXSkeletonModifier.h"
#include "IFXSkeletonModifierParam.h"
#include "IFXStyle.h"
#include "IFXTextureImage.h"
#include "IFXTextureImageBlocks.h"
#include "IFXTextureManager.h"
#include "IFXTextureObject.h"
#include "IFXView.h"
#include "KitString.h"
#include "MRMAuthorParams.h"
#include "PlatformMessages.h"
#include "SceneBuilder.h"
#include "TextureImageDesc.h"

namespace {

// Compared exactly: "<null>" in another case is looked up as an ordinary node name.
constexpr const char* kRootParent = "<NULL>";
// The one image kind the texture manager makes: pixels kept in memory.
constexpr U32 kTextureImageKind = 5;

// A palette name from a text; IFX_E_OUT_OF_RANGE when it is too long.
IFXRESULT MakeName(const std::string& text, KitString& name) { return name.Assign(text.c_str()); }

// Searches the palette for the text as it stands. For palettes whose entries the builder names,
// callers pass the text through PaletteNames::Resolve first; without that, a name used twice would
// find the older entry. A name too long for a KitString fails before the palette is asked.
IFXRESULT FindByName(IFXPalette& palette, const std::string& text, U32* index) {
  KitString name;
  IFXRESULT result = MakeName(text, name);
  if (IFXSUCCESS(result)) result = palette.Find(&name, index);
  return result;
}

// Copies an index out when the caller asked for it.
void GiveIndex(U32 value, U32* index) {
  if (index) *index = value;
}

// Copying the pointer gives the caller a reference of its own, so the object outlives the local
// pointer it was made in. A null `out` means the caller does not want it.
template <class T>
void GiveInterface(const IFXPtr<T>& value, IFXPtr<T>* out) {
  if (out) *out = value;
}

// A null group counts as no faces, so CompileMeshGroup can count before the compiler has looked at
// the group. The sum is 64 bits wide, so many large meshes do not overflow it.
U64 AuthorFaces(IFXAuthorMeshGroup* group) {
  U64 faces = 0;
  for (U32 m = 0; group && m < group->GetMeshCount(); ++m) {
    // Adopt takes over the reference GetMesh hands out; it is given back at the end of each round.
    const auto mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(m));
    if (mesh) faces += mesh->GetFaceCount();
  }
  return faces;
}

// Goes from the resource to its data source, then to the model data and its mesh group. The result
// is 0 when one of these steps fails or there is no mesh group.
U64 CompiledFaces(IFXModelResource& resource) {
  IFXPtr<IFXBaseInterface> source = IFXPtr<IFXBaseInterface>::Adopt(resource.GetDataSource());
  IFXPtr<IFXModelData> data;
  IFXMeshGroup* meshes = nullptr;
  // The tests stop at the first failure, so `data` is used only once the query has filled it. The
  // mesh group comes as a plain pointer that is not released here; it is used while `data` is
  // still held.
  if (IFXFAILURE(IFXQuery(source.Get(), data)) || IFXFAILURE(data->GetMeshGroup(&meshes)) || !meshes) return 0;
  U64 faces = 0;
  for (U32 m = 0; m < meshes->GetNumMeshes(); ++m)
    if (IFXMesh* mesh = meshes->GetMesh(m)) faces += mesh->GetMaxNumFaces();
  return faces;
}

// The compiler leaves out faces without area at the mesh's precision: every
// road says how many, with the model resource's name.
void TellFacesLeftOut(const char* name, U64 given, IFXModelResource& made) {
  const U64 kept = CompiledFaces(made);
  // Also guards the unsigned subtraction below: with 12 faces given and 10 kept the line says 2,
  // with 12 kept nothing is said, and a larger kept count cannot wrap round to a huge number.
  if (kept >= given) return;
  platform::ReportProblem("model resource \"" + platform::Printable(name) + "\": left out " +
                          platform::Counted(given - kept, "triangle", "triangles") +
                          " without area at the precision of its mesh");
}

}  // namespace

// ---------------------------------------------------------------------------
// Nodes

// Creates the node, attaches it to the scene graph, parents it and names it
// in the node palette (*given: the name it got). A node that cannot be named
// leaves its parent again.
IFXRESULT SceneBuilder::AddNode(const IFXCID& cid, const NodeDesc& desc, IFXPtr<IFXNode>& node, std::string* given) {
  IFXPtr<IFXBaseInterface> object;
  // The object is held through its base interface, the form the palette takes, and through the
  // node interface for the scene graph and the parent; both point to one object.
  IFXRESULT result = IFXCreateComponent(cid, object);
  if (IFXSUCCESS(result)) result = object.Query(node);
  if (IFXSUCCESS(result)) result = node->SetSceneGraph(sceneGraph.Get());
  IFXPtr<IFXNode> parent;
  // The parent is found before the new node has a name, so a node can never find itself. With a
  // node "Arm" present, a new "Arm" whose parent is "Arm" hangs under the older one and is then
  // named "Arm-2"; from there on "Arm" as a parent means "Arm-2".
  if (IFXSUCCESS(result)) result = FindNodeByName(desc.parentName, &parent);
  if (IFXSUCCESS(result)) result = node->SetParent(parent.Get());
  // Nothing is in the palette yet and the node has no parent to leave, so there is nothing to
  // undo.
  if (IFXFAILURE(result)) return result;
  KitString name;
  std::string named;
  U32 index = 0;
  // Give only picks a free name and tells a rename; the palette changes at Add. A default entry's
  // name, such as "World", passes Give unchanged, and SetResource then refuses the node.
  result = m_nodeNames.Give(*nodePalette, desc.name, named);
  if (IFXSUCCESS(result)) result = MakeName(named, name);
  if (IFXSUCCESS(result)) result = nodePalette->Add(&name, &index);
  if (IFXSUCCESS(result)) result = nodePalette->SetResource(index, object.Get());
  if (IFXFAILURE(result)) {
    // Without this the parent would keep a child in the scene that has no palette entry.
    node->DetachFromParent();
    return result;
  }
  // Recorded only after the palette holds the node; recorded earlier, a failed add would send
  // later lookups to a name with nothing behind it.
  m_nodeNames.Took(desc.name, named);
  if (given) *given = named;
  return result;
}

// `resourceIndex` is an index in the model palette, as CompileMeshGroup and FindModelResource give
// it. AddNode comes first because it makes the node that the later steps fill in; a failure after
// it does not take the node out of the palette again.
IFXRESULT SceneBuilder::AddModel(const NodeDesc& desc, U32 resourceIndex) {
  IFXPtr<IFXNode> node;
  IFXPtr<IFXModel> model;
  IFXRESULT result = AddNode(CID_CIFXModel, desc, node);
  if (IFXSUCCESS(result)) result = node.Query(model);
  if (IFXSUCCESS(result)) result = model->SetResourceIndex(resourceIndex);
  if (IFXSUCCESS(result)) result = node->SetMatrix(&desc.matrix);
  return result;
}

// The light resource is asked for under the name the node got, not the one in `desc`. A second
// "Lamp" becomes node "Lamp-2", and its resource is asked for as "Lamp-2" too, which is normally
// free, so one rename is told instead of two. Should the light palette hold that name already, the
// resource gets a further suffix; the node finds it by index, so the names need not agree.
IFXRESULT SceneBuilder::AddLight(const NodeDesc& desc, IFXPtr<IFXLightResource>* light) {
  IFXPtr<IFXNode> node;
  IFXPtr<IFXLight> lightNode;
  IFXPtr<IFXLightResource> resource;
  U32 index = 0;
  std::string name;
  IFXRESULT result = AddNode(CID_CIFXLight, desc, node, &name);
  if (IFXSUCCESS(result)) result = node.Query(lightNode);
  if (IFXSUCCESS(result)) result = AddLightResource(name, &index, &resource);
  if (IFXSUCCESS(result)) result = lightNode->SetLightResourceIndex(index);
  if (IFXSUCCESS(result)) result = node->SetMatrix(&desc.matrix);
  // Handed out only after every step has worked, so on failure the caller's pointer is left as it
  // was.
  if (IFXSUCCESS(result)) GiveInterface(resource, light);
  return result;
}

IFXRESULT SceneBuilder::AddGroup(const NodeDesc& desc) {
  IFXPtr<IFXNode> node;
  IFXRESULT result = AddNode(CID_CIFXGroup, desc, node);
  if (IFXSUCCESS(result)) result = node->SetMatrix(&desc.matrix);
  return result;
}

IFXRESULT SceneBuilder::AddView(const NodeDesc& desc, IFXPtr<IFXView>* view) {
  IFXPtr<IFXNode> node;
  IFXPtr<IFXView> made;
  IFXPtr<IFXNode> world;
  IFXRESULT result = AddNode(CID_CIFXView, desc, node);
  if (IFXSUCCESS(result)) result = node.Query(made);
  if (IFXSUCCESS(result)) result = node->SetMatrix(&desc.matrix);
  // Entry 0 of the node palette is "World". The view's root is this node whatever parent `desc`
  // names: the parent places the view, the root says what it shows.
  if (IFXSUCCESS(result)) result = nodePalette->GetResourceInterface(0, IID_IFXNode, world.Receive());
  if (IFXSUCCESS(result)) result = made->SetRootNode(world.Get());
  if (IFXSUCCESS(result)) GiveInterface(made, view);
  return result;
}

// ---------------------------------------------------------------------------
// Resources

// Creates the component, attaches it to the scene graph and keeps it in the
// palette under `name`, or the name `names` gives it instead (*given).
IFXRESULT SceneBuilder::AddNamedResource(IFXPalette& palette, PaletteNames& names, const IFXCID& cid,
                                         const std::string& name, U32* index, IFXPtr<IFXBaseInterface>& resource,
                                         std::string* given) {
  // IFXMarker is used only to reach SetSceneGraph, since `resource` is held as the base interface
  // whatever the component is.
  IFXPtr<IFXMarker> marker;
  KitString paletteName;
  U32 entry = 0;
  IFXRESULT result = IFXCreateComponent(cid, resource);
  if (IFXSUCCESS(result)) result = resource.Query(marker);
  // Done before the palette gets the resource, so no entry made here holds one that lacks its
  // scene graph.
  if (IFXSUCCESS(result)) result = marker->SetSceneGraph(sceneGraph.Get());
  // The name is taken only once the component exists; a component that cannot be made uses up no
  // entry and tells no rename.
  if (IFXSUCCESS(result)) result = AddEntry(palette, names, name, paletteName, entry);
  if (IFXSUCCESS(result)) result = palette.SetResource(entry, resource.Get());
  if (IFXSUCCESS(result)) {
    // `paletteName` now holds the given name. When it differs from the one asked for, later
    // lookups of `name` are led to it; when they are equal, an older redirection is dropped.
    names.Took(name, paletteName.CStr());
    GiveIndex(entry, index);
    if (given) *given = paletteName.CStr();
  }
  return result;
}

// A new entry of the palette for a name asked for: its given name in
// `paletteName`, its index in `entry`.
IFXRESULT SceneBuilder::AddEntry(IFXPalette& palette, PaletteNames& names, const std::string& name,
                                 KitString& paletteName, U32& entry) {
  // Give returns a free name, so Add makes a new entry, except for the default entry's name, which
  // leads to entry 0. Took is left to the callers: they may record the name only after the
  // resource is in place.
  std::string named;
  IFXRESULT result = names.Give(palette, name, named);
  if (IFXSUCCESS(result)) result = MakeName(named, paletteName);
  if (IFXSUCCESS(result)) result = palette.Add(&paletteName, &entry);
  return result;
}

// `index` is passed straight on, so it is written as soon as the palette holds the resource,
// before the query for the light interface; `light` is written last.
IFXRESULT SceneBuilder::AddLightResource(const std::string& name, U32* index, IFXPtr<IFXLightResource>* light) {
  IFXPtr<IFXBaseInterface> resource;
  IFXPtr<IFXLightResource> made;
  IFXRESULT result = AddNamedResource(*lightPalette, m_lightNames, CID_CIFXLightResource, name, index, resource);
  if (IFXSUCCESS(result)) result = resource.Query(made);
  if (IFXSUCCESS(result)) GiveInterface(made, light);
  return result;
}

// "mat" is added before the name is checked, so any number comes after it: two calls with "Red"
// give "Redmat" and "Redmat-2". An empty name becomes "mat", which is not empty, so the
// "Material-1" form does not arise here.
IFXRESULT SceneBuilder::AddMaterial(const std::string& name, U32* index, IFXPtr<IFXMaterialResource>* material) {
  IFXPtr<IFXBaseInterface> resource;
  IFXPtr<IFXMaterialResource> made;
  IFXRESULT result =
      AddNamedResource(*materialPalette, m_materialNames, CID_CIFXMaterialResource, name + "mat", index, resource);
  if (IFXSUCCESS(result)) result = resource.Query(made);
  if (IFXSUCCESS(result)) GiveInterface(made, material);
  return result;
}

IFXRESULT SceneBuilder::AddShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* shader,
                                  IFXPtr<IFXMaterialResource>* material) {
  IFXPtr<IFXBaseInterface> object;
  IFXPtr<IFXShaderLitTexture> made;
  IFXPtr<IFXMaterialResource> madeMaterial;
  KitString paletteName;
  U32 materialIndex = 0;
  U32 entry = 0;
  std::string named;
  // The name is checked before anything is made, and the shader goes into
  // its palette last, so a failure leaves no half-made shader behind.
  IFXRESULT result = m_shaderNames.Give(*shaderPalette, name, named);
  // Converting the name now finds one that is too long before the shader and its material are
  // made.
  if (IFXSUCCESS(result)) result = MakeName(named, paletteName);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXShaderLitTexture, object);
  if (IFXSUCCESS(result)) result = object.Query(made);
  if (IFXSUCCESS(result)) result = made->SetSceneGraph(sceneGraph.Get());
  // The material follows the name the shader got: a second "Red" is the shader "Red-2", and its
  // material is asked for as "Red-2mat". The shader refers to it by index, so a further rename in
  // the material palette does no harm.
  if (IFXSUCCESS(result)) result = AddMaterial(named, &materialIndex, &madeMaterial);
  if (IFXSUCCESS(result)) result = made->SetMaterialID(materialIndex);
  // Texture layers stay off until the caller turns them on; a caller that sets a layer's texture
  // must switch on that layer's channel as well.
  if (IFXSUCCESS(result)) result = made->SetChannels(kChannelMaterial);
  if (IFXSUCCESS(result)) result = shaderPalette->Add(&paletteName, &entry);
  // The default entry refuses the new shader: it then stays the caller's
  // alone, and the index (0) goes out all the same.
  if (IFXSUCCESS(result)) result = entry == 0 ? IFX_SUCCESS : shaderPalette->SetResource(entry, object.Get());
  if (IFXSUCCESS(result)) {
    // For the default shader's name the two names are equal, so no redirection is kept and lookups
    // go on finding entry 0, not the caller's own shader.
    m_shaderNames.Took(name, named);
    GiveIndex(entry, index);
    GiveInterface(made, shader);
    GiveInterface(madeMaterial, material);
  }
  return result;
}

IFXRESULT SceneBuilder::ClearDefaultReflectivity() {
  IFXPtr<IFXMaterialResource> material;
  // Entry 0 is the default material; taking it by index needs no name lookup.
  IFXRESULT result = materialPalette->GetResourceInterface(0, IID_IFXMaterialResource, material.Receive());
  if (IFXSUCCESS(result)) result = material->SetReflectivity(0.0f);
  return result;
}

IFXRESULT SceneBuilder::CreateAuthorMeshGroup(U32 count, IFXPtr<IFXAuthorMeshGroup>* group) {
  IFXPtr<IFXAuthorMeshGroup> made;
  IFXRESULT result = IFXCreateComponent(CID_CIFXAuthorMeshGroup, made);
  // The slots must exist before SetMesh fills them. A count of 0 skips the loop and hands out a
  // group without meshes.
  if (IFXSUCCESS(result)) result = made->Allocate(count);
  for (U32 i = 0; i < count && IFXSUCCESS(result); ++i) {
    IFXPtr<IFXAuthorMesh> mesh;
    result = IFXCreateComponent(CID_CIFXAuthorMesh, mesh);
    // SetMesh answers with a pointer, not a result code; null is turned into a failure here, which
    // also ends the loop.
    if (IFXSUCCESS(result) && made->SetMesh(i, mesh.Get()) == nullptr) result = IFX_E_OUT_OF_RANGE;
  }
  if (IFXSUCCESS(result)) GiveInterface(made, group);
  return result;
}

IFXRESULT SceneBuilder::CompileMeshGroup(const std::string& name, IFXAuthorMeshGroup* group, IFXAuthorBones* bones,
                                         U32* index, IFXPtr<IFXModelResource>* resource) {
  // Both parameter sets keep their default values, so every model compiled here is compiled with
  // the same settings.
  const GeomCompileParams geomParams;
  const MRMAuthorParams mrmParams;
  IFXPtr<IFXAuthorGeomCompiler> compiler;
  IFXPtr<IFXModelResource> made;
  KitString paletteName;
  U32 entry = 0;
  // Counted before compiling, so the figure is that of the group as the caller filled it.
  const U64 given = AuthorFaces(group);
  IFXRESULT result = IFXCreateComponent(CID_CIFXAuthorGeomCompiler, compiler);
  if (IFXSUCCESS(result)) result = compiler->Initialize(sceneGraph.Get());
  // A null `bones` gives a model without a skeleton. The compiler makes the resource itself, which
  // is why this road calls AddEntry and not AddNamedResource.
  if (IFXSUCCESS(result)) result = compiler->CompileModel(group, &mrmParams, &geomParams, bones, made.ReceiveTyped());
  // The entry comes after the compile: a group that does not compile leaves no empty entry and
  // tells no rename.
  if (IFXSUCCESS(result)) result = AddEntry(*modelPalette, m_modelNames, name, paletteName, entry);
  // Uses the given name, so that with two models named "Box" the line for the second one says
  // "Box-2" and can be matched to the output.
  if (IFXSUCCESS(result)) TellFacesLeftOut(paletteName.CStr(), given, *made);
  if (IFXSUCCESS(result)) result = modelPalette->SetResource(entry, made.Get());
  if (IFXSUCCESS(result)) m_modelNames.Took(name, paletteName.CStr());
  if (IFXSUCCESS(result)) GiveIndex(entry, index);
  if (IFXSUCCESS(result)) GiveInterface(made, resource);
  return result;
}

IFXRESULT SceneBuilder::AddTexture(const std::string& name, U32 width, U32 height, U32 channels,
                                   std::span<const U8> pixels, U32* index) {
  // Checked first, since the channel count is also used as the format value below.
  if (channels != 3 && channels != 4) return IFX_E_OUT_OF_RANGE;
  U32 bytes = 0;
  // The size must match exactly, with no padding between rows: 2 x 2 pixels of 3 channels need 12
  // bytes, and 16 bytes, with each row of 6 filled up to 8, are refused. A size TextureByteCount
  // cannot give is refused the same way.
  if (!TextureByteCount(width, height, channels, &bytes) || bytes != pixels.size()) return IFX_E_OUT_OF_RANGE;
  TextureImageDesc desc;
  desc.width = width;
  desc.height = height;
  desc.byteSize = bytes;
  desc.format = static_cast<U8>(channels);
  // `quality` is the builder's option. The clamp to 0..100 makes the narrowing to U8 lose nothing
  // but the fraction: 87.9 becomes 87.
  desc.quality = static_cast<U8>(ClampedQuality(quality));
  IFXPtr<IFXTextureManager> manager;
  IFXPtr<IFXTextureObject> object;
  IFXPtr<IFXTextureImage> image;
  IFXPtr<IFXTextureImageBlocks> blocks;
  IFXPtr<IFXCoreServices> weak;
  U32 entry = 0;
  std::string named;
  IFXRESULT result = m_textureNames.Give(*texturePalette, name, named);
  // The image description carries the given name too, so it agrees with the palette entry made
  // further down.
  if (IFXSUCCESS(result)) result = MakeName(named, desc.name);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXTextureManager, manager);
  if (IFXSUCCESS(result)) result = manager->CreateTextureObject(object.ReceiveTyped());
  if (IFXSUCCESS(result)) {
    IFXPtr<IFXMarker> marker;
    // The scene graph is set only if the object answers the marker interface; one that does not
    // goes on without it.
    if (IFXSUCCESS(object.Query(marker))) marker->SetSceneGraph(sceneGraph.Get());
    result = manager->CreateTextureImage(object.Get(), kTextureImageKind, image.ReceiveTyped());
  }
  if (IFXSUCCESS(result)) result = image.Query(blocks);
  // The image blocks get a weak reference, so that a texture does not hold on to the core
  // services, which the destructor releases last.
  if (IFXSUCCESS(result)) result = coreServices->GetWeakReference(weak.ReceiveTyped());
  if (IFXSUCCESS(result)) result = blocks->Initialize(weak.Get());
  // The blocks are initialised before this and compression follows it: SetCompressed works on the
  // pixels SetImage brings in, at the quality set in `desc`.
  if (IFXSUCCESS(result)) result = image->SetImage(&desc, pixels.data());
  if (IFXSUCCESS(result)) result = image->SetCompressed(1);
  // The texture enters the palette only after its image is complete, so a failed image or
  // compression leaves no entry.
  if (IFXSUCCESS(result)) result = texturePalette->AddByText(named.c_str(), &entry);
  if (IFXSUCCESS(result)) result = texturePalette->SetResource(entry, IFXIdentityOf(object.Get()));
  if (IFXSUCCESS(result)) m_textureNames.Took(name, named);
  if (IFXSUCCESS(result)) GiveIndex(entry, index);
  return result;
}

// ---------------------------------------------------------------------------
// Lookups

IFXRESULT SceneBuilder::FindNodeByName(const std::string& name, IFXPtr<IFXNode>* node) {
  // The starting value matters: "<NULL>" skips the lookup, and index 0 is then read as "World".
  // Other names go through Resolve, so after two nodes named "Arm" the name finds "Arm-2", the
  // later one.
  U32 index = 0;
  IFXRESULT result = name == kRootParent ? IFX_SUCCESS : FindByName(*nodePalette, m_nodeNames.Resolve(name), &index);
  IFXPtr<IFXBaseInterface> resource;
  IFXPtr<IFXNode> found;
  if (IFXSUCCESS(result)) result = nodePalette->GetResource(index, resource.ReceiveTyped());
  if (IFXSUCCESS(result)) result = resource.Query(found);
  if (IFXSUCCESS(result)) GiveInterface(found, node);
  return result;
}

// The lookup writes to a local, so the caller's index keeps its value when the name is not found.
// FindShader and FindTexture do the same.
IFXRESULT SceneBuilder::FindModelResource(const std::string& name, U32* index) {
  U32 found = 0;
  const IFXRESULT result = FindByName(*modelPalette, m_modelNames.Resolve(name), &found);
  if (IFXSUCCESS(result)) GiveIndex(found, index);
  return result;
}

IFXRESULT SceneBuilder::FindShader(const std::string& name, U32* index) {
  U32 found = 0;
  const IFXRESULT result = FindByName(*shaderPalette, m_shaderNames.Resolve(name), &found);
  if (IFXSUCCESS(result)) GiveIndex(found, index);
  return result;
}

// Uses the palette's own text lookup, with no KitString in between; the name is resolved as in the
// other lookups.
IFXRESULT SceneBuilder::FindTexture(const std::string& name, U32* index) {
  U32 found = 0;
  const IFXRESULT result = texturePalette->FindByText(m_textureNames.Resolve(name).c_str(), &found);
  if (IFXSUCCESS(result)) GiveIndex(found, index);
  return result;
}

// Hands out the base interface; a caller that needs a certain kind of shader has to query for it.
IFXRESULT SceneBuilder::GetShader(U32 index, IFXPtr<IFXBaseInterface>* shader) {
  IFXPtr<IFXBaseInterface> found;
  const IFXRESULT result = shaderPalette->GetResource(index, found.ReceiveTyped());
  if (IFXSUCCESS(result)) GiveInterface(found, shader);
  return result;
}

// ---------------------------------------------------------------------------
// Model shaders

IFXRESULT SceneBuilder::FindModelNode(const std::string& nodeName, IFXPtr<IFXModel>& model) {
  U32 index = 0;
  // "<NULL>" has no special meaning here, unlike in FindNodeByName: it is looked up as a plain
  // name.
  IFXRESULT result = FindByName(*nodePalette, m_nodeNames.Resolve(nodeName), &index);
  // Asking for the model interface here makes a group, light or view of that name a failure, not a
  // model.
  if (IFXSUCCESS(result)) result = nodePalette->GetResourceInterface(index, IID_IFXModel, model.Receive());
  return result;
}

IFXRESULT SceneBuilder::SetModelShaders(U32 resourceIndex, const std::string& nodeName,
                                        std::span<const U32> shaderIndices) {
  IFXPtr<IFXModelResource> resource;
  IFXRESULT result = modelPalette->GetResourceInterface(resourceIndex, IID_IFXModelResource, resource.Receive());
  // `resource` holds its reference until the call returns, so the plain pointer stays valid
  // throughout.
  if (IFXSUCCESS(result)) result = SetModelShadersOf(resource.Get(), nodeName, shaderIndices);
  return result;
}

IFXRESULT SceneBuilder::SetModelShadersOf(IFXModelResource* resource, const std::string& nodeName,
                                          std::span<const U32> shaderIndices) {
  if (!resource) return IFX_E_NULL_ARGUMENT;
  IFXPtr<IFXModel> model;
  IFXPtr<IFXPalette> styles;
  IFXPtr<IFXStyle> style;
  U32 styleIndex = 0;
  // The model's style is named after the node as the palette names it.
  IFXRESULT result = FindModelNode(nodeName, model);
  if (IFXSUCCESS(result)) result = resource->GetStylePalette(styles.ReceiveTyped());
  if (IFXSUCCESS(result)) result = FindByName(*styles, m_nodeNames.Resolve(nodeName), &styleIndex);
  if (IFXSUCCESS(result)) result = styles->GetResourceInterface(styleIndex, IID_IFXStyle, style.Receive());
  // The model's own shader index goes back to 0, the default shader, before the model takes up the
  // style that holds one shader per mesh. CreateModelStyle keeps the same order.
  if (IFXSUCCESS(result)) result = model->SetShaderIndex(0);
  if (IFXSUCCESS(result)) result = model->RefreshStyle(styleIndex);
  // Leaves before the loop because `style` may not have been found.
  if (IFXFAILURE(result)) return result;
  // Every entry is written; past the style's size each write fails alike.
  for (U32 i = 0; i < shaderIndices.size(); ++i) {
    const IFXRESULT written = style->SetShaderIndex(i, shaderIndices[i]);
    // Keeps the first failure while the loop goes on. With three indices for a style of two
    // meshes, the first two are written and stay, and the third gives the result.
    if (IFXSUCCESS(result)) result = written;
  }
  return result;
}

IFXRESULT SceneBuilder::CreateModelStyle(const std::string& name, std::span<const U32> shaderIndices,
                                         U32 resourceIndex) {
  IFXPtr<IFXModelResource> resource;
  IFXPtr<IFXPalette> styles;
  IFXPtr<IFXStyle> style;
  IFXPtr<IFXModel> model;
  KitString styleName;
  U32 styleIndex = 0;
  IFXRESULT result = modelPalette->GetResourceInterface(resourceIndex, IID_IFXModelResource, resource.Receive());
  if (IFXSUCCESS(result)) result = resource->GetStylePalette(styles.ReceiveTyped());
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXStyle, style);
  // The size is the number of indices given, so every write in the loop below falls inside the
  // style.
  if (IFXSUCCESS(result)) result = style->SetSize(static_cast<U32>(shaderIndices.size()), sceneGraph.Get());
  // Built from `name` as it was asked for, not the resolved node name: "Box" gives "BoxStyle".
  if (IFXSUCCESS(result)) result = MakeName(name + "Style", styleName);
  // Style palettes have no PaletteNames, so no suffix is given and no rename is told here.
  if (IFXSUCCESS(result)) result = styles->Add(&styleName, &styleIndex);
  if (IFXSUCCESS(result)) result = styles->SetResource(styleIndex, IFXIdentityOf(style.Get()));
  // Stops at the first failure, where SetModelShadersOf would go on writing.
  for (U32 i = 0; i < shaderIndices.size() && IFXSUCCESS(result); ++i) {
    result = style->SetShaderIndex(i, shaderIndices[i]);
  }
  // The node must have been added by now. It is looked up after the style is filled, so an unknown
  // node gives a failure but leaves the style in the resource's palette.
  if (IFXSUCCESS(result)) result = FindModelNode(name, model);
  if (IFXSUCCESS(result)) result = model->SetShaderIndex(0);
  if (IFXSUCCESS(result)) result = model->RefreshStyle(styleIndex);
  return result;
}

// Every model resource of the model palette (entries holding something else
// are passed by) at `resolutionFactor`, its model data's bounds refreshed.
IFXRESULT SceneBuilder::ForEachModelResource(F32 resolutionFactor) {
  U32 index = 0;
  IFXRESULT result = IFX_SUCCESS;
  // Two results are kept apart: `walk` ends the loop at the end of the palette and is not
  // returned, while `result` carries a real failure out. An empty palette therefore gives success.
  for (IFXRESULT walk = modelPalette->First(&index); IFXSUCCESS(walk) && IFXSUCCESS(result);
       walk = modelPalette->Next(&index)) {
    IFXPtr<IFXModelResource> resource;
    if (IFXFAILURE(modelPalette->GetResourceInterface(index, IID_IFXModelResource, resource.Receive()))) continue;
    result = resource->SetResolutionFactor(resolutionFactor);
    IFXPtr<IFXBaseInterface> source = IFXPtr<IFXBaseInterface>::Adopt(resource->GetDataSource());
    IFXPtr<IFXModelData> data;
    // Bounds worked out at the former resolution no longer fit, so they are dropped for the next
    // reader to work out anew. A resource whose data source is not model data is passed by without
    // a failure.
    if (IFXSUCCESS(result) && IFXSUCCESS(IFXQuery(source.Get(), data))) result = data->InvalidateBounds();
  }
  return result;
}

IFXRESULT SceneBuilder::RefreshModelResources(BoundingSphere* sphere) {
  if (!sphere) return IFX_E_NOT_SET_UP;
  IFXPtr<IFXNode> world;
  // The sphere must enclose the whole geometry, so the meshes are brought to full resolution
  // before it is measured; at the lowest one, parts could be missing.
  IFXRESULT result = ForEachModelResource(1.0f);
  if (IFXSUCCESS(result)) result = nodePalette->GetResourceInterface(0, IID_IFXNode, world.Receive());
  // The sphere is brought up to date before it is read; the other way round, the caller could get
  // one from before the resolution changed.
  if (IFXSUCCESS(result)) result = world->UpdateBoundingSphere();
  if (IFXSUCCESS(result)) result = world->GetBoundingSphere(sphere);
  // Comes last, since it refreshes the bounds again at the lowest resolution; *sphere is already
  // filled and keeps the full size.
  if (IFXSUCCESS(result)) result = ForEachModelResource(0.0f);
  return result;
}

// ---------------------------------------------------------------------------
// Motions

IFXRESULT SceneBuilder::AddMotion(const std::string& name, U32* index, IFXPtr<IFXMotionResource>* motion) {
  IFXPtr<IFXBaseInterface> resource;
  IFXPtr<IFXMotionResource> made;
  IFXPtr<IFXPalette> mixers;
  U32 mixerIndex = 0;
  std::string named;
  // `named` receives the name the motion got, and the mixer below uses it: a second "Walk" is the
  // motion "Walk-2" and gets a mixer entry "Walk-2", leaving the mixer of the first alone.
  IFXRESULT result =
      AddNamedResource(*motionPalette, m_motionNames, CID_CIFXMotionResource, name, index, resource, &named);
  if (IFXSUCCESS(result)) result = resource.Query(made);
  if (IFXSUCCESS(result)) result = sceneGraph->GetPalette(kMixerPalette, mixers.ReceiveTyped());
  // A failed lookup counts as a missing entry, and one is added. In both cases `mixerIndex` ends
  // up at the entry to use.
  if (IFXSUCCESS(result) && IFXFAILURE(FindByName(*mixers, named, &mixerIndex))) {
    KitString mixerName;
    result = MakeName(named, mixerName);
    if (IFXSUCCESS(result)) result = mixers->Add(&mixerName, &mixerIndex);
  }
  IFXPtr<IFXMixerConstruct> construct;
  // An entry just added has no resource yet, so this request fails for it and a construct is made.
  if (IFXSUCCESS(result) &&
      IFXFAILURE(mixers->GetResourceInterface(mixerIndex, IID_IFXMixerConstruct, construct.Receive()))) {
    // A new construct only where the entry holds none: an older motion of
    // the same name keeps its construct.
    result = IFXCreateComponent(CID_CIFXMixerConstruct, construct);
    // The construct gets its scene graph and its motion before it goes into the palette, so the
    // entry receives it ready for use.
    if (IFXSUCCESS(result)) result = construct->SetSceneGraph(sceneGraph.Get());
    if (IFXSUCCESS(result)) construct->SetMotion(made.Get());
    if (IFXSUCCESS(result)) result = mixers->SetResource(mixerIndex, IFXIdentityOf(construct.Get()));
  }
  if (IFXSUCCESS(result)) GiveInterface(made, motion);
  return result;
}

// Resolves the name like the other lookups, so with two resources named "Box" the later one gets
// the modifier.
IFXRESULT SceneBuilder::AddKeyFrameModifierByName(const std::string& resourceName) {
  IFXPtr<IFXModelResource> resource;
  U32 index = 0;
  IFXRESULT result = FindByName(*modelPalette, m_modelNames.Resolve(resourceName), &index);
  if (IFXSUCCESS(result)) result = modelPalette->GetResourceInterface(index, IID_IFXModelResource, resource.Receive());
  if (IFXSUCCESS(result)) result = AddKeyFrameModifier(resource.Get());
  return result;
}

IFXRESULT SceneBuilder::AddKeyFrameModifier(IFXModelResource* resource) {
  if (!resource) return IFX_E_NULL_ARGUMENT;
  IFXPtr<IFXKeyFrameModifier> modifier;
  // The component is the skeleton modifier's, asked for by its key-frame interface, the one
  // AttachMotion searches for when a key-frame motion is attached.
  IFXRESULT result = IFXCreateComponent(CID_CIFXSkeletonModifier, modifier);
  if (IFXSUCCESS(result)) result = modifier->SetSceneGraph(sceneGraph.Get());
  // Goes to the end of the chain, and the search in FindChainModifier takes the first match: with
  // two key-frame modifiers on one resource, motions are attached to the earlier one.
  if (IFXSUCCESS(result)) result = resource->AppendModifier(modifier.Get());
  return result;
}

namespace {

// The first modifier after the resource in its chain that answers `iid`, as
// that interface. IFX_E_NOT_FOUND when none does.
IFXRESULT FindChainModifier(IFXModifier& resource, const IFXIID& iid, IFXPtr<IFXBaseInterface>& found) {
  // Starts at the element after the resource, so the resource itself is not tested. The next
  // element is fetched while the current one is still held, and only then is the current one let
  // go.
  for (auto element = IFXPtr<IFXModifier>::Adopt(resource.GetNextModifier()); element;
       element = IFXPtr<IFXModifier>::Adopt(element->GetNextModifier())) {
    if (IFXSUCCESS(element->QueryInterface(iid, found.Receive()))) return IFX_SUCCESS;
  }
  return IFX_E_NOT_FOUND;
}

// A fresh parameter of the mode: skeleton or key-frame.
IFXRESULT MakeParam(bool keyFrame, IFXPtr<IFXSkeletonModifierParam>& param) {
  // Both modes create the same component; they differ in the interface it is asked for.
  if (!keyFrame) return IFXCreateComponent(CID_CIFXSkeletonModifierParam, param);
  IFXPtr<IFXKeyFrameModifierParam> keyFrameParam;
  const IFXRESULT result = IFXCreateComponent(CID_CIFXSkeletonModifierParam, keyFrameParam);
  // The caller's pointer needs a reference of its own, because `keyFrameParam` gives its one back
  // on return.
  if (IFXSUCCESS(result)) param = IFXPtr<IFXSkeletonModifierParam>(keyFrameParam.Get());
  return result;
}

}  // namespace

// The four entry points differ only in what they pass on: a name or a resource, and the mode.
// AttachMotion goes by name whenever the name pointer is set, so exactly one of name and motion is
// given.
IFXRESULT SceneBuilder::AttachSkeletonMotionByName(const std::string& nodeName, const std::string& motionName) {
  return AttachMotion(nodeName, &motionName, nullptr, false);
}
IFXRESULT SceneBuilder::AttachSkeletonMotion(const std::string& nodeName, IFXMotionResource* motion) {
  // Null is turned away here because AttachMotion uses the resource without a further test when it
  // has no name.
  return motion ? AttachMotion(nodeName, nullptr, motion, false) : IFX_E_NULL_ARGUMENT;
}
IFXRESULT SceneBuilder::AttachKeyFrameMotionByName(const std::string& nodeName, const std::string& motionName) {
  return AttachMotion(nodeName, &motionName, nullptr, true);
}
IFXRESULT SceneBuilder::AttachKeyFrameMotion(const std::string& nodeName, IFXMotionResource* motion) {
  return motion ? AttachMotion(nodeName, nullptr, motion, true) : IFX_E_NULL_ARGUMENT;
}

// The motion is named as the motion palette holds it; a parameter is
// attached only once its motion is queued.
IFXRESULT SceneBuilder::AttachMotion(const std::string& nodeName, const std::string* motionName,
                                     IFXMotionResource* motion, bool keyFrame) {
  KitString queued;
  U32 index = 0;
  IFXRESULT result = IFX_SUCCESS;
  if (motionName) {
    result = FindByName(*motionPalette, m_motionNames.Resolve(*motionName), &index);
    // The palette's own spelling is queued, not the caller's: lookups ignore case, so a request
    // for "walk" queues "Walk" if the palette holds it so.
    if (IFXSUCCESS(result)) result = motionPalette->GetName(index, &queued);
  }
  IFXPtr<IFXNode> node;
  IFXPtr<IFXModel> model;
  // `index` is used again from here on, first for the node, then for its model resource and,
  // without a name, for the motion; each value is used up before the next is written.
  if (IFXSUCCESS(result)) result = FindByName(*nodePalette, m_nodeNames.Resolve(nodeName), &index);
  if (IFXSUCCESS(result)) result = nodePalette->GetResourceInterface(index, IID_IFXNode, node.Receive());
  // Where a node that is no model ends the work, before a parameter is made.
  if (IFXSUCCESS(result)) result = node.Query(model);
  IFXPtr<IFXSkeletonModifierParam> param;
  if (IFXSUCCESS(result)) result = MakeParam(keyFrame, param);
  if (IFXSUCCESS(result)) result = param->SetSceneGraph(sceneGraph.Get());
  IFXPtr<IFXModifier> resource;
  IFXPtr<IFXBaseInterface> modifier;
  if (IFXSUCCESS(result)) result = model->GetResourceIndex(&index);
  // Fetched as a modifier because the model resource is the head of its own modifier chain, which
  // the search then follows.
  if (IFXSUCCESS(result)) result = modelPalette->GetResourceInterface(index, IID_IFXModifier, resource.Receive());
  if (IFXSUCCESS(result)) {
    // The interface asked for has to match the kind of parameter made above: a key-frame parameter
    // is bound to a key-frame modifier, a skeleton one to a skeleton modifier.
    result = FindChainModifier(*resource, keyFrame ? IID_IFXKeyFrameModifier : IID_IFXSkeletonModifier, modifier);
  }
  if (IFXSUCCESS(result)) result = param->SetAttachedObject(modifier.Get());
  if (IFXSUCCESS(result)) result = param->SetModel(node.Get());
  if (IFXSUCCESS(result) && !motionName) {
    // A motion given as a resource has to be in the motion palette already, since it is queued by
    // its name; the search compares the identity interface, so any interface of the motion will
    // do.
    result = motionPalette->FindByResource(IFXIdentityOf(motion), &index);
    if (IFXSUCCESS(result)) result = motionPalette->GetName(index, &queued);
  }
  const U32 loop = 1;
  // Only the name and the loop flag are filled in; the null pointers stand for settings not given.
  // `loop` is passed by address, so it has to be a variable.
  if (IFXSUCCESS(result)) result = param->QueueMotion(queued, nullptr, nullptr, nullptr, nullptr, &loop, nullptr, 0, 0);
  if (IFXSUCCESS(result)) {
    U32& bits = param->GetOptionBits();
    // Sets the low three bits and then flips them, which clears them and keeps the rest: 13
    // (binary 1101) becomes 15, then 8. `bits` is a reference, so this changes the parameter
    // itself.
    bits = (bits | 7u) ^ 7u;
    // The only step that changes the node. After an earlier failure the parameter is simply
    // released, and the node's chain stays as it was.
    result = node->AppendModifierParam(param.Get());
  }
  return result;
}
