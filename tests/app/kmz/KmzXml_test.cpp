#include "KmzXml.h"

#include <gtest/gtest.h>

#include "FileTestKit.h"
#include "TestPaths.h"

namespace {

// A text handed over prints as the XML library prints a copied one, with or
// without characters to escape; CDATA stays CDATA unless it holds its own
// end marker.
TEST(KmzXml, TextsHandedOverPrintAsCopiedOnes) {
  TempTestFolder folder;
  const std::string texts[] = {"1.00000000 -2.50000000 ", "a&b<c>d\"e'f", "tab\there\x01", ""};
  for (const std::string& text : texts) {
    TiXmlDocument copied;
    TiXmlDocument taken;
    AddText(*AddElement(*AddElement(copied, "root"), "list"), text);
    AddText(*AddElement(*AddElement(taken, "root"), "list"), std::string(text));
    ASSERT_TRUE(SaveDocument(copied, folder.Path() / "copied.xml"));
    ASSERT_TRUE(SaveDocument(taken, folder.Path() / "taken.xml"));
    EXPECT_EQ(ReadFile(folder.Path() / "taken.xml"), ReadFile(folder.Path() / "copied.xml")) << text;
  }
  TiXmlDocument cdata;
  TiXmlElement* root = AddElement(cdata, "root");
  AddCdataText(*AddElement(*root, "a"), "x < y");
  AddCdataText(*AddElement(*root, "b"), "x]]>y");
  ASSERT_TRUE(SaveDocument(cdata, folder.Path() / "cdata.xml"));
  EXPECT_EQ(ReadFile(folder.Path() / "cdata.xml"),
            "<root>\n    <a>\n        <![CDATA[x < y]]>\n</a>\n    <b>x]]&gt;y</b>\n</root>\n");
  EXPECT_FALSE(SaveDocument(cdata, folder.Path() / "missing" / "x.xml"));
  EXPECT_FALSE(SaveDocument(cdata, "/dev/full"));
}

}  // namespace
