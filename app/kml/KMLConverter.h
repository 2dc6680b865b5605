#pragma once
// Converts a KML document, and the COLLADA models its "Model" elements link,
// into a scene built through the converter's SceneBuilder, then writes the
// scene (a W3D file, or a KMZ package for an output extension beginning
// with 'K').
//
// The KML document gives a camera (its first "LookAt") and, per model, the
// COLLADA document's path and its place on the earth. Each COLLADA document
// adds two default lights, a texture per image, a lit-texture shader per
// material, a compiled model resource per geometry and the nodes of its
// first visual scene; every name it makes begins with the model's id and
// ".". Faces of triangles, polylists, polygons, strips and fans are read,
// nodes placed by matrix, translate, rotate and scale (the visual scene
// turned so that the document's up_axis points up), and of a material its
// diffuse colour, diffuse texture and transparency.
//
// Standard output gets the banner, one line per element made and
// "Compiling... "; standard error gets why a document cannot be used and
// what the reader leaves out. A document that cannot be read, or a shader
// or model resource that cannot be made, ends the run with a failure and
// nothing is written.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ColladaIndex.h"
#include "ColladaRecords.h"
#include "DocumentPaths.h"
#include "IFXPtr.h"
#include "Matrix4x4.h"
#include "NodeDesc.h"
#include "SceneBuilder.h"
#include "Vector3.h"
#include "Vector4.h"

class IFXAuthorMeshGroup;
class IFXMaterialResource;
class IFXShaderLitTexture;
class TextureImage;
class TiXmlElement;

// How many levels of instance_node and nested library nodes are followed,
// and how many library nodes one document may expand in all.
inline constexpr std::size_t kMaxInstanceDepth = 1000;
inline constexpr std::size_t kMaxInstanceExpansions = 1000000;

class KMLConverter {
 public:
  KMLConverter();
  virtual ~KMLConverter();
  KMLConverter(const KMLConverter&) = delete;
  KMLConverter& operator=(const KMLConverter&) = delete;

  SceneBuilder builder;
  // Normal-smoothing angle in degrees for geometry without normals; exactly
  // -1 turns smoothing off (main sets -A, default 60).
  F32 creaseAngle = -1.0f;
  // The look-at's latitude and longitude: where model locations are
  // measured from.
  F64 referenceLatitude = 0.0;
  F64 referenceLongitude = 0.0;
  // The position of the model being read: metres east, north and up of the
  // reference point.
  Vector3 modelOffset;
  // The COLLADA document's unit in metres.
  F64 unitMeter = 1.0;
  std::string modelId;
  // The model id and ".", or empty for a model without id.
  std::string namePrefix;
  // The COLLADA document being read, while it is read.
  TiXmlElement* colladaRoot = nullptr;
  // Camera nodes the current document's node walk made: their optics are
  // not read, which is told once per document.
  std::size_t camerasMade = 0;
  TiXmlElement* materialLibrary = nullptr;
  // One per geometry of the current document, in document order.
  std::vector<GeometryShaderTable> geometryShaderTables;
  // Set for a KMZ input: the folder the archive was unpacked into. Nothing
  // outside it is opened.
  std::optional<std::filesystem::path> archiveFolder;

  // The whole conversion: a negative result when the KML document cannot be
  // used, a model fails, or the scene cannot be written.
  IFXRESULT Run(const std::string& input, const std::string& output);

  // ---- The KML document
  void SetModelPrefix(const std::string& id);
  // The place of a point (degrees, metres) relative to the reference point.
  void GeoToLocal(F64 longitude, F64 latitude, F64 altitude, Vector3& local) const;
  // Reads every model element among `element`, its later siblings and their
  // descendants; the first failure stops the walk.
  IFXRESULT ReadModels(TiXmlElement* element);
  // The "DefaultView" camera: Rz(-heading) Rx(tilt), moved by `range` along
  // its own z axis.
  IFXRESULT AddDefaultView(F64 range, F64 tilt, F64 heading);

  // ---- A COLLADA document (its path relative to the current folder)
  IFXRESULT ReadCollada(const std::string& path);
  // Once per conversion: a later document would only add the same two
  // lights again, under new names.
  IFXRESULT AddDefaultLights();
  // Always 0: an image that cannot be used is left out.
  IFXRESULT ReadImage(TiXmlElement* image);
  IFXRESULT ReadEffects(TiXmlElement* material, TiXmlElement* effects, TiXmlElement* images);
  IFXRESULT ReadGeometry(TiXmlElement* geometry);

  // ---- Its visual scene
  IFXRESULT ReadNodeChildren(TiXmlElement* element);
  IFXRESULT ReadNodeTransform(TiXmlElement* element, NodeDesc& desc);
  static void ComposePlacements(const TiXmlElement* node, Matrix4x4& matrix);
  IFXRESULT AddGroupNode(TiXmlElement* element);
  IFXRESULT AddCameraNode(TiXmlElement* element);
  IFXRESULT ReadInstances(TiXmlElement* element, I32& counter, bool inherit, const NodeDesc& referrer);
  IFXRESULT AddModelNode(NodeDesc& desc, const std::string& url, TiXmlElement* instance);
  // The result, told on standard error when it is a failure.
  IFXRESULT TellNodeNotMade(const NodeDesc& desc, IFXRESULT result) const;

  // ---- Texts of the documents. Numbers that are no numbers read 0.

  // Red, green, blue, alpha, each text read as the number it begins with
  // (0 for none); missing components read 0, a missing alpha 1.
  static Vector4 ParseColor(const char* text);
  static F32 ParseFloat(const char* text);
  // Corners from a "p" list of `inputCount` indices per corner; none for
  // an input count of 0. A number outside the 32-bit range reads -1.
  static void ParseIndexList(I32 vertexOffset, I32 normalOffset, I32 texCoordOffset, U32 inputCount,
                             const char* text, std::vector<IndexTriple>& corners);
  // Each token's leading integer; those below 0 count as 0.
  static void ParseCountList(const char* text, std::vector<U32>& counts);
  static ColladaFace MakeFace(const IndexTriple& t0, const IndexTriple& t1, const IndexTriple& t2);
  // Appends each whole run of three (two) numbers; a shorter tail is dropped.
  static void ParseVector3List(const char* text, std::vector<Vector3>& list);
  static void ParseVector2List(const char* text, std::vector<TexCoordPair>& list);
  // Up to sixteen numbers, row by row; missing ones leave their elements.
  static IFXRESULT ParseMatrix(Matrix4x4& matrix, const char* text);
  // The blank-separated texts of `text` that are not wholly numbers.
  static NonNumbers FindNonNumbers(const char* text);

 protected:
  // What the reader hands to the engine for shaders, textures and model
  // resources, and the scene's writing: the builder's operations and the
  // shader's base-texture setting. Tests stand in for them to see what the
  // reader hands over.
  virtual IFXRESULT MakeShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* shader,
                               IFXPtr<IFXMaterialResource>* material);
  virtual IFXRESULT MakeTexture(const std::string& name, const TextureImage& image, U32* index);
  virtual IFXRESULT CompileGeometry(const std::string& name, IFXAuthorMeshGroup* group, U32* index);
  // The texture on the shader's base layer, blended at 1.
  virtual IFXRESULT SetBaseTexture(IFXShaderLitTexture& shader, U32 textureId);
  // The scene written to the output: the builder's Write.
  virtual IFXRESULT WriteScene(const std::string& output);

 private:
  struct Geometry;
  struct VertexInputs;

  IFXRESULT ReadModel(TiXmlElement* model);
  void TellUnreadFeatures(const std::string& document) const;
  void TellUnappliedPlacement(const TiXmlElement* model, const std::string& id) const;
  IFXRESULT ReadDocumentLibraries(TiXmlElement* root);
  const TiXmlElement* ShadingTechnique(const TiXmlElement* effect) const;
  U32 FindTextureFor(const std::string& shaderName, const TiXmlElement* texture, const TiXmlElement* effect);
  U32 TextureNumber(const std::string& name);
  void ReadTriangleGroups(const TiXmlElement* mesh, GeometryShaderTable& table, Geometry& geometry);
  void ReadSurfaceGroup(const TiXmlElement* element, SurfaceKind kind, U32 groupNumber, Geometry& geometry);
  void ReadSources(const TiXmlElement* mesh, Geometry& geometry) const;
  static void NoteNonNumbers(const char* sourceId, const char* numbers, Geometry& geometry);
  static void TakePerPositionInputs(VertexInputs& perPosition, Geometry& geometry);
  IFXRESULT BuildModelResource(const std::string& name, const Geometry& geometry);
  void BindMaterials(const TiXmlElement* instance, GeometryShaderTable& table);
  void TellNoNode(const TiXmlElement* instance, const TiXmlElement* holder);
  void TellUnreadParts(const TiXmlElement* root, const TiXmlElement* scene) const;
  void ReadUpAxis(const char* axis);
  void TellOtherScenes(const TiXmlElement* root, const TiXmlElement* scene) const;
  void TellNonNumbers(const std::string& material, const char* what, const TiXmlElement* element) const;
  // `rule` names how the opacity was found.
  void TellOpacity(const std::string& material, const TiXmlElement* transparency, F32 opacity,
                   const char* rule) const;
  // The geometry a skin controller deforms, with its bind-shape matrix
  // applied to `desc`; empty (after telling why) when it has none.
  std::string SkinGeometry(const TiXmlElement* instance, NodeDesc& desc);
  bool FollowInstance(const TiXmlElement* from, const TiXmlElement* target);
  void WarnAboutTransforms(const TiXmlElement* node);
  void WarnAboutPrimitives(const TiXmlElement* geometry, const TiXmlElement* mesh, std::size_t holesLeftOut);
  // The line about the geometry's faces left out for one reason, if any.
  void TellLeftOut(const TiXmlElement* geometry, const FacesLeftOut& faces, const char* why) const;
  // Polygons whose fans do not cover them (some that are not convex): cut
  // again inside them, or kept as fans and told.
  static void CutPolygonsFansDoNotCover(Geometry& read);
  void TellFansKept(const TiXmlElement* geometry, const Geometry& read) const;
  // Vertex colours and all texture coordinate sets but the last of a group.
  void TellInputsLeftOut(const TiXmlElement* geometry, const Geometry& read) const;
  // A line on standard error, about the COLLADA document being read.
  void Tell(const std::string& line) const;

  // The COLLADA document being read: its path as linked, its folder, its
  // look-ups, and what was said about it.
  std::string m_documentPath;
  // Features of the KML document passed over, by name, for one line.
  std::map<std::string, std::size_t> m_unreadFeatures;
  std::filesystem::path m_documentFolder;
  ColladaIndex m_index;
  // Nodes told about for their transforms, references told about as
  // refused, and the library nodes being expanded.
  std::unordered_set<const TiXmlElement*> m_placedNodes;
  std::unordered_set<const TiXmlElement*> m_refused;
  std::unordered_set<const TiXmlElement*> m_expanding;
  std::size_t m_instanceDepth = 0;
  std::size_t m_expansions = 0;
  // What turns the visual scene so that the document's up axis points up;
  // none when it already does (or is unknown).
  std::optional<Matrix4x4> m_upAxisTurn;
  // The current model's resource map.
  ResourceAliases m_aliases;
  bool m_defaultLightsAdded = false;
};
