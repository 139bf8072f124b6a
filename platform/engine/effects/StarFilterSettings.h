#ifndef HV_ENGINE_STAR_FILTER_SETTINGS_H
#define HV_ENGINE_STAR_FILTER_SETTINGS_H

#include <cstdint>
#include <vector>

#include "Geometry.h"

namespace hvengine {

// The star filter's parameters as its caller passes them, before any interpretation.
struct StarFilterParameters {
    int32_t starType;
    int32_t outputType;
    float threshold;
    float intensity;
    float length;
    float angle;
    int32_t points;
    float sharpness;
    float saturation;
    float hue;
    float rainbowIntensity;
    float rainbowFrequency;
    float secondIntensity;
    float softFlareIntensity;
    float ringFlareIntensity;
};

// One ray of a star: a direction and how long and bright it is.
struct StarRay {
    double angle;     // radians, counter-clockwise from the +x axis as the picture is seen
    double length;    // whole-image pixels
    double amplitude; // ray brightness at the light per unit of highlight energy
};

// What the parameters mean, worked out once per call. Ranges (values outside are clamped):
//   starType     0 traditional (long tapering rays), 1 sparkle (thin steep rays, every other
//                ray shorter), 2 soft (wider, gentler rays with more glow)
//   outputType   0 the photo with its stars, 1 the stars alone on black, 2 the highlights
//                that make stars (what passes the threshold), on black
//   threshold    0..1 of full brightness; a pixel whose brightest channel is below it makes
//                no star
//   intensity    0..4, ray brightness (1 is a bright ray from a white light)
//   length       0..1, ray length as a fraction of the whole image's diagonal
//   angle        degrees, direction of the first ray, counter-clockwise from horizontal
//   points       0..32 rays per star (0: glow and ring only)
//   sharpness    0..1, 0 rays fade evenly to their tips, 1 most light stays near the core
//   saturation   -1..1, -1 white rays, 0 the light's own colour, 1 twice as colourful
//   hue          -1..1, colour temperature of the stars, -1 cold blue, 1 warm amber
//   rainbowIntensity 0..1, rainbow colour bands along the rays
//   rainbowFrequency 0..1, 1 to 8 rainbow cycles along a ray
//   secondIntensity  0..1, brightness of secondary rays (half as long, between the rays)
//   softFlareIntensity 0..4, glow around each light
//   ringFlareIntensity 0..4, a thin halo ring around each light
// Size-like values are in whole-image pixels, so a reduced preview region matches the same
// part of the full-size result.
class StarFilterSettings
{
public:
    enum StarType { Traditional = 0, Sparkle = 1, Soft = 2 };
    enum OutputType { Combined = 0, StarsOnly = 1, Highlights = 2 };

    // Checks and interprets `p` for an image whose whole size `geometry` gives; false (with the
    // failure recorded for getErrMsg) when a value cannot be used.
    bool parse(const StarFilterParameters &p, const RegionGeometry &geometry);

    int32_t failure() const { return m_failure; }
    StarType starType() const { return m_starType; }
    OutputType outputType() const { return m_outputType; }
    double threshold() const { return m_threshold; }
    const std::vector<StarRay> &rays() const { return m_rays; }
    // Relative widths (fractions of a ray's length) and weights of the three tapers that make
    // a ray's brightness profile.
    const double *taperLengths() const { return m_taperLengths; }
    const double *taperWeights() const { return m_taperWeights; }
    // Extra across-ray spread: weights of the lines beside the ray (soft stars), 0 for thin rays.
    double sideWeight() const { return m_sideWeight; }
    double rainbowIntensity() const { return m_rainbow; }
    double rainbowWavelength() const { return m_rainbowWavelength; } // whole-image pixels
    double glowSigma() const { return m_glowSigma; }                 // whole-image pixels
    double glowAmplitude() const { return m_glowAmplitude; }
    double ringRadius() const { return m_ringRadius; }
    // The ring of one colour (0 red .. 2 blue): red's a little larger than green's and blue's a
    // little smaller, as light of longer waves bends more.
    double ringRadius(int channel) const { return m_ringRadius * kRingSpread[channel]; }
    double ringWidth() const { return m_ringWidth; }
    double ringAmplitude() const { return m_ringAmplitude; }
    // How far from a light its star reaches, and its glow and ring, in whole-image pixels.
    double reach() const { return m_reach; }
    double haloReach() const { return m_haloReach; }
    // The colour a light of colour rgb gives its star (saturation and temperature).
    void tint(float rgb[3]) const;

private:
    static constexpr double kRingSpread[3] = {1.03, 1.0, 0.97};

    int32_t m_failure = 1;
    StarType m_starType = Traditional;
    OutputType m_outputType = Combined;
    double m_threshold = 1.0;
    std::vector<StarRay> m_rays;
    double m_taperLengths[3] = {1, 1, 1};
    double m_taperWeights[3] = {1, 0, 0};
    double m_sideWeight = 0;
    double m_rainbow = 0;
    double m_rainbowWavelength = 1;
    double m_glowSigma = 1;
    double m_glowAmplitude = 0;
    double m_ringRadius = 0;
    double m_ringWidth = 1;
    double m_ringAmplitude = 0;
    double m_reach = 0;
    double m_haloReach = 0;
    double m_saturation = 0;
    double m_temperature = 0;
};

} // namespace hvengine

#endif
