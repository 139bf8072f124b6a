#ifndef HV_ENGINE_COARSE_FIELD_H
#define HV_ENGINE_COARSE_FIELD_H

#include <cstdint>
#include <functional>
#include <vector>

#include "FloatPlane.h"
#include "SampleRows.h"

namespace hvengine {

class Progress;

// A wide Gaussian blur of one value per pixel, worked out on a grid of cells about a quarter of
// the blur's sigma wide and read back with bilinear interpolation: the result of so wide a blur is
// smooth, and its cost falls as the blur widens. A sigma under four pixels works on every pixel.
class CoarseField
{
public:
    CoarseField(int64_t width, int64_t height, double sigma);

    // Fills the grid with the mean of each cell. source(y, scratch) puts row y's values into
    // scratch.row(0) and may use its other rows (`scratchRows` in all). On all cores, reporting
    // in [from, to]; false when stopped. source must be safe on several threads.
    bool gather(Progress &progress, int scratchRows, const std::function<void(int64_t y, RowScratch &scratch)> &source,
                double from, double to);
    bool blur(Progress &progress, double from, double to);
    // The grid, for changes in place between blurring and reading back.
    FloatPlane &grid() { return m_grid; }
    // The field along record row y.
    void row(int64_t y, float *out) const;

private:
    struct Tap {
        int64_t left;
        int64_t right;
        float share;
    };
    static std::vector<Tap> taps(int64_t length, int64_t cell, int64_t cells);

    int64_t m_width;
    int64_t m_height;
    int64_t m_cell;
    double m_sigma;
    FloatPlane m_grid;
    std::vector<Tap> m_across;
    std::vector<Tap> m_down;
};

} // namespace hvengine

#endif
