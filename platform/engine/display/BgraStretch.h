#ifndef HV_ENGINE_BGRA_STRETCH_H
#define HV_ENGINE_BGRA_STRETCH_H

#include <cstdint>
#include <vector>

namespace hvengine {

// Fills a rectangle of an interleaved 8-bit image (1 to 4 samples a pixel) from a whole source
// image, stretched to the rectangle's size: bilinear where it enlarges (a decimated preview
// pasted back at full size stays smooth), area-averaging where it shrinks (no aliasing).
class BgraStretch
{
public:
    struct Image {
        const uint8_t *bits;
        int32_t bytesPerLine;
        int32_t width;
        int32_t height;
    };

    static int32_t run(const Image &source, uint8_t *destination, int32_t destinationBytesPerLine,
                       int32_t width, int32_t height, int32_t channels);

private:
    // For each destination coordinate, the source samples it reads and their weights in
    // fixed point (kOne is 1.0; the weights of one coordinate add up to exactly kOne).
    static constexpr int kWeightBits = 14;
    struct Taps {
        std::vector<int32_t> first; // per destination coordinate: offset into index/weight
        std::vector<int32_t> index;
        std::vector<int16_t> weight;
        int32_t widest = 0;         // most taps of any coordinate
    };
    static Taps tapsFor(int32_t sourceSize, int32_t destinationSize, int32_t step);
    template <int Channels>
    static void stretchRows(const Image &source, uint8_t *destination, int32_t destinationBytesPerLine,
                            int32_t width, const Taps &across, const Taps &down, int64_t first, int64_t last);
};

} // namespace hvengine

#endif
