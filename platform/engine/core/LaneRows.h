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

// One row of samples of either precision, read as values 0..1 for pixel kernels: for the
// secondary records of an effect (a mask, a second layer), whose precision may differ from the
// photo's.
struct LevelRow {
    const void *samples = nullptr;
    bool wide = false;

    LevelRow() = default;
    LevelRow(const HVPImage *image, int plane, int64_t y)
        : samples(rowOf<uint8_t>(image, plane, y)), wide(is16Bit(image))
    {
    }

    template <typename Isa>
    Lanes at(Isa isa, uint32_t x, uint32_t n) const
    {
        if (wide)
            return loadLevels(isa, static_cast<const uint16_t *>(samples), x, n);
        return loadLevels(isa, static_cast<const uint8_t *>(samples), x, n);
    }
};

// Row y of a mask as weights 0..1 for pixel kernels; a colour record weighs by its luminance.
struct MaskRow {
    LevelRow plane[3];
    bool colour;

    MaskRow(const HVPImage *mask, int64_t y) : colour(planeCount(mask->type) == 3)
    {
        for (int p = 0; p < (colour ? 3 : 1); ++p)
            plane[p] = LevelRow(mask, p, y);
    }

    template <typename Isa>
    Lanes at(Isa isa, uint32_t x, uint32_t n) const
    {
        const Lanes first = plane[0].at(isa, x, n);
        if (!colour)
            return first;
        return kLumaR * first + kLumaG * plane[1].at(isa, x, n) + kLumaB * plane[2].at(isa, x, n);
    }
};

} // namespace hvengine

#endif
