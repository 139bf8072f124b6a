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
    // For each destination coordinate, the source indices it reads and their weights.
    struct Taps {
        std::vector<int32_t> first; // per destination coordinate: offset into index/weight
        std::vector<int32_t> index;
        std::vector<float> weight;
    };
    static Taps tapsFor(int32_t sourceSize, int32_t destinationSize);
};

} // namespace hvengine

#endif
