#include "SampleTable.h"

#include <algorithm>
#include <cstring>

namespace hvengine {

void SampleTable::makePairs()
{
    // Index and value are two samples in memory order, whatever the machine's byte order.
    m_pairs.resize(1 << 16);
    for (uint32_t first = 0; first < 256; ++first)
        for (uint32_t second = 0; second < 256; ++second) {
            const uint8_t in[2] = {uint8_t(first), uint8_t(second)};
            const uint8_t out[2] = {uint8_t(m_samples[first]), uint8_t(m_samples[second])};
            uint16_t index;
            uint16_t value;
            std::memcpy(&index, in, 2);
            std::memcpy(&value, out, 2);
            m_pairs[index] = value;
        }
}

void SampleTable::map(const uint16_t *src, uint32_t n, uint16_t *dst) const
{
    const uint16_t *table = m_samples.data();
    const uint32_t last = uint32_t(m_samples.size() - 1);
    for (uint32_t x = 0; x < n; ++x)
        dst[x] = table[std::min<uint32_t>(src[x], last)];
}

// Eight samples a step: one wide load and store, and four look-ups of two samples each.
void SampleTable::map(const uint8_t *src, uint32_t n, uint8_t *dst) const
{
    const uint16_t *pairs = m_pairs.data();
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
        dst[x] = uint8_t(m_samples[src[x]]);
}

} // namespace hvengine
