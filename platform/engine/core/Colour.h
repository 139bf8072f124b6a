#ifndef HV_ENGINE_COLOUR_H
#define HV_ENGINE_COLOUR_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace hvengine {

// Rec. 709 weights: our records carry sRGB-encoded samples.
constexpr float kLumaR = 0.2126f;
constexpr float kLumaG = 0.7152f;
constexpr float kLumaB = 0.0722f;

using Rgb = std::array<float, 3>;

inline float luminance(float r, float g, float b)
{
    return kLumaR * r + kLumaG * g + kLumaB * b;
}

inline float luminance(const Rgb &c)
{
    return luminance(c[0], c[1], c[2]);
}

// Four lanes of floats (a GCC/Clang vector): the colour-space conversions below run on four
// pixels at once, with selects instead of branches.
typedef float Float4 __attribute__((vector_size(16)));

// Four floats of a row; rows handed to vector loops have room for whole vectors.
inline Float4 loadFloat4(const float *p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeFloat4(float *p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

inline Float4 max4(Float4 a, Float4 b)
{
    return a > b ? a : b;
}

inline Float4 min4(Float4 a, Float4 b)
{
    return a < b ? a : b;
}

inline Float4 abs4(Float4 a)
{
    return a < 0.0f ? -a : a;
}

inline Float4 clamp4(Float4 a, float low, float high)
{
    const Float4 lo = Float4{} + low;
    const Float4 hi = Float4{} + high;
    return min4(max4(a, lo), hi);
}

// Hue, lightness and saturation of the double hexcone, four pixels at a time; hue in turns
// (0..1), the others 0..1. Greys get hue 0 and saturation 0.
struct Hls4 {
    Float4 h;
    Float4 l;
    Float4 s;
};

inline Hls4 rgbToHls(Float4 r, Float4 g, Float4 b)
{
    const Float4 hi = max4(max4(r, g), b);
    const Float4 lo = min4(min4(r, g), b);
    const Float4 d = hi - lo;
    const Float4 sum = hi + lo;
    Hls4 out;
    out.l = 0.5f * sum;
    const auto coloured = d > 1e-6f;
    // Denominators that are 0 only for greys, whose lanes are replaced below.
    const Float4 inverse = 1.0f / (coloured ? d : Float4{} + 1.0f);
    const Float4 span = out.l > 0.5f ? 2.0f - sum : sum;
    out.s = coloured ? d / (coloured ? span : Float4{} + 1.0f) : Float4{};
    const Float4 h = hi == r ? (g - b) * inverse : hi == g ? 2.0f + (b - r) * inverse : 4.0f + (r - g) * inverse;
    const Float4 turns = h * (1.0f / 6.0f);
    out.h = coloured ? (turns < 0.0f ? turns + 1.0f : turns) : Float4{};
    return out;
}

// The fully saturated colour of a hue (turns, -1..2): the triangular channel profiles.
inline void pureHue(Float4 hue, Float4 &r, Float4 &g, Float4 &b)
{
    Float4 h6 = hue * 6.0f;
    h6 = h6 < 0.0f ? h6 + 6.0f : h6;
    h6 = h6 >= 6.0f ? h6 - 6.0f : h6;
    r = clamp4(abs4(h6 - 3.0f) - 1.0f, 0.0f, 1.0f);
    g = clamp4(2.0f - abs4(h6 - 2.0f), 0.0f, 1.0f);
    b = clamp4(2.0f - abs4(h6 - 4.0f), 0.0f, 1.0f);
}

inline void hlsToRgb(const Hls4 &c, Float4 &r, Float4 &g, Float4 &b)
{
    const Float4 l = clamp4(c.l, 0.0f, 1.0f);
    const Float4 s = clamp4(c.s, 0.0f, 1.0f);
    const Float4 hi = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const Float4 lo = 2.0f * l - hi;
    pureHue(c.h, r, g, b);
    r = lo + (hi - lo) * r;
    g = lo + (hi - lo) * g;
    b = lo + (hi - lo) * b;
}

// The fully saturated colour of one hue, in turns.
inline Rgb pureHue(float hue)
{
    Float4 r, g, b;
    pureHue(Float4{} + (hue - std::floor(hue)), r, g, b);
    return {r[0], g[0], b[0]};
}

float srgbToLinear(float v);
float linearToSrgb(float v);

// Per-channel gains in linear light that turn a daylight-neutral scene into one lit by a
// black body of `kelvin`: below 6500 K warmer, above cooler. Scaled to keep luminance.
Rgb temperatureGains(double kelvin);

// Scales each pixel's difference from its grey along a row: by `factor` (0 grey, 1 unchanged), and
// by up to `boost` more (or less, when negative) where the colour is muted.
void saturateRow(float *r, float *g, float *b, uint32_t n, float factor, float boost);

// Gains scaled so that a grey keeps its luminance.
Rgb luminanceNeutral(const Rgb &gains);

} // namespace hvengine

#endif
