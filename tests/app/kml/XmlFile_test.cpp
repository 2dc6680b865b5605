#include "XmlFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// The text ends at its first zero byte, and the file is read only that far:
// a document with a sparse tail up to the bound loads, one byte more is
// refused before it is read.
TEST(XmlFile, DocumentsEndAtTheirFirstZeroByteUpToTheBound) {
  TempTestFolder temp;
  const fs::path file = temp.Path() / "doc.kml";
  std::ofstream(file, std::ios::binary) << "<kml>\r\n<Document/></kml>";
  const std::pair<std::uintmax_t, XmlLoad> cases[] = {
      {kMaxXmlBytes, XmlLoad::kLoaded},
      {kMaxXmlBytes + 1, XmlLoad::kTooLarge},
  };
  for (const auto& [size, load] : cases) {
    fs::resize_file(file, size);
    TiXmlDocument document;
    std::string problem;
    EXPECT_EQ(LoadXmlFile(file.string(), document, problem), load) << size;
    if (load == XmlLoad::kLoaded) {
      ASSERT_NE(document.FirstChildElement("kml"), nullptr);
      EXPECT_NE(document.FirstChildElement("kml")->FirstChildElement("Document"), nullptr);
    } else {
      EXPECT_EQ(problem, "larger than 2147483647 bytes, more than the XML reader takes");
    }
  }
}

// A ZIP archive (a packed model, an archive named .kml) is told as such,
// not as XML that ends too soon.
TEST(XmlFile, ZipArchivesAreToldAsSuch) {
  TempTestFolder temp;
  const fs::path file = temp.Path() / "model.dae";
  std::ofstream(file, std::ios::binary) << std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) << "<COLLADA/>";
  TiXmlDocument document;
  std::string problem;
  EXPECT_EQ(LoadXmlFile(file.string(), document, problem), XmlLoad::kBadXml);
  EXPECT_EQ(problem, "it is a ZIP archive, not an XML document");
}

// A text that ends inside a multi-byte character, in each place the parser
// reads characters, is refused as XML without a look past its end (line
// ends made shorter leave the old bytes behind the new end; the file may go
// on after a zero byte).
TEST(XmlFile, DocumentsEndingInsideACharacterStopAtTheirEnd) {
  TempTestFolder temp;
  const fs::path file = temp.Path() / "doc.dae";
  std::string crlf;
  for (int i = 0; i < 64; ++i) crlf += "\r\n";
  for (const std::string ending : {"<a>t\xf0", "<a b=\"\xf0", "<a b='v\xe2\x82", "<a>&\xf0", "<a><b\xf0", "<a>\xc3"}) {
    // What follows a zero byte is no part of the text either.
    std::ofstream(file, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                          << crlf << ending << std::string(1, '\0') << "</a>";
    TiXmlDocument document;
    std::string problem;
    EXPECT_EQ(LoadXmlFile(file.string(), document, problem), XmlLoad::kBadXml) << ending;
    EXPECT_EQ(problem.rfind("not well-formed XML (line ", 0), 0u) << problem;
  }
}

// UTF-16 in either byte order is read as the same text in UTF-8 (a letter
// beyond ASCII, a surrogate pair); a lone surrogate is refused.
TEST(XmlFile, Utf16DocumentsAreReadAsUtf8) {
  TempTestFolder temp;
  const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<kml name=\"caf\u00e9 \U0001F600\">"
                              u"</kml>";
  const std::string expected = "caf\xC3\xA9 \xF0\x9F\x98\x80";
  for (const bool little : {true, false}) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
      const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
      bytes += little ? std::string{low, high} : std::string{high, low};
    }
    const fs::path file = temp.Path() / "doc.kml";
    std::ofstream(file, std::ios::binary) << bytes;
    TiXmlDocument document;
    std::string problem;
    ASSERT_EQ(LoadXmlFile(file.string(), document, problem), XmlLoad::kLoaded) << little << " " << problem;
    const TiXmlElement* kml = document.FirstChildElement("kml");
    ASSERT_NE(kml, nullptr) << little;
    EXPECT_EQ(std::string(AttributeText(kml, "name")), expected) << little;
  }
  const fs::path lone = temp.Path() / "lone.kml";
  std::ofstream(lone, std::ios::binary) << std::string("\xFF\xFE<\0k\0>\0\x00\xD8<\0", 10);
  TiXmlDocument document;
  std::string problem;
  EXPECT_EQ(LoadXmlFile(lone.string(), document, problem), XmlLoad::kBadXml);
  EXPECT_EQ(problem, "not well-formed UTF-16 (a surrogate without its pair)");
}

}  // namespace
