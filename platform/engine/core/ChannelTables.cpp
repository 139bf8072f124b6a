#include "ChannelTables.h"

#include <algorithm>
#include <cstring>

#include "ImageRecord.h"
#include "Samples.h"

namespace hvengine {

namespace {

void mapWords(const uint16_t *src, uint32_t n, const uint16_t *table, uint16_t *dst)
{
    const uint32_t last = HVP_SAMPLE16_MAX;
    for (uint32_t x = 0; x < n; ++x)
        dst[x] = table[std::min<uint32_t>(src[x], last)];
}

// Eight samples a step: one wide load and store, and four look-ups of two samples each.
void mapBytes(const uint8_t *src, uint32_t n, const uint16_t *pairs, const uint16_t *single, uint8_t *dst)
{
    uint32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        uint64_t in;
        std::memcpy(&in, src + x, 8);
        uint64_t out = 0;
        for (int k = 0; k < 4; ++k)
            out |= uint64_t(pairs[(in >> (16 * k)) & 0xffff]) << (16 * k);
        std::memcpy(dst + x, &out, 8);
    }
    for (; x < n; ++x)
        dst[x] = uint8_t(single[src[x]]);
}

} // namespace

void ChannelTables::makePairTables(const HVPImage *image)
{
    if (is16Bit(image))
        return;
    for (int c = 0; c < 3; ++c) {
        // Index and value are two samples in memory order, whatever the machine's byte order.
        m_bytePairs[c].resize(1 << 16);
        for (uint32_t first = 0; first < 256; ++first)
            for (uint32_t second = 0; second < 256; ++second) {
                const uint8_t in[2] = {uint8_t(first), uint8_t(second)};
                const uint8_t out[2] = {uint8_t(m_samples[c][first]), uint8_t(m_samples[c][second])};
                uint16_t index;
                uint16_t value;
                std::memcpy(&index, in, 2);
                std::memcpy(&value, out, 2);
                m_bytePairs[c][index] = value;
            }
    }
}

void ChannelTables::mapRgb(const HVPImage *image, const HVPImage *output, int64_t y) const
{
    const int planes = planeCount(image->type);
    for (int c = 0; c < 3; ++c) {
        const int plane = planes == 3 ? c : 0;
        if (is16Bit(image))
            mapWords(rowOf<uint16_t>(image, plane, y), image->width, m_samples[c].data(), rowOf<uint16_t>(output, c, y));
        else
            mapBytes(rowOf<uint8_t>(image, plane, y), image->width, m_bytePairs[c].data(), m_samples[c].data(),
                     rowOf<uint8_t>(output, c, y));
    }
}

} // namespace hvengine
