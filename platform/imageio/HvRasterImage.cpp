/*
 * Sizes an image's zero-filled sample buffer. It first refuses an empty size, a layout other than
 * one to four channels of 8 or 16 bits, or more than maxPixels pixels, and reports each refusal,
 * and a failed allocation, as HvImageFileError.
 */
#include "HvRasterImage.h"

#include <new>
#include <string>

#include "HvImageFileError.h"

void HvRasterImage::allocate(uint32_t width, uint32_t height, int channels, int bitsPerSample)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0)
        throw HvImageFileError("The image has no pixels (" + size + ").");
    if (channels < 1 || channels > 4 || (bitsPerSample != 8 && bitsPerSample != 16))
        throw HvImageFileError("Unsupported pixel layout: " + std::to_string(channels) + " channels of "
                               + std::to_string(bitsPerSample) + " bits.");
    // The product is computed in 64 bits so it cannot wrap. For example, 16384 x 16384 is exactly
    // maxPixels and passes, while 16384 x 16385 is refused.
    if (uint64_t(width) * uint64_t(height) > maxPixels)
        throw HvImageFileError("The image is too large to open (" + size + " pixels).");
    m_width = int(width);
    m_height = int(height);
    m_channels = channels;
    m_bits = bitsPerSample;
    try {
        // rowBytes() uses the fields set just above, so those fields must be assigned first.
        m_samples.assign(rowBytes() * size_t(height), 0);
    } catch (const std::bad_alloc &) {
        m_samples.clear();
        throw HvImageFileError("Not enough memory for an image of " + size + " pixels.");
    }
}
