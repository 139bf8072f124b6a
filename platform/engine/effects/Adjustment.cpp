// hvAdjustment: the global tone and colour adjustments of a photo.
//   linearBrightnessContrast  0: brightness and contrast as curves that keep black and white;
//                             other: brightness as an offset and contrast as a slope
//   brightness, contrast, shadow, highlight  -1..1, see ToneCurve
//   saturation       -1..1: -1 grey, 0 unchanged, 1 twice the colour
//   saturationBoost  -1..1: like saturation, but weighted towards the muted colours (vibrance)
//   tint             -1..1: green (negative) to magenta (positive)
//   castMagnitude    0..1: strength of a colour cast ...
//   castColor        ... of this hue, in degrees (0 red, 120 green, 240 blue)
// Out-of-range values are clamped. The result is colour in the input's precision.

#include <cmath>

#include "Parameters.h"
#include "ChannelTables.h"
#include "Colour.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "LaneRows.h"
#include "RowLoop.h"
#include "ToneCurve.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

// Channel gains of tint and cast, keeping a grey's luminance.
Rgb colourGains(float tint, float castMagnitude, float castColor)
{
    const float t = 0.25f * clampParam(tint, -1.0f, 1.0f, 0.0f);
    Rgb gains = {1.0f + t, 1.0f - t, 1.0f + t};
    const float m = 0.5f * clampParam(castMagnitude, 0.0f, 1.0f, 0.0f);
    const float hue = std::isfinite(castColor) ? castColor / 360.0f : 0.0f;
    const Rgb cast = pureHue(hue);
    const float castLuma = luminance(cast);
    for (int c = 0; c < 3; ++c)
        gains[c] *= 1.0f + m * (cast[c] - castLuma);
    return luminanceNeutral(gains);
}

// Row y of the output (the curves already applied, fresh in the cache) through the saturation,
// on the sample scale.
template <typename Isa, typename T>
void saturateRow(Isa isa, const HVPImage *output, int64_t y, float factor, float boost)
{
    const uint32_t n = output->width;
    T *rgb[3] = {rowOf<T>(output, 0, y), rowOf<T>(output, 1, y), rowOf<T>(output, 2, y)};
    for (uint32_t x = 0; x < n; x += kLaneCount) {
        Lanes r = loadSamples(isa, rgb[0], x, n);
        Lanes g = loadSamples(isa, rgb[1], x, n);
        Lanes b = loadSamples(isa, rgb[2], x, n);
        saturate(r, g, b, factor, boost, lanes::top<T>());
        storeSamples(isa, rgb[0], x, n, r);
        storeSamples(isa, rgb[1], x, n, g);
        storeSamples(isa, rgb[2], x, n, b);
    }
}

} // namespace

extern "C" int32_t hvAdjustment(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                int32_t linearBrightnessContrast, float brightness, float contrast, float shadow,
                                float highlight, float saturation, float saturationBoost, float tint,
                                float castMagnitude, float castColor)
{
    return guarded("hvAdjustment", [&]() -> int32_t {
        if (const int32_t code = checkInput(input, "hvAdjustment input"); code != Ok)
            return code;
        const ToneCurve curve(linearBrightnessContrast != 0, brightness, contrast, shadow, highlight);
        const Rgb gains = colourGains(tint, castMagnitude, castColor);
        const ChannelTables tables(input, [&](int c, float v) { return curve(v) * gains[c]; });
        const float factor = 1.0f + clampParam(saturation, -1.0f, 1.0f, 0.0f);
        const float boost = clampParam(saturationBoost, -1.0f, 1.0f, 0.0f);
        const bool keepsSaturation = factor == 1.0f && boost == 0.0f;

        EffectOutput out(output, {input});
        if (const int32_t code = out.prepare(input, layoutLike(HVP_LAYOUT_RGB8, input)); code != Ok)
            return code;
        Progress p(progress);
        const bool done = forEachKernelRow(p, input, [&](auto isa, auto tag, int64_t y) {
            // Curves by sample look-up first; the saturation then reworks the output row in place.
            tables.mapRgb(input, out.get(), y);
            if (!keepsSaturation)
                saturateRow<decltype(isa), decltype(tag)>(isa, out.get(), y, factor, boost);
        });
        return out.finish(done);
    });
}
