#ifndef HV_ENGINE_STAR_FILTER_H
#define HV_ENGINE_STAR_FILTER_H

#include <cstdint>

#include "Geometry.h"
#include "HVPImage.h"
#include "StarFilterSettings.h"

namespace hvengine {

class Progress;
class StarFilterHalo;
class StarFilterRays;

// Star-shaped glints on the highlights of a photo: rays, rainbow, secondary rays, glow and a
// ring around every light above the threshold, the mask fading them out below 127. Works band
// by band over the output on every core.
class StarFilter
{
public:
    static int32_t run(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                       const StarFilterParameters &parameters, const HVPImage *mask);

private:
    StarFilter(const HVPImage *input, const HVPImage *mask, const StarFilterSettings &settings);
    static int32_t checkImages(const HVPImage *input, const HVPImage *output, const HVPImage *mask);
    bool render(Progress &progress, HVPImage *output);
    template <typename T>
    void highlightRows(int64_t first, int64_t last, HVPImage *output) const;

    const HVPImage *m_input;
    const HVPImage *m_mask;
    const StarFilterSettings &m_settings;
    RegionGeometry m_geometry;
};

} // namespace hvengine

#endif
