#ifndef HV_ENGINE_REDUCED_BLUR_H
#define HV_ENGINE_REDUCED_BLUR_H

#include <cstdint>
#include <functional>

#include "FloatPlane.h"
#include "ReducedCopy.h"

namespace hvengine {

class Progress;

// A wide Gaussian of a picture given a row at a time, worked on a copy reduced by a whole factor
// and read back a row at a time, enlarged: the result is smooth, so a full-size plane of it would
// only hold what a few reduced samples say. A blur under a few pixels is worked at full size.
class ReducedBlur
{
public:
    // Fills `row` with row y of the picture, `width` samples; called from several threads at once.
    using RowSource = ReducedCopy::RowSource;

    // Reduces the width x height picture and blurs it with `sigma` (full-size pixels). On all
    // cores, reporting in [from, to]; false when stopped.
    bool run(Progress &progress, int64_t width, int64_t height, float sigma, const RowSource &source, double from,
             double to);

    // Row y of the blurred picture at full size; `line` is scratch space of the reduced width.
    void row(int64_t y, float *out, std::vector<float> &line) const;

    int64_t reduction() const { return m_reduction; }

private:
    int64_t m_reduction = 1;
    FloatPlane m_blurred;
    ReducedCopy m_copy;
};

} // namespace hvengine

#endif
