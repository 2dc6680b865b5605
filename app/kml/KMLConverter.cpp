// KMLConverter: the run and the KML document.

#include "KMLConverter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ConsoleLines.h"
#include "IFXShaderLitTexture.h"
#include "Pi.h"
#include "TextSearch.h"
#include "TextureImage.h"
#include "WorkingFolders.h"
#include "XmlFile.h"

namespace fs = std::filesystem;

namespace {

constexpr double kEarthRadius = 6378137.0;

// strtod takes the leading number and ignores what follows: "12abc" gives 12, and text that starts
// with no number gives 0.
F64 DecimalOf(const TiXmlElement* element) { return std::strtod(ElementText(element), nullptr); }

// The features of a document this road does not convert: only models carry
// meshes. Matched by local name, so that a prefixed element counts too.
const char* UnreadFeature(const TiXmlElement* element) {
  static constexpr const char* kUnread[] = {"GroundOverlay", "LineString", "LinearRing", "MultiTrack",
                                             "NetworkLink",   "PhotoOverlay", "Point",   "Polygon",
                                             "ScreenOverlay", "Track"};
  const char* name = element->Value();
  const char* colon = std::strchr(name, ':');
  const char* local = colon ? colon + 1 : name;
  for (const char* unread : kUnread) {
    // The table's spelling is returned, not the element's, so "point" and "kml:Point" are counted
    // under one name.
    if (CompareNoCase(local, unread) == 0) return unread;
  }
  return nullptr;
}

// Why the KML document cannot be used, as the line says it.
std::string DocumentProblem(const std::string& path, bool inArchive, XmlLoad load, const std::string& problem) {
  if (inArchive && load == XmlLoad::kCannotOpen) return "the archive holds no doc.kml";
  const std::string document = inArchive ? "the archive's doc.kml" : "the KML document " + Printable(path);
  if (load == XmlLoad::kCannotOpen) return "cannot open " + document + ": " + problem;
  return "cannot read " + document + ": " + problem;
}

}  // namespace

KMLConverter::KMLConverter() = default;

// Empties the tables while the builder still exists, since members are destroyed only after this
// body.
KMLConverter::~KMLConverter() { geometryShaderTables.clear(); }

IFXRESULT KMLConverter::Run(const std::string& input, const std::string& output) {
  std::fputs("KMLConverter\n", stdout);
  // Made before the first early return, so the caller's current folder comes back on each way out
  // of Run.
  const CurrentFolderScope scope;
  if (archiveFolder) {
    // Folders compare as the system reports the current one: links resolved.
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(*archiveFolder, error);
    if (!error) archiveFolder = resolved.lexically_normal();
  }
  TiXmlDocument document;
  std::string problem;
  const XmlLoad load = LoadXmlFile(input, document, problem);
  const bool inArchive = archiveFolder.has_value();
  if (load != XmlLoad::kLoaded) {
    ReportLine(DocumentProblem(input, inArchive, load, problem));
    return load == XmlLoad::kCannotOpen ? IFX_E_FILE_ERROR : IFX_E_GENERAL;
  }
  // Model paths are taken relative to the current folder, so this has to come before ReadModels,
  // and after the load, which takes `input` as the caller gave it.
  SetWorkingFolder(fs::absolute(fs::path(input)).parent_path());
  TiXmlElement* root = document.FirstChildElement("kml");
  if (!root) {
    // The document did load; kBadXml is passed to get the "cannot read" wording with this text as
    // the reason.
    ReportLine(DocumentProblem(input, inArchive, XmlLoad::kBadXml, "its top-level element is not \"kml\""));
    return IFX_E_GENERAL;
  }
  // The builder has to be ready before the camera and the models are added to it.
  IFXRESULT result = builder.Initialize();
  if (IFXSUCCESS(result)) result = builder.ClearDefaultReflectivity();
  if (IFXFAILURE(result)) return result;

  // A LookAt directly under the root is preferred, then one directly under the root's first child
  // element; one nested deeper is not looked for.
  TiXmlElement* lookAt = Child(root, "LookAt");
  if (!lookAt) lookAt = Child(root->FirstChildElement(), "LookAt");
  // Without a LookAt, locations are measured from latitude 0, longitude 0. Both values must be
  // settled before ReadModels, because GeoToLocal subtracts them, and the reset drops what an
  // earlier run left.
  referenceLatitude = 0.0;
  referenceLongitude = 0.0;
  if (lookAt) {
    referenceLatitude = DecimalOf(Child(lookAt, "latitude"));
    referenceLongitude = DecimalOf(Child(lookAt, "longitude"));
    AddDefaultView(DecimalOf(Child(lookAt, "range")), DecimalOf(Child(lookAt, "tilt")),
                   DecimalOf(Child(lookAt, "heading")));
  }
  m_unreadFeatures.clear();
  // From here each step runs only when the one before succeeded, so a failed model means no list
  // of passed-over features, no dump and no scene.
  result = ReadModels(root);
  if (IFXSUCCESS(result)) TellUnreadFeatures(inArchive ? "the archive's doc.kml" : Printable(input));
  if (IFXSUCCESS(result)) result = builder.WriteDebugDump(output);
  if (IFXSUCCESS(result)) {
    std::fputs("Compiling... \n", stdout);
    result = WriteScene(output);
  }
  return result;
}

// An id of "m1" gives the prefix "m1."; an empty id gives an empty prefix, not a lone dot. The
// shader tables belong to the previous model's document, so they go when the prefix changes.
void KMLConverter::SetModelPrefix(const std::string& id) {
  geometryShaderTables.clear();
  modelId = id;
  namePrefix = id;
  if (!id.empty()) namePrefix += ".";
}

// Treats the earth as flat around the reference point. One degree of latitude is 6378137 * pi /
// 180, about 111319 metres, and a degree of longitude is shortened by the cosine of the reference
// latitude: at 60 degrees north it is about 55660 metres. The altitude passes through unchanged as
// z.
void KMLConverter::GeoToLocal(F64 longitude, F64 latitude, F64 altitude, Vector3& local) const {
  const double x = std::cos(referenceLatitude * kPi64 / 180.0) *
                   ((longitude - referenceLongitude) * kEarthRadius * kPi64 / 180.0);
  const double y = (latitude - referenceLatitude) * kEarthRadius * kPi64 / 180.0;
  local.Set(static_cast<F32>(x), static_cast<F32>(y), static_cast<F32>(altitude));
}

// Depth first, in document order; siblings are walked in a loop and only
// children add a level (the document's nesting is bounded when it loads).
IFXRESULT KMLConverter::ReadModels(TiXmlElement* element) {
  for (TiXmlElement* e = element; e; e = e->NextSiblingElement()) {
    IFXRESULT result = IFX_SUCCESS;
    if (NameIs(e, "Model")) {
      result = ReadModel(e);
    } else if (const char* unread = UnreadFeature(e)) {
      // The walk does not enter a counted feature, so the LinearRing inside a Polygon is not
      // counted as a feature of its own.
      ++m_unreadFeatures[unread];
    } else if (TiXmlElement* child = e->FirstChildElement()) {
      result = ReadModels(child);
    }
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}

// Leaves the model's aliases and name prefix in members before calling ReadCollada, which is
// handed only the path.
IFXRESULT KMLConverter::ReadModel(TiXmlElement* model) {
  const std::string id = AttributeText(model, "id");
  const TiXmlElement* href = Child(Child(model, "Link"), "href");
  if (const TiXmlElement* location = Child(model, "Location")) {
    GeoToLocal(DecimalOf(Child(location, "longitude")), DecimalOf(Child(location, "latitude")),
               DecimalOf(Child(location, "altitude")), modelOffset);
  }
  // Aliases hold for one model only, so those of the model before are dropped first.
  m_aliases.Clear();
  for (const TiXmlElement* alias = Child(Child(model, "ResourceMap"), "Alias"); alias;
       alias = alias->NextSiblingElement("Alias")) {
    m_aliases.Add(ElementText(Child(alias, "sourceHref")), ElementText(Child(alias, "targetHref")));
  }
  if (!href) {
    // Counted with the passed-over features and returned as a success, so that the walk goes on to
    // the next model.
    ++m_unreadFeatures["Model without a Link"];
    return IFX_SUCCESS;
  }
  // A model that is not read is told as such, not also for its placement.
  TellUnappliedPlacement(model, id);
  SetModelPrefix(id);
  // The scheme has to come off first, because ExistingSpelling asks the disk whether the path
  // exists as written.
  return ReadCollada(ExistingSpelling(DocumentPath(ElementText(href))));
}

// A model is placed by its Location alone: a turn or a scale it asks for is
// told, since the mesh comes out unturned and at its own size.
void KMLConverter::TellUnappliedPlacement(const TiXmlElement* model, const std::string& id) const {
  const TiXmlElement* orientation = Child(model, "Orientation");
  const TiXmlElement* scale = Child(model, "Scale");
  bool turned = false;
  bool scaled = false;
  for (const char* angle : {"heading", "tilt", "roll"}) turned |= DecimalOf(Child(orientation, angle)) != 0.0;
  for (const char* axis : {"x", "y", "z"}) {
    const TiXmlElement* factor = Child(scale, axis);
    // The neutral scale is 1, so an axis that is not given is skipped rather than compared as a
    // number; for the angles above, 0 is already neutral.
    scaled |= factor && DecimalOf(factor) != 1.0;
  }
  if (!turned && !scaled) return;
  const char* what = turned && scaled ? "Orientation and Scale are" : turned ? "Orientation is" : "Scale is";
  ReportLine("the model \"" + Printable(id) + "\" is placed by its Location only: its " + what + " not applied");
}

// What the walk passed over, told once per document: "2 Point, 1 Polygon".
void KMLConverter::TellUnreadFeatures(const std::string& document) const {
  if (m_unreadFeatures.empty()) return;
  std::string list;
  // The map is ordered by name, so the list comes out sorted by name and not in document order.
  for (const auto& [name, count] : m_unreadFeatures) {
    list += (list.empty() ? "" : ", ") + std::to_string(count) + " " + name;
  }
  ReportLine(document + " holds features that are not converted (only models are): " + list);
}

IFXRESULT KMLConverter::AddDefaultView(F64 range, F64 tilt, F64 heading) {
  NodeDesc desc;
  desc.name = "DefaultView";
  desc.parentName = kRootName;
  // KML gives degrees and the matrix takes radians. The heading is negated because it runs
  // clockwise from north, against a positive turn about z. The move comes last, since it follows
  // the turned z axis: with a tilt of 0 the camera ends `range` metres straight above the
  // reference point.
  desc.matrix.RotateX(static_cast<F32>(tilt * kPi64 / 180.0));
  desc.matrix.RotateZ(static_cast<F32>(-(heading * kPi64 / 180.0)));
  desc.matrix.TranslateLocal(0.0f, 0.0f, static_cast<F32>(range));
  PrintNodeLine("Camera", desc);
  return builder.AddView(desc, nullptr);
}

// ---------------------------------------------------------------------------
// What the reader hands to the engine

IFXRESULT KMLConverter::MakeShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* shader,
                                   IFXPtr<IFXMaterialResource>* material) {
  return builder.AddShader(name, index, shader, material);
}

IFXRESULT KMLConverter::MakeTexture(const std::string& name, const TextureImage& image, U32* index) {
  return builder.AddTexture(name, image.width, image.height, image.channels, image.pixels, index);
}

IFXRESULT KMLConverter::CompileGeometry(const std::string& name, IFXAuthorMeshGroup* group, U32* index) {
  return builder.CompileMeshGroup(name, group, nullptr, index, nullptr);
}

IFXRESULT KMLConverter::SetBaseTexture(IFXShaderLitTexture& shader, U32 textureId) {
  IFXRESULT result = shader.SetTextureID(kChannelBase, textureId);
  // The base bit is added to the mask the shader already has, so channels that are on stay on. A
  // failure in one step skips the rest and is returned.
  if (IFXSUCCESS(result)) result = shader.SetChannels(shader.GetChannels() | kChannelBase);
  if (IFXSUCCESS(result)) result = shader.SetBlendConstant(kChannelBase, 1.0f);
  return result;
}

IFXRESULT KMLConverter::WriteScene(const std::string& output) { return builder.Write(output); }

// Only the path goes through Printable here; document text that a caller puts into `line` is
// passed on as the caller wrote it.
void KMLConverter::Tell(const std::string& line) const { ReportLine(Printable(m_documentPath) + ": " + line); }
