#ifndef HV_ENGINE_COLOUR_H
#define HV_ENGINE_COLOUR_H

#include <algorithm>
#include <array>
#include <cmath>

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

// Hue, lightness and saturation of the double hexcone; hue in turns (0..1), the others 0..1.
struct Hls {
    float h = 0.0f;
    float l = 0.0f;
    float s = 0.0f;
};

inline Hls rgbToHls(float r, float g, float b)
{
    const float hi = std::max(r, std::max(g, b));
    const float lo = std::min(r, std::min(g, b));
    Hls out;
    out.l = 0.5f * (hi + lo);
    const float d = hi - lo;
    if (!(d > 1e-6f))
        return out;
    const float sum = hi + lo;
    out.s = out.l > 0.5f ? d / (2.0f - sum) : d / sum;
    float h;
    if (hi == r)
        h = (g - b) / d;
    else if (hi == g)
        h = 2.0f + (b - r) / d;
    else
        h = 4.0f + (r - g) / d;
    h *= 1.0f / 6.0f;
    out.h = h < 0.0f ? h + 1.0f : h;
    return out;
}

// The fully saturated colour of a hue (turns): the triangular channel profiles of the hexcone.
inline Rgb pureHue(float hue)
{
    const float h6 = (hue - std::floor(hue)) * 6.0f;
    return {std::clamp(std::fabs(h6 - 3.0f) - 1.0f, 0.0f, 1.0f), std::clamp(2.0f - std::fabs(h6 - 2.0f), 0.0f, 1.0f),
            std::clamp(2.0f - std::fabs(h6 - 4.0f), 0.0f, 1.0f)};
}

inline Rgb hlsToRgb(const Hls &c)
{
    const float l = std::clamp(c.l, 0.0f, 1.0f);
    const float s = std::clamp(c.s, 0.0f, 1.0f);
    const float hi = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float lo = 2.0f * l - hi;
    const Rgb p = pureHue(c.h);
    return {lo + (hi - lo) * p[0], lo + (hi - lo) * p[1], lo + (hi - lo) * p[2]};
}

// Shortest distance between two hues, in turns (0..0.5).
inline float hueDistance(float a, float b)
{
    const float d = std::fabs(a - b);
    const float wrapped = d - std::floor(d);
    return std::min(wrapped, 1.0f - wrapped);
}

float srgbToLinear(float v);
float linearToSrgb(float v);

// Per-channel gains in linear light that turn a daylight-neutral scene into one lit by a
// black body of `kelvin`: below 6500 K warmer, above cooler. Scaled to keep luminance.
Rgb temperatureGains(double kelvin);

// Gains scaled so that a grey keeps its luminance.
Rgb luminanceNeutral(const Rgb &gains);

} // namespace hvengine

#endif
