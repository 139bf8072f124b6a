/*
 * Converts rows of 8- or 16-bit planes to floats 0..1 by dividing by the sample maximum, and back
 * through the kernels' lane store chosen by withBestIsa. Grey records are widened to three equal
 * channels, and three-plane masks are reduced to one luminance row. Callers supply rows of at
 * least the image width; loadMaskRow also needs a scratch row of that size.
 */
#include "SampleRows.h"

#include <algorithm>
#include <cstring>

#include "Colour.h"
#include "ImageRecord.h"
#include "Lanes.h"
#include "Samples.h"

namespace hvengine {

namespace {

template <typename T>
void loadTyped(const T *src, uint32_t n, float *row)
{
    // For 8-bit samples 255 becomes 1.0 and 128 about 0.502.
    const float scale = 1.0f / sampleMax<T>();
    for (uint32_t x = 0; x < n; ++x)
        row[x] = float(src[x]) * scale;
}

// Row floats through the kernels' sample store: the rounding and packing of pixel kernels.
template <typename Isa, typename T>
void storeRowAs(Isa isa, const float *row, uint32_t n, T *dst)
{
    uint32_t x = 0;
    for (; x + kLaneCount <= n; x += kLaneCount) {
        Lanes v;
        std::memcpy(&v, row + x, sizeof v);
        storeLevels(isa, dst, x, n, v);
    }
    // The final partial group goes through a zeroed Lanes, so row is read only up to n.
    if (x < n) {
        Lanes v{};
        std::memcpy(&v, row + x, (n - x) * sizeof(float));
        storeLevels(isa, dst, x, n, v);
    }
}

template <typename T>
void storeTyped(const float *row, uint32_t n, T *dst)
{
    withBestIsa([&](auto isa) { storeRowAs(isa, row, n, dst); });
}

} // namespace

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
    // Any record without three planes is read as one grey plane copied to all three channels.
    loadRow(image, 0, y, rgb[0]);
    std::memcpy(rgb[1], rgb[0], image->width * sizeof(float));
    std::memcpy(rgb[2], rgb[0], image->width * sizeof(float));
}

void loadMaskRow(const HVPImage *mask, int64_t y, float *row, float *scratch)
{
    loadRow(mask, 0, y, row);
    if (planeCount(mask->type) == 1)
        return;
    // The pass for plane 1 scales red by kLumaR and adds green times kLumaG; the pass for plane 2
    // adds blue times kLumaB, leaving kLumaR*R + kLumaG*G + kLumaB*B.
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
        storeTyped(row, image->width, rowOf<uint16_t>(image, plane, y));
    else
        storeTyped(row, image->width, rowOf<uint8_t>(image, plane, y));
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
