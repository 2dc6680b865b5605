#pragma once
// Small pieces for building and saving the package's XML documents.

#include <filesystem>
#include <string>

#include <tinyxml.h>

// Appends a new element named `name` to `parent` and returns it.
TiXmlElement* AddElement(TiXmlNode& parent, const char* name);
// Appends a text child; the second form takes the text over (no copy of a
// large list).
void AddText(TiXmlElement& element, const std::string& text);
void AddText(TiXmlElement& element, std::string&& text);
// Appends the text as one CDATA section, or as plain text when it holds the
// section's end marker "]]>".
void AddCdataText(TiXmlElement& element, const std::string& text);
// Saves the document to the file as the XML library prints it; false when
// the file cannot be written whole (flushed and closed).
bool SaveDocument(const TiXmlDocument& document, const std::filesystem::path& file);
