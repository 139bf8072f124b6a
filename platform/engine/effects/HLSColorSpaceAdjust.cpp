// hvHLSColorSpaceAdjust: changes the colours around one hue in hue, lightness and saturation.
//   hueCenter       the hue to work on, degrees (0 red, 120 green, 240 blue; wraps)
//   hueSigma        how far around it, degrees, 1..180 (clamped): the standard deviation of a
//                   bell over hue (a triweight bell, which ends at three times this distance)
//   luminanceGain   -1..1: darker (to black at -1) or lighter (to white at 1)
//   saturationGain  -1..1: greyer (grey at -1) or more colourful (full at 1)
//   hueShift        degrees, -180..180: turns the selected hues
// Greys have no hue and stay as they are; muted colours change in proportion to their colour.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "LaneRows.h"
#include "Parameters.h"
#include "RgbStore.h"
#include "RowLoop.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

// Saturation below which a colour counts as partly grey and is changed less.
constexpr float kGreyZone = 0.1f;
// A weight below which a pixel's change would not show in 16 bits.
constexpr float kUntouched = 1e-5f;

// Keeps greys, which have no chroma, from dividing by zero; far below any real chroma.
constexpr float kNoChroma = 1e-30f;

// push(v, w * gain) = v + w * (a + b * v) for v on a scale of 0..top: towards top for a positive
// gain (v + w g (top - v)), towards 0 for a negative one (v (1 + w g)). The weight w is never
// negative, so the gain's sign alone picks the side, once for the whole image.
struct Push {
    float a;
    float b;

    Push(float gain, float top) : a(gain > 0.0f ? gain * top : 0.0f), b(-std::fabs(gain)) {}

    Lanes operator()(Lanes v, Lanes w) const { return v + w * (a + b * v); }
};

struct HlsSettings {
    float centre; // sixths of a turn, 0..6
    float reach;  // 1 over three sigma, in sixths
    float lightnessGain;
    float saturationGain;
    float shift; // sixths of a turn
};

// Pixels a row is worked in at a time: the parts of each pixel's colour wait in the
// stack for the second step, well within the first-level cache.
constexpr uint32_t kRun = 512;

// What the first step leaves for the second about a run of pixels: lightness, saturation,
// weight and, to turn the hue, the hue; to keep it, the smallest channel and 1 / chroma.
struct HlsRun {
    float lightness[kRun];
    float saturation[kRun];
    float weight[kRun];
    float hue[kRun];
    float lowest[kRun];
    float perChroma[kRun];
    bool touched[kRun / kLaneCount];
};

// The hexcone's parts straight from the channels of pixels x0 .. x1: lightness from the largest
// and smallest, saturation and hue from one reciprocal, and the weight of the change.
template <bool Turn, typename Isa, typename T>
void measureRun(Isa isa, const T *const in[3], uint32_t x0, uint32_t x1, uint32_t n, const HlsSettings &k,
                HlsRun &run)
{
    constexpr float top = lanes::top<T>();
    const Lanes none{}, one = broadcast(1.0f), turn = broadcast(6.0f);
    for (uint32_t x = x0; x < x1; x += kLaneCount) {
        const uint32_t i = x - x0;
        const Lanes r = loadSamples(isa, in[0], x, n);
        const Lanes g = loadSamples(isa, in[1], x, n);
        const Lanes b = loadSamples(isa, in[2], x, n);
        const Lanes hi = maxOf(isa, maxOf(isa, r, g), b);
        const Lanes lo = minOf(isa, minOf(isa, r, g), b);
        const Lanes chroma = hi - lo;
        const Lanes sum = hi + lo;
        // 2 min(l, top - l): 0 only at black and white, which have no chroma either.
        const Lanes span = minOf(isa, sum, 2.0f * top - sum);
        const Lanes q = 1.0f / (chroma * span + kNoChroma);
        const Lanes s = chroma * chroma * q;
        const Lanes perChroma = span * q;
        // Hue in sixths, -1..5.
        const Lanes hue = hi == r ? (g - b) * perChroma : hi == g ? 2.0f + (b - r) * perChroma : 4.0f + (r - g) * perChroma;
        // A triweight bell over hue: (1 - u^2)^3, u the distance round the circle from the
        // centre over three sigma. Only u's square counts, so 6 - apart needs no sign when a
        // hue below 0 lies more than a turn from the centre.
        const Lanes apart = absOf(hue - k.centre);
        const Lanes u = minOf(isa, apart, turn - apart) * k.reach;
        const Lanes t = maxOf(isa, 1.0f - u * u, none);
        const Lanes w = t * t * (t * minOf(isa, s * (1.0f / kGreyZone), one));
        run.touched[i / kLaneCount] = !noneOf(isa, w >= kUntouched);
        storeFloats(run.lightness + i, 0.5f * sum);
        storeFloats(run.saturation + i, s);
        storeFloats(run.weight + i, w);
        if (Turn) {
            storeFloats(run.hue + i, hue);
        } else {
            storeFloats(run.lowest + i, lo);
            storeFloats(run.perChroma + i, perChroma);
        }
    }
}

// One row read, adjusted and written, on the sample scale, a run of pixels at a time in two
// steps: the parts and weights first, then the colours. Each step's chain of dependent
// operations is half the whole one's, so the processor keeps more pixels under way. A colour
// keeps its hue unless `Turn`, and is then rebuilt from lightness, saturation and its new hue.
// Runs of eight pixels far from the chosen hue are copied as read.
template <bool Turn, typename Isa, typename T>
void adjustRow(Isa isa, const HVPImage *input, const HVPImage *output, int64_t y, const HlsSettings &k)
{
    constexpr float top = lanes::top<T>();
    const Push lightness(k.lightnessGain, top);
    const Push saturation(k.saturationGain, 1.0f);
    const Lanes none{}, one = broadcast(1.0f), turn = broadcast(6.0f);
    const uint32_t n = input->width;
    const RgbRow<T> rows(input, y);
    const T *const *in = rows.channel;
    T *out[3] = {rowOf<T>(output, 0, y), rowOf<T>(output, 1, y), rowOf<T>(output, 2, y)};
    HlsRun run;
    for (uint32_t x0 = 0; x0 < n; x0 += kRun) {
        const uint32_t x1 = std::min(n, x0 + kRun);
        measureRun<Turn>(isa, in, x0, x1, n, k, run);
        for (uint32_t x = x0; x < x1; x += kLaneCount) {
            const uint32_t i = x - x0;
            if (!run.touched[i / kLaneCount]) {
                // A whole vector's samples in one move; only a row's last few go one by one.
                const size_t bytes = (x + kLaneCount <= n ? kLaneCount : n - x) * sizeof(T);
                for (int c = 0; c < 3; ++c) {
                    if (bytes == kLaneCount * sizeof(T))
                        std::memcpy(out[c] + x, in[c] + x, kLaneCount * sizeof(T));
                    else
                        std::memcpy(out[c] + x, in[c] + x, bytes);
                }
                continue;
            }
            const Lanes w = loadFloats(run.weight + i);
            const Lanes l2 = lightness(loadFloats(run.lightness + i), w);
            const Lanes chroma2 = saturation(loadFloats(run.saturation + i), w) * (top - absOf(2.0f * l2 - top));
            const Lanes lo2 = l2 - 0.5f * chroma2;
            Lanes rgb[3];
            if (Turn) {
                // The new hue, -4..8 sixths, brought into 0..6, and the fully saturated colour of it.
                Lanes h = loadFloats(run.hue + i) + w * k.shift;
                h += Lanes(IntLanes(h < none) & IntLanes(turn));
                h -= Lanes(IntLanes(h >= turn) & IntLanes(turn));
                const Lanes pure[3] = {absOf(h - 3.0f) - 1.0f, 2.0f - absOf(h - 2.0f), 2.0f - absOf(h - 4.0f)};
                for (int c = 0; c < 3; ++c)
                    rgb[c] = lo2 + chroma2 * minOf(isa, maxOf(isa, pure[c], none), one);
            } else {
                // The same hue: each channel keeps its place between the smallest and the largest.
                const Lanes lo = loadFloats(run.lowest + i);
                const Lanes scale = chroma2 * loadFloats(run.perChroma + i);
                for (int c = 0; c < 3; ++c)
                    rgb[c] = lo2 + (loadSamples(isa, in[c], x, n) - lo) * scale;
            }
            storeRgbSamples(isa, out, x, n, rgb);
        }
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
        const float sigma = clampParam(hueSigma, 1.0f, 180.0f, 20.0f) / 60.0f;
        const HlsSettings settings{6.0f * (turns - std::floor(turns)), 1.0f / (3.0f * sigma),
                                   clampParam(luminanceGain, -1.0f, 1.0f, 0.0f),
                                   clampParam(saturationGain, -1.0f, 1.0f, 0.0f),
                                   clampParam(hueShift, -180.0f, 180.0f, 0.0f) / 60.0f};
        EffectOutput out(output, {input});
        if (const int32_t code = out.prepare(input, layoutLike(HVP_LAYOUT_RGB8, input)); code != Ok)
            return code;
        Progress p(progress);
        const bool turning = settings.shift != 0.0f;
        const bool done = forEachKernelRow(p, input, [&](auto isa, auto tag, int64_t y) {
            if (turning)
                adjustRow<true, decltype(isa), decltype(tag)>(isa, input, out.get(), y, settings);
            else
                adjustRow<false, decltype(isa), decltype(tag)>(isa, input, out.get(), y, settings);
        });
        return out.finish(done);
    });
}
