#ifndef HV_ENGINE_LANE_ROWS_H
#define HV_ENGINE_LANE_ROWS_H

#include <cstdint>

#include "Colour.h"
#include "ImageRecord.h"
#include "Lanes.h"
#include "Samples.h"

namespace hvengine {

// Row y of a record's red, green and blue for pixel kernels; a grey record gives its one plane
// as all three.
template <typename T>
struct RgbRow {
    const T *channel[3];

    RgbRow(const HVPImage *image, int64_t y)
    {
        const bool colour = planeCount(image->type) == 3;
        for (int c = 0; c < 3; ++c)
            channel[c] = rowOf<T>(image, colour ? c : 0, y);
    }
};

// Row y of a mask as weights 0..1 for pixel kernels; a colour record weighs by its luminance.
template <typename M>
struct MaskRow {
    const M *plane[3];
    bool colour;

    MaskRow(const HVPImage *mask, int64_t y) : colour(planeCount(mask->type) == 3)
    {
        for (int p = 0; p < 3; ++p)
            plane[p] = rowOf<M>(mask, colour ? p : 0, y);
    }

    template <typename Isa>
    Lanes at(Isa isa, uint32_t x, uint32_t n) const
    {
        const Lanes first = loadLevels(isa, plane[0], x, n);
        if (!colour)
            return first;
        return kLumaR * first + kLumaG * loadLevels(isa, plane[1], x, n) + kLumaB * loadLevels(isa, plane[2], x, n);
    }
};

// Calls f(T{}, M{}) with the sample types of an image and its mask.
template <typename F>
inline decltype(auto) withSamplesOf(const HVPImage *image, const HVPImage *mask, F &&f)
{
    return withSamples(image, [&](auto t) { return withSamples(mask, [&](auto m) { return f(t, m); }); });
}

} // namespace hvengine

#endif
