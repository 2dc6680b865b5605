// KmzWriter: the COLLADA model's materials, effects, geometries, library
// nodes and visual scene.

#include <initializer_list>
#include <string>
#include <vector>

#include "IFXIdentity.h"
#include "IFXMaterialResource.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModel.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXNode.h"
#include "IFXPalette.h"
#include "IFXPtr.h"
#include "IFXShaderLitTexture.h"
#include "IFXStyle.h"
#include "KitString.h"
#include "KmzWriter.h"
#include "KmzXml.h"
#include "Matrix4x4.h"
#include "PlatformMessages.h"
#include "Vector4.h"

namespace {

// Used for the visual scene's id and name and, after '#', for the "scene" element's link to it;
// the link resolves because both sides take this one constant.
constexpr const char* kSceneId = "QuorvScene";

// "<index>-<kind>", the index as a signed 32-bit number (an unbound model's
// 0xFFFFFFFF reads -1).
std::string IdText(const char* kind, U32 index) {
  return std::to_string(static_cast<I32>(index)) + '-' + kind;
}

// Built on IdText, so a reference matches the id it points at character for character, the signed
// reading of the index included.
std::string Reference(const char* kind, U32 index) {
  std::string text = "#";
  text += IdText(kind, index);
  return text;
}

// One attribute of every vertex of a mesh, read through its iterator (by
// the iterator's own stride), or zeros when the mesh lacks it.
class AttributeReader {
 public:
  // The iterator is copied into the member, so the caller's own stays where it was. `components`
  // must not exceed the floats one element holds: 3 for positions and normals, 2 for texture
  // coordinates.
  AttributeReader(bool present, const MeshIterator& iterator, U32 components)
      : m_iterator(iterator), m_components(components) {
    // A null pointer is the mark for "no data" that AppendNext tests, whatever the caller's
    // iterator held.
    if (!present) m_iterator.SetPointer(nullptr);
  }
  // Call it once per vertex, in vertex order: a call moves the iterator on by one element. A
  // missing attribute still gives its full number of zeros, so the element count of the text stays
  // equal to the vertex count.
  void AppendNext(std::string& out) {
    const F32* values = m_iterator.GetPointer() ? m_iterator.NextAs<const F32>() : nullptr;
    for (U32 i = 0; i < m_components; ++i) {
      AppendFixed(out, values ? values[i] : 0.0f, 8);
      out += ' ';
    }
  }

 private:
  // Its pointer doubles as the presence flag; null means zeros.
  MeshIterator m_iterator;
  U32 m_components;
};

// The texts of one geometry's sources and of each mesh's triangles.
struct GeometryTexts {
  std::string positions;
  std::string normals;
  std::string texCoords;
  // Entry k belongs to mesh k of the group, even when that mesh is null; it then stays empty and
  // its face count 0.
  std::vector<std::string> corners;  // per mesh
  std::vector<U32> faceCounts;       // per mesh
  // While meshes are read, this is the number of vertices of the meshes before the current one,
  // and so the base for its corner indices. It is wider than a mesh's own 32-bit count, so that
  // the sum does not wrap.
  std::uint64_t vertexCount = 0;
};

// Adds one position, one normal and one texture coordinate per vertex, with zeros for what the
// mesh lacks. The three texts must stay in step, because a corner uses one and the same index for
// all of them. The running vertex count is left to the caller.
void AppendVertices(IFXMesh& mesh, GeometryTexts& texts) {
  MeshAttributes attributes = 0;
  mesh.GetAttributes(attributes);
  MeshIterator positions;
  MeshIterator normals;
  MeshIterator texCoords;
  mesh.GetPositionIterator(positions);
  mesh.GetNormalIterator(normals);
  // Just layer 0 is read. Both tests must hold: the iterator was handed out, and the mesh's
  // attributes report at least one texture layer; otherwise the coordinates are zeros.
  const bool hasTexCoords = IFXSUCCESS(mesh.GetTexCoordIterator(texCoords, 0)) && MeshLayerCount(attributes) > 0;
  AttributeReader position((attributes & kMeshPositions) != 0, positions, 3);
  AttributeReader normal((attributes & kMeshNormals) != 0, normals, 3);
  AttributeReader texCoord(hasTexCoords, texCoords, 2);
  const U32 count = mesh.GetNumVertices();
  for (U32 v = 0; v < count; ++v) {
    position.AppendNext(texts.positions);
    normal.AppendNext(texts.normals);
    texCoord.AppendNext(texts.texCoords);
  }
}

// Each corner's index, raised by `base`, three times: position, normal and
// texture coordinate share it.
void AppendCorners(IFXMesh& mesh, std::uint64_t base, std::string& out) {
  MeshIterator faces;
  mesh.GetFaceIterator(faces);
  const U32 count = mesh.GetNumFaces();
  for (U32 f = 0; f < count && faces.GetPointer(); ++f) {
    // A face is read as three 32-bit vertex indices that count from the start of its own mesh.
    const U32* corners = faces.NextAs<const U32>();
    for (U32 c = 0; c < 3; ++c) {
      // The three copies answer to the offsets 0, 1 and 2 that WriteGeometry gives the triangles'
      // inputs. With base 4, the face 0, 1, 2 becomes "4 4 4 5 5 5 6 6 6 ".
      for (U32 repeat = 0; repeat < 3; ++repeat) {
        AppendUnsigned(out, base + corners[c]);
        out += ' ';
      }
    }
  }
}

// Joins the group's meshes into one numbering. With meshes of 4 and 3 vertices, the second mesh's
// corner 0 becomes 4 and the total is 7.
GeometryTexts ReadGeometry(IFXMeshGroup& group) {
  GeometryTexts texts;
  const U32 meshCount = group.GetNumMeshes();
  texts.corners.resize(meshCount);
  texts.faceCounts.resize(meshCount);
  for (U32 k = 0; k < meshCount; ++k) {
    IFXMesh* mesh = group.GetMesh(k);
    // The skipped mesh keeps its slot, so the later meshes keep their numbers and with them their
    // material symbols.
    if (!mesh) continue;
    AppendVertices(*mesh, texts);
    // The count must still be that of the meshes before this one here; raising it earlier would
    // shift this mesh's corners past its own vertices.
    AppendCorners(*mesh, texts.vertexCount, texts.corners[k]);
    texts.faceCounts[k] = mesh->GetNumFaces();
    texts.vertexCount += mesh->GetNumVertices();
  }
  return texts;
}

// "source" with its float array and accessor.
void AddSource(TiXmlElement& mesh, const char* kind, U32 index, std::string values, std::uint64_t vertexCount,
               std::initializer_list<const char*> params) {
  // The source and its array need different ids: inputs point at the source, while the accessor
  // points at the array.
  const std::string arrayKind = std::string(kind) + "-array";
  TiXmlElement* source = AddElement(mesh, "source");
  KmzWriter::SetIdAttribute(*source, kind, index);
  TiXmlElement* array = AddElement(*source, "float_array");
  KmzWriter::SetIdAttribute(*array, arrayKind.c_str(), index);
  std::string count;
  // The array counts single numbers, the accessor below counts vertices: 7 vertices with X, Y and
  // Z give 21 here, and 7 with stride 3 there.
  AppendUnsigned(count, vertexCount * params.size());
  array->SetAttribute("count", count);
  AddText(*array, std::move(values));
  TiXmlElement* accessor = AddElement(*AddElement(*source, "technique_common"), "accessor");
  KmzWriter::SetSourceAttribute(*accessor, arrayKind.c_str(), index);
  // AppendUnsigned adds to what is there; without the clear, 21 followed by 7 would read "217".
  count.clear();
  AppendUnsigned(count, vertexCount);
  accessor->SetAttribute("count", count);
  accessor->SetAttribute("stride", static_cast<int>(params.size()));
  // The names go in the order in which the numbers lie within one vertex; their number is the
  // stride.
  for (const char* name : params) {
    TiXmlElement* param = AddElement(*accessor, "param");
    param->SetAttribute("name", name);
    param->SetAttribute("type", "float");
  }
}

// A null `offset` leaves the attribute out, as for the input inside "vertices"; the inputs of
// "triangles" pass their place within a corner's group of indices.
void AddInput(TiXmlElement& parent, const char* semantic, const char* source, U32 index, const char* offset) {
  TiXmlElement* input = AddElement(parent, "input");
  input->SetAttribute("semantic", semantic);
  KmzWriter::SetSourceAttribute(*input, source, index);
  if (offset) input->SetAttribute("offset", offset);
}

}  // namespace

// ---------------------------------------------------------------------------
// Attribute and element helpers

void KmzWriter::SetRealAttribute(TiXmlElement& element, const char* name, double value) {
  element.SetAttribute(name, Fixed(value, 14));
}

void KmzWriter::SetIntAttribute(TiXmlElement& element, const char* name, long long value) {
  // Set as text because the XML library's integer overload takes an int, which cannot hold every
  // long long.
  element.SetAttribute(name, std::to_string(value));
}

void KmzWriter::SetNameAttribute(TiXmlElement& element, const KitString& name) {
  element.SetAttribute("name", DocumentName(name.View()));
}

void KmzWriter::SetIdAttribute(TiXmlElement& element, const char* kind, U32 index) {
  element.SetAttribute("id", IdText(kind, index));
}

void KmzWriter::SetUrlAttribute(TiXmlElement& element, const char* kind, U32 index) {
  element.SetAttribute("url", Reference(kind, index));
}

void KmzWriter::SetSourceAttribute(TiXmlElement& element, const char* kind, U32 index) {
  element.SetAttribute("source", Reference(kind, index));
}

void KmzWriter::SetTargetAttribute(TiXmlElement& element, const char* kind, U32 index) {
  element.SetAttribute("target", Reference(kind, index));
}

void KmzWriter::AddColorElement(TiXmlElement& element, const Vector4& colour) {
  std::string text;
  // The colour's fourth component is not used; the text ends in a constant 1. The colour 0.5,
  // 0.25, 1 gives "0.50 0.25 1.00 1".
  for (const F32 channel : {colour.x, colour.y, colour.z}) {
    AppendFixed(text, channel, 2);
    text += ' ';
  }
  text += '1';
  AddText(*AddElement(element, "color"), text);
}

void KmzWriter::AddFloatElement(TiXmlElement& element, F32 value) {
  AddText(*AddElement(element, "float"), Fixed(value, 8));
}

void KmzWriter::AddRealElement(TiXmlElement& element, const char* name, double value) {
  AddText(*AddElement(element, name), Fixed(value, 14));
}

// ---------------------------------------------------------------------------
// Materials and effects

IFXRESULT KmzWriter::SetMaterialPalette(IFXPalette* materials) {
  // Just stored here and read by WriteEffect, so it must be set before WriteMaterials runs, and
  // the palette must live until that is done.
  m_materialPalette = materials;
  return IFX_SUCCESS;
}

IFXRESULT KmzWriter::WriteMaterials(IFXPalette* shaders) {
  if (!m_colladaRoot) return IFX_E_NOT_SET_UP;
  m_shaderPalette = shaders;
  // Both libraries are added before the null test, so the document has them even without a shader
  // palette. One walk then fills the two side by side.
  TiXmlElement* materials = AddElement(*m_colladaRoot, "library_materials");
  m_currentLibrary = AddElement(*m_colladaRoot, "library_effects");
  if (!shaders) return IFX_SUCCESS;
  U32 index = 0;
  // The palette's own index, not a running count, goes into the ids, because styles name their
  // shaders by it. A failing First or Next ends the walk without failing the step.
  for (IFXRESULT walk = shaders->First(&index); IFXSUCCESS(walk); walk = shaders->Next(&index)) {
    KitString name;
    const IFXRESULT named = shaders->GetName(index, &name);
    if (IFXFAILURE(named)) return named;
    TiXmlElement* material = AddElement(*materials, "material");
    SetIdAttribute(*material, "material", index);
    SetNameAttribute(*material, name);
    // Material and effect share the shader's index: "5-material" points at "#5-effect".
    SetUrlAttribute(*AddElement(*material, "instance_effect"), "effect", index);

    TiXmlElement* effect = AddElement(*m_currentLibrary, "effect");
    SetIdAttribute(*effect, "effect", index);
    SetNameAttribute(*effect, name);
    IFXPtr<IFXShaderLitTexture> shader;
    // An entry that gives no lit-texture shader keeps its empty effect, so the material's
    // reference still finds its target.
    if (IFXSUCCESS(shaders->GetResourceInterface(index, IID_IFXShaderLitTexture, shader.Receive()))) {
      WriteEffect(*shader, *effect);
    }
  }
  return IFX_SUCCESS;
}

// Only the shader's Base texture is written; its other layers, intensities
// and blending are not.
void KmzWriter::WriteEffect(IFXShaderLitTexture& shader, TiXmlElement& effect) {
  const U32 materialId = shader.GetMaterialID();
  TiXmlElement* profile = AddElement(effect, "profile_COMMON");
  U32 texture = 0;
  // Index 0 means "no texture" in this method; a failed call is treated the same.
  if (IFXFAILURE(shader.GetTextureID(kChannelBase, &texture))) texture = 0;
  if (texture != 0) {
    // The texture is reached through a chain of names: for texture 3, "3-sampler" reads
    // "3-surface", which takes its pixels from "3-image". These parameters must be added before
    // WriteMaterialColours appends "technique", since the COLLADA schema puts them first within
    // the profile.
    TiXmlElement* surfaceParam = AddElement(*profile, "newparam");
    surfaceParam->SetAttribute("sid", IdText("surface", texture));
    TiXmlElement* surface = AddElement(*surfaceParam, "surface");
    surface->SetAttribute("type", "2D");
    AddText(*AddElement(*surface, "init_from"), IdText("image", texture));
    TiXmlElement* samplerParam = AddElement(*profile, "newparam");
    samplerParam->SetAttribute("sid", IdText("sampler", texture));
    AddText(*AddElement(*AddElement(*samplerParam, "sampler2D"), "source"), IdText("surface", texture));
  }
  IFXPtr<IFXMaterialResource> material;
  // Without a material palette or the shader's material the effect ends here, with no technique,
  // and the step goes on.
  if (!m_materialPalette ||
      IFXFAILURE(m_materialPalette->GetResourceInterface(materialId, IID_IFXMaterialResource, material.Receive()))) {
    return;
  }
  TiXmlElement* diffuse = WriteMaterialColours(*material, *profile);
  if (texture != 0) {
    // The colour just written has to go, as "diffuse" holds either a colour or a texture. Clear
    // removes the children alone, so the element pointer stays valid.
    diffuse->Clear();
    TiXmlElement* sampler = AddElement(*diffuse, "texture");
    sampler->SetAttribute("texture", IdText("sampler", texture));
    // Must be the same word as the "semantic" in AddLibraryNode, which ties it to the geometry's
    // texture coordinates.
    sampler->SetAttribute("texcoord", "UVSET0");
  }
}

// Appends "technique" > "phong" with the material's colours; returns its
// "diffuse" element.
TiXmlElement* KmzWriter::WriteMaterialColours(IFXMaterialResource& material, TiXmlElement& profile) {
  TiXmlElement* technique = AddElement(profile, "technique");
  technique->SetAttribute("sid", "COMMON");
  // The children below follow the order the COLLADA schema sets for "phong"; keep it when adding
  // one.
  TiXmlElement* phong = AddElement(*technique, "phong");
  Vector4 colour;
  material.GetEmission(&colour);
  AddColorElement(*AddElement(*phong, "emission"), colour);
  material.GetAmbient(&colour);
  AddColorElement(*AddElement(*phong, "ambient"), colour);
  material.GetDiffuse(&colour);
  TiXmlElement* diffuse = AddElement(*phong, "diffuse");
  AddColorElement(*diffuse, colour);
  material.GetSpecular(&colour);
  AddColorElement(*AddElement(*phong, "specular"), colour);
  F32 reflectivity = 0.0f;
  material.GetReflectivity(&reflectivity);
  AddFloatElement(*AddElement(*phong, "shininess"), reflectivity);
  AddFloatElement(*AddElement(*phong, "reflectivity"), reflectivity);
  // White in mode RGB_ZERO: the opacity is 1 minus the transparency.
  TiXmlElement* transparent = AddElement(*phong, "transparent");
  transparent->SetAttribute("opaque", "RGB_ZERO");
  AddColorElement(*transparent, Vector4{1.0f, 1.0f, 1.0f, 1.0f});
  F32 opacity = 1.0f;
  material.GetOpacity(&opacity);
  // An opacity of 0.75 gives 0.25000000, and full opacity gives 0.
  AddFloatElement(*AddElement(*phong, "transparency"), 1.0f - opacity);
  return diffuse;
}

// ---------------------------------------------------------------------------
// Geometries and library nodes

IFXRESULT KmzWriter::WriteGeometries(IFXPalette* models) {
  if (!m_colladaRoot) return IFX_E_NOT_SET_UP;
  // Kept beyond this step: ModelReference looks up resources in it while the visual scene is
  // written.
  m_modelPalette = models;
  m_currentLibrary = AddElement(*m_colladaRoot, "library_geometries");
  // Also kept open for later, since ModelReference may still add nodes to it during
  // WriteVisualScene.
  m_nodeLibrary = AddElement(*m_colladaRoot, "library_nodes");
  if (!models) return IFX_SUCCESS;
  U32 index = 0;
  IFXRESULT result = IFX_SUCCESS;
  for (IFXRESULT walk = models->First(&index); IFXSUCCESS(walk) && IFXSUCCESS(result);
       walk = models->Next(&index)) {
    KitString name;
    result = models->GetName(index, &name);
    if (IFXFAILURE(result)) break;
    TiXmlElement* geometry = AddElement(*m_currentLibrary, "geometry");
    SetIdAttribute(*geometry, "geometry", index);
    SetNameAttribute(*geometry, name);
    IFXPtr<IFXModelResource> resource;
    // An entry that is no model resource keeps a "geometry" with its id and name but no content.
    if (IFXSUCCESS(models->GetResourceInterface(index, IID_IFXModelResource, resource.Receive()))) {
      result = WriteGeometry(*resource, index, *geometry);
    }
  }
  return result;
}

// Every mesh of the resource's group at full resolution, in one geometry
// whose vertices are numbered across the meshes; then the resource is left
// at its lowest resolution.
IFXRESULT KmzWriter::WriteGeometry(IFXModelResource& resource, U32 index, TiXmlElement& geometry) {
  const auto source = IFXPtr<IFXBaseInterface>::Adopt(resource.GetDataSource());
  IFXPtr<IFXModelData> data;
  IFXMeshGroup* group = nullptr;
  // Having no mesh group is not a failure: the geometry stays empty, the resolution is not touched
  // and no library node is made.
  if (IFXFAILURE(source.Query(data)) || IFXFAILURE(data->GetMeshGroup(&group)) || !group) return IFX_SUCCESS;

  // Must come before ReadGeometry, or the texts would hold whatever resolution the resource
  // happened to be at.
  resource.SetResolutionFactor(1.0f);
  GeometryTexts texts = ReadGeometry(*group);
  TiXmlElement* mesh = AddElement(geometry, "mesh");
  // The texts are moved out, so they must not be read again; the vertex count is a plain number
  // and stays good for the next sources.
  AddSource(*mesh, "geometry-position", index, std::move(texts.positions), texts.vertexCount, {"X", "Y", "Z"});
  AddSource(*mesh, "geometry-normal", index, std::move(texts.normals), texts.vertexCount, {"X", "Y", "Z"});
  AddSource(*mesh, "geometry-uv", index, std::move(texts.texCoords), texts.vertexCount, {"S", "T"});
  // The order matters to the COLLADA schema: sources, then "vertices", then the triangles. The
  // triangles' VERTEX input points here, and this element passes on to the positions.
  TiXmlElement* vertices = AddElement(*mesh, "vertices");
  SetIdAttribute(*vertices, "geometry-vertex", index);
  AddInput(*vertices, "POSITION", "geometry-position", index, nullptr);
  for (std::size_t k = 0; k < texts.corners.size(); ++k) {
    TiXmlElement* triangles = AddElement(*mesh, "triangles");
    // The mesh's number is its material symbol. AddLibraryNode gives the k-th shader of a style
    // the same symbol, which is how mesh 1 gets the style's second shader.
    SetIntAttribute(*triangles, "material", static_cast<long long>(k));
    SetIntAttribute(*triangles, "count", texts.faceCounts[k]);
    // With offsets 0, 1 and 2 a corner takes three indices and a triangle nine, so two faces make
    // 18 numbers in "p".
    AddInput(*triangles, "VERTEX", "geometry-vertex", index, "0");
    AddInput(*triangles, "NORMAL", "geometry-normal", index, "1");
    AddInput(*triangles, "TEXCOORD", "geometry-uv", index, "2");
    // This reaches the TEXCOORD input through its place as the last child, so it must follow that
    // AddInput directly, before "p" is added. Set 0 is the one named by "input_set" in
    // AddLibraryNode.
    triangles->LastChild()->ToElement()->SetAttribute("set", "0");
    AddText(*AddElement(*triangles, "p"), std::move(texts.corners[k]));
  }
  // Lowered again after the meshes have been turned into text; nothing below reads them.
  resource.SetResolutionFactor(0.0f);
  WriteLibraryNode(resource, index);
  return IFX_SUCCESS;
}

namespace {

// The shader indices of the style, symbol by symbol.
std::vector<U32> ShadersOf(IFXStyle* style) {
  // The place in the list is the material symbol: a style binding shaders 4 and 7 gives symbol 0
  // shader 4 and symbol 1 shader 7. The first index the style refuses ends the list, and a null
  // style gives an empty one.
  std::vector<U32> shaders;
  U32 shader = 0;
  for (U32 k = 0; style && IFXSUCCESS(style->GetShaderIndex(k, &shader)); ++k) shaders.push_back(shader);
  return shaders;
}

}  // namespace

// "node" binding the geometry's meshes (material symbols 0, 1, ...) to the
// shaders of the resource's last style.
void KmzWriter::WriteLibraryNode(IFXModelResource& resource, U32 index) {
  IFXPtr<IFXPalette> styles;
  IFXPtr<IFXStyle> style;
  U32 last = 0;
  // The tests run left to right, each relying on what the one before it delivered. Any failure
  // leaves no style, and the node is then written without material bindings.
  if (IFXFAILURE(resource.GetStylePalette(styles.ReceiveTyped())) || IFXFAILURE(styles->Last(&last)) ||
      IFXFAILURE(styles->GetResourceInterface(last, IID_IFXStyle, style.Receive()))) {
    style.Reset();
  }
  const std::vector<U32> shaders = ShadersOf(style.Get());
  AddLibraryNode(IdText("model", index), index, shaders);
  // A style without shaders is recorded as an empty list, but a resource without a style gets no
  // entry at all. ModelReference takes the missing entry as a sign to use the resource's own node
  // for its models.
  if (style) m_libraryShaders[index] = shaders;
}

// A library node with the given id instancing geometry `index`, its meshes
// bound to the shaders given.
void KmzWriter::AddLibraryNode(const std::string& id, U32 index, const std::vector<U32>& shaders) {
  TiXmlElement* node = AddElement(*m_nodeLibrary, "node");
  node->SetAttribute("id", id);
  SetIntAttribute(*node, "name", index);
  TiXmlElement* instance = AddElement(*node, "instance_geometry");
  SetUrlAttribute(*instance, "geometry", index);
  // Added even when there are no shaders, and then stays without children.
  TiXmlElement* binding = AddElement(*AddElement(*instance, "bind_material"), "technique_common");
  for (std::size_t k = 0; k < shaders.size(); ++k) {
    TiXmlElement* material = AddElement(*binding, "instance_material");
    // Matches the "material" attribute of the k-th "triangles" element; the target is the shader's
    // material, since materials carry shader indices.
    SetIntAttribute(*material, "symbol", static_cast<long long>(k));
    SetTargetAttribute(*material, "material", shaders[k]);
    TiXmlElement* input = AddElement(*material, "bind_vertex_input");
    // Links the name used by the effect's texture to the geometry's TEXCOORD input of set 0;
    // without it the sampler would not know which coordinates to use.
    input->SetAttribute("semantic", "UVSET0");
    input->SetAttribute("input_semantic", "TEXCOORD");
    input->SetAttribute("input_set", "0");
  }
}

// The library node that draws the model with its own style's shaders: its
// resource's node when that binds the same shaders, else one made for the
// model's style (once per resource and style).
std::string KmzWriter::ModelReference(IFXModel& model, U32 resourceIndex) {
  const auto bound = m_libraryShaders.find(resourceIndex);
  U32 style = 0;
  IFXPtr<IFXModelResource> resource;
  IFXPtr<IFXStyle> own;
  // The resource is fetched just when there is a recorded list to compare with and the model tells
  // its style; otherwise it stays null and the resource's own node is used below.
  if (bound != m_libraryShaders.end() && IFXSUCCESS(model.GetStyleIndex(&style)) && m_modelPalette) {
    m_modelPalette->GetResourceInterface(resourceIndex, IID_IFXModelResource, resource.Receive());
  }
  if (!resource || IFXFAILURE(resource->GetStyle(style, own.ReceiveTyped()))) return Reference("model", resourceIndex);
  const std::vector<U32> shaders = ShadersOf(own.Get());
  // Compares shader by shader in symbol order, so the same shaders in another order count as
  // different. `bound` is valid here, because the resource is null unless the entry was found.
  if (shaders == bound->second) return Reference("model", resourceIndex);
  // If resource 2's node binds shaders 4 and 7 and a model's style 1 binds 4 and 9, the model gets
  // "2-model-1" and the reference "#2-model-1".
  const std::string id = IdText("model", resourceIndex) + '-' + std::to_string(style);
  // The insert succeeds for the first model with this resource and style; later ones share the
  // node, and no id is written twice.
  if (m_styledNodes.insert(id).second) AddLibraryNode(id, resourceIndex, shaders);
  return '#' + id;
}

// ---------------------------------------------------------------------------
// Visual scene

// The world node's element holds the whole tree; a world without children
// leaves the visual scene empty.
IFXRESULT KmzWriter::WriteVisualScene(IFXPalette* nodes) {
  if (!m_colladaRoot) return IFX_E_NOT_SET_UP;
  m_nodePalette = nodes;
  TiXmlElement* visualScene = AddElement(*AddElement(*m_colladaRoot, "library_visual_scenes"), "visual_scene");
  visualScene->SetAttribute("id", kSceneId);
  visualScene->SetAttribute("name", kSceneId);
  // Added after the libraries, as the COLLADA schema wants "scene" behind them.
  AddElement(*AddElement(*m_colladaRoot, "scene"), "instance_visual_scene")
      ->SetAttribute("url", std::string("#") + kSceneId);
  if (!nodes) return IFX_SUCCESS;
  IFXPtr<IFXBaseInterface> resource;
  IFXPtr<IFXNode> world;
  U32 children = 0;
  // Entry 0 of the node palette is taken as the world. If it is missing, is no node or gives no
  // child count, the scene stays empty and the step still succeeds.
  if (IFXFAILURE(nodes->GetResource(0, resource.ReceiveTyped())) || IFXFAILURE(resource.Query(world)) ||
      IFXFAILURE(world->GetChildCount(0, &children))) {
    return IFX_SUCCESS;
  }
  // A count of zero makes WriteNode take no node, which is how a childless world leaves the scene
  // empty; otherwise the world is the first node taken, at depth 1.
  return WriteNode(*visualScene, world.Get(), children, 1);
}

// `first` and its next siblings, `count` of them at most, each with its
// subtree. A node the node palette does not hold is left out with its
// subtree.
IFXRESULT KmzWriter::WriteNode(TiXmlElement& parent, IFXNode* first, U32 count, U32 depth) {
  // The world is level 1 and its children level 2, so level 1000 is still written and level 1001
  // refused. The test comes before anything of that level is added.
  if (depth > kMaxNodeDepth) {
    platform::ReportProblem("the node tree is deeper than " + std::to_string(kMaxNodeDepth) +
                            " levels; the KMZ package cannot hold it");
    return IFX_E_OUT_OF_RANGE;
  }
  IFXRESULT result = IFX_SUCCESS;
  IFXNode* node = first;
  // The list ends at a null node, after `count` nodes or at the first failure. Nodes left out
  // below count as taken too.
  for (U32 taken = 0; node && taken < count && IFXSUCCESS(result); ++taken) {
    IFXNode* next = nullptr;
    // Fetched first because both the skipping and the normal path go on from it.
    node->GetNextSibling(&next);
    U32 index = 0;
    // The palette index found here becomes the node's id.
    if (IFXFAILURE(m_nodePalette->FindByResource(IFXIdentityOf(node), &index))) {
      node = next;
      continue;
    }
    KitString name;
    result = m_nodePalette->GetName(index, &name);
    if (IFXFAILURE(result)) break;
    TiXmlElement* element = AddElement(parent, "node");
    SetIdAttribute(*element, "node", index);
    SetNameAttribute(*element, name);

    Matrix4x4 matrix;
    result = node->GetMatrix(&matrix);
    TiXmlElement* rows = AddElement(*element, "matrix");
    for (U32 r = 0; r < 4; ++r) {
      std::string row;
      // COLLADA reads a matrix row by row, hence the row in the outer loop. The space after the
      // last number keeps it apart from the next row's first.
      for (U32 c = 0; c < 4; ++c) {
        AppendFixed(row, matrix.At(r, c), 6);
        row += ' ';
      }
      AddText(*rows, row);
    }

    IFXPtr<IFXModel> model;
    U32 resourceIndex = 0;
    if (IFXSUCCESS(IFXQuery(node, model)) && IFXSUCCESS(model->GetResourceIndex(&resourceIndex))) {
      // This may add a node to the node library while the scene is being written; that library is
      // another branch of the document, so the elements in hand are not disturbed.
      AddElement(*element, "instance_node")->SetAttribute("url", ModelReference(*model, resourceIndex));
    }
    U32 children = 0;
    IFXNode* child = nullptr;
    // A failure so far, that of the matrix included, skips these steps. One from deeper levels
    // comes back through `result` and ends the loop at each level above.
    if (IFXSUCCESS(result)) result = node->GetChildCount(0, &children);
    if (IFXSUCCESS(result) && children > 0) result = node->GetFirstChild(&child);
    if (IFXSUCCESS(result) && children > 0) result = WriteNode(*element, child, children, depth + 1);
    node = next;
  }
  return result;
}
