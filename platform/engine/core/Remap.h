#ifndef HV_ENGINE_REMAP_H
#define HV_ENGINE_REMAP_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "HVPImage.h"
#include "Progress.h"
#include "RemapField.h"
#include "RemapRow.h"

namespace hvengine {

// Fills every plane of `output` (sized like `input`, same layout) by reading `input` at the
// position sourceOf(x, y, sx, sy) gives for output pixel (x, y), in the input's pixel
// coordinates. sourceOf must be smooth but for a few kinks, and safe on several threads.
// Tiles of kTileCells x kTileBands cells: a turning or bending map reads the picture across many
// rows, and the few rows a small tile reads stay in cache from one of its output rows to the next.
constexpr size_t kTileCells = 8;
constexpr int64_t kTileBands = 4;

// Fills every plane of `output` (sized like `input`, same layout) by reading `input` at the
// position sourceOf(x, y, sx, sy) gives for output pixel (x, y), in the input's pixel
// coordinates. sourceOf must be smooth but for a few kinks, and safe on several threads.
template <typename F>
bool remap(Progress &progress, const HVPImage *input, HVPImage *output, F sourceOf, double from, double to)
{
    using Field = RemapField<F>;
    const Field field(sourceOf, input->width, input->height);
    const int64_t w = input->width;
    const int64_t groups = (field.bands() + kTileBands - 1) / kTileBands;
    return parallelFor(
        progress, groups,
        [&](int64_t g0, int64_t g1) {
            std::vector<typename Field::Band> bands(static_cast<size_t>(kTileBands));
            std::vector<float> sx(static_cast<size_t>(w)), sy(static_cast<size_t>(w));
            RemapRow sample(w);
            for (int64_t g = g0; g < g1; ++g) {
                const int64_t j0 = g * kTileBands, j1 = std::min(field.bands(), j0 + kTileBands);
                for (int64_t j = j0; j < j1; ++j) {
                    // Each band starts from its predecessor's bottom grid row, if that is at hand.
                    const bool follows = j > j0 || g > g0;
                    typename Field::Band &band = bands[size_t(j - j0)];
                    if (follows)
                        band = bands[size_t((j - j0 + kTileBands - 1) % kTileBands)];
                    field.prepare(j, band, follows);
                }
                for (size_t c0 = 0; c0 < field.cells(); c0 += kTileCells) {
                    const size_t c1 = std::min(field.cells(), c0 + kTileCells);
                    const int64_t x0 = field.firstColumn(c0), x1 = field.endColumn(c1 - 1);
                    for (int64_t j = j0; j < j1; ++j)
                        for (int64_t y = field.firstRow(j); y < field.endRow(j); ++y) {
                            field.row(bands[size_t(j - j0)], j, y, c0, c1, sx.data(), sy.data());
                            sample(input, output, y, x0, x1, sx.data(), sy.data());
                        }
                }
            }
        },
        from, to);
}

} // namespace hvengine

#endif
