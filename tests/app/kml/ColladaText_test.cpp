/*
 * Checks how KMLConverter turns the text of COLLADA elements into numbers: index lists into corner
 * triples, number lists into vectors, colours and matrices, and three corners into a face. Most
 * cases are tables of a text and the value it must give, so the odd inputs stand beside the plain
 * ones: short lists, bad tokens, values out of range. The last test covers XmlNestingDepth, which
 * measures a document's nesting from its text alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "KMLConverter.h"
#include "XmlFile.h"

namespace {

// v, n and t are the offsets of the three semantics within a run of `inputs` indices, and -1
// stands for a semantic that has no input. The triples are flattened to arrays so that EXPECT_EQ
// can compare and print them.
std::vector<std::array<I32, 3>> Corners(I32 v, I32 n, I32 t, U32 inputs, const char* text) {
  std::vector<IndexTriple> corners;
  KMLConverter::ParseIndexList(v, n, t, inputs, text, corners);
  std::vector<std::array<I32, 3>> flat;
  for (const IndexTriple& c : corners) flat.push_back({c.vertex, c.normal, c.texCoord});
  return flat;
}

using Triples = std::vector<std::array<I32, 3>>;

TEST(ColladaText, IndexListsFeedEverySemanticOfAnOffset) {
  EXPECT_EQ(Corners(0, 1, 2, 3, "0 0 0 1 1 1 2 2 2"), (Triples{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}));
  EXPECT_EQ(Corners(0, 1, 2, 3, "4 5 6\n7\t8\r9"), (Triples{{4, 5, 6}, {7, 8, 9}}));
  // All three semantics share offset 0 and a run is one index long, so each index is used three
  // times.
  EXPECT_EQ(Corners(0, 0, 0, 1, "3 4"), (Triples{{3, 3, 3}, {4, 4, 4}}));
  // Runs of two: 3 and 5 are vertices, 4 and 6 texture coordinates. The normal has no input and
  // stays -1 in both corners.
  EXPECT_EQ(Corners(0, -1, 1, 2, "3 4 5 6"), (Triples{{3, -1, 4}, {5, -1, 6}}));
  // The text ends inside a run: the triple still counts.
  EXPECT_EQ(Corners(0, 1, 2, 3, "1 2 3 4"), (Triples{{1, 2, 3}, {4, -1, -1}}));
  // An offset the run never reaches leaves -1; inputs without an offset of
  // ours (a COLOR at 1) are skipped.
  EXPECT_EQ(Corners(0, 7, 2, 3, "1 9 3"), (Triples{{1, -1, 3}}));
  // No inputs: no corners (and no endless loop).
  EXPECT_EQ(Corners(0, 1, 2, 0, "1 2 3"), Triples{});
  EXPECT_EQ(Corners(0, 1, 2, 3, ""), Triples{});
  EXPECT_EQ(Corners(0, 1, 2, 3, nullptr), Triples{});
}

TEST(ColladaText, IndexTokensReadLikeAtoiAndRefuseWhatNoIndexFits) {
  // A value that I32 cannot hold becomes -1, the same as an index that is absent. -2147483648
  // still fits and is kept. 4294967296 is 2 to the power 32, which would come out as index 0 if
  // its upper bits were just cut off.
  const std::pair<const char*, I32> cases[] = {
      {"12", 12},      {"-3", -3},          {"+5", 5},        {"7abc", 7},         {"abc", 0},
      {"\v9", 9},      {"2147483647", 2147483647},            {"2147483648", -1},  {"-2147483648", -2147483647 - 1},
      {"-2147483649", -1}, {"99999999999999999999", -1},       {"4294967296", -1},
  };
  for (const auto& [token, index] : cases) {
    EXPECT_EQ(Corners(0, -1, -1, 1, token), (Triples{{index, -1, -1}})) << token;
  }
}

TEST(ColladaText, NumberListsTakeWholeRunsAndReadNoNumberAsZero) {
  std::vector<Vector3> points;
  // Eight tokens make two whole runs of three. The x is read as 0 and keeps its place, so the
  // numbers around it do not shift, and the 7 and 8 left over are dropped.
  KMLConverter::ParseVector3List("1 2 3 4.5 -5e1 x 7 8", points);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0], (Vector3{1, 2, 3}));
  EXPECT_EQ(points[1], (Vector3{4.5f, -50.0f, 0.0f}));
  std::vector<TexCoordPair> pairs;
  KMLConverter::ParseVector2List("0.25 0.75\n1 0 9", pairs);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].u, 1.0f);
  EXPECT_EQ(pairs[1].v, 0.0f);
  // atof's forms: a sign, hexadecimal, trailing text.
  points.clear();
  KMLConverter::ParseVector3List("+1 0x10 2.5kg", points);
  EXPECT_EQ(points.at(0), (Vector3{1, 16, 2.5f}));
  // Read in double, then rounded once to F32.
  points.clear();
  // 1e-50 is a valid double but too small for F32, so it rounds to 0. 1e400 is too large even for
  // a double and arrives as infinity.
  KMLConverter::ParseVector3List("0.1 1e-50 1e400", points);
  EXPECT_EQ(points.at(0).x, static_cast<F32>(0.1));
  EXPECT_EQ(points.at(0).y, 0.0f);
  EXPECT_TRUE(std::isinf(points.at(0).z));
}

TEST(ColladaText, ColoursAndFloats) {
  // Missing components are 0, except alpha, which is 1. A decimal comma ends the number:
  // "0,500000" gives 0 and not 0.5, while the token still counts as one component.
  const std::pair<const char*, Vector4> colours[] = {
      {"0.2 0.4 0.6 1", {0.2f, 0.4f, 0.6f, 1.0f}},
      {"0.2 0.4 0.6 0.5", {0.2f, 0.4f, 0.6f, 0.5f}},
      {"0.2 0.4", {0.2f, 0.4f, 0.0f, 1.0f}},
      {"", {0.0f, 0.0f, 0.0f, 1.0f}},
      {"1 x 3 4", {1.0f, 0.0f, 3.0f, 4.0f}},
      {"1,000000 0,500000 1,000000 1,000000", {1.0f, 0.0f, 1.0f, 1.0f}},
      {"\n 1\n2\n3\n4\n", {1.0f, 2.0f, 3.0f, 4.0f}},
  };
  for (const auto& [text, colour] : colours) EXPECT_EQ(KMLConverter::ParseColor(text), colour) << text;
  EXPECT_EQ(KMLConverter::ParseFloat("0.25"), 0.25f);
  EXPECT_EQ(KMLConverter::ParseFloat(" 1e-1 junk"), 0.1f);
  EXPECT_EQ(KMLConverter::ParseFloat("none"), 0.0f);
  EXPECT_EQ(KMLConverter::ParseFloat(nullptr), 0.0f);
}

// Texts that a parser would read only in part, or not at all, are found:
// how many, and the first. Whatever strtod reads whole is a number.
TEST(ColladaText, TextsThatAreNotWhollyNumbersAreFound) {
  // A token counts as soon as something of it is left over, as in "0,5" or "2.5.1". 1e999 is no
  // such token: it overflows, but strtod takes all of it.
  const struct {
    const char* text;
    std::size_t count;
    const char* first;
  } cases[] = {
      {"1 -2.5 +3 4e2 1e999 .5 inf nan 0x1p3", 0, ""},
      {"", 0, ""},
      {"0,5 1 2,25", 2, "0,5"},
      {"1 2.5.1 x", 2, "2.5.1"},
      {"1\n\t-", 1, "-"},
  };
  for (const auto& c : cases) {
    const NonNumbers found = KMLConverter::FindNonNumbers(c.text);
    EXPECT_EQ(found.count, c.count) << c.text;
    EXPECT_EQ(found.first, c.first) << c.text;
  }
}

TEST(ColladaText, MatricesReadRowByRow) {
  Matrix4x4 m;
  // Sixteen numbers fill four rows of four, so every fourth number (5, 6, 7) lands in column 3,
  // the translation.
  KMLConverter::ParseMatrix(m, "1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1");
  EXPECT_EQ(m.GetColumn(3), (Vector3{5, 6, 7}));
  KMLConverter::ParseMatrix(m, "0 -1 0 0 1 0 0 0 0 0 1 0 0 0 0 1 99 99");
  EXPECT_EQ(m.At(0, 1), -1.0f);
  EXPECT_EQ(m.At(1, 0), 1.0f);
  // Missing numbers leave the elements they would have set.
  Matrix4x4 partial;
  // A new matrix starts as the identity. Four numbers set only row 0, so the 8 put in row 2
  // beforehand and the 1 on the diagonal of row 1 must survive.
  partial.At(2, 3) = 8.0f;
  KMLConverter::ParseMatrix(partial, "2 0 0 3");
  EXPECT_EQ(partial.At(0, 0), 2.0f);
  EXPECT_EQ(partial.At(0, 3), 3.0f);
  EXPECT_EQ(partial.At(2, 3), 8.0f);
  EXPECT_EQ(partial.At(1, 1), 1.0f);
}

TEST(ColladaText, FacesTakeTheCornersInOrder) {
  // Each argument is one corner as vertex, normal and texture coordinate, while the face keeps one
  // array per semantic. The first numbers of the three corners (0, 3, 6) therefore become its
  // positions.
  const ColladaFace face = KMLConverter::MakeFace({0, 1, 2}, {3, 4, 5}, {6, 7, 8});
  EXPECT_EQ(std::vector<I32>(face.position, face.position + 3), (std::vector<I32>{0, 3, 6}));
  EXPECT_EQ(std::vector<I32>(face.normal, face.normal + 3), (std::vector<I32>{1, 4, 7}));
  EXPECT_EQ(std::vector<I32>(face.texCoord, face.texCoord + 3), (std::vector<I32>{2, 5, 8}));
  EXPECT_EQ(face.material, 0);
}

TEST(XmlNesting, CountsElementsAsTheParserMeetsThem) {
  // The depth is the largest number of elements open at one time. An empty-element tag such as
  // <c/> opens nothing, so the first case gives 2 and a lone <a/> gives 0.
  const std::pair<const char*, std::size_t> cases[] = {
      {"<a><b><c/></b></a>", 2},
      {"<a><b></b><b><c></c></b></a>", 3},
      {"<?xml version=\"1.0\"?><!DOCTYPE a><a/>", 0},
      {"<a><!-- <b><c><d> --></a>", 1},
      {"<a><![CDATA[<b><c><d>]]></a>", 1},
      {"<a x=\"/>\" y='>'><b/></a>", 1},
      {"<a>1 < 2 <b></b></a>", 1},  // "< 2 <b>" is one unknown tag, as the parser reads it
      {"<_x><\xC3\xA9t\xC3\xA9></\xC3\xA9t\xC3\xA9></_x>", 2},
      {"<a><b>", 2},
      {"", 0},
  };
  for (const auto& [text, depth] : cases) EXPECT_EQ(XmlNestingDepth(text, 1000), depth) << text;
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<n>";
  // The count stops one past the limit: 5000 open elements give 1001, which is enough to tell that
  // 1000 was exceeded.
  EXPECT_EQ(XmlNestingDepth(deep, 1000), 1001u);
}

}  // namespace
