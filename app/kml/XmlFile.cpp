#include "XmlFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "PlatformText.h"
#include "TextSearch.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string TooLarge() {
  return "larger than " + std::to_string(kMaxXmlBytes) + " bytes, more than the XML reader takes";
}

// 1 for a little-endian UTF-16 byte-order mark, 2 for a big-endian one,
// else 0.
int Utf16ByteOrder(const char* bytes) {
  const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
  if (b0 == 0xFF && b1 == 0xFE) return 1;
  if (b0 == 0xFE && b1 == 0xFF) return 2;
  return 0;
}

// A UTF-16 text after its byte-order mark, up to its first zero character,
// as UTF-8 behind a UTF-8 mark (so that the parser reads it as UTF-8);
// nullopt when it is no well-formed UTF-16.
std::optional<std::string> Utf16ToUtf8(const std::string& raw) {
  const bool little = Utf16ByteOrder(raw.data()) == 1;
  std::u16string units;
  units.reserve(raw.size() / 2);
  for (std::size_t at = 2; at + 1 < raw.size(); at += 2) {
    const auto a = static_cast<unsigned char>(raw[at]), b = static_cast<unsigned char>(raw[at + 1]);
    const auto unit = static_cast<char16_t>(little ? a | (b << 8) : (a << 8) | b);
    if (unit == 0) break;
    units += unit;
  }
  const std::optional<std::string> text = platform::Utf16ToUtf8(units);
  return text ? std::optional<std::string>("\xEF\xBB\xBF" + *text) : std::nullopt;
}

// The file up to its first zero byte (where TinyXML's text ends), or why
// it cannot be read: kCannotOpen, or kTooLarge for a file larger than the
// parser can count in, refused before anything is read.
XmlLoad ReadWholeFile(const std::string& path, std::string& text, std::string& problem) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    problem = std::strerror(errno);
    return XmlLoad::kCannotOpen;
  }
  if (!S_ISREG(info.st_mode)) {
    problem = "not a regular file";
    return XmlLoad::kCannotOpen;
  }
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxXmlBytes) {
    problem = TooLarge();
    return XmlLoad::kTooLarge;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    problem = std::strerror(errno);
    return XmlLoad::kCannotOpen;
  }
  text.clear();
  char block[65536];
  std::size_t count = 0;
  bool wide = false;  // UTF-16, whose zero bytes are no end
  while ((count = std::fread(block, 1, sizeof block, file.get())) > 0) {
    if (text.empty() && count >= 2) wide = Utf16ByteOrder(block) != 0;
    const void* zero = wide ? nullptr : std::memchr(block, 0, count);
    text.append(block, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - block) : count);
    if (zero) break;
    if (text.size() > kMaxXmlBytes) {  // it grew since it was measured
      problem = TooLarge();
      return XmlLoad::kTooLarge;
    }
  }
  if (std::ferror(file.get())) {
    problem = "read error";
    return XmlLoad::kCannotOpen;
  }
  if (wide) {
    std::optional<std::string> narrow = Utf16ToUtf8(text);
    if (!narrow) {
      problem = "not well-formed UTF-16 (a surrogate without its pair)";
      return XmlLoad::kBadXml;
    }
    text = std::move(*narrow);
  }
  if (text.size() > kMaxXmlBytes) {
    problem = TooLarge();
    return XmlLoad::kTooLarge;
  }
  return XmlLoad::kLoaded;
}

// Line ends as TinyXML's file loading leaves them: "\r\n" and "\r" become
// "\n"; the text ends at its first zero byte.
void NormalizeLineEnds(std::string& text) {
  const std::size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  std::size_t out = 0;
  for (std::size_t in = 0; in < text.size(); ++in) {
    if (text[in] == '\r') {
      text[out++] = '\n';
      if (in + 1 < text.size() && text[in + 1] == '\n') ++in;
    } else {
      text[out++] = text[in];
    }
  }
  text.resize(out);
}

// Position after `marker` found at or after `from`; npos when absent.
std::size_t After(const std::string& text, std::size_t from, const char* marker) {
  const std::size_t at = text.find(marker, from);
  return at == std::string::npos ? at : at + std::strlen(marker);
}

bool StartsElement(unsigned char c) {
  // TinyXML takes letters, '_' and every byte above 127 (UTF-8) as a name start.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

// End of a start tag that begins at `from` (just after its name start):
// the position after its '>' and whether it closed itself with "/>".
std::size_t EndOfStartTag(const std::string& text, std::size_t from, bool& empty) {
  char quote = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      empty = text[i - 1] == '/';
      return i + 1;
    }
  }
  return std::string::npos;
}

}  // namespace

std::size_t XmlNestingDepth(const std::string& text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  std::size_t at = text.find('<');
  while (at != std::string::npos && at + 1 < text.size()) {
    std::size_t next = std::string::npos;
    if (text.compare(at, 4, "<!--") == 0) {
      next = After(text, at + 4, "-->");
    } else if (text.compare(at, 9, "<![CDATA[") == 0) {
      next = After(text, at + 9, "]]>");
    } else if (text[at + 1] == '/') {
      if (depth > 0) --depth;
      next = After(text, at, ">");
    } else if (StartsElement(static_cast<unsigned char>(text[at + 1]))) {
      bool empty = false;
      next = EndOfStartTag(text, at + 1, empty);
      if (!empty && ++depth > deepest) deepest = depth;
      if (deepest > limit) return limit + 1;
    } else {
      next = After(text, at, ">");  // declarations, DOCTYPE, unknown tags
    }
    if (next == std::string::npos) break;
    at = text.find('<', next);
  }
  return deepest;
}

XmlLoad LoadXmlFile(const std::string& path, TiXmlDocument& document, std::string& problem) {
  std::string text;
  const XmlLoad read = ReadWholeFile(path, text, problem);
  if (read != XmlLoad::kLoaded) return read;
  NormalizeLineEnds(text);
  if (XmlNestingDepth(text, kMaxXmlDepth) > kMaxXmlDepth) {
    problem = "elements nested deeper than " + std::to_string(kMaxXmlDepth) + " levels";
    return XmlLoad::kTooDeep;
  }
  if (text.empty()) {
    problem = "empty document";
    return XmlLoad::kBadXml;
  }
  // A packed model (.zae) or a KMZ given where a document belongs.
  if (text.rfind("PK\x03\x04", 0) == 0) {
    problem = "it is a ZIP archive, not an XML document";
    return XmlLoad::kBadXml;
  }
  // The XML parser steps over a character's whole UTF-8 length even where
  // the text ends inside it, past the terminating zero: zero bytes behind
  // the end keep every such step inside the text's own storage.
  text.append(4, '\0');
  document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (document.Error()) {
    problem = "not well-formed XML (line " + std::to_string(document.ErrorRow()) + ", column " +
              std::to_string(document.ErrorCol()) + ": " + document.ErrorDesc() + ")";
    return XmlLoad::kBadXml;
  }
  return XmlLoad::kLoaded;
}

const char* ElementText(const TiXmlElement* element) {
  const TiXmlNode* first = element ? element->FirstChild() : nullptr;
  const char* value = first ? first->Value() : nullptr;
  return value ? value : "";
}

const char* AttributeText(const TiXmlElement* element, const char* name) {
  const char* value = element ? element->Attribute(name) : nullptr;
  return value ? value : "";
}

TiXmlElement* Child(const TiXmlElement* element, const char* name) {
  return element ? const_cast<TiXmlElement*>(element)->FirstChildElement(name) : nullptr;
}

bool NameIs(const TiXmlElement* element, const char* name) {
  return element && CompareNoCase(element->Value(), name) == 0;
}

std::string FoldedKey(const char* text) {
  std::string key(text ? text : "");
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}
