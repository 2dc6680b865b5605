#pragma once
// How the COLLADA reader names what it reads.

#include <string>

#include "XmlFile.h"

// The element's "name", or its "id" when it has no name (or an empty one).
inline std::string NameOrId(const TiXmlElement* element) {
  const char* name = element ? element->Attribute("name") : nullptr;
  return name && *name ? name : AttributeText(element, "id");
}

// A reference ("#id") without its leading '#'.
inline const char* SkipHash(const char* reference) { return *reference == '#' ? reference + 1 : reference; }

// A url of an instance: its text less the first character (the '#' of a
// reference), "" for an empty text.
inline const char* SkipFirst(const char* url) { return *url ? url + 1 : url; }
