#include "SampleRows.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "Colour.h"
#include "ImageRecord.h"
#include "Samples.h"
#include "Select.h"

namespace hvengine {

namespace {

template <typename T>
void loadTyped(const T *src, uint32_t n, float *row)
{
    const float scale = 1.0f / sampleMax<T>();
    for (uint32_t x = 0; x < n; ++x)
        row[x] = float(src[x]) * scale;
}

} // namespace

template <typename T>
void storeSamples(const float *row, int64_t n, T *dst)
{
    const float scale = sampleMax<T>();
    const float top = scale + 0.5f;
    int64_t x = 0;
#ifdef __SSE2__
    // Both precisions fit signed 16 bits, so two saturating packs narrow four vectors at once;
    // the compiler's own narrowing of the plain loop costs more than the rest of an effect.
    const __m128 vScale = _mm_set1_ps(scale);
    const __m128 vHalf = _mm_set1_ps(0.5f);
    const __m128 vTop = _mm_set1_ps(top);
    const __m128 vZero = _mm_setzero_ps();
    auto convert = [&](const float *p) {
        // max(v, 0) answers 0 for NaN.
        const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(p), vScale), vHalf);
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, vZero), vTop));
    };
    for (; x + 16 <= n; x += 16) {
        const __m128i a = _mm_packs_epi32(convert(row + x), convert(row + x + 4));
        const __m128i b = _mm_packs_epi32(convert(row + x + 8), convert(row + x + 12));
        if constexpr (sizeof(T) == 1) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + x), _mm_packus_epi16(a, b));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + x), a);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + x + 8), b);
        }
    }
#endif
    for (; x < n; ++x)
        dst[x] = T(int32_t(minOf(maxOf(row[x] * scale + 0.5f, 0.0f), top)));
}

template void storeSamples(const float *, int64_t, uint8_t *);
template void storeSamples(const float *, int64_t, uint16_t *);

void loadRow(const HVPImage *image, int plane, int64_t y, float *row)
{
    if (is16Bit(image))
        loadTyped(rowOf<uint16_t>(image, plane, y), image->width, row);
    else
        loadTyped(rowOf<uint8_t>(image, plane, y), image->width, row);
}

void loadRgbRow(const HVPImage *image, int64_t y, float *const rgb[3])
{
    if (planeCount(image->type) == 3) {
        for (int c = 0; c < 3; ++c)
            loadRow(image, c, y, rgb[c]);
        return;
    }
    loadRow(image, 0, y, rgb[0]);
    std::memcpy(rgb[1], rgb[0], image->width * sizeof(float));
    std::memcpy(rgb[2], rgb[0], image->width * sizeof(float));
}

void loadMaskRow(const HVPImage *mask, int64_t y, float *row, float *scratch)
{
    loadRow(mask, 0, y, row);
    if (planeCount(mask->type) == 1)
        return;
    for (int plane = 1; plane < 3; ++plane) {
        loadRow(mask, plane, y, scratch);
        const float w = plane == 1 ? kLumaG : kLumaB;
        const float first = plane == 1 ? kLumaR : 1.0f;
        for (uint32_t x = 0; x < mask->width; ++x)
            row[x] = row[x] * first + scratch[x] * w;
    }
}

void storeRow(const HVPImage *image, int plane, int64_t y, const float *row)
{
    if (is16Bit(image))
        storeSamples(row, image->width, rowOf<uint16_t>(image, plane, y));
    else
        storeSamples(row, image->width, rowOf<uint8_t>(image, plane, y));
}

void storeRgbRow(const HVPImage *image, int64_t y, const float *const rgb[3])
{
    for (int c = 0; c < 3; ++c)
        storeRow(image, c, y, rgb[c]);
}

int sampleLevels(const HVPImage *image)
{
    return is16Bit(image) ? HVP_SAMPLE16_MAX + 1 : 256;
}

} // namespace hvengine
