#ifndef HV_ENGINE_REMAP_ROW_H
#define HV_ENGINE_REMAP_ROW_H

#include <cstdint>
#include <vector>

#include "HVPImage.h"

namespace hvengine {

// Reads every plane of `input` at (sx[x], sy[x]) into pixels [x0, x1) of row y of `output` (same
// size and layout): bilinear, positions outside the picture take the nearest edge pixel. The
// three colours share the positions and weights, worked out once in fixed point.
class RemapRow
{
public:
    explicit RemapRow(int64_t width)
        : m_column(static_cast<size_t>(width)), m_row(static_cast<size_t>(width)), m_fx(static_cast<size_t>(width)),
          m_fy(static_cast<size_t>(width)), m_offset(static_cast<size_t>(width))
    {
    }
    void operator()(const HVPImage *input, HVPImage *output, int64_t y, int64_t x0, int64_t x1, const float *sx,
                    const float *sy);

private:
    std::vector<int32_t> m_column;
    std::vector<int32_t> m_row;
    std::vector<int32_t> m_fx;
    std::vector<int32_t> m_fy;
    std::vector<int64_t> m_offset;
};

} // namespace hvengine

#endif
