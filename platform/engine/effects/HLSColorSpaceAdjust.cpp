// hvHLSColorSpaceAdjust: changes the colours around one hue in hue, lightness and saturation.
//   hueCenter       the hue to work on, degrees (0 red, 120 green, 240 blue; wraps)
//   hueSigma        how far around it, degrees, 1..180 (clamped): the standard deviation of a
//                   bell over hue (a triweight bell, which ends at three times this distance)
//   luminanceGain   -1..1: darker (to black at -1) or lighter (to white at 1)
//   saturationGain  -1..1: greyer (grey at -1) or more colourful (full at 1)
//   hueShift        degrees, -180..180: turns the selected hues
// Greys have no hue and stay as they are; muted colours change in proportion to their colour.
// Four pixels at a time: rows are scratch rows padded to whole vectors.

#include <cmath>

#include "Colour.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Parameters.h"
#include "RowLoop.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

// Saturation below which a colour counts as partly grey and is changed less.
constexpr float kGreyZone = 0.1f;
// A weight below which a pixel's change would not show in 16 bits.
constexpr float kUntouched = 1e-5f;

// Moves v (0..1) towards 1 for a positive gain, towards 0 for a negative one.
Float4 push(Float4 v, Float4 gain)
{
    return gain > 0.0f ? v + gain * (1.0f - v) : v * (1.0f + gain);
}

// The weight of four hues (turns) at `sigma` (turns) around `centre`: (1 - u^2)^3 for u the hue
// distance over three sigma. It has the Gaussian's spread and needs neither tables nor exp.
Float4 bell(Float4 hue, float centre, float sigma)
{
    const Float4 apart = abs4(hue - centre);
    const Float4 distance = min4(apart, 1.0f - apart);
    const Float4 u = distance * (1.0f / (3.0f * sigma));
    const Float4 t = max4(1.0f - u * u, Float4{});
    return t * t * t;
}

} // namespace

extern "C" int32_t hvHLSColorSpaceAdjust(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                         float hueCenter, float hueSigma, float luminanceGain, float saturationGain,
                                         float hueShift)
{
    return guarded("hvHLSColorSpaceAdjust", [&]() -> int32_t {
        if (const int32_t code = checkInput(input, "hvHLSColorSpaceAdjust input"); code != Ok)
            return code;
        const float turns = std::isfinite(hueCenter) ? hueCenter / 360.0f : 0.0f;
        const float centre = turns - std::floor(turns);
        const float sigma = clampParam(hueSigma, 1.0f, 180.0f, 20.0f) / 360.0f;
        const float lumGain = clampParam(luminanceGain, -1.0f, 1.0f, 0.0f);
        const float satGain = clampParam(saturationGain, -1.0f, 1.0f, 0.0f);
        const float shift = clampParam(hueShift, -180.0f, 180.0f, 0.0f) / 360.0f;
        EffectOutput out(output, {input});
        if (const int32_t code = out.prepare(input, layoutLike(HVP_LAYOUT_RGB8, input)); code != Ok)
            return code;
        Progress p(progress);
        const bool done = forEachRow(p, input->width, input->height, 3, [&](int64_t y, RowScratch &s) {
            float *const rgb[3] = {s.row(0), s.row(1), s.row(2)};
            loadRgbRow(input, y, rgb);
            for (uint32_t x = 0; x < input->width; x += 4) {
                Hls4 c = rgbToHls(loadFloat4(rgb[0] + x), loadFloat4(rgb[1] + x), loadFloat4(rgb[2] + x));
                const Float4 w = bell(c.h, centre, sigma) * min4(c.s * (1.0f / kGreyZone), Float4{} + 1.0f);
                // Most pixels are far from the chosen hue: they keep their colour as loaded.
                if (w[0] < kUntouched && w[1] < kUntouched && w[2] < kUntouched && w[3] < kUntouched)
                    continue;
                c.l = push(c.l, w * lumGain);
                c.s = push(c.s, w * satGain);
                c.h += w * shift;
                Float4 r, g, b;
                hlsToRgb(c, r, g, b);
                storeFloat4(rgb[0] + x, r);
                storeFloat4(rgb[1] + x, g);
                storeFloat4(rgb[2] + x, b);
            }
            storeRgbRow(out.get(), y, rgb);
        });
        return out.finish(done);
    });
}
