#ifndef HV_ENGINE_STAR_FILTER_HALO_STAMP_H
#define HV_ENGINE_STAR_FILTER_HALO_STAMP_H

#include <cstdint>
#include <vector>

#include "Geometry.h"
#include "StarFilterHighlights.h"

namespace hvengine {

class StarFilterBand;
class StarFilterSettings;

// The glow and the ring of every light added straight onto the bands, pixel by pixel. A short
// star's halo is a few hundred pixels, and a grid fine enough for its thin ring costs far more
// to blur and spread over the whole picture than stamping each light; long stars and crowded
// pictures keep the grid (StarFilterHalo).
class StarFilterHaloStamp
{
public:
    StarFilterHaloStamp(const StarFilterSettings &settings, const RegionGeometry &geometry, int64_t width,
                        int64_t height);

    // Takes the lights, each onto its nearest pixel.
    void place(const std::vector<StarLight> &lights);
    // About how many pixels the placed lights' halos cover together: what stamping them costs.
    double pixelsToStamp() const;
    // Makes one light's halo, ahead of render().
    void prepare();
    // Adds the halos that reach the band's rows.
    void render(StarFilterBand &band) const;

private:
    // Pixels [dx, dx + count) of halo row dy, their weights four floats a pixel from `weights`.
    struct Run {
        int64_t dy;
        int64_t dx;
        int64_t count;
        size_t weights;
    };
    struct Placed {
        int64_t x;
        int64_t y;
        float rgb[4];
    };
    void renderLights(StarFilterBand &band) const;
    // The halo over pixel (dx, dy) from the light: red, green, blue.
    void weightsAt(int64_t dx, int64_t dy, float out[3]) const;

    double m_glowSigma;     // all in record pixels
    double m_glowAmplitude;
    double m_ringRadius[3]; // red, green, blue: longer waves bend more
    double m_ringWidth;
    double m_ringAmplitude;
    int64_t m_reach;
    int m_ringSamples;      // across a pixel, each way, where the ring is thinner than a pixel or two
    int64_t m_width;
    int64_t m_height;
    std::vector<Run> m_runs; // by dy
    std::vector<float> m_weights;
    std::vector<Placed> m_lights; // by y
};

} // namespace hvengine

#endif
