/*
 * Turns the caller's raw star-filter parameters into values ready for drawing. parse rejects
 * non-finite numbers and out-of-range star types, output types or point counts, then clamps the
 * rest and derives the ray list, the taper profile, the rainbow wavelength, the glow and ring
 * sizes and the reaches that bound each light's effect. Lengths scale with the whole image's
 * diagonal, so a region at any decimation sees the same stars. tint is applied later to each
 * light's colour, using the saturation and temperature parse stored.
 */
#include "StarFilterSettings.h"

#include <algorithm>
#include <cmath>

#include "EngineStatus.h"

namespace hvengine {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Brightness of a ray, a glow and a ring from one unit of highlight energy at intensity 1.
constexpr double kRayGain = 0.35;
constexpr double kGlowGain = 0.012;
constexpr double kRingGain = 0.02;

// Widens to double before clamping, so the bounds compare against the float's exact value.
double clamped(float v, double lo, double hi) { return std::clamp(double(v), lo, hi); }
} // namespace

bool StarFilterSettings::parse(const StarFilterParameters &p, const RegionGeometry &geometry)
{
    // Only these float fields are checked for finiteness; the integer fields get their own range
    // checks below.
    const float values[] = {p.threshold, p.intensity, p.length, p.angle, p.sharpness, p.saturation, p.hue,
                            p.rainbowIntensity, p.rainbowFrequency, p.secondIntensity, p.softFlareIntensity,
                            p.ringFlareIntensity};
    for (float v : values)
        if (!std::isfinite(v)) {
            m_failure = fail(BadArgument, "hvStarFilter: a parameter is not a number");
            return false;
        }
    if (p.starType < Traditional || p.starType > Soft) {
        m_failure = fail(BadArgument, "hvStarFilter: star type %d (0 to 2)", p.starType);
        return false;
    }
    if (p.outputType < Combined || p.outputType > Highlights) {
        m_failure = fail(BadArgument, "hvStarFilter: output type %d (0 to 2)", p.outputType);
        return false;
    }
    // Zero points is allowed: the ray loop then adds nothing, leaving only glow and ring.
    if (p.points < 0 || p.points > 32) {
        m_failure = fail(BadArgument, "hvStarFilter: %d points (0 to 32)", p.points);
        return false;
    }
    m_starType = StarType(p.starType);
    m_outputType = OutputType(p.outputType);
    m_threshold = clamped(p.threshold, 0.0, 1.0);
    m_saturation = clamped(p.saturation, -1.0, 1.0);
    m_temperature = clamped(p.hue, -1.0, 1.0);

    // For example, a 4000x3000 whole image has a 5000-pixel diagonal, so length 0.2 makes
    // 1000-pixel rays.
    const double diagonal = std::hypot(geometry.wholeWidth, geometry.wholeHeight);
    const double length = clamped(p.length, 0.0, 1.0) * diagonal;
    const double intensity = clamped(p.intensity, 0.0, 4.0);
    const double sharpness = clamped(p.sharpness, 0.0, 1.0);

    // A ray's profile is the sum of three straight tapers of decreasing length: a long faint
    // tail and brighter, shorter ones near the core. Sharpness moves light towards the core.
    static const double kTapers[3][3] = {{1.0, 0.35, 0.1}, {1.0, 0.25, 0.06}, {1.0, 0.5, 0.2}};
    std::copy(kTapers[m_starType], kTapers[m_starType] + 3, m_taperLengths);
    // Traditional at sharpness 0 gives weights {1, 0, 0}, only the full-length taper; at sharpness
    // 1 it gives {0.3, 0.8, 1.5}. Sparkle ignores sharpness for the two shorter tapers.
    m_taperWeights[0] = m_starType == Sparkle ? 0.35 * (1.0 - 0.5 * sharpness) : 1.0 - 0.7 * sharpness;
    m_taperWeights[1] = m_starType == Sparkle ? 0.8 : 0.8 * sharpness;
    m_taperWeights[2] = m_starType == Sparkle ? 2.0 : 1.5 * sharpness;
    m_sideWeight = m_starType == Soft ? 0.5 : 0.0;

    // Cleared so a repeated parse does not add to an earlier call's rays.
    m_rays.clear();
    const double first = double(p.angle) * kPi / 180.0;
    // For soft stars this divides by 2, the centre line plus two side lines at sideWeight 0.5.
    const double amplitude = kRayGain * intensity / (m_starType == Soft ? 1.0 + 2.0 * m_sideWeight : 1.0);
    const double second = clamped(p.secondIntensity, 0.0, 1.0);
    if (length > 0 && amplitude > 0) {
        for (int k = 0; k < p.points; ++k) {
            const double step = 2.0 * kPi / p.points;
            // Only an even count alternates cleanly around the circle; with an odd count the last
            // and first rays would both be long.
            const bool shortRay = m_starType == Sparkle && (k % 2) == 1 && p.points % 2 == 0;
            m_rays.push_back({first + k * step, length * (shortRay ? 0.6 : 1.0), amplitude});
            // Each secondary ray sits halfway between two main rays, so up to twice as many rays
            // as points.
            if (second > 0)
                m_rays.push_back({first + (k + 0.5) * step, length * 0.5, amplitude * second});
        }
    }

    m_rainbow = clamped(p.rainbowIntensity, 0.0, 1.0);
    // Frequency 0..1 gives 1 to 8 cycles; a 1000-pixel ray at frequency 1 has a 125-pixel
    // wavelength. The max keeps the wavelength above zero when length is 0.
    const double cycles = 1.0 + 7.0 * clamped(p.rainbowFrequency, 0.0, 1.0);
    m_rainbowWavelength = std::max(length, 1.0) / cycles;

    // Keeps glow and ring a visible size with short or zero-length rays: a 5000-pixel diagonal
    // gives a floor of 20 pixels.
    const double scale = std::max(length, 0.004 * diagonal);
    m_glowSigma = std::max(0.08 * scale, 1.0);
    m_glowAmplitude = kGlowGain * clamped(p.softFlareIntensity, 0.0, 4.0) * (m_starType == Soft ? 2.0 : 1.0);
    m_ringRadius = 0.55 * scale;
    // A thinner ring would show the pixels, or the halo's grid, along its circle.
    m_ringWidth = std::max(0.05 * m_ringRadius, 1.4);
    m_ringAmplitude = kRingGain * clamped(p.ringFlareIntensity, 0.0, 4.0);

    // Three sigmas for the glow; for the ring, 1.05 times the radius covers red's larger ring
    // (1.03) plus three widths.
    m_haloReach = 0.0;
    if (m_glowAmplitude > 0)
        m_haloReach = std::max(m_haloReach, 3.0 * m_glowSigma);
    if (m_ringAmplitude > 0)
        m_haloReach = std::max(m_haloReach, m_ringRadius * 1.05 + 3.0 * m_ringWidth);
    // At least two pixels beyond the halo, even with no rays.
    m_reach = m_haloReach + 2.0;
    for (const StarRay &ray : m_rays)
        m_reach = std::max(m_reach, ray.length + 2.0);
    // Each failure returns before any value is changed, so a failed parse changes only m_failure.
    m_failure = Ok;
    return true;
}

// Scales each channel's distance from the three-channel mean by 1 + saturation: -1 gives grey, 1
// doubles it. Temperature 1 then multiplies red by 1.4, green by 1.05 and blue by 0.6. Negative
// results become 0, e.g. (1, 0.5, 0) at saturation 1 gives (1.5, 0.5, 0).
void StarFilterSettings::tint(float rgb[3]) const
{
    const double grey = (rgb[0] + rgb[1] + rgb[2]) / 3.0;
    const double chroma = 1.0 + m_saturation;
    const double warm[3] = {1.0 + 0.4 * m_temperature, 1.0 + 0.05 * m_temperature, 1.0 - 0.4 * m_temperature};
    for (int c = 0; c < 3; ++c)
        rgb[c] = float(std::max(0.0, (grey + (rgb[c] - grey) * chroma) * warm[c]));
}

} // namespace hvengine
