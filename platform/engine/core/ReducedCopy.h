#ifndef HV_ENGINE_REDUCED_COPY_H
#define HV_ENGINE_REDUCED_COPY_H

#include <cstdint>
#include <functional>
#include <vector>

#include "EnlargeAxis.h"
#include "FloatPlane.h"
#include "Sampling.h"

namespace hvengine {

// A picture read a row at a time, reduced by area averages to a smaller plane, and rows of a plane
// of that smaller size enlarged back to the picture's width: the way in and out of blurs that
// work on a reduced copy.
class ReducedCopy
{
public:
    // Fills `row` with row y of the picture; called from several threads at once.
    using RowSource = std::function<void(int64_t y, float *row)>;

    ReducedCopy() = default;
    ReducedCopy(int64_t width, int64_t height, int64_t reducedWidth, int64_t reducedHeight);

    // Makes reduced rows j0 .. j1 - 1 of `reduced` (already sized), those `wanted` flags only when
    // given. Each is the weighted sum of the picture rows it covers, narrowed once the sum is made;
    // neighbouring reduced rows share at most their boundary row, which is read once for both.
    void reduceRows(int64_t j0, int64_t j1, const RowSource &source, const std::vector<char> *wanted,
                    FloatPlane &reduced) const;
    // Row y of the picture's size from `reduced`; `line` is scratch space.
    void enlargedRow(const FloatPlane &reduced, int64_t y, float *out, std::vector<float> &line) const;

    // How reduced rows are read back down the picture.
    const ResampleAxis &upDown() const { return m_upDown; }

private:
    int64_t m_width = 0;
    ResampleAxis m_across{1, 1};
    ResampleAxis m_down{1, 1};
    EnlargeAxis m_upAcross;
    ResampleAxis m_upDown{1, 1};
};

} // namespace hvengine

#endif
