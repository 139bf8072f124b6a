#include "ChannelTables.h"

#include "ImageRecord.h"

namespace hvengine {

void ChannelTables::loadRgb(const HVPImage *image, int64_t y, float *const rgb[3]) const
{
    const int planes = planeCount(image->type);
    for (int c = 0; c < 3; ++c)
        loadRowThrough(image, planes == 3 ? c : 0, y, m_tables[c].data(), rgb[c]);
}

} // namespace hvengine
