/*
 * Converts pixels row by row and channel by channel. pixelRow finds a row of the interleaved image
 * by its byte stride and planeRow finds a row of a plane by rowBytes. split and merge then walk
 * every x of every row for each of the three channels.
 */
#include "HvPlaneConverter.h"

#include <cstring>

namespace {

const uint8_t *pixelRow(const HvImageIORecord &record, int y)
{
    const uint8_t *base = record.bitsPerSample == 8 ? record.pixels8 : reinterpret_cast<const uint8_t *>(record.pixels16);
    return base + size_t(y) * size_t(record.rowStride);
}

uint16_t fileSample16(const uint8_t *row, int index)
{
    uint16_t value;
    // memcpy reads the sample in native byte order without assuming 2-byte alignment.
    std::memcpy(&value, row + size_t(index) * 2, 2);
    return value;
}

const int16_t *planeRow(const int16_t *plane, int rowBytes, int y)
{
    return reinterpret_cast<const int16_t *>(reinterpret_cast<const uint8_t *>(plane) + size_t(y) * size_t(rowBytes));
}

} // namespace

int16_t HvPlaneConverter::toPlane16(uint16_t fileSample)
{
    // Rounded scale into 0..32767: 65535 gives 32767, 32768 gives 16384, and 0 gives 0.
    return int16_t((uint32_t(fileSample) * 32767u + 32767u) / 65535u);
}

uint16_t HvPlaneConverter::fromPlane16(int16_t planeSample)
{
    if (planeSample <= 0)
        return 0;
    // Rounded scale back: 32767 gives 65535, but 16384 gives 32769, so a file sample of 32768
    // would not return unchanged without merge's check.
    return uint16_t((uint32_t(planeSample) * 65535u + 16383u) / 32767u);
}

uint8_t HvPlaneConverter::fromPlane8(int16_t planeSample)
{
    const uint16_t value = uint16_t(planeSample);
    // Values 0..32767 drop their low 7 bits (32640 gives 255, 16384 gives 128); negative samples
    // give 0, except -32768, which reads as 32768 and gives 255.
    if (value <= 32767)
        return uint8_t(value >> 7);
    return value == 32768 ? 255 : 0;
}

void HvPlaneConverter::split(const HvImageIORecord &record, int16_t *const planes[3], int rowBytes)
{
    const bool eight = record.bitsPerSample == 8;
    for (int y = 0; y < record.height; ++y) {
        const uint8_t *in = pixelRow(record, y);
        for (int c = 0; c < 3; ++c) {
            auto *out = const_cast<int16_t *>(planeRow(planes[c], rowBytes, y));
            for (int x = 0; x < record.width; ++x)
                out[x] = eight ? int16_t(in[x * 3 + c] << 7) : toPlane16(fileSample16(in, x * 3 + c));
        }
    }
}

void HvPlaneConverter::merge(const int16_t *const planes[3], int rowBytes, HvImageIORecord &record)
{
    const bool eight = record.bitsPerSample == 8;
    for (int y = 0; y < record.height; ++y) {
        auto *out = const_cast<uint8_t *>(pixelRow(record, y));
        for (int c = 0; c < 3; ++c) {
            const int16_t *in = planeRow(planes[c], rowBytes, y);
            for (int x = 0; x < record.width; ++x) {
                const int index = x * 3 + c;
                if (eight) {
                    out[index] = fromPlane8(in[x]);
                    continue;
                }
                // The original is read before this sample is overwritten, and it is kept when the
                // plane still matches what it became.
                const uint16_t original = fileSample16(out, index);
                const uint16_t value = in[x] == toPlane16(original) ? original : fromPlane16(in[x]);
                std::memcpy(out + size_t(index) * 2, &value, 2);
            }
        }
    }
}
