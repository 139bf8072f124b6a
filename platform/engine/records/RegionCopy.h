#ifndef HV_ENGINE_REGION_COPY_H
#define HV_ENGINE_REGION_COPY_H

#include <cstdint>

#include "HVPImage.h"

namespace hvengine {

// Copies a region of a record at a decimation factor, averaging each factor x factor block of
// the source into one destination pixel (no aliasing from skipped pixels).
//
// - The copy is floor(width / factor) x floor(height / factor) pixels: every destination pixel
//   is a whole block, so the copy never reaches past the region (the editor pastes it back over
//   the region, stretched by the factor); a region smaller than one block is refused.
// - Precision: a caller-owned destination keeps its own (8 or 16 bit, same plane count as the
//   source), so engine output can be written back into 16-bit hand-off planes or an 8-bit
//   buffer; any other destination takes the source's.
// - An engine-filled destination's region block is the region, in the pixels of the source's
//   whole image when the source is itself a region; its parent is that whole image. Caller-owned
//   planes keep the parent and region block their owner gave them.
class RegionCopy
{
public:
    struct Region {
        int32_t decimation;
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
    };

    static int32_t run(const HVPImage *source, const Region &region, HVPImage *destination);

private:
    static int32_t check(const HVPImage *source, const Region &region);
    static void copyPixels(const HVPImage *source, const Region &region, HVPImage *destination);
    static void setRegionBlock(const HVPImage *source, const Region &region, HVPImage *destination);
};

} // namespace hvengine

#endif
