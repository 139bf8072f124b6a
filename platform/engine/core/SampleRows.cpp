#include "SampleRows.h"

#include <algorithm>
#include <cstring>

#include "ImageRecord.h"
#include "Samples.h"

namespace hvengine {

namespace {

template <typename T>
void loadTyped(const T *src, uint32_t n, float *row)
{
    const float scale = 1.0f / sampleMax<T>();
    for (uint32_t x = 0; x < n; ++x)
        row[x] = float(src[x]) * scale;
}

template <typename T>
void loadTypedThrough(const T *src, uint32_t n, const float *table, float *row)
{
    // A damaged 16-bit record may hold samples above the maximum; they must not index past the table.
    const uint32_t last = uint32_t(SampleTraits<T>::max);
    for (uint32_t x = 0; x < n; ++x)
        row[x] = table[std::min<uint32_t>(src[x], last)];
}

template <typename T>
void storeTyped(const float *row, uint32_t n, T *dst)
{
    const float scale = sampleMax<T>();
    const float top = scale + 0.5f;
    for (uint32_t x = 0; x < n; ++x) {
        // Written as selects on the rounded value so that NaN falls to 0 and the loop vectorises.
        float v = row[x] * scale + 0.5f;
        v = v > 0.0f ? v : 0.0f;
        v = v < top ? v : top;
        dst[x] = T(int32_t(v));
    }
}

} // namespace

void loadRow(const HVPImage *image, int plane, int64_t y, float *row)
{
    if (is16Bit(image))
        loadTyped(rowOf<uint16_t>(image, plane, y), image->width, row);
    else
        loadTyped(rowOf<uint8_t>(image, plane, y), image->width, row);
}

void loadRowThrough(const HVPImage *image, int plane, int64_t y, const float *table, float *row)
{
    if (is16Bit(image))
        loadTypedThrough(rowOf<uint16_t>(image, plane, y), image->width, table, row);
    else
        loadTypedThrough(rowOf<uint8_t>(image, plane, y), image->width, table, row);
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
