#include "KmzXml.h"

#include <cstdio>
#include <utility>

#include "KmzText.h"

namespace {

// A text node that takes its text over instead of copying it. A text with
// nothing to escape is written straight from its own bytes: what the XML
// library's printing would write, without its escaped copy of a list of
// millions of numbers.
class TakenText final : public TiXmlText {
 public:
  explicit TakenText(std::string&& text) : TiXmlText("") { value.swap(text); }

  void Print(std::FILE* stream, int depth) const override {
    if (CDATA() || NeedsEscaping()) {
      TiXmlText::Print(stream, depth);
      return;
    }
    std::fwrite(value.data(), 1, value.size(), stream);
  }

 private:
  bool NeedsEscaping() const {
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') return true;
    }
    return false;
  }
};

}  // namespace

TiXmlElement* AddElement(TiXmlNode& parent, const char* name) {
  return parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

void AddText(TiXmlElement& element, const std::string& text) { element.LinkEndChild(new TiXmlText(text)); }

void AddText(TiXmlElement& element, std::string&& text) { element.LinkEndChild(new TakenText(std::move(text))); }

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
