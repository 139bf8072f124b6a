#ifndef HVFXPLANARIMAGE_H
#define HVFXPLANARIMAGE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "HVPImage.h"
#include "HvRasterImage.h"

// Caller-owned planes and the engine record over them, as the editor builds them: three colour
// planes or one mask plane; 8-bit samples, or 16-bit samples 0..32767 (HVP_LAYOUT_RGB16). The
// record is a whole image: its parent is itself, its region its full size.
class HvfxPlanarImage
{
public:
    HvfxPlanarImage(const HvfxPlanarImage &) = delete;
    HvfxPlanarImage &operator=(const HvfxPlanarImage &) = delete;

    // The colours of `raster` (grey repeated into three planes) at `bits` (8 or 16) precision.
    static std::unique_ptr<HvfxPlanarImage> colourOf(const HvRasterImage &raster, int bits);
    // An 8-bit mask from the grey (or the luma of the colours) of `raster`.
    static std::unique_ptr<HvfxPlanarImage> maskOf(const HvRasterImage &raster);
    static std::unique_ptr<HvfxPlanarImage> filledMask(uint32_t width, uint32_t height, uint8_t value);

    // A filled engine record as a raster of `bits` (8 or 16) precision: grey for one plane,
    // RGB for three, plus `alpha`'s alpha channel when it has one of the same size. Throws
    // HvfxError for a record that holds no valid image.
    static HvRasterImage toRaster(const HVPImage &record, int bits, const HvRasterImage *alpha);

    HVPImage *record() { return &m_record; }
    size_t byteSize() const { return m_samples.size(); }
    const uint8_t *bytes() const { return m_samples.data(); }

private:
    HvfxPlanarImage(uint32_t layout, uint32_t width, uint32_t height);

    std::vector<uint8_t> m_samples;
    HVPImage m_record;
};

#endif
