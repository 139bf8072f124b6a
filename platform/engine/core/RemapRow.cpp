#include "RemapRow.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "ImageRecord.h"
#include "Samples.h"

namespace hvengine {

namespace {
// Positions in 1/2048 pixel: finer than any visible shift; the largest record side (2^20) still
// fits 32 bits, and the weighted sums of 16-bit samples fit 64-bit (8-bit: 32-bit) integers.
constexpr int kBits = 11;
constexpr float kOne = float(1 << kBits);

// The whole and fractional parts of n positions on an axis of `length` samples, clamped to it
// (NaN to 0); the whole part stops one short of the end (with a full fraction there), so its
// neighbour exists. Plain 32-bit lanes, so the loop vectorises.
void split(const float *__restrict position, int64_t n, int64_t length, int32_t *__restrict whole,
           int32_t *__restrict part)
{
    const float last = float(length - 1);
    const int32_t lastWhole = int32_t(std::max<int64_t>(0, length - 2));
    for (int64_t x = 0; x < n; ++x) {
        const float clamped = std::min(last, std::max(0.0f, position[x]));
        const int32_t fixed = int32_t(clamped * kOne + 0.5f);
        const int32_t w = std::min(fixed >> kBits, lastWhole);
        whole[x] = w;
        part[x] = fixed - (w << kBits);
    }
}

// A sample and its right-hand neighbour.
template <typename T, bool adjacent>
inline void pair(const T *p, int64_t right, int32_t &a, int32_t &b)
{
    if constexpr (adjacent && sizeof(T) == 1) {
        // One 16-bit load serves both (little-endian).
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        a = v & 0xff;
        b = v >> 8;
    } else {
        a = p[0];
        b = p[right];
    }
}

template <typename T, bool adjacent>
void samplePlane(const T *src, T *__restrict dst, const int64_t *__restrict offset, const int32_t *__restrict fx,
                 const int32_t *__restrict fy, int64_t n, int64_t right, int64_t down)
{
    // 8-bit sums stay below 2^31; 16-bit ones need more.
    using Sum = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
    for (int64_t x = 0; x < n; ++x) {
        const T *p = src + offset[x];
        int32_t a, b, c, d;
        pair<T, adjacent>(p, right, a, b);
        pair<T, adjacent>(p + down, right, c, d);
        const Sum top = (Sum(a) << kBits) + Sum(b - a) * fx[x];
        const Sum bottom = (Sum(c) << kBits) + Sum(d - c) * fx[x];
        dst[x] = T(((top << kBits) + (bottom - top) * fy[x] + (Sum(1) << (2 * kBits - 1))) >> (2 * kBits));
    }
}
} // namespace

void RemapRow::operator()(const HVPImage *input, HVPImage *output, int64_t y, int64_t x0, int64_t x1,
                          const float *sx, const float *sy)
{
    const int64_t w = input->width, h = input->height, n = x1 - x0;
    split(sx + x0, n, w, m_column.data(), m_fx.data());
    split(sy + x0, n, h, m_row.data(), m_fy.data());
    withSamples(input, [&](auto tag) {
        using T = decltype(tag);
        const int64_t pitch = int64_t(input->stride) / int64_t(sizeof(T));
        for (int64_t i = 0; i < n; ++i)
            m_offset[size_t(i)] = int64_t(m_row[size_t(i)]) * pitch + m_column[size_t(i)];
        const int64_t down = h > 1 ? pitch : 0;
        for (int p = 0; p < planeCount(input->type); ++p) {
            const T *src = reinterpret_cast<const T *>(planeOf(input, p));
            T *dst = rowOf<T>(output, p, y) + x0;
            if (w > 1)
                samplePlane<T, true>(src, dst, m_offset.data(), m_fx.data(), m_fy.data(), n, 1, down);
            else
                samplePlane<T, false>(src, dst, m_offset.data(), m_fx.data(), m_fy.data(), n, 0, down);
        }
        return true;
    });
}

} // namespace hvengine
