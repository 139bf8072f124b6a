#ifndef HVRASTERIMAGE_H
#define HVRASTERIMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "HvImageMetadata.h"

// A decoded image: interleaved samples (grey, grey+alpha, RGB or RGBA; 8 or 16 bits, 16-bit
// samples in native byte order) plus what the file carried besides the pixels.
class HvRasterImage
{
public:
    // Larger images are refused before anything is allocated: 2^28 pixels.
    static constexpr uint64_t maxPixels = uint64_t(1) << 28;

    // Throws HvImageFileError for a size that is empty, too large or cannot be allocated.
    void allocate(uint32_t width, uint32_t height, int channels, int bitsPerSample);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int channels() const { return m_channels; }
    int bitsPerSample() const { return m_bits; }
    bool hasAlpha() const { return m_channels == 2 || m_channels == 4; }
    int colourChannels() const { return hasAlpha() ? m_channels - 1 : m_channels; }
    size_t rowBytes() const { return size_t(m_width) * size_t(m_channels) * size_t(m_bits / 8); }
    uint8_t *row(int y) { return m_samples.data() + size_t(y) * rowBytes(); }
    const uint8_t *row(int y) const { return m_samples.data() + size_t(y) * rowBytes(); }
    std::vector<uint8_t> &samples() { return m_samples; }
    const std::vector<uint8_t> &samples() const { return m_samples; }

    HvImageMetadata metadata;

private:
    int m_width = 0;
    int m_height = 0;
    int m_channels = 0;
    int m_bits = 8;
    std::vector<uint8_t> m_samples;
};

#endif
