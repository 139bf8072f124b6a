// hvHLSColorSpaceAdjust: changes the colours around one hue in hue, lightness and saturation.
//   hueCenter       the hue to work on, degrees (0 red, 120 green, 240 blue; wraps)
//   hueSigma        how far around it, degrees, 1..180 (clamped): the standard deviation of a
//                   bell over hue (a triweight bell, which ends at three times this distance)
//   luminanceGain   -1..1: darker (to black at -1) or lighter (to white at 1)
//   saturationGain  -1..1: greyer (grey at -1) or more colourful (full at 1)
//   hueShift        degrees, -180..180: turns the selected hues
// Greys have no hue and stay as they are; muted colours change in proportion to their colour.

#include <cmath>

#include "Colour.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "LaneRows.h"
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
Lanes push(Lanes v, Lanes gain)
{
    return gain > 0.0f ? v + gain * (1.0f - v) : v * (1.0f + gain);
}

// The weight of eight hues (turns) at `sigma` (turns) around `centre`: (1 - u^2)^3 for u the hue
// distance over three sigma. It has the Gaussian's spread and needs neither tables nor exp.
Lanes bell(Lanes hue, float centre, float sigma)
{
    const Lanes apart = absOf(hue - centre);
    const Lanes distance = minOf(apart, 1.0f - apart);
    const Lanes u = distance * (1.0f / (3.0f * sigma));
    const Lanes t = maxOf(1.0f - u * u, Lanes{});
    return t * t * t;
}

struct HlsSettings {
    float centre;
    float sigma;
    float lumGain;
    float satGain;
    float shift;
};

// One row read, adjusted and written in one pass.
template <typename Isa, typename T>
void adjustRow(Isa isa, const HVPImage *input, const HVPImage *output, int64_t y, const HlsSettings k)
{
    const uint32_t n = input->width;
    const RgbRow<T> in(input, y);
    T *out[3] = {rowOf<T>(output, 0, y), rowOf<T>(output, 1, y), rowOf<T>(output, 2, y)};
    for (uint32_t x = 0; x < n; x += kLaneCount) {
        const Lanes r = loadLevels(isa, in.channel[0], x, n);
        const Lanes g = loadLevels(isa, in.channel[1], x, n);
        const Lanes b = loadLevels(isa, in.channel[2], x, n);
        HlsLanes c = rgbToHls(r, g, b);
        const Lanes w = bell(c.h, k.centre, k.sigma) * minOf(c.s * (1.0f / kGreyZone), broadcast(1.0f));
        c.l = push(c.l, w * k.lumGain);
        c.s = push(c.s, w * k.satGain);
        c.h += w * k.shift;
        Lanes r2, g2, b2;
        hlsToRgb(c, r2, g2, b2);
        // Pixels far from the chosen hue keep their colour exactly as read.
        const auto kept = w < kUntouched;
        storeLevels(isa, out[0], x, n, kept ? r : r2);
        storeLevels(isa, out[1], x, n, kept ? g : g2);
        storeLevels(isa, out[2], x, n, kept ? b : b2);
    }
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
        const HlsSettings settings{centre, sigma, clampParam(luminanceGain, -1.0f, 1.0f, 0.0f),
                                   clampParam(saturationGain, -1.0f, 1.0f, 0.0f),
                                   clampParam(hueShift, -180.0f, 180.0f, 0.0f) / 360.0f};
        EffectOutput out(output, {input});
        if (const int32_t code = out.prepare(input, layoutLike(HVP_LAYOUT_RGB8, input)); code != Ok)
            return code;
        Progress p(progress);
        const bool done = forEachKernelRow(p, input, [&](auto isa, auto tag, int64_t y) {
            adjustRow<decltype(isa), decltype(tag)>(isa, input, out.get(), y, settings);
        });
        return out.finish(done);
    });
}
