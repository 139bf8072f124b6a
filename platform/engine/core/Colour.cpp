/*
 * Converts values between the sRGB encoding and linear light, runs saturate() over whole rows, and
 * derives white-balance gains for a colour temperature. temperatureGains takes the black body's
 * colour at the target and at 6500 K from the Planckian fits, divides one by the other channel by
 * channel, and rescales the ratio through luminanceNeutral so a grey keeps its luminance.
 */
#include "Colour.h"

#include "Select.h"

namespace hvengine {

float srgbToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    return std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb(float v)
{
    if (v <= 0.0031308f)
        return 12.92f * v;
    return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

namespace {

// Chromaticity of the Planckian locus (cubic fits, valid 1667 K to 25000 K).
void planckianXy(double t, double &x, double &y)
{
    const double t1 = 1e3 / t;
    const double t2 = t1 * t1;
    const double t3 = t2 * t1;
    if (t < 4000.0)
        x = -0.2661239 * t3 - 0.2343589 * t2 + 0.8776956 * t1 + 0.179910;
    else
        x = -3.0258469 * t3 + 2.1070379 * t2 + 0.2226347 * t1 + 0.240390;
    const double x2 = x * x;
    const double x3 = x2 * x;
    if (t < 2222.0)
        y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
    else if (t < 4000.0)
        y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    else
        y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
}

// Linear sRGB of the black body's colour at unit luminance.
Rgb blackBody(double kelvin)
{
    double x = 0.0;
    double y = 0.0;
    planckianXy(std::clamp(kelvin, 1667.0, 25000.0), x, y);
    // With luminance Y fixed at 1, X = x/y and Z = (1 - x - y)/y; the matrix below maps that XYZ
    // to linear sRGB.
    const double bigX = x / y;
    const double bigZ = (1.0 - x - y) / y;
    return {float(3.2404542 * bigX - 1.5371385 - 0.4985314 * bigZ),
            float(-0.9692660 * bigX + 1.8760108 + 0.0415560 * bigZ),
            float(0.0556434 * bigX - 0.2040259 + 1.0572252 * bigZ)};
}

} // namespace

void saturateRow(float *r, float *g, float *b, uint32_t n, float factor, float boost)
{
    float *const rows[3] = {r, g, b};
    // Works in whole vectors, so the last step reads and writes up to kLaneCount - 1 floats past
    // n.
    for (uint32_t x = 0; x < n; x += kLaneCount) {
        Lanes v[3];
        for (int c = 0; c < 3; ++c)
            std::memcpy(&v[c], rows[c] + x, sizeof(Lanes));
        saturate(v[0], v[1], v[2], factor, boost);
        for (int c = 0; c < 3; ++c)
            std::memcpy(rows[c] + x, &v[c], sizeof(Lanes));
    }
}

Rgb luminanceNeutral(const Rgb &gains)
{
    const float y = luminance(gains);
    // The negated test also catches NaN. Gains {2, 1, 1} have luminance 1.2126 and become about
    // {1.649, 0.825, 0.825}, whose luminance is 1.
    if (!(y > 0.0f))
        return {1.0f, 1.0f, 1.0f};
    return {gains[0] / y, gains[1] / y, gains[2] / y};
}

Rgb temperatureGains(double kelvin)
{
    const Rgb target = blackBody(kelvin);
    const Rgb daylight = blackBody(6500.0);
    Rgb gains;
    for (int c = 0; c < 3; ++c)
        gains[c] = std::max(0.0f, target[c] / daylight[c]);
    return luminanceNeutral(gains);
}

} // namespace hvengine
