#ifndef HV_ENGINE_STAR_FILTER_RAY_STRIP_H
#define HV_ENGINE_STAR_FILTER_RAY_STRIP_H

#include <cstdint>
#include <vector>

#include "StarFilterRayWalk.h"

namespace hvengine {

class StarFilterBand;
class StarFilterRays;

// Draws the rays on a strip of consecutive bands, top to bottom. Every line that reaches the
// strip is set up once, where it enters, and its walk goes on from band to band; a line that
// ends leaves the list.
class StarFilterRayStrip
{
public:
    StarFilterRayStrip(const StarFilterRays &rays, int64_t firstRow);

    // Adds the rays' light to the band, the strip's next one.
    void render(StarFilterBand &band);

private:
    struct Walks {
        std::vector<StarFilterRayWalk> walks;
        size_t next = 0; // the first of the direction's lines not yet met
    };

    // The walk lists of the calling thread, kept from strip to strip and run to run: they run
    // to megabytes, which fresh from the system would cost a page fault every 4 KB.
    static std::vector<Walks> &walksOfThisThread();

    const StarFilterRays &m_rays;
    std::vector<Walks> &m_walks; // per direction
};

} // namespace hvengine

#endif
