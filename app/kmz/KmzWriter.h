#pragma once
// Writes the scene held in a builder's palettes as a KMZ package: a ZIP
// archive holding the scene's textures as JPEG (three channels) or TIFF
// (four channels) files, one COLLADA 1.4.1 model of the whole scene and a
// KML 2.1 document that places it on the globe.
//
// The builder calls Begin, WriteImages, SetMaterialPalette, WriteMaterials,
// WriteGeometries, WriteVisualScene and Finish in this order and stops at
// the first failure; the archive then goes with the writer (nothing is left
// at the output path; an output that is a link or a device stays as it is). The files are staged in the run's scratch folder:
// "qyxkmzzip/files/" holds the images and the model, "qyxkmzzip/" the KML
// document. The current folder is never changed.
//
// Archive entries, in order: "files/" and each image file (texture-palette
// order, the default texture left out), "files/" and the output's base name
// with ".dae", "doc.kml"; every one deflated.
//
// Each step after Begin answers IFX_E_NOT_SET_UP when Begin did not
// succeed, and IFX_E_NO_MEMORY when a palette name cannot be copied.
//
// Ids in the model are "<palette index>-<kind>" ("3-image", "2-geometry"),
// references the same after '#'. Names are palette names as DocumentName
// makes them.

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <tinyxml.h>

#include "IFXDataTypes.h"
#include "IFXResult.h"
#include "KmzArchive.h"
#include "KmzText.h"

class IFXMaterialResource;
class IFXModel;
class IFXModelResource;
class IFXNode;
class IFXPalette;
class IFXShaderLitTexture;
class IFXTextureObject;
class KitString;
struct FIBITMAP;
struct Vector4;

class KmzWriter {
 public:
  // The web address the KML description links to.
  static constexpr const char* kMakerAddress = "https://example.com/";
  // Node trees deeper than this are refused (every level is one more call
  // here and in the XML library's save).
  static constexpr U32 kMaxNodeDepth = 1000;

  KmzWriter();
  virtual ~KmzWriter();
  KmzWriter(const KmzWriter&) = delete;
  KmzWriter& operator=(const KmzWriter&) = delete;

  bool yUp = false;        // -Y: the model's up axis is Y, else Z
  double unitScale = 1.0;  // -U: the model's unit in metres
  double latitude = 0.0;   // -T: where the KML places the model
  double longitude = 0.0;  // -N
  double range = 1.0;      // the KML view's distance

  void SetOptions(bool yUpAxis, double unit, double placeLatitude, double placeLongitude);

  // Makes the staging folders afresh, names the model after the output's
  // file name (without its extension), creates the archive (a relative path
  // counts from the current folder) and starts the model's document.
  // IFX_E_FILE_ERROR when a folder or the archive cannot be made.
  IFXRESULT Begin(const std::string& outputPath);
  // An image element per texture-palette entry; every texture but the
  // default one saved as an image file, added to the archive and mapped in
  // the KML resource map. IFX_E_FILE_ERROR when a file cannot be saved or
  // added; the texture's failure when its pixels cannot be read
  // (IFX_E_OUT_OF_RANGE when they are not width x height x channels bytes);
  // IFX_E_NO_MEMORY when no bitmap can be had. A texture's failure is told
  // with a line that names it.
  IFXRESULT WriteImages(IFXPalette* textures);
  IFXRESULT SetMaterialPalette(IFXPalette* materials);
  // A material and an effect per shader-palette entry.
  IFXRESULT WriteMaterials(IFXPalette* shaders);
  // A geometry per model-resource entry, and a library node for each model
  // resource with meshes, binding the shaders of the resource's last style.
  IFXRESULT WriteGeometries(IFXPalette* models);
  // The node tree under "World". A model whose style binds other shaders
  // than its resource's library node gets a library node of its own for
  // that style ("<resource>-model-<style>"), so that it keeps its shaders.
  // IFX_E_OUT_OF_RANGE (with a line on standard error) for a tree deeper
  // than kMaxNodeDepth.
  IFXRESULT WriteVisualScene(IFXPalette* nodes);
  // Saves the model and "doc.kml", adds them and closes the archive.
  // IFX_E_FILE_ERROR when a document cannot be saved or the archive not
  // finished.
  IFXRESULT Finish(const std::string& outputPath);

  // Attribute and element helpers of both documents: numbers "%.14f"
  // (reals), "%d", "%.8f" (floats); colours "%.2f %.2f %.2f 1"; names as
  // DocumentName makes them; "id" "<index>-<kind>", "url", "source" and
  // "target" the same after '#'.
  static void SetRealAttribute(TiXmlElement& element, const char* name, double value);
  static void SetIntAttribute(TiXmlElement& element, const char* name, long long value);
  static void SetNameAttribute(TiXmlElement& element, const KitString& name);
  static void SetIdAttribute(TiXmlElement& element, const char* kind, U32 index);
  static void SetUrlAttribute(TiXmlElement& element, const char* kind, U32 index);
  static void SetSourceAttribute(TiXmlElement& element, const char* kind, U32 index);
  static void SetTargetAttribute(TiXmlElement& element, const char* kind, U32 index);
  static void AddColorElement(TiXmlElement& element, const Vector4& colour);
  static void AddFloatElement(TiXmlElement& element, F32 value);
  static void AddRealElement(TiXmlElement& element, const char* name, double value);

  const std::string& BaseName() const { return m_baseName; }
  const std::string& ColladaFileName() const { return m_colladaFileName; }

 protected:
  // Saves the bitmap as a JPEG file, or as a TIFF file; true when written.
  virtual bool SaveImage(FIBITMAP* bitmap, bool tiff, const std::filesystem::path& file);

 private:
  // Images
  IFXRESULT WriteImage(IFXTextureObject& texture, const KitString& name, TiXmlElement& image);
  // `texture` names the texture in the line that tells a failure.
  IFXRESULT SaveBitmap(const U8* pixels, U32 width, U32 height, U32 channels, const std::string& file,
                       const std::string& texture);
  // Materials and effects
  void WriteEffect(IFXShaderLitTexture& shader, TiXmlElement& effect);
  TiXmlElement* WriteMaterialColours(IFXMaterialResource& material, TiXmlElement& profile);
  // Geometries
  IFXRESULT WriteGeometry(IFXModelResource& resource, U32 index, TiXmlElement& geometry);
  void WriteLibraryNode(IFXModelResource& resource, U32 index);
  void AddLibraryNode(const std::string& id, U32 index, const std::vector<U32>& shaders);
  std::string ModelReference(IFXModel& model, U32 resourceIndex);
  // Visual scene
  IFXRESULT WriteNode(TiXmlElement& parent, IFXNode* first, U32 count, U32 depth);
  // The KML document
  IFXRESULT WriteKml(const std::filesystem::path& file);
  // Archive
  IFXRESULT CreateArchive(const std::filesystem::path& path);
  IFXRESULT AddArchiveEntry(const std::string& entryName, const std::filesystem::path& file);
  IFXRESULT AddFilesEntry(const std::string& name);
  IFXRESULT CloseArchive();
  IFXRESULT ArchiveStep(bool done);
  // A staged file that could not be written, told with its path and, when
  // given, `what` it holds ("the texture ..."); `error` is the system's
  // reason when it gave one.
  static IFXRESULT StagingStep(bool done, const std::filesystem::path& file, int error, const std::string& what = {});

  IFXPalette* m_materialPalette = nullptr;  // the builder's; no reference held
  IFXPalette* m_modelPalette = nullptr;
  IFXPalette* m_nodePalette = nullptr;
  IFXPalette* m_shaderPalette = nullptr;
  IFXPalette* m_texturePalette = nullptr;

  TiXmlDocument m_colladaDocument;
  TiXmlElement* m_colladaRoot = nullptr;  // elements belong to the document
  TiXmlElement* m_currentLibrary = nullptr;
  TiXmlElement* m_nodeLibrary = nullptr;
  // The shaders each resource's library node binds, by resource index.
  std::unordered_map<U32, std::vector<U32>> m_libraryShaders;
  std::unordered_set<std::string> m_styledNodes;  // ids of the nodes made for other styles
  std::unique_ptr<TiXmlElement> m_resourceMap;  // placed into the KML document at the end

  std::string m_savedFolder;  // current at Begin, followed by "/"
  std::string m_baseName;
  std::string m_colladaFileName;
  std::filesystem::path m_stagingFolder;
  std::filesystem::path m_filesFolder;
  ImageFileNames m_imageNames;
  KmzArchive m_archive;
};
