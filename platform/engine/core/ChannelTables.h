#ifndef HV_ENGINE_CHANNEL_TABLES_H
#define HV_ENGINE_CHANNEL_TABLES_H

#include <array>
#include <cstdint>
#include <vector>

#include "HVPImage.h"
#include "SampleRows.h"

namespace hvengine {

// One lookup table per colour channel over every sample value of a record, so a per-channel
// curve costs one look-up a sample whatever the curve: f(channel, value 0..1) -> value 0..1.
class ChannelTables
{
public:
    template <typename F>
    ChannelTables(const HVPImage *image, F &&f)
    {
        for (int c = 0; c < 3; ++c)
            m_samples[c] = sampleTable(image, [&](float v) { return f(c, v); });
        makePairTables(image);
    }

    // Row y of `image` through the tables into row y of the three-plane `output` of the same
    // precision; a grey record feeds all three channels.
    void mapRgb(const HVPImage *image, const HVPImage *output, int64_t y) const;

private:
    void makePairTables(const HVPImage *image);

    std::array<std::vector<uint16_t>, 3> m_samples;
    std::array<std::vector<uint16_t>, 3> m_bytePairs; // 8-bit: two samples a look-up
};

} // namespace hvengine

#endif
