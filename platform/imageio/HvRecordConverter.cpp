/*
 * Converts pixels between HvRasterImage and the editor's three-channel record. toLoaded spreads
 * grey to RGB and moves alpha into a separate plane. fillRecord points a record at that kept
 * image. toRaster rebuilds a raster from the record, restoring grey, alpha and metadata only when
 * the kept image still matches the record's size and depth. 8 and 16-bit samples share one
 * template path per direction.
 */
#include "HvRecordConverter.h"

#include <cstring>
#include <new>
#include <string>

#include "HvImageFileError.h"

namespace {

// memcpy reads a sample from any byte offset, including 16-bit samples at addresses that may not
// be aligned.
template <typename T>
T sampleAt(const uint8_t *row, int index)
{
    T value;
    std::memcpy(&value, row + size_t(index) * sizeof(T), sizeof(T));
    return value;
}

template <typename T>
void putSample(uint8_t *row, int index, T value)
{
    std::memcpy(row + size_t(index) * sizeof(T), &value, sizeof(T));
}

// Rec. 601 weights, rounded: an unchanged grey pixel (R = G = B) gives back exactly its value.
template <typename T>
T luma(T r, T g, T b)
{
    return T((299 * uint64_t(r) + 587 * uint64_t(g) + 114 * uint64_t(b) + 500) / 1000);
}

// For a grey raster, channel 0 is copied to all three outputs. Alpha goes to a separate plane
// indexed by pixel, y * width + x, in units of T.
template <typename T>
void split(const HvRasterImage &raster, HvLoadedImage &loaded)
{
    const int colours = raster.colourChannels();
    const int channels = raster.channels();
    for (int y = 0; y < raster.height(); ++y) {
        const uint8_t *in = raster.row(y);
        uint8_t *out = loaded.pixels() + size_t(y) * loaded.rowStride();
        for (int x = 0; x < raster.width(); ++x) {
            for (int c = 0; c < 3; ++c)
                putSample<T>(out, x * 3 + c, sampleAt<T>(in, x * channels + (colours == 1 ? 0 : c)));
            if (raster.hasAlpha())
                putSample<T>(loaded.alpha.data(), y * raster.width() + x, sampleAt<T>(in, x * channels + colours));
        }
    }
}

// Reads the record with its own rowStride, which may exceed width * 3 samples. A grey raster gets
// the luma of R, G and B. Alpha, when given, comes from the kept plane.
template <typename T>
void merge(const HvImageIORecord &record, const uint8_t *pixels, const HvLoadedImage *alpha, HvRasterImage &raster)
{
    const int colours = raster.colourChannels();
    const int channels = raster.channels();
    for (int y = 0; y < raster.height(); ++y) {
        const uint8_t *in = pixels + size_t(y) * size_t(record.rowStride);
        uint8_t *out = raster.row(y);
        for (int x = 0; x < raster.width(); ++x) {
            const T r = sampleAt<T>(in, x * 3), g = sampleAt<T>(in, x * 3 + 1), b = sampleAt<T>(in, x * 3 + 2);
            if (colours == 1) {
                putSample<T>(out, x * channels, luma<T>(r, g, b));
            } else {
                putSample<T>(out, x * channels, r);
                putSample<T>(out, x * channels + 1, g);
                putSample<T>(out, x * channels + 2, b);
            }
            if (alpha)
                putSample<T>(out, x * channels + colours, sampleAt<T>(alpha->alpha.data(), y * raster.width() + x));
        }
    }
}

} // namespace

HvLoadedImage HvRecordConverter::toLoaded(const HvRasterImage &raster)
{
    HvLoadedImage loaded;
    loaded.width = raster.width();
    loaded.height = raster.height();
    loaded.bitsPerSample = raster.bitsPerSample();
    loaded.grey = raster.colourChannels() == 1;
    loaded.metadata = raster.metadata;
    // For example, 8-bit, 3 x 1 pixels: rowStride is 9, so bytes is 9.
    const size_t bytes = size_t(loaded.rowStride()) * size_t(loaded.height);
    try {
        // rgb holds uint16_t, so the byte count is rounded up to whole elements. For 9 bytes that
        // is 5 elements, or 10 bytes.
        loaded.rgb.resize((bytes + 1) / 2);
        if (raster.hasAlpha())
            loaded.alpha.resize(size_t(raster.width()) * size_t(raster.height()) * size_t(raster.bitsPerSample() / 8));
    } catch (const std::bad_alloc &) {
        throw HvImageFileError("Not enough memory for an image of " + std::to_string(raster.width()) + " x "
                               + std::to_string(raster.height()) + " pixels.");
    }
    // split writes samples of the raster's own width, so the buffers sized above must already be
    // in place.
    if (raster.bitsPerSample() == 8)
        split<uint8_t>(raster, loaded);
    else
        split<uint16_t>(raster, loaded);
    return loaded;
}

void HvRecordConverter::fillRecord(HvLoadedImage &loaded, HvImageIORecord &record)
{
    // Zeroing leaves the unused pixel pointer and the profile fields null or zero.
    std::memset(&record, 0, sizeof record);
    if (loaded.bitsPerSample == 8)
        record.pixels8 = loaded.pixels();
    else
        record.pixels16 = loaded.rgb.data();
    record.rowStride = loaded.rowStride();
    record.width = loaded.width;
    record.height = loaded.height;
    record.bitsPerSample = loaded.bitsPerSample;
    if (!loaded.metadata.iccProfile.empty()) {
        record.iccProfile = loaded.metadata.iccProfile.data();
        record.iccLength = int32_t(loaded.metadata.iccProfile.size());
    }
}

HvRasterImage HvRecordConverter::toRaster(const HvImageIORecord &record, const HvLoadedImage *kept)
{
    const bool eight = record.bitsPerSample == 8;
    const uint8_t *pixels = eight ? record.pixels8 : reinterpret_cast<const uint8_t *>(record.pixels16);
    // For example, a 16-bit record 100 pixels wide needs a rowStride of at least 100 * 3 * 2 = 600
    // bytes.
    if ((!eight && record.bitsPerSample != 16) || !pixels || record.width <= 0 || record.height <= 0
        || record.rowStride < record.width * 3 * (record.bitsPerSample / 8))
        throw HvImageFileError("The image to save is not a valid 8 or 16-bit RGB image.");
    // A kept image of another size or depth cannot supply grey, alpha or metadata, so the record
    // is then saved as plain RGB with only its own profile.
    if (kept && (kept->width != record.width || kept->height != record.height || kept->bitsPerSample != record.bitsPerSample))
        kept = nullptr;

    const bool grey = kept && kept->grey;
    const bool alpha = kept && !kept->alpha.empty();
    HvRasterImage raster;
    raster.allocate(uint32_t(record.width), uint32_t(record.height), (grey ? 1 : 3) + (alpha ? 1 : 0),
                    record.bitsPerSample);
    if (kept)
        raster.metadata = kept->metadata;
    // The record's profile replaces the kept one. A record without a profile saves with no
    // profile.
    raster.metadata.iccProfile.clear();
    if (record.iccProfile && record.iccLength > 0)
        raster.metadata.iccProfile.assign(record.iccProfile, record.iccProfile + record.iccLength);
    if (eight)
        merge<uint8_t>(record, pixels, alpha ? kept : nullptr, raster);
    else
        merge<uint16_t>(record, pixels, alpha ? kept : nullptr, raster);
    return raster;
}
