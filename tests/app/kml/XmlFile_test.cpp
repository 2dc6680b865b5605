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

}  // namespace
