#include "KmzXml.h"

#include <cstdio>

#include "KmzText.h"

TiXmlElement* AddElement(TiXmlNode& parent, const char* name) {
  return parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

void AddText(TiXmlElement& element, const std::string& text) { element.LinkEndChild(new TiXmlText(text)); }

void AddCdataText(TiXmlElement& element, const std::string& text) {
  auto* node = new TiXmlText(text);
  node->SetCDATA(FitsCdata(text));
  element.LinkEndChild(node);
}

bool SaveDocument(const TiXmlDocument& document, const std::filesystem::path& file) {
  std::FILE* stream = std::fopen(file.c_str(), "w");
  if (!stream) return false;
  const bool printed = document.SaveFile(stream);
  const bool flushed = std::fflush(stream) == 0;
  const bool closed = std::fclose(stream) == 0;
  return printed && flushed && closed;
}
