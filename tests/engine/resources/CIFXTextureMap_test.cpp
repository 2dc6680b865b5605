/*
 * Exercises a texture map, a pixel buffer with a width, a height and 1, 3 or 4 bytes per pixel.
 * Allocate must come first, as the getters and Resize fail without pixels. Resize resamples
 * through RGBA when the size changes and then converts the format. Its results are checked against
 * small worked examples and against a slow reference in this file that computes the same box and
 * linear filters one sample at a time.
 */
#include "CIFXTextureMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ComponentRegistry.h"
#include "TestAllocators.h"
#include "TextureTestKit.h"

namespace {

IFXPtr<IFXTextureMap> MakeMap() {
  IFXPtr<IFXTextureMap> map;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXTextureMap, map), IFX_SUCCESS);
  return map;
}

// The copy is as long as the vector, so pixels must hold no more than width x height x format
// bytes.
IFXPtr<IFXTextureMap> MapOf(U32 width, U32 height, U32 format, const std::vector<U8>& pixels) {
  IFXPtr<IFXTextureMap> map = MakeMap();
  EXPECT_EQ(map->Allocate(width, height, format), IFX_SUCCESS);
  U8* data = nullptr;
  map->GetPixels(&data);
  std::memcpy(data, pixels.data(), pixels.size());
  return map;
}

std::vector<U8> PixelsOf(IFXTextureMap& map) {
  U8* data = nullptr;
  U32 size = 0;
  map.GetPixels(&data);
  map.GetByteSize(&size);
  return std::vector<U8>(data, data + size);
}

// RGBA pixels whose first byte takes the values, the others 0.
std::vector<U8> FirstBytes(std::initializer_list<int> values) {
  std::vector<U8> pixels;
  for (int v : values) pixels.insert(pixels.end(), {static_cast<U8>(v), 0, 0, 0});
  return pixels;
}

TEST(TextureMap, GettersNeedPixels) {
  IFXPtr<IFXTextureMap> map = MakeMap();
  U32 value = 0;
  U8* pixels = nullptr;
  EXPECT_EQ(map->GetWidth(&value), IFX_E_TEXTURE_NO_PIXELS);
  EXPECT_EQ(map->GetHeight(&value), IFX_E_TEXTURE_NO_PIXELS);
  EXPECT_EQ(map->GetFormat(&value), IFX_E_TEXTURE_NO_PIXELS);
  EXPECT_EQ(map->GetByteSize(&value), IFX_E_TEXTURE_NO_PIXELS);
  EXPECT_EQ(map->GetPixels(&pixels), IFX_E_TEXTURE_NO_PIXELS);
  // IsSize has three kinds of answer: an error without pixels, 1 for a match and 0 for a mismatch.
  // It should be compared with 1 and not used as a plain truth value.
  EXPECT_EQ(map->IsSize(0, 0, 0), IFX_E_TEXTURE_NO_PIXELS);
  EXPECT_EQ(map->Resize(2, 2, 4), IFX_E_TEXTURE_NO_PIXELS);

  ASSERT_EQ(map->Allocate(3, 2, 3), IFX_SUCCESS);
  EXPECT_EQ(map->GetWidth(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 3u);
  EXPECT_EQ(map->GetByteSize(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 18u);
  EXPECT_EQ(map->IsSize(3, 2, 3), 1);
  EXPECT_EQ(map->IsSize(3, 2, 4), 0);
  EXPECT_EQ(map->GetWidth(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(TextureMap, Allocate) {
  // The limit is on bytes, not on sides: 0x8000 x 0x8000 is 2^30 pixels, and 4 bytes for each
  // makes 2^32, one more than 32 bits can hold.
  const struct {
    U32 width, height, format;
    IFXRESULT expected;
  } cases[] = {
      {0, 5, 3, IFX_E_TEXTURE_ZERO_SIZE},   {5, 0, 3, IFX_E_TEXTURE_ZERO_SIZE},
      {2, 2, 2, IFX_E_TEXTURE_BAD_FORMAT},  {2, 2, 0, IFX_E_TEXTURE_BAD_FORMAT},
      {0x10000, 0x10000, 1, IFX_E_TEXTURE_BAD_FORMAT},  // 2^32 bytes: above 32 bits
      {0x8000, 0x8000, 4, IFX_E_TEXTURE_BAD_FORMAT},    {1, 1, 1, IFX_SUCCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
    EXPECT_EQ(MakeMap()->Allocate(c.width, c.height, c.format), c.expected);
  }
}

TEST(TextureMap, AllocateKeepsTheBytesWhenTheByteCountStays) {
  IFXPtr<IFXTextureMap> map = MapOf(2, 3, 1, {1, 2, 3, 4, 5, 6});
  // 2 x 3 and 3 x 2 are both 6 bytes, so the buffer is kept and only the shape changes. Nothing is
  // cleared.
  ASSERT_EQ(map->Allocate(3, 2, 1), IFX_SUCCESS);
  EXPECT_EQ(PixelsOf(*map), (std::vector<U8>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(map->IsSize(3, 2, 1), 1);

  // A buffer that cannot be had leaves no pixels.
  FailingAllocations none(0);
  // 4 x 4 x 4 is 64 bytes against the present 6, so a new buffer is needed. When that fails the
  // old pixels are gone too, and the map is back to its state before the first Allocate.
  EXPECT_EQ(map->Allocate(4, 4, 4), IFX_E_NO_MEMORY);
  U32 size = 7;
  EXPECT_EQ(map->GetByteSize(&size), IFX_E_TEXTURE_NO_PIXELS);
}

TEST(TextureMap, FormatConversions) {
  const struct {
    U32 from;
    std::vector<U8> pixel;
    U32 to;
    std::vector<U8> expected;
  } cases[] = {
      {3, {1, 2, 3}, 1, {2}},           {4, {1, 2, 3, 4}, 1, {2}},       {1, {2}, 3, {2, 2, 2}},
      {1, {2}, 4, {2, 2, 2, 255}},      {3, {1, 2, 3}, 4, {1, 2, 3, 255}}, {4, {1, 2, 3, 4}, 3, {1, 2, 3}},
      {4, {1, 2, 3, 4}, 4, {1, 2, 3, 4}},
  };
  // Going down to one byte takes the second byte and does not average. Going up repeats the single
  // byte and fills alpha with 255, and 4 to 3 drops alpha.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    IFXPtr<IFXTextureMap> map = MapOf(1, 1, c.from, c.pixel);
    ASSERT_EQ(map->Resize(1, 1, c.to), IFX_SUCCESS);
    EXPECT_EQ(PixelsOf(*map), c.expected);
    EXPECT_EQ(map->IsSize(1, 1, c.to), 1);
  }
  IFXPtr<IFXTextureMap> map = MapOf(1, 1, 3, {1, 2, 3});
  EXPECT_EQ(map->Resize(1, 1, 2), IFX_E_TEXTURE_BAD_FORMAT);
  EXPECT_EQ(map->Resize(0, 1, 3), IFX_E_TEXTURE_ZERO_SIZE);
  // The result would be 2^30 bytes and fit, but resampling works on four bytes per pixel, and that
  // intermediate size is what gets refused.
  EXPECT_EQ(map->Resize(0x8000, 0x8000, 1), IFX_E_TEXTURE_BAD_FORMAT);  // 2^32 bytes in RGBA
  EXPECT_EQ(map->IsSize(1, 1, 3), 1);
}

TEST(TextureMap, ResamplingExamples) {
  // Shrinking averages: (10 + 20) / 2 = 15. Growing puts the first and last samples on the ends
  // and spaces the rest evenly, so 0 and 90 over four places give steps of 30. A single pixel has
  // no neighbour and is repeated.
  const struct {
    const char* name;
    U32 w0, h0;
    std::vector<U8> source;
    U32 w1, h1;
    std::vector<U8> expected;
  } cases[] = {
      {"box 4 -> 2", 4, 1, FirstBytes({10, 20, 30, 40}), 2, 1, FirstBytes({15, 35})},
      {"linear 2 -> 4", 2, 1, FirstBytes({0, 90}), 4, 1, FirstBytes({0, 30, 60, 90})},
      {"box 4 -> 2 down a column", 1, 4, FirstBytes({10, 20, 30, 40}), 1, 2, FirstBytes({15, 35})},
      {"linear 2 -> 4 down a column", 1, 2, FirstBytes({0, 90}), 1, 4, FirstBytes({0, 30, 60, 90})},
      {"one pixel to 3 x 2", 1, 1, {9, 8, 7, 6}, 3, 2,
       {9, 8, 7, 6, 9, 8, 7, 6, 9, 8, 7, 6, 9, 8, 7, 6, 9, 8, 7, 6, 9, 8, 7, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IFXPtr<IFXTextureMap> map = MapOf(c.w0, c.h0, 4, c.source);
    ASSERT_EQ(map->Resize(c.w1, c.h1, 4), IFX_SUCCESS);
    EXPECT_EQ(PixelsOf(*map), c.expected);
  }
}

// The filters written out from their definitions, one output sample at a
// time: box weights by overlap, linear by position.
std::vector<U32> BoxLine(const std::vector<U32>& in, U32 m) {
  const U64 n = in.size();
  std::vector<U32> out(m);
  for (U64 j = 0; j < m; ++j) {
    // Starting from half the divisor makes the final integer division round to nearest.
    U64 sum = n / 2;
    for (U64 i = 0; i < n; ++i) {
      // Both lines are laid on a scale of n x m units, where an input covers m units and an output
      // covers n, so the overlaps are whole numbers. With n = 3 and m = 2, output 0 covers 0 to 3,
      // takes 2 units of input 0 and 1 of input 1, and gives (2a + b + 1) / 3.
      const U64 lo = std::max(i * m, j * n), hi = std::min((i + 1) * m, (j + 1) * n);
      if (hi > lo) sum += (hi - lo) * in[i];
    }
    out[j] = static_cast<U32>(sum / n);
  }
  return out;
}

std::vector<U32> LinearLine(const std::vector<U32>& in, U32 m) {
  // Needs m of at least 2, or d would be 0 and the division below would fail. Line calls this only
  // when growing from a line that is not empty, which ensures it.
  const U64 n = in.size(), d = m - 1, s = n - 1;
  std::vector<U32> out(m);
  for (U64 i = 0; i < m; ++i) {
    const U64 k = i * s / d, f = i * s % d;
    // The test for f == 0 also keeps in[k + 1] inside the line: at the last output k is n - 1 and
    // f is 0. From {10, 90} to four samples, i = 1 gives (10 * 2 + 90 + 1) / 3 = 37 and i = 2
    // gives (10 + 90 * 2 + 1) / 3 = 63.
    out[i] = f == 0 ? in[k] : static_cast<U32>((in[k] * (d - f) + in[k + 1] * f + d / 2) / d);
  }
  return out;
}

std::vector<U32> Line(const std::vector<U32>& in, U32 m) {
  if (m == in.size()) return in;
  return m < in.size() ? BoxLine(in, m) : LinearLine(in, m);
}

// One byte plane resampled the way the map orders its passes.
std::vector<U32> ReferencePlane(const std::vector<U32>& plane, U32 w0, U32 h0, U32 w1, U32 h1) {
  auto columns = [](const std::vector<U32>& src, U32 w, U32 h, U32 h1) {
    std::vector<U32> dst(size_t{w} * h1);
    for (U32 x = 0; x < w; ++x) {
      std::vector<U32> column(h);
      for (U32 y = 0; y < h; ++y) column[y] = src[size_t{y} * w + x];
      const std::vector<U32> done = Line(column, h1);
      for (U32 y = 0; y < h1; ++y) dst[size_t{y} * w + x] = done[y];
    }
    return dst;
  };
  auto rows = [](const std::vector<U32>& src, U32 w, U32 h, U32 w1) {
    std::vector<U32> dst(size_t{w1} * h);
    for (U32 y = 0; y < h; ++y) {
      const std::vector<U32> row(src.begin() + size_t{y} * w, src.begin() + size_t{y + 1} * w);
      const std::vector<U32> done = Line(row, w1);
      std::copy(done.begin(), done.end(), dst.begin() + size_t{y} * w1);
    }
    return dst;
  };
  // Each pass rounds to whole values, so the order can change the result and must match the map's.
  // The intermediate plane has the narrower width: 3 x 3 to 5 x 2 goes by way of 3 x 2, with the
  // columns done first.
  if (w1 > w0) return rows(columns(plane, w0, h0, h1), w0, h1, w1);
  return columns(rows(plane, w0, h0, w1), w1, h0, h1);
}

TEST(TextureMap, ResamplingMatchesTheFiltersWrittenOut) {
  // The sizes mix growing and shrinking on the two axes, and include single rows and columns, an
  // unchanged size, an exact doubling and uneven ratios.
  const U32 sizes[][4] = {{3, 3, 5, 2}, {5, 2, 3, 3}, {7, 4, 3, 9}, {16, 16, 5, 7}, {4, 9, 4, 9}, {1, 6, 8, 1},
                          {9, 1, 1, 5}, {13, 11, 26, 22}, {64, 48, 17, 33}};
  for (const auto& s : sizes) {
    const U32 w0 = s[0], h0 = s[1], w1 = s[2], h1 = s[3];
    SCOPED_TRACE(testing::Message() << w0 << "x" << h0 << " -> " << w1 << "x" << h1);
    const std::vector<U8> source = texture_kit::Pattern(w0, h0, 4, w0 * 31 + h0);
    IFXPtr<IFXTextureMap> map = MapOf(w0, h0, 4, source);
    ASSERT_EQ(map->Resize(w1, h1, 4), IFX_SUCCESS);
    const std::vector<U8> resampled = PixelsOf(*map);
    ASSERT_EQ(resampled.size(), size_t{w1} * h1 * 4);
    // The four bytes of a pixel are filtered as separate planes, so alpha is resampled like a
    // colour and does not weight the others.
    for (U32 b = 0; b < 4; ++b) {
      std::vector<U32> plane(size_t{w0} * h0);
      for (size_t i = 0; i < plane.size(); ++i) plane[i] = source[i * 4 + b];
      const std::vector<U32> expected = ReferencePlane(plane, w0, h0, w1, h1);
      for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(resampled[i * 4 + b], expected[i]) << "byte " << b << " at " << i;
    }
  }
}

// A resize to another size and format goes through RGBA: 3 -> 1 after
// resampling keeps the second byte of the resampled pixels.
TEST(TextureMap, ResizeResamplesThenConverts) {
  IFXPtr<IFXTextureMap> map = MapOf(2, 1, 3, {0, 10, 0, 0, 90, 0});
  ASSERT_EQ(map->Resize(4, 1, 1), IFX_SUCCESS);
  // The second bytes 10 and 90 stretch over four places, with 36.67 and 63.33 rounded to 37 and
  // 63.
  EXPECT_EQ(PixelsOf(*map), (std::vector<U8>{10, 37, 63, 90}));
  EXPECT_EQ(map->IsSize(4, 1, 1), 1);

  IFXPtr<IFXTextureMap> bad = MapOf(2, 1, 3, {1, 2, 3, 4, 5, 6});
  // The size differs, so resampling runs before the format is found to be bad, and the map has
  // changed despite the error. With an unchanged size, as in the conversion test, a bad format
  // leaves the map as it was.
  EXPECT_EQ(bad->Resize(1, 1, 7), IFX_E_TEXTURE_BAD_FORMAT);
  EXPECT_EQ(bad->IsSize(1, 1, 4), 1);  // left resampled in RGBA
}

// The map differs here from the image and the manager, which leave the caller's pointer untouched
// when they do not answer an interface.
TEST(TextureMap, QueryInterfaceNullsTheOutOnAnUnansweredInterface) {
  IFXPtr<IFXTextureMap> map = MakeMap();
  void* out = &map;
  EXPECT_EQ(map->QueryInterface(IID_IFXCoreServices, &out), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
