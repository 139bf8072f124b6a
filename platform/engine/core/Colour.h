#ifndef HV_ENGINE_COLOUR_H
#define HV_ENGINE_COLOUR_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Lanes.h"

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

// The fully saturated colour of a hue (turns, -1..2): the triangular channel profiles.
inline void pureHue(Lanes hue, Lanes &r, Lanes &g, Lanes &b)
{
    Lanes h6 = hue * 6.0f;
    h6 = h6 < 0.0f ? h6 + 6.0f : h6;
    h6 = h6 >= 6.0f ? h6 - 6.0f : h6;
    r = clampOf(absOf(h6 - 3.0f) - 1.0f, 0.0f, 1.0f);
    g = clampOf(2.0f - absOf(h6 - 2.0f), 0.0f, 1.0f);
    b = clampOf(2.0f - absOf(h6 - 4.0f), 0.0f, 1.0f);
}

// The fully saturated colour of one hue, in turns.
inline Rgb pureHue(float hue)
{
    Lanes r, g, b;
    pureHue(broadcast(hue - std::floor(hue)), r, g, b);
    return {r[0], g[0], b[0]};
}

float srgbToLinear(float v);
float linearToSrgb(float v);

// Per-channel gains in linear light that turn a daylight-neutral scene into one lit by a
// black body of `kelvin`: below 6500 K warmer, above cooler. Scaled to keep luminance.
Rgb temperatureGains(double kelvin);

// Scales each pixel's difference from its grey: by `factor` (0 grey, 1 unchanged), and by up to
// `boost` more (or less, when negative) where the colour is muted. Values run 0..top.
inline void saturate(Lanes &r, Lanes &g, Lanes &b, float factor, float boost, float top = 1.0f)
{
    const Lanes grey = kLumaR * r + kLumaG * g + kLumaB * b;
    const Lanes muted = maxOf(1.0f - (maxOf(maxOf(r, g), b) - minOf(minOf(r, g), b)) * (1.0f / top), Lanes{});
    const Lanes k = factor * maxOf(1.0f + boost * muted, Lanes{});
    r = grey + (r - grey) * k;
    g = grey + (g - grey) * k;
    b = grey + (b - grey) * k;
}

// saturate() along rows of n floats with room for whole vectors past n (scratch rows have it).
void saturateRow(float *r, float *g, float *b, uint32_t n, float factor, float boost);

// Gains scaled so that a grey keeps its luminance.
Rgb luminanceNeutral(const Rgb &gains);

} // namespace hvengine

#endif
