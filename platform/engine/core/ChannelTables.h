#ifndef HV_ENGINE_CHANNEL_TABLES_H
#define HV_ENGINE_CHANNEL_TABLES_H

#include <array>
#include <cstdint>
#include <vector>

#include "HVPImage.h"
#include "SampleRows.h"

namespace hvengine {

// One lookup table per colour channel over every sample value of a record, so a per-channel
// curve costs one look-up a sample whatever the curve: f(channel, value 0..1) -> value.
class ChannelTables
{
public:
    template <typename F>
    ChannelTables(const HVPImage *image, F &&f)
    {
        for (int c = 0; c < 3; ++c)
            m_tables[c] = tableFor(image, [&](float v) { return f(c, v); });
        makeSampleTables(image);
    }

    // Row y of `image` through the tables as red, green and blue; a grey record feeds all three.
    void loadRgb(const HVPImage *image, int64_t y, float *const rgb[3]) const;
    // Row y of `image` through the tables straight into row y of the three-plane `output` of the
    // same precision: the fast road when nothing else happens between.
    void mapRgb(const HVPImage *image, const HVPImage *output, int64_t y) const;

private:
    void makeSampleTables(const HVPImage *image);

    std::array<std::vector<float>, 3> m_tables;
    std::array<std::vector<uint16_t>, 3> m_samples;
    std::array<std::vector<uint16_t>, 3> m_bytePairs; // 8-bit: two samples a look-up
};

} // namespace hvengine

#endif
