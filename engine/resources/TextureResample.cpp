#include "TextureResample.h"

#include <cstring>

namespace {

constexpr U32 kPixelBytes = 4;

// Division by a divisor fixed for a whole pass. For 32-bit values it is one
// 128-bit multiplication by ceil(2^64 / d), which is exact for every 32-bit
// dividend and every d >= 2; 64-bit values divide plainly.
template <class Sum>
class Divisor {
 public:
  explicit Divisor(Sum d) : m_d(d) {}
  Sum operator()(Sum x) const { return x / m_d; }

 private:
  Sum m_d;
};

template <>
class Divisor<U32> {
 public:
  explicit Divisor(U32 d) : m_d(d), m_reciprocal(d > 1 ? ~U64{0} / d + 1 : 0) {}
  U32 operator()(U32 x) const {
    if (m_d == 1) return x;
    return static_cast<U32>((static_cast<unsigned __int128>(m_reciprocal) * x) >> 64);
  }

 private:
  U32 m_d;
  U64 m_reciprocal;
};

// The box filter of n source samples into m <= n: every source sample
// carries weight m, every destination sample collects weight n, and its sum
// starts at n / 2 so the division rounds. `take(index, weight)` adds a
// weighted source sample to the sums, `emit()` finishes one destination
// sample; the walk never reaches past the last source sample.
template <class Take, class Emit>
void WalkBox(U32 n, U32 m, Take take, Emit emit) {
  U64 remaining = m;
  U32 source = 0;
  for (U32 j = 0; j < m; ++j) {
    U64 need = n;
    while (remaining < need) {
      if (remaining != 0) take(source, remaining);
      need -= remaining;
      ++source;
      remaining = m;
    }
    take(source, need);
    remaining -= need;
    emit(j);
  }
}

// Linear enlargement of n source samples into m > n: destination i sits at
// i x (n - 1) / (m - 1) = k + f / (m - 1) and mixes samples k and k + 1, so the
// first and last samples are copied. `blend(i, k, f)` writes one sample.
template <class Blend>
void WalkLinear(U32 n, U32 m, Blend blend) {
  const U64 d = U64{m} - 1;
  const U64 s = U64{n} - 1;
  U32 k = 0;
  U64 f = 0;
  for (U32 i = 0; i < m; ++i) {
    blend(i, k, f);
    f += s;
    if (f >= d) {
      f -= d;
      ++k;
    }
  }
}

// Sums stay in 32 bits while 255 x n + n / 2 fits, which is every real
// texture; the wider type gives the same bytes.
template <class Sum>
void BoxRows(const U8* source, U32 n, U8* destination, U32 m, U32 rows) {
  const Divisor<Sum> divide(n);
  for (U32 row = 0; row < rows; ++row) {
    const U8* in = source + U64{row} * n * kPixelBytes;
    U8* out = destination + U64{row} * m * kPixelBytes;
    Sum sums[kPixelBytes];
    for (Sum& sum : sums) sum = n / 2;
    WalkBox(
        n, m,
        [&](U32 index, U64 weight) {
          for (U32 b = 0; b < kPixelBytes; ++b) sums[b] += static_cast<Sum>(weight * in[index * kPixelBytes + b]);
        },
        [&](U32 j) {
          for (U32 b = 0; b < kPixelBytes; ++b) {
            out[j * kPixelBytes + b] = static_cast<U8>(divide(sums[b]));
            sums[b] = n / 2;
          }
        });
  }
}

template <class Sum>
void LinearRows(const U8* source, U32 n, U8* destination, U32 m, U32 rows) {
  const Sum d = m - 1;
  const Sum half = d / 2;
  const Divisor<Sum> divide(d);
  for (U32 row = 0; row < rows; ++row) {
    const U8* in = source + U64{row} * n * kPixelBytes;
    U8* out = destination + U64{row} * m * kPixelBytes;
    WalkLinear(n, m, [&](U32 i, U32 k, U64 f) {
      for (U32 b = 0; b < kPixelBytes; ++b) {
        const Sum a = in[k * kPixelBytes + b];
        const Sum mixed = f == 0 ? a * d
                                 : a * (d - static_cast<Sum>(f)) + in[(k + 1) * kPixelBytes + b] * static_cast<Sum>(f);
        out[i * kPixelBytes + b] = static_cast<U8>(divide(mixed + half));
      }
    });
  }
}

// The vertical passes work on whole rows: the same weights apply to every
// byte of a row, accumulated in `sums` (one per byte of a row).
template <class Sum>
void BoxColumns(const U8* source, U32 width, U32 n, U8* destination, U32 m, Sum* sums) {
  const U64 rowBytes = U64{width} * kPixelBytes;
  const Divisor<Sum> divide(n);
  for (U64 b = 0; b < rowBytes; ++b) sums[b] = n / 2;
  WalkBox(
      n, m,
      [&](U32 index, U64 weight) {
        const U8* in = source + index * rowBytes;
        const Sum w = static_cast<Sum>(weight);
        for (U64 b = 0; b < rowBytes; ++b) sums[b] += w * in[b];
      },
      [&](U32 j) {
        U8* out = destination + j * rowBytes;
        for (U64 b = 0; b < rowBytes; ++b) {
          out[b] = static_cast<U8>(divide(sums[b]));
          sums[b] = n / 2;
        }
      });
}

template <class Sum>
void LinearColumns(const U8* source, U32 width, U32 n, U8* destination, U32 m) {
  const U64 rowBytes = U64{width} * kPixelBytes;
  const Sum d = m - 1;
  const Sum half = d / 2;
  const Divisor<Sum> divide(d);
  WalkLinear(n, m, [&](U32 i, U32 k, U64 f) {
    const U8* a = source + k * rowBytes;
    U8* out = destination + i * rowBytes;
    if (f == 0) {
      std::memcpy(out, a, rowBytes);
      return;
    }
    const U8* next = a + rowBytes;
    const Sum wa = d - static_cast<Sum>(f);
    const Sum wb = static_cast<Sum>(f);
    for (U64 b = 0; b < rowBytes; ++b) out[b] = static_cast<U8>(divide(a[b] * wa + next[b] * wb + half));
  });
}

bool FitsNarrow(U32 n) { return U64{n} * 256 < (U64{1} << 32); }

void ResampleRows(const U8* source, U32 n, U8* destination, U32 m, U32 rows) {
  if (m == n) {
    std::memcpy(destination, source, U64{rows} * n * kPixelBytes);
  } else if (m < n) {
    FitsNarrow(n) ? BoxRows<U32>(source, n, destination, m, rows) : BoxRows<U64>(source, n, destination, m, rows);
  } else {
    FitsNarrow(m) ? LinearRows<U32>(source, n, destination, m, rows)
                  : LinearRows<U64>(source, n, destination, m, rows);
  }
}

void ResampleColumns(const U8* source, U32 width, U32 n, U8* destination, U32 m, U8* sumsBytes) {
  if (m == n) {
    std::memcpy(destination, source, U64{width} * n * kPixelBytes);
  } else if (m < n) {
    if (FitsNarrow(n)) {
      BoxColumns<U32>(source, width, n, destination, m, reinterpret_cast<U32*>(sumsBytes));
    } else {
      BoxColumns<U64>(source, width, n, destination, m, reinterpret_cast<U64*>(sumsBytes));
    }
  } else {
    FitsNarrow(m) ? LinearColumns<U32>(source, width, n, destination, m)
                  : LinearColumns<U64>(source, width, n, destination, m);
  }
}

}  // namespace

void ConvertTexturePixels(const U8* source, U32 sourceFormat, U8* destination, U32 destinationFormat, U64 count) {
  for (U64 i = 0; i < count; ++i) {
    const U8* in = source + i * sourceFormat;
    U8* out = destination + i * destinationFormat;
    if (sourceFormat == 1) {
      out[0] = in[0];
      if (destinationFormat == 1) continue;
      out[1] = in[0];
      out[2] = in[0];
    } else if (destinationFormat == 1) {
      out[0] = in[1];
      continue;
    } else {
      std::memcpy(out, in, 3);
    }
    if (destinationFormat == 4) out[3] = sourceFormat == 4 ? in[3] : 255;
  }
}

U64 ResampleScratchBytes(U32 w0, U32 h0, U32 w1, U32 h1) {
  const bool columnsFirst = w1 > w0;
  const U64 passWidth = columnsFirst ? w0 : w1;
  const U64 intermediate = columnsFirst ? U64{w0} * h1 : U64{w1} * h0;
  return intermediate * kPixelBytes + passWidth * kPixelBytes * sizeof(U64);
}

// The scratch holds the vertical pass's sums first (where the allocation's
// alignment suits them), then the intermediate pixels.
void ResampleTexturePixels(const U8* source, U32 w0, U32 h0, U8* destination, U32 w1, U32 h1, U8* scratch) {
  if (w1 > w0) {
    U8* intermediate = scratch + U64{w0} * kPixelBytes * sizeof(U64);
    ResampleColumns(source, w0, h0, intermediate, h1, scratch);
    ResampleRows(intermediate, w0, destination, w1, h1);
  } else {
    U8* intermediate = scratch + U64{w1} * kPixelBytes * sizeof(U64);
    ResampleRows(source, w0, intermediate, w1, h0);
    ResampleColumns(intermediate, w1, h0, destination, h1, scratch);
  }
}
