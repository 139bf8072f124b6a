#ifndef HV_ENGINE_STAR_FILTER_COMPOSITE_H
#define HV_ENGINE_STAR_FILTER_COMPOSITE_H

#include <cstdint>
#include <vector>

#include "HVPImage.h"

namespace hvengine {

class StarFilterBand;
class StarFilterHalo;

// Lays the star light of a band (its rays, and halos stamped there) and the halo's grid over
// the photo, or over black for the stars alone, into the output rows. Light adds like light on
// film: a pixel brightens towards white without clipping hard. Pixels no light reaches are
// copied as they are. One per thread: it keeps the halo's grid rows spread out along the pixel
// rows that it last needed.
class StarFilterComposite
{
public:
    // Without a grid (null) the band holds all the light.
    StarFilterComposite(const HVPImage *input, HVPImage *output, const StarFilterHalo *grid, bool keepPhoto);

    // Takes the band's light: the rows it lays over the photo are left dark, cleared while in
    // cache rather than fetched again to be cleared for the next band.
    void compositeBand(StarFilterBand &band);

private:
    struct SpreadRow {
        int64_t gridRow = -1;
        std::vector<float> values; // red, green, blue rows of `width` values one after the other
        std::vector<uint8_t> lit;  // per band block
    };

    // Grid rows `gridRow` and the next one spread out, from the cache or made now.
    void spreadPair(int64_t gridRow, const SpreadRow *&upper, const SpreadRow *&lower);
    void spread(SpreadRow &row, int64_t gridRow);
    template <typename Isa, typename T>
    void compositeRows(Isa isa, StarFilterBand &band);

    const HVPImage *m_input;
    HVPImage *m_output;
    const StarFilterHalo *m_grid;
    bool m_keepPhoto;
    SpreadRow m_rows[2];
    std::vector<float> m_cells; // spreadRow()'s room
};

} // namespace hvengine

#endif
