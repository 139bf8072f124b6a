#ifndef HV_ENGINE_ROW_LOOP_H
#define HV_ENGINE_ROW_LOOP_H

#include <cstdint>

#include "Lanes.h"
#include "Progress.h"
#include "SampleRows.h"
#include "Samples.h"

namespace hvengine {

// Runs body(y, scratch) for every row y of an image `width` pixels wide on all cores; each
// chunk of rows gets its own `scratchRows` float rows. False when the caller asked to stop.
template <typename F>
bool forEachRow(Progress &progress, uint32_t width, int64_t height, int scratchRows, F &&body, double from = 0.0,
                double to = 1.0)
{
    return parallelFor(
        progress, height,
        [&](int64_t y0, int64_t y1) {
            RowScratch scratch(width, scratchRows);
            for (int64_t y = y0; y < y1; ++y)
                body(y, scratch);
        },
        from, to);
}

// The frame of a pixel kernel: runs body(isa, tag, y) for every row y of `image` on all cores,
// tag a value of the record's sample type and isa the best instruction set (see Lanes.h).
template <typename F>
bool forEachKernelRow(Progress &progress, const HVPImage *image, F &&body)
{
    return withSamples(image, [&](auto tag) {
        return forEachRow(progress, image->width, image->height, 0, [&](int64_t y, RowScratch &) {
            withBestIsa([&](auto isa) { body(isa, tag, y); });
        });
    });
}

} // namespace hvengine

#endif
