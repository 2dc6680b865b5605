/*
 * Checks how the vertices of a mesh group are mapped to author vertices, which several of them may
 * share. BuildFromPositions finds shared vertices by sorting positions into grid cells and
 * comparing coordinates, while Build takes the numbers from the compiler's tables. FromPositions
 * runs the first way on a group of one mesh, and AuthorsOf reads the numbers back through the
 * checked lookup.
 */
#include "VertexIndexMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "MeshTestKit.h"
#include "TestAllocators.h"

namespace {

std::vector<U32> AuthorsOf(const VertexIndexMap& map, U32 mesh) {
  std::vector<U32> authors;
  for (U32 v = 0; v < map.GetVertexCount(mesh); ++v) {
    U32 author = 0;
    EXPECT_EQ(map.GetAuthorIndex(mesh, v, author), IFX_SUCCESS);
    authors.push_back(author);
  }
  return authors;
}

std::vector<U32> FromPositions(const std::vector<F32>& positions) {
  IFXMeshGroup group;
  FillGroup(group, {{positions, {}}});
  VertexIndexMap map;
  EXPECT_EQ(map.BuildFromPositions(&group), IFX_SUCCESS);
  return AuthorsOf(map, 0);
}

TEST(VertexIndexMapTest, PositionsAreNumberedCellByCell) {
  // Four vertices: 2 cells per axis (trunc(4^(1/3) + 0.8)), extents raised to
  // 1, scale 2 x 0.99999: (0,0,0) cell 0, (1,0,0) cell 4, (0,1,0) cell 2,
  // (1,1,0) cell 6.
  EXPECT_EQ(FromPositions({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}), std::vector<U32>({0, 2, 1, 3}));
  // Within one cell, in the order first met; repeats share their number.
  EXPECT_EQ(FromPositions({0.5f, 0, 0, 0.25f, 0, 0, 0.5f, 0, 0, 0.75f, 0, 0}), std::vector<U32>({0, 1, 0, 2}));
}

TEST(VertexIndexMapTest, OnlyCoordinatesWithin2PowMinus125Match) {
  struct Case {
    const char* name;
    std::vector<F32> positions;
    std::vector<U32> authors;
  };
  // 2^-125 is about 2.35e-38 and the limit is absolute, so near 1, where the next float is about
  // 1.2e-7 away, only equal values match. 2e-38 is within the limit; 2.4e-38 and 4e-38 are not.
  const F32 afterOne = std::nextafter(1.0f, 2.0f);
  const Case cases[] = {
      {"one step apart", {1, 0, 0, afterOne, 0, 0}, {0, 1}},
      {"signed zeros", {0, 0, 0, -0.0f, -0.0f, 0}, {0, 0}},
      {"two denormals", {1e-39f, 0, 0, 2e-39f, 0, 0}, {0, 0}},
      {"just too far", {0, 0, 0, 2.4e-38f, 0, 0}, {0, 1}},
      // b lies within reach of both a and c, which are too far apart: b
      // takes the one met first.
      {"a, c, then b", {0, 0, 0, 4e-38f, 0, 0, 2e-38f, 0, 0}, {0, 1, 0}},
      {"c, a, then b", {4e-38f, 0, 0, 0, 0, 0, 2e-38f, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FromPositions(c.positions), c.authors);
  }
}

TEST(VertexIndexMapTest, NonFinitePositionsNeverMatch) {
  const F32 nan = std::numeric_limits<F32>::quiet_NaN();
  const F32 inf = std::numeric_limits<F32>::infinity();
  const std::vector<U32> authors = FromPositions({nan, 0, 0, nan, 0, 0, inf, 1, 1, inf, 1, 1, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(authors.size(), 6u);
  EXPECT_EQ(authors[4], authors[5]);
  // NaN equals nothing and infinity minus infinity is NaN, so each of the first four vertices gets
  // a number of its own, and the two at the origin share a fifth. Sorting leaves open who gets
  // which number.
  std::vector<U32> sorted(authors.begin(), authors.begin() + 5);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, std::vector<U32>({0, 1, 2, 3, 4}));
}

TEST(VertexIndexMapTest, OnlyCurrentVerticesAreMapped) {
  IFXMeshGroup group;
  FillGroup(group, {{{0, 0, 0, 1, 1, 1, 2, 2, 2}, {}}, {{}, {}}});
  group.GetMesh(0)->SetNumVertices(2);
  VertexIndexMap map;
  ASSERT_EQ(map.BuildFromPositions(&group), IFX_SUCCESS);
  EXPECT_EQ(map.GetMeshCount(), 2u);
  EXPECT_EQ(map.GetVertexCount(0), 2u);
  EXPECT_EQ(map.GetVertexCount(1), 0u);
  EXPECT_EQ(map.GetAuthorIndexCount(), 2u);
  // The 7 must survive both lookups below: a refused lookup does not write to its output.
  U32 author = 7;
  EXPECT_EQ(map.GetAuthorIndex(0, 2, author), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(map.GetAuthorIndex(2, 0, author), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(author, 7u);
}

TEST(VertexIndexMapTest, TheCompilersMapNumbersAcrossItsTables) {
  IFXMeshGroup group;
  FillGroup(group, {{{0, 0, 0, 1, 1, 1, 2, 2, 2}, {}}, {{0, 0, 0, 1, 1, 1}, {}}});
  PairListTableArray map;
  map.Allocate(2);
  PairListTable& first = *map.GetTable(0);
  first.Allocate(2);
  first.AllocateRow(0, 2);
  first.Append(0, 0, 2);
  first.Append(0, 1, 0);
  first.AllocateRow(1, 0);  // an author vertex no render vertex came from
  PairListTable& second = *map.GetTable(1);
  second.Allocate(2);
  second.AllocateRow(0, 1);
  second.Append(0, 0, 0);
  second.AllocateRow(1, 2);
  second.Append(1, 0, 1);
  second.Append(1, 1, 1);
  VertexIndexMap authors;
  // Table 0 has two rows, so its author vertices are 0 and 1, and those of table 1 start at 2. Row
  // 1 of table 1 is therefore number 3, shared by vertex 1 of both meshes. The empty row still
  // takes number 1, which makes 4 in all.
  ASSERT_EQ(authors.Build(&group, &map), IFX_SUCCESS);
  EXPECT_EQ(AuthorsOf(authors, 0), std::vector<U32>({2, 3, 0}));
  EXPECT_EQ(AuthorsOf(authors, 1), std::vector<U32>({0, 3}));
  EXPECT_EQ(authors.GetAuthorIndexCount(), 4u);
  EXPECT_EQ(authors.Build(nullptr, &map), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(authors.Build(&group, nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(VertexIndexMapTest, ExhaustionIsReported) {
  std::vector<F32> positions;
  // The three remainders repeat together after 7 x 5 x 3 = 105 vertices, so the last 95 of the 200
  // repeat an earlier position.
  for (int i = 0; i < 200; ++i) positions.insert(positions.end(), {F32(i % 7), F32(i % 5), F32(i % 3)});
  IFXMeshGroup group;
  FillGroup(group, {{positions, {}}});
  IFXRESULT result = IFX_E_NO_MEMORY;
  for (long successes = 0; result == IFX_E_NO_MEMORY && successes < 100; ++successes) {
    VertexIndexMap map;
    FailingAllocations failing(successes);
    result = map.BuildFromPositions(&group);
    if (result == IFX_E_NO_MEMORY) {
      EXPECT_EQ(map.GetMeshCount(), 0u);
    }
  }
  EXPECT_EQ(result, IFX_SUCCESS);
}

}  // namespace
