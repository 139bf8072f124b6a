// nightphoto: writes the benchmarks' synthetic night photo to an image file, so command-line
// measurements run on the same picture as the benchmarks.
//   nightphoto OUT [WIDTH HEIGHT [HIGHLIGHT_FRACTION [16]]]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HvImageFile.h"
#include "HvImageFileError.h"
#include "NightPhoto.h"

namespace {

// Interleaves the three planes into a 3-channel raster. 16-bit samples are rescaled from
// 0..HVP_SAMPLE16_MAX to 0..65535; 8-bit samples are copied.
HvRasterImage rasterOf(const HVPImage &image)
{
    const bool wide = (image.type & HVP_LAYOUT_16BIT_FLAG) != 0;
    HvRasterImage raster;
    raster.allocate(image.width, image.height, 3, wide ? 16 : 8);
    const uint8_t *planes[3] = {image.plane0, image.plane1, image.plane2};
    for (uint32_t y = 0; y < image.height; ++y) {
        uint8_t *row = raster.row(int(y));
        for (int c = 0; c < 3; ++c) {
            // Rows are addressed by the record's stride, so any row padding is skipped.
            const uint8_t *from = planes[c] + size_t(y) * image.stride;
            for (uint32_t x = 0; x < image.width; ++x) {
                // The product is taken in 32 bits before the division.
                if (wide)
                    reinterpret_cast<uint16_t *>(row)[x * 3 + c] = uint16_t(
                        uint32_t(reinterpret_cast<const uint16_t *>(from)[x]) * 65535 / HVP_SAMPLE16_MAX);
                else
                    row[x * 3 + c] = from[x];
            }
        }
    }
    return raster;
}

} // namespace

int main(int argc, char **argv)
{
    // Accepts OUT alone, OUT WIDTH HEIGHT, then the fraction, then the bit-depth flag. Three
    // arguments are refused because a width needs a height.
    if (argc != 2 && argc != 4 && argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: nightphoto OUT [WIDTH HEIGHT [HIGHLIGHT_FRACTION [16]]]\n");
        return 2;
    }
    NightPhoto::Options options;
    if (argc >= 4) {
        // atoi gives 0 for text that is not a number, which then fails the 16-pixel check below.
        options.width = std::atoi(argv[2]);
        options.height = std::atoi(argv[3]);
    }
    if (argc >= 5)
        options.highlightFraction = std::atof(argv[4]);
    // Only an exact "16" as sixth argument selects 16-bit. Anything else writes 8-bit.
    options.sixteenBit = argc == 6 && std::strcmp(argv[5], "16") == 0;
    if (options.width < 16 || options.height < 16 || options.highlightFraction < 0 || options.highlightFraction > 0.5) {
        std::fprintf(stderr, "nightphoto: size at least 16 x 16, highlight fraction 0 to 0.5\n");
        return 2;
    }
    // Only HvImageFileError is caught and turned into exit code 1.
    try {
        const NightPhoto photo(options);
        HvImageFile::write(rasterOf(*photo.image()), argv[1]);
        // Reports the pixels whose brightest channel reaches 0.9, the measure the constructor uses
        // for highlightFraction.
        std::printf("%s: %d x %d, %lld highlight pixels at 0.9\n", argv[1], options.width, options.height,
                    static_cast<long long>(photo.countAtLeast(0.9)));
    } catch (const HvImageFileError &error) {
        std::fprintf(stderr, "nightphoto: %s\n", error.what());
        return 1;
    }
    return 0;
}
