/*
 * Runs one row of a record through the three per-channel lookup tables into a three-plane output,
 * reading 8- or 16-bit samples to match the record.
 */
#include "ChannelTables.h"

#include "ImageRecord.h"

namespace hvengine {

void ChannelTables::mapRgb(const HVPImage *image, const HVPImage *output, int64_t y) const
{
    const int planes = planeCount(image->type);
    for (int c = 0; c < 3; ++c) {
        // A grey record has a single plane, so plane 0 feeds every output channel.
        const int plane = planes == 3 ? c : 0;
        if (is16Bit(image))
            m_tables[c].map(rowOf<uint16_t>(image, plane, y), image->width, rowOf<uint16_t>(output, c, y));
        else
            m_tables[c].map(rowOf<uint8_t>(image, plane, y), image->width, rowOf<uint8_t>(output, c, y));
    }
}

} // namespace hvengine
