#ifndef HV_ENGINE_CHANNEL_TABLES_H
#define HV_ENGINE_CHANNEL_TABLES_H

#include <array>
#include <cstdint>

#include "HVPImage.h"
#include "SampleTable.h"

namespace hvengine {

// One lookup table per colour channel over every sample value of a record, so a per-channel
// curve costs one look-up a sample whatever the curve: f(channel, value 0..1) -> value 0..1.
class ChannelTables
{
public:
    template <typename F>
    ChannelTables(const HVPImage *image, F &&f)
        : m_tables{SampleTable(image, [&](float v) { return f(0, v); }),
                   SampleTable(image, [&](float v) { return f(1, v); }),
                   SampleTable(image, [&](float v) { return f(2, v); })}
    {
    }

    // Row y of `image` through the tables into row y of the three-plane `output` of the same
    // precision; a grey record feeds all three channels.
    void mapRgb(const HVPImage *image, const HVPImage *output, int64_t y) const;

private:
    std::array<SampleTable, 3> m_tables;
};

} // namespace hvengine

#endif
