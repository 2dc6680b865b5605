// KmzWriter: the KML document that places the model.

#include "KmzWriter.h"

#include <cerrno>

#include "KmzXml.h"

namespace {

constexpr const char* kKmlNamespace = "http://earth.google.com/kml/2.1";
constexpr const char* kDocumentSource = "Quorv";

}  // namespace

// The tree is built in memory first and the file is written only at the end. Each LinkEndChild
// hands its node to the tree, so the raw pointers here stay valid while document lives and must
// not be deleted.
IFXRESULT KmzWriter::WriteKml(const std::filesystem::path& file) {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
  TiXmlElement* kml = AddElement(document, "kml");
  kml->SetAttribute("xmlns", kKmlNamespace);
  TiXmlElement* folder = AddElement(*kml, "Folder");
  const std::string name = DocumentName(m_baseName);
  AddCdataText(*AddElement(*folder, "name"), name);
  AddText(*AddElement(*folder, "DocumentSource"), kDocumentSource);
  AddText(*AddElement(*folder, "visibility"), "1");
  // The view looks at the same latitude and longitude as the model's Location below, so the two
  // must change together; tilt 45 shows the model obliquely instead of from straight above.
  TiXmlElement* lookAt = AddElement(*folder, "LookAt");
  AddRealElement(*lookAt, "heading", 0.0);
  AddRealElement(*lookAt, "tilt", 45.0);
  AddRealElement(*lookAt, "latitude", latitude);
  AddRealElement(*lookAt, "longitude", longitude);
  AddRealElement(*lookAt, "range", range);
  AddRealElement(*lookAt, "altitude", 0.0);

  TiXmlElement* placemark = AddElement(*folder, "Placemark");
  AddCdataText(*AddElement(*placemark, "name"), name);
  AddCdataText(*AddElement(*placemark, "description"),
               std::string("Created with <a href=\"") + kMakerAddress + "\">" + kDocumentSource + "</a>");
  AddElement(*placemark, "Style")->SetAttribute("id", "default");
  TiXmlElement* model = AddElement(*placemark, "Model");
  AddText(*AddElement(*model, "altitudeMode"), "relativeToGround");
  TiXmlElement* location = AddElement(*model, "Location");
  AddRealElement(*location, "latitude", latitude);
  AddRealElement(*location, "longitude", longitude);
  AddRealElement(*location, "altitude", 0.0);
  TiXmlElement* orientation = AddElement(*model, "Orientation");
  AddRealElement(*orientation, "heading", 0.0);
  AddRealElement(*orientation, "tilt", 0.0);
  AddRealElement(*orientation, "roll", 0.0);
  TiXmlElement* scale = AddElement(*model, "Scale");
  AddRealElement(*scale, "x", 1.0);
  AddRealElement(*scale, "y", 1.0);
  AddRealElement(*scale, "z", 1.0);
  // The path is relative to the package root, so the model must be stored under files/ with
  // exactly this name.
  AddText(*AddElement(*AddElement(*model, "Link"), "href"), "files/" + m_colladaFileName);
  // release() passes ownership to the tree and leaves m_resourceMap null, so a second call would
  // write an empty ResourceMap.
  model->LinkEndChild(m_resourceMap ? m_resourceMap.release() : new TiXmlElement("ResourceMap"));

  // Cleared so that a failure without a system reason does not report a stale errno. Saving is a
  // statement of its own because the order in which arguments are evaluated is unspecified, and
  // errno must be read after it.
  errno = 0;
  const bool saved = SaveDocument(document, file);
  return StagingStep(saved, file, errno);
}
