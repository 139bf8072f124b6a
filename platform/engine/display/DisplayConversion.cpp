/*
 * Converts a planar record into the caller's BGRA display buffer for the exported
 * hvHVPImage2QImage. run calls check first, then splits the rows over parallelFor. Records that
 * are not colour go through convertMask, and colour ones through convertColour with a transform
 * from the shared ColourTransformCache. A null transform, from absent or equal profiles, makes
 * convertColour copy samples straight across, reducing depth and swapping channel order.
 */
#include "DisplayConversion.h"

#include <lcms2.h>
#include <vector>

#include "ColourTransformCache.h"
#include "EngineStatus.h"
#include "ImageRecord.h"
#include "Progress.h"
#include "Samples.h"
#include "hviglint10.h"

namespace hvengine {

namespace {

inline uint8_t to8(uint8_t v) { return v; }
// 16-bit samples are clamped to HVP_SAMPLE16_MAX and scaled from 0..32767 to 0..255 with rounding,
// so 16384 gives (16384 * 255 + 16383) / 32767 = 128.
inline uint8_t to8(uint16_t v) { return uint8_t((uint32_t(std::min<uint16_t>(v, HVP_SAMPLE16_MAX)) * 255 + 16383) / 32767); }

// Little CMS reads 16-bit samples on the full 0..65535 scale.
inline uint16_t toFull16(uint16_t v)
{
    // Same rounding scale-up, so 32767 gives 65535 and 16384 gives exactly 32769.
    return uint16_t((uint32_t(std::min<uint16_t>(v, HVP_SAMPLE16_MAX)) * 65535 + 16383) / 32767);
}

} // namespace

int32_t DisplayConversion::check(const HVPImage *source, const HVQtImage *destination)
{
    const int32_t code = checkInput(source, "hvHVPImage2QImage: source");
    if (code != Ok)
        return code;
    if (!destination || !destination->bits)
        return fail(BadArgument, "hvHVPImage2QImage: no destination buffer");
    // The writers below assume four bytes a pixel in B, G, R, A order, so any other layout is
    // refused.
    if (destination->type != HVP_LAYOUT_BGRA32)
        return fail(BadArgument, "hvHVPImage2QImage: destination layout %d is not %d", destination->type,
                    HVP_LAYOUT_BGRA32);
    // Compared in 64 bits because the record's sizes are unsigned and the buffer's are signed.
    if (int64_t(destination->width) != int64_t(source->width) ||
        int64_t(destination->height) != int64_t(source->height))
        return fail(BadArgument, "hvHVPImage2QImage: destination is %dx%d, source %ux%u", destination->width,
                    destination->height, source->width, source->height);
    if (int64_t(destination->bytesPerLine) < int64_t(destination->width) * 4)
        return fail(BadArgument, "hvHVPImage2QImage: %d bytes per line are too few for %d pixels",
                    destination->bytesPerLine, destination->width);
    return Ok;
}

void DisplayConversion::convertMask(const HVPImage *source, HVQtImage *destination, int64_t first, int64_t last)
{
    // withSamples hands the lambda a tag of the record's sample type, so one body serves both
    // 8-bit and 16-bit records.
    withSamples(source, [&](auto tag) {
        using T = decltype(tag);
        for (int64_t y = first; y < last; ++y) {
            const T *in = rowOf<T>(source, 0, y);
            uint8_t *out = destination->bits + y * destination->bytesPerLine;
            for (uint32_t x = 0; x < source->width; ++x) {
                const uint8_t v = to8(in[x]);
                // The single plane fills blue, green and red equally, so the mask shows as grey.
                out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = v;
                out[4 * x + 3] = 255;
            }
        }
    });
}

void DisplayConversion::convertColour(const HVPImage *source, void *transform, HVQtImage *destination,
                                      int64_t first, int64_t last)
{
    const uint32_t width = source->width;
    withSamples(source, [&](auto tag) {
        using T = decltype(tag);
        // The interleaved buffer is needed only for the transform, which reads R, G, B triples
        // rather than planes. There is one per chunk of rows, so threads never share it.
        std::vector<T> rgb(transform ? size_t(width) * 3 : 0);
        for (int64_t y = first; y < last; ++y) {
            const T *r = rowOf<T>(source, 0, y);
            const T *g = rowOf<T>(source, 1, y);
            const T *b = rowOf<T>(source, 2, y);
            uint8_t *out = destination->bits + y * destination->bytesPerLine;
            if (!transform) {
                for (uint32_t x = 0; x < width; ++x) {
                    // Without a transform the three planes are written in memory order B, G, R.
                    out[4 * x] = to8(b[x]);
                    out[4 * x + 1] = to8(g[x]);
                    out[4 * x + 2] = to8(r[x]);
                    out[4 * x + 3] = 255;
                }
                continue;
            }
            for (uint32_t x = 0; x < width; ++x) {
                if constexpr (sizeof(T) == 2) {
                    // Widened to the full scale Little CMS expects for TYPE_RGB_16.
                    rgb[3 * x] = toFull16(r[x]);
                    rgb[3 * x + 1] = toFull16(g[x]);
                    rgb[3 * x + 2] = toFull16(b[x]);
                } else {
                    rgb[3 * x] = r[x];
                    rgb[3 * x + 1] = g[x];
                    rgb[3 * x + 2] = b[x];
                }
            }
            cmsDoTransform(transform, rgb.data(), out, width);
            // Alpha is set after the transform, so each pixel ends opaque whatever the transform
            // left in that byte.
            for (uint32_t x = 0; x < width; ++x)
                out[4 * x + 3] = 255;
        }
    });
}

int32_t DisplayConversion::run(const HVColorProfiles *profiles, const HVPImage *source, HVQtImage *destination)
{
    const int32_t code = check(source, destination);
    if (code != Ok)
        return code;
    Progress quiet(nullptr);
    if (!isColour(source->type)) {
        parallelFor(quiet, source->height,
                    [&](int64_t first, int64_t last) { convertMask(source, destination, first, last); });
        return Ok;
    }
    const auto input = is16Bit(source) ? ColourTransformCache::Input::Rgb16 : ColourTransformCache::Input::Rgb8;
    // With no profile block no transform is requested, and colour samples are copied as they are.
    const std::shared_ptr<void> transform =
        profiles ? ColourTransformCache::instance().transform(profiles->sourceProfile, profiles->sourceLength,
                                                              profiles->monitorProfile, profiles->monitorLength,
                                                              input)
                 : nullptr;
    parallelFor(quiet, source->height, [&](int64_t first, int64_t last) {
        convertColour(source, transform.get(), destination, first, last);
    });
    return Ok;
}

} // namespace hvengine

extern "C" HVIGLINT10_API int32_t hvHVPImage2QImage(const HVColorProfiles *profiles, const HVPImage *source,
                                                    HVQtImage *destination)
{
    return hvengine::guarded("hvHVPImage2QImage",
                             [&] { return hvengine::DisplayConversion::run(profiles, source, destination); });
}
