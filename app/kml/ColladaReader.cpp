// KMLConverter: a COLLADA document, its default lights, images and
// materials.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "AnyCaseFile.h"
#include "ColladaNames.h"
#include "ConsoleLines.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXShaderLitTexture.h"
#include "KMLConverter.h"
#include "Pi.h"
#include "TextureImage.h"
#include "WorkingFolders.h"
#include "XmlFile.h"

namespace fs = std::filesystem;

namespace {

constexpr U32 kAmbientLight = 0;
constexpr U32 kDirectionalLight = 1;

// The texts the material's fixed colours are parsed from.
constexpr const char* kStartAmbient = "0.4 0.4 0.4 1";
constexpr const char* kSpecular = "0 0 0 1";

// The shading techniques read, the first found in this order.
constexpr const char* kTechniques[] = {"phong", "blinn", "lambert", "constant"};

constexpr const char* kOneMinusRule = "opacity is 1 minus the transparency";

// The opacity a transparency `t` and a "transparent" element give, and the
// words naming the rule applied. A white transparent colour without an
// opaque mode is read as 1 minus the transparency: packages this program
// wrote before it named the mode hold it so, as do exporters that mean
// transparency 1 as clear. A texture in place of the colour has alpha 1.
std::pair<F32, const char*> OpacityOf(const TiXmlElement* transparent, F32 t) {
  if (!transparent) return {1.0f - t, kOneMinusRule};
  const TiXmlElement* color = Child(transparent, "color");
  const Vector4 rgba = color ? KMLConverter::ParseColor(ElementText(color)) : Vector4{1.0f, 1.0f, 1.0f, 1.0f};
  const char* mode = transparent->Attribute("opaque");
  if (mode && std::strcmp(mode, "RGB_ZERO") == 0) {
    const F32 luminance = 0.212671f * rgba.x + 0.715160f * rgba.y + 0.072169f * rgba.z;
    return {1.0f - t * luminance, "opacity is 1 minus the transparency times the transparent colour's luminance"};
  }
  if (!mode && color && rgba == Vector4{1.0f, 1.0f, 1.0f, 1.0f}) return {1.0f - t, kOneMinusRule};
  return {rgba.w * t, "opacity is the transparent colour's alpha times the transparency"};
}

}  // namespace

IFXRESULT KMLConverter::ReadCollada(const std::string& path) {
  const CurrentFolderScope scope;
  m_documentPath = path;
  colladaRoot = nullptr;
  materialLibrary = nullptr;
  const auto inside = [this](const std::string& linked) {
    return archiveFolder ? PathInside(*archiveFolder, fs::current_path(), linked) : std::optional<fs::path>(linked);
  };
  std::optional<fs::path> file = inside(path);
  // The file as linked, else the one its name matches in another case
  // (looked up only once the link is known to stay inside an archive).
  if (file) {
    if (const std::optional<fs::path> found = FindFileAnyCase(path)) file = inside(found->string());
  }
  if (!file) {
    Tell("the link leads out of the archive; not opened");
    return IFX_E_GENERAL;
  }
  TiXmlDocument document;
  std::string problem;
  const XmlLoad load = LoadXmlFile(file->string(), document, problem);
  if (load != XmlLoad::kLoaded) {
    Tell((load == XmlLoad::kCannotOpen ? "cannot open the COLLADA document: " : "cannot read the COLLADA document: ") +
         problem);
    return IFX_E_GENERAL;
  }
  TiXmlElement* root = document.FirstChildElement("COLLADA");
  if (!root) {
    Tell("cannot read the COLLADA document: its top-level element is not \"COLLADA\"");
    return IFX_E_GENERAL;
  }
  m_documentFolder = fs::absolute(*file).lexically_normal().parent_path();
  SetWorkingFolder(m_documentFolder);
  const IFXRESULT result = ReadDocumentLibraries(root);
  colladaRoot = nullptr;
  materialLibrary = nullptr;
  m_index = ColladaIndex();
  m_placedNodes.clear();
  m_refused.clear();
  m_expanding.clear();
  return result;
}

IFXRESULT KMLConverter::ReadDocumentLibraries(TiXmlElement* root) {
  colladaRoot = root;
  m_index = ColladaIndex(root);
  m_placedNodes.clear();
  m_refused.clear();
  m_expanding.clear();
  m_instanceDepth = 0;
  m_expansions = 0;
  unitMeter = 1.0;
  if (const TiXmlElement* unit = Child(Child(root, "asset"), "unit")) {
    const char* meter = unit->Attribute("meter");
    unitMeter = meter ? std::strtod(meter, nullptr) : 0.0;
    if (meter && FindNonNumbers(meter).count != 0) {
      char read[32];
      std::snprintf(read, sizeof read, "%g", unitMeter);
      Tell("its unit's meter \"" + Printable(meter) + "\" is not a number; read as " + read +
           (unitMeter == 0.0 ? ", which leaves the model unscaled" : ""));
    }
  }
  ReadUpAxis(ElementText(Child(Child(root, "asset"), "up_axis")));
  IFXRESULT result = AddDefaultLights();
  if (IFXFAILURE(result)) Tell("the default lights cannot be made (" + ResultText(result) + ")");
  TiXmlElement* images = Child(root, "library_images");
  for (TiXmlElement* image = Child(images, "image"); image && IFXSUCCESS(result);
       image = image->NextSiblingElement("image")) {
    result = ReadImage(image);
  }
  materialLibrary = Child(root, "library_materials");
  TiXmlElement* effects = Child(root, "library_effects");
  if (materialLibrary && effects) {
    for (TiXmlElement* material = Child(materialLibrary, "material"); material && IFXSUCCESS(result);
         material = material->NextSiblingElement("material")) {
      result = ReadEffects(material, effects, images);
    }
  }
  for (TiXmlElement* geometry = Child(Child(root, "library_geometries"), "geometry");
       geometry && IFXSUCCESS(result); geometry = geometry->NextSiblingElement("geometry")) {
    result = ReadGeometry(geometry);
  }
  if (IFXSUCCESS(result)) {
    if (TiXmlElement* scene = Child(Child(root, "library_visual_scenes"), "visual_scene")) {
      camerasMade = 0;
      ReadNodeChildren(scene);
      TellUnreadParts(root, scene);
      TellOtherScenes(root, scene);
    }
  }
  return result;
}

// The document's lights, its cameras' optics (a camera node keeps only its
// place) and its animations have no place on this road: told once per
// document, so that nothing is missed unseen.
void KMLConverter::TellUnreadParts(const TiXmlElement* root, const TiXmlElement* scene) const {
  std::size_t lights = 0;
  // The scene's nodes and the library's, which instance_node places.
  std::vector<const TiXmlElement*> open{scene};
  if (const TiXmlElement* library = Child(root, "library_nodes")) open.push_back(library);
  while (!open.empty()) {
    const TiXmlElement* node = open.back();
    open.pop_back();
    for (const TiXmlElement* light = Child(node, "instance_light"); light;
         light = light->NextSiblingElement("instance_light")) {
      ++lights;
    }
    for (const TiXmlElement* child = Child(node, "node"); child; child = child->NextSiblingElement("node")) {
      open.push_back(child);
    }
  }
  if (lights != 0) {
    Tell(platform::Counted(lights, "light is", "lights are") + " not read; the two default lights light the model");
  }
  if (camerasMade != 0) {
    Tell("the optics of " + platform::Counted(camerasMade, "camera", "cameras") +
         " are not read; the views keep a view's own (perspective, 30 degrees, near clip 1, no far clip)");
  }
  if (Child(Child(root, "library_animations"), "animation")) Tell("its animations are not read");
}

// Only the first visual scene is read: the others, and a scene element that
// names another, are told.
void KMLConverter::TellOtherScenes(const TiXmlElement* root, const TiXmlElement* scene) const {
  std::size_t others = 0;
  for (const TiXmlElement* other = scene->NextSiblingElement("visual_scene"); other;
       other = other->NextSiblingElement("visual_scene")) {
    ++others;
  }
  const char* named = SkipHash(AttributeText(Child(Child(root, "scene"), "instance_visual_scene"), "url"));
  const bool otherNamed = *named != '\0' && FoldedKey(named) != FoldedKey(AttributeText(scene, "id"));
  if (others == 0 && !otherNamed) return;
  std::string line = "only its first visual scene, \"" + Printable(AttributeText(scene, "id")) + "\", is read";
  if (others != 0) line += "; " + platform::Counted(others, "other is", "others are") + " left out";
  if (otherNamed) line += "; its scene names \"" + Printable(named) + "\"";
  Tell(line);
}

// The turn that makes the document's up axis +Z, right-handed, applied to
// the visual scene as a whole. The conventions as (right, up, in) axes:
// X_UP (-Y, +X, +Z), Y_UP (+X, +Y, +Z), Z_UP (+X, +Z, -Y); so Y_UP to Z_UP is
// (x, y, z) -> (x, -z, y) and X_UP to Z_UP (x, y, z) -> (-y, -z, x). Z_UP,
// no up_axis and an unknown one (told) leave the scene as it stands.
void KMLConverter::ReadUpAxis(const char* axis) {
  m_upAxisTurn.reset();
  std::string text(axis);
  text.erase(0, text.find_first_not_of(" \t\n\r"));
  text.erase(text.find_last_not_of(" \t\n\r") + 1);
  Matrix4x4 turn;
  if (text == "Y_UP") {
    turn.SetAxes({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
  } else if (text == "X_UP") {
    turn.SetAxes({0, 0, 1}, {-1, 0, 0}, {0, -1, 0});
  } else {
    if (!text.empty() && text != "Z_UP") {
      Tell("its up_axis \"" + Printable(text) + "\" is not X_UP, Y_UP or Z_UP; the model is placed as it stands, "
           "with its Z axis up");
    }
    return;
  }
  m_upAxisTurn = turn;
}

IFXRESULT KMLConverter::AddDefaultLights() {
  if (m_defaultLightsAdded) return IFX_SUCCESS;
  NodeDesc ambient;
  ambient.name = "DefaultAmbient";
  ambient.parentName = kRootName;
  IFXPtr<IFXLightResource> light;
  if (IFXSUCCESS(builder.AddLight(ambient, &light)) && light) {
    light->SetType(kAmbientLight);
    light->SetColor({0.7f, 0.7f, 0.7f, 1.0f});
  }
  NodeDesc directional;
  directional.name = "DefaultDirectional";
  directional.parentName = kRootName;
  directional.matrix.RotateX(static_cast<F32>(-35.0 * kPi64 / 180.0));
  directional.matrix.RotateY(static_cast<F32>(-(27.0 * kPi64 / 180.0)));
  light.Reset();
  const IFXRESULT result = builder.AddLight(directional, &light);
  if (IFXSUCCESS(result) && light) {
    light->SetType(kDirectionalLight);
    light->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
  }
  m_defaultLightsAdded = IFXSUCCESS(result);
  if (m_defaultLightsAdded) builder.addedLights += 2;
  return result;
}

IFXRESULT KMLConverter::ReadImage(TiXmlElement* image) {
  const std::string name = namePrefix + NameOrId(image);
  const TiXmlElement* source = Child(image, "init_from");
  if (!source) return IFX_SUCCESS;
  const std::string path = ExistingSpelling(m_aliases.Resolve(DocumentPath(ElementText(source))));
  if (archiveFolder && !PathInside(*archiveFolder, m_documentFolder, path)) {
    Tell("image \"" + Printable(name) + "\": the path " + Printable(path) + " leads out of the archive; left out");
    return IFX_SUCCESS;
  }
  TextureImage texture;
  if (!texture.Load(path)) {
    Tell("image \"" + Printable(name) + "\": cannot load " + Printable(path) + "; left out");
    return IFX_SUCCESS;
  }
  PrintLine("Texture", name);
  const IFXRESULT added = MakeTexture(name, texture, nullptr);
  if (IFXFAILURE(added)) Tell("texture \"" + Printable(name) + "\" cannot be made (" + ResultText(added) + ")");
  return IFX_SUCCESS;
}

const TiXmlElement* KMLConverter::ShadingTechnique(const TiXmlElement* effect) const {
  const TiXmlElement* technique = Child(Child(effect, "profile_COMMON"), "technique");
  for (const char* kind : kTechniques) {
    if (const TiXmlElement* found = Child(technique, kind)) return found;
  }
  return nullptr;
}

IFXRESULT KMLConverter::ReadEffects(TiXmlElement* material, TiXmlElement* /*effects*/, TiXmlElement* /*images*/) {
  const std::string name = namePrefix + NameOrId(material);
  const TiXmlElement* effect = m_index.Effect(SkipHash(AttributeText(Child(material, "instance_effect"), "url")));
  const TiXmlElement* technique = ShadingTechnique(effect);
  if (!technique) {
    Tell("material \"" + Printable(name) + "\": " +
         (effect ? "its effect has no phong, blinn, lambert or constant technique" : "its effect is missing") +
         "; no shader made");
    return IFX_SUCCESS;
  }
  PrintLine("Material", name);
  U32 shaderId = 0;
  IFXPtr<IFXShaderLitTexture> shader;
  IFXPtr<IFXMaterialResource> resource;
  IFXRESULT result = MakeShader(name, &shaderId, &shader, &resource);
  if (IFXFAILURE(result)) {
    Tell("material \"" + Printable(name) + "\": the shader cannot be made (" + ResultText(result) + ")");
    return result;
  }
  if (shaderId == 0) result = IFX_SUCCESS;
  if (!resource) return result;
  resource->SetAmbient(ParseColor(kStartAmbient));
  const TiXmlElement* diffuse = Child(technique, "diffuse");
  if (const TiXmlElement* color = Child(diffuse, "color")) {
    const Vector4 rgba = ParseColor(ElementText(color));
    resource->SetDiffuse(rgba);
    resource->SetAmbient(rgba);
    TellNonNumbers(name, "diffuse colour", color);
  }
  if (const TiXmlElement* texture = Child(diffuse, "texture")) {
    const U32 textureId = FindTextureFor(name, texture, effect);
    if (textureId != 0 && shader) SetBaseTexture(*shader, textureId);
  }
  resource->SetSpecular(ParseColor(kSpecular));
  if (Child(Child(technique, "reflectivity"), "float")) resource->SetReflectivity(0.0f);
  const TiXmlElement* transparent = Child(technique, "transparent");
  const TiXmlElement* transparency = Child(Child(technique, "transparency"), "float");
  if (transparent || transparency) {
    auto [opacity, rule] = OpacityOf(transparent, transparency ? ParseFloat(ElementText(transparency)) : 1.0f);
    resource->SetOpacity(std::clamp(opacity, 0.0f, 1.0f));
    resource->GetOpacity(&opacity);  // what the material kept: a number that is none is refused
    TellNonNumbers(name, "transparent colour", Child(transparent, "color"));
    TellNonNumbers(name, "transparency", transparency);
    TellOpacity(name, transparency, opacity, rule);
  }
  return result;
}

void KMLConverter::TellNonNumbers(const std::string& material, const char* what, const TiXmlElement* element) const {
  if (FindNonNumbers(ElementText(element)).count == 0) return;
  Tell("material \"" + Printable(material) + "\": its " + what + " \"" + Printable(ElementText(element)) +
       "\" is not all numbers; each text is read as the number it begins with, or 0");
}

// Exporters differ on which end of "transparency" is opaque: a material this
// reading makes wholly see-through is told, since its faces then vanish.
void KMLConverter::TellOpacity(const std::string& material, const TiXmlElement* transparency, F32 opacity,
                               const char* rule) const {
  if (opacity > 0.0f) return;
  const std::string subject = transparency ? "its transparency \"" + Printable(ElementText(transparency)) + "\""
                                           : "its transparency (not given, read as 1)";
  Tell("material \"" + Printable(material) + "\": " + subject + " makes it wholly transparent (" + rule + ")");
}

U32 KMLConverter::TextureNumber(const std::string& name) {
  U32 index = 0;
  return IFXSUCCESS(builder.FindTexture(name, &index)) ? index : 0;
}

// The shader's own name, that name followed by "-image", the "texture"
// attribute as an image id, and as a sampler whose surface names an image:
// the first that names a texture.
U32 KMLConverter::FindTextureFor(const std::string& shaderName, const TiXmlElement* texture,
                                 const TiXmlElement* effect) {
  U32 id = TextureNumber(shaderName);
  if (id == 0) id = TextureNumber(shaderName + "-image");
  const char* reference = AttributeText(texture, "texture");
  if (id == 0) {
    if (const TiXmlElement* image = m_index.Image(reference)) id = TextureNumber(namePrefix + NameOrId(image));
  }
  if (id != 0) return id;
  const TiXmlElement* profile = Child(effect, "profile_COMMON");
  const TiXmlElement* sampler = m_index.SamplerParam(profile, reference);
  const char* surfaceId = ElementText(Child(Child(sampler, "sampler2D"), "source"));
  const TiXmlElement* surface = sampler ? m_index.SurfaceParam(profile, surfaceId) : nullptr;
  const char* imageId = ElementText(Child(Child(surface, "surface"), "init_from"));
  const TiXmlElement* image = surface ? m_index.Image(imageId) : nullptr;
  return image ? TextureNumber(namePrefix + NameOrId(image)) : 0;
}
