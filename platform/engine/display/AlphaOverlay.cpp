/*
 * Draws a trimap onto a BGRA view rectangle in place, for the exported hvShowImageAlpha. run
 * checks the arguments, then walks the rectangle row by row. It pairs each four-byte view pixel
 * with the trimap byte in the same column and hands both to tint or mask, depending on the mode.
 * The alpha byte is never written.
 */
#include "AlphaOverlay.h"

#include <algorithm>

#include "EngineStatus.h"
#include "hviglint10.h"

namespace hvengine {

namespace {
// Tints in memory order B, G, R, mixed 3/8 into the view so the photo stays readable.
constexpr uint8_t kKeepTint[3] = {40, 200, 40};
constexpr uint8_t kCutTint[3] = {40, 40, 220};
constexpr uint8_t kComputeTint[3] = {230, 90, 60};
} // namespace

void AlphaOverlay::tint(uint8_t *px, uint8_t value, Levels levels)
{
    // Only exact matches count as keep or cut; every other value gets the compute tint, and when
    // keep equals cut that value is tinted as keep.
    const uint8_t *t = value == levels.keep ? kKeepTint : value == levels.cut ? kCutTint : kComputeTint;
    for (int c = 0; c < 3; ++c)
        px[c] = uint8_t((px[c] * 5 + t[c] * 3 + 4) / 8);
}

void AlphaOverlay::mask(uint8_t *px, uint8_t value, Levels levels, const uint8_t *background)
{
    // The weight ramps linearly from the cut level to the keep level, so with cut 0 and keep 255 a
    // value of 128 gives a = 128. Values past either level clamp to 0 or 255, and a keep level
    // below the cut level turns the ramp around.
    int a; // view weight, 0..255
    if (levels.keep == levels.cut)
        a = value == levels.keep ? 255 : 0;
    else
        a = std::clamp((int(value) - levels.cut) * 255 / (int(levels.keep) - levels.cut), 0, 255);
    // background holds red, green, blue; the view is blue, green, red.
    for (int c = 0; c < 3; ++c)
        px[c] = uint8_t((px[c] * a + background[2 - c] * (255 - a) + 127) / 255);
}

int32_t AlphaOverlay::run(uint8_t *view, int32_t viewBytesPerLine, int32_t width, int32_t height,
                          const uint8_t *trimap, int32_t trimapBytesPerLine, Levels levels, int32_t mode,
                          const uint8_t *background)
{
    if (!view || !trimap)
        return fail(BadArgument, "hvShowImageAlpha: no view or trimap pixels");
    if (mode != TrimapTint && mode != MaskedOverBackground)
        return fail(BadArgument, "hvShowImageAlpha: mode %d (1 or 5 supported)", mode);
    if (mode == MaskedOverBackground && !background)
        return fail(BadArgument, "hvShowImageAlpha: mode 5 needs a background colour");
    // Strides are compared in 64 bits so width * 4 cannot overflow, and each row below is
    // addressed with a 64-bit offset for the same reason.
    if (width < 0 || height < 0 || int64_t(viewBytesPerLine) < int64_t(width) * 4 || trimapBytesPerLine < width)
        return fail(BadArgument, "hvShowImageAlpha: rectangle %dx%d does not fit the bytes per line", width, height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *row = view + int64_t(y) * viewBytesPerLine;
        const uint8_t *t = trimap + int64_t(y) * trimapBytesPerLine;
        for (int32_t x = 0; x < width; ++x) {
            if (mode == TrimapTint)
                tint(row + 4 * x, t[x], levels);
            else
                mask(row + 4 * x, t[x], levels, background);
        }
    }
    return Ok;
}

} // namespace hvengine

extern "C" HVIGLINT10_API int32_t hvShowImageAlpha(uint8_t *view, int32_t viewBytesPerLine, int32_t width,
                                                   int32_t height, const uint8_t *trimap, int32_t trimapBytesPerLine,
                                                   uint8_t keepLevel, uint8_t cutLevel, int32_t mode,
                                                   const uint8_t *background)
{
    using namespace hvengine;
    return guarded("hvShowImageAlpha", [&] {
        return AlphaOverlay::run(view, viewBytesPerLine, width, height, trimap, trimapBytesPerLine,
                                 AlphaOverlay::Levels{keepLevel, cutLevel}, mode, background);
    });
}
