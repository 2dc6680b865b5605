#pragma once
// Loading a KML or COLLADA document into TinyXML, and the few ways the
// reader looks into one. TinyXML's parser (and its document's destructor)
// recurse once per level of element nesting, so a document nested deeper
// than kMaxXmlDepth is refused before it is parsed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tinyxml.h"

inline constexpr std::size_t kMaxXmlDepth = 1000;
// The largest document read: TinyXML counts its rows and columns in int.
inline constexpr std::uintmax_t kMaxXmlBytes = 2147483647;

enum class XmlLoad {
  kLoaded,
  kCannotOpen,  // missing, unreadable, or no regular file
  kTooLarge,    // more than kMaxXmlBytes, refused before it is read
  kTooDeep,     // nested deeper than kMaxXmlDepth
  kBadXml,      // empty, or not well-formed as far as TinyXML parsed it
};

// Reads the file whole (up to its first zero byte, where TinyXML's text
// ends; a file with a UTF-16 byte-order mark is first turned into UTF-8,
// which TinyXML reads), turns "\r\n" and "\r" into "\n" as TinyXML's own file loading does,
// checks the nesting and parses it (encoding detected by TinyXML). On failure
// `problem` tells why in a few words, without the path.
XmlLoad LoadXmlFile(const std::string& path, TiXmlDocument& document, std::string& problem);

// The deepest element nesting of the text, counted as TinyXML would meet
// it (comments, CDATA, declarations and quoted attribute values skipped);
// stops counting once `limit` is passed and returns limit + 1.
std::size_t XmlNestingDepth(const std::string& text, std::size_t limit);

// ---- Looking into elements. Names are compared exactly unless said.

// The value of the element's first child node (a text's content), or ""
// when it has none or the element is null.
const char* ElementText(const TiXmlElement* element);
// The attribute's text, "" when absent.
const char* AttributeText(const TiXmlElement* element, const char* name);
// The first child element of that name; null for a null element.
TiXmlElement* Child(const TiXmlElement* element, const char* name);
// True when the element's name equals `name` without regard to the case
// of A-Z.
bool NameIs(const TiXmlElement* element, const char* name);
// The text with 'A'-'Z' folded to lower case: a key under which texts equal
// without regard to case meet.
std::string FoldedKey(const char* text);
