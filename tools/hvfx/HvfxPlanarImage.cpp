/*
 * Converts between HvRasterImage files and the engine's planar HVPImage records. Samples pass
 * through a common 16-bit range: fileSample and recordSample widen to 0..65535, and putFileSample
 * and putRecordSample narrow with rounding, so 8- and 16-bit files and records combine either way.
 * The constructor allocates all planes in one vector and wraps them in the record. colourOf,
 * maskOf and filledMask fill those planes, and toRaster checks a record from the engine before
 * reading it back.
 */
#include "HvfxPlanarImage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "HvfxError.h"

namespace {

// Samples are handled as 16-bit values 0..65535 between the file and the records.
uint16_t fileSample(const HvRasterImage &raster, int x, int y, int channel)
{
    const uint8_t *row = raster.row(y);
    const size_t index = size_t(x) * raster.channels() + channel;
    if (raster.bitsPerSample() == 8)
        return uint16_t(row[index] * 257);
    uint16_t value;
    // memcpy reads the two bytes in host order with no alignment demand on the row.
    std::memcpy(&value, row + index * 2, 2);
    return value;
}

void putFileSample(HvRasterImage &raster, int x, int y, int channel, uint16_t value)
{
    uint8_t *row = raster.row(y);
    const size_t index = size_t(x) * raster.channels() + channel;
    if (raster.bitsPerSample() == 8)
        row[index] = uint8_t((value + 128) / 257);
    else
        std::memcpy(row + index * 2, &value, 2);
}

uint16_t luma(uint16_t r, uint16_t g, uint16_t b)
{
    // The weights sum to 1000 and the +500 rounds; the largest sum, 65535 * 1000 + 500, fits in 32
    // bits.
    return uint16_t((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

bool is16Bit(uint32_t layout)
{
    return (layout & HVP_LAYOUT_16BIT_FLAG) != 0;
}

int planesOf(uint32_t layout)
{
    // Only the RGB layout, 8- or 16-bit, has three planes; every other layout counts as one, so
    // callers with untrusted layouts check them first.
    return (layout & ~uint32_t(HVP_LAYOUT_16BIT_FLAG)) == HVP_LAYOUT_RGB8 ? 3 : 1;
}

void putRecordSample(HVPImage &record, int plane, uint32_t x, uint32_t y, uint16_t value)
{
    uint8_t *planeStart = plane == 0 ? record.plane0 : plane == 1 ? record.plane1 : record.plane2;
    uint8_t *row = planeStart + size_t(y) * record.stride;
    if (!is16Bit(record.type)) {
        row[x] = uint8_t((value + 128) / 257);
        return;
    }
    // Scales 65535 onto HVP_SAMPLE16_MAX, adding half of 65535 so the division rounds.
    const int16_t sample = int16_t((uint32_t(value) * HVP_SAMPLE16_MAX + 32767u) / 65535u);
    std::memcpy(row + size_t(x) * 2, &sample, 2);
}

uint16_t recordSample(const HVPImage &record, int plane, uint32_t x, uint32_t y)
{
    const uint8_t *planeStart = plane == 0 ? record.plane0 : plane == 1 ? record.plane1 : record.plane2;
    const uint8_t *row = planeStart + size_t(y) * record.stride;
    if (!is16Bit(record.type))
        return uint16_t(row[x] * 257);
    int16_t sample;
    std::memcpy(&sample, row + size_t(x) * 2, 2);
    // Engine samples below 0 or above the maximum are clamped before widening, so they saturate
    // instead of wrapping.
    const int32_t clamped = std::clamp<int32_t>(sample, 0, HVP_SAMPLE16_MAX);
    return uint16_t((uint32_t(clamped) * 65535u + HVP_SAMPLE16_MAX / 2) / HVP_SAMPLE16_MAX);
}

// Rejects an unknown layout, a zero size, missing planes or a stride shorter than one row before
// any sample of an engine-returned record is read.
void checkRecord(const HVPImage &record)
{
    const uint32_t layout = record.type;
    const bool known = layout == HVP_LAYOUT_MASK8 || layout == HVP_LAYOUT_RGB8 || layout == HVP_LAYOUT_MASK16
                       || layout == HVP_LAYOUT_RGB16;
    const int planes = known ? planesOf(layout) : 0;
    const bool valid = known && record.width > 0 && record.height > 0 && record.plane0
                       && (planes == 1 || (record.plane1 && record.plane2))
                       && uint64_t(record.stride) >= uint64_t(record.width) * (is16Bit(layout) ? 2 : 1);
    if (!valid)
        throw HvfxError("The engine reported success but returned no valid image (layout "
                        + std::to_string(layout) + ", " + std::to_string(record.width) + " x "
                        + std::to_string(record.height) + ").");
}

} // namespace

HvfxPlanarImage::HvfxPlanarImage(uint32_t layout, uint32_t width, uint32_t height)
{
    const int planes = planesOf(layout);
    // Rows are packed with no padding: the stride is exactly one row's bytes.
    const uint32_t stride = width * (is16Bit(layout) ? 2 : 1);
    const size_t planeBytes = size_t(stride) * height;
    try {
        // resize zero-fills every plane; running out of memory becomes an HvfxError that states
        // the image size.
        m_samples.resize(planeBytes * planes);
    } catch (const std::bad_alloc &) {
        throw HvfxError("Not enough memory for a " + std::to_string(width) + " x " + std::to_string(height)
                        + " image.");
    }
    uint8_t *first = m_samples.data();
    // Planes lie one after another in the single buffer, and a mask record gets null second and
    // third planes.
    hvpWrapPlanes(&m_record, layout, first, planes == 3 ? first + planeBytes : nullptr,
                  planes == 3 ? first + 2 * planeBytes : nullptr, stride, width, height);
}

std::unique_ptr<HvfxPlanarImage> HvfxPlanarImage::colourOf(const HvRasterImage &raster, int bits)
{
    const uint32_t layout = bits == 16 ? HVP_LAYOUT_RGB16 : HVP_LAYOUT_RGB8;
    std::unique_ptr<HvfxPlanarImage> image(new HvfxPlanarImage(layout, raster.width(), raster.height()));
    // A grey raster's channel 0 goes into all three planes; a colour raster's channels 0 to 2 are
    // used and any alpha is left out.
    const bool grey = raster.colourChannels() == 1;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            for (int c = 0; c < 3; ++c)
                putRecordSample(image->m_record, c, x, y, fileSample(raster, x, y, grey ? 0 : c));
    return image;
}

std::unique_ptr<HvfxPlanarImage> HvfxPlanarImage::maskOf(const HvRasterImage &raster)
{
    std::unique_ptr<HvfxPlanarImage> image(new HvfxPlanarImage(HVP_LAYOUT_MASK8, raster.width(), raster.height()));
    const bool grey = raster.colourChannels() == 1;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x) {
            const uint16_t value = grey ? fileSample(raster, x, y, 0)
                                        : luma(fileSample(raster, x, y, 0), fileSample(raster, x, y, 1),
                                               fileSample(raster, x, y, 2));
            putRecordSample(image->m_record, 0, x, y, value);
        }
    return image;
}

std::unique_ptr<HvfxPlanarImage> HvfxPlanarImage::filledMask(uint32_t width, uint32_t height, uint8_t value)
{
    std::unique_ptr<HvfxPlanarImage> image(new HvfxPlanarImage(HVP_LAYOUT_MASK8, width, height));
    // The mask is 8-bit, so the byte value is written straight into every sample.
    std::fill(image->m_samples.begin(), image->m_samples.end(), value);
    return image;
}

HvRasterImage HvfxPlanarImage::toRaster(const HVPImage &record, int bits, const HvRasterImage *alpha)
{
    checkRecord(record);
    const int planes = planesOf(record.type);
    // Alpha is added only when the source has an alpha channel and exactly the record's size; it
    // is taken from the source's last channel.
    const bool withAlpha = alpha && alpha->hasAlpha() && uint32_t(alpha->width()) == record.width
                           && uint32_t(alpha->height()) == record.height;
    HvRasterImage raster;
    raster.allocate(record.width, record.height, planes + (withAlpha ? 1 : 0), bits);
    for (uint32_t y = 0; y < record.height; ++y)
        for (uint32_t x = 0; x < record.width; ++x) {
            for (int c = 0; c < planes; ++c)
                putFileSample(raster, x, y, c, recordSample(record, c, x, y));
            if (withAlpha)
                putFileSample(raster, x, y, planes, fileSample(*alpha, x, y, alpha->channels() - 1));
        }
    return raster;
}
