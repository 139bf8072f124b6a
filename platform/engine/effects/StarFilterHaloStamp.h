#ifndef HV_ENGINE_STAR_FILTER_HALO_STAMP_H
#define HV_ENGINE_STAR_FILTER_HALO_STAMP_H

#include <cstdint>
#include <vector>

#include "Geometry.h"
#include "StarFilterHighlights.h"

namespace hvengine {

class Progress;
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

    // Takes the lights, those close together as one, each to the nearest half pixel.
    void place(const std::vector<StarLight> &lights);
    // Whether the halo is small enough to be worth stamping at all.
    bool small() const;
    // Whether stamping the lights costs less than a grid with cells of `cellArea` pixels, for
    // lights found in the `searched` area (record pixels).
    bool cheaperThanGrid(double cellArea, double searched) const;
    // Makes those halos on every core, ahead of render(); false when asked to stop.
    bool prepare(Progress &progress, double from, double to);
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
    // A light's halo, the light a fraction of a pixel right of and below a pixel's centre.
    struct Halo {
        std::vector<Run> runs; // by dy
        std::vector<float> weights;
    };
    static constexpr int kPhases = 2; // places a light may take in a pixel, each way
    struct Placed {
        int64_t x;
        int64_t y;
        int phase; // its halo: kPhases times the place down plus the place across
        float rgb[4];
    };
    void renderLights(StarFilterBand &band) const;
    // About how many pixels one light's halo covers.
    double pixelsPerLight() const;
    void makeRingProfile();
    std::vector<int> phasesUsed() const;
    // Rows [dyFirst, dyEnd) of the halo of a light at `phase`, given the glow's integrals across
    // and down the pixels of the row and column of offsets.
    void makeRows(int phase, int64_t dyFirst, int64_t dyEnd, const std::vector<double> &across,
                  const std::vector<double> &down, Halo &out) const;
    // Adds the ring at a pixel whose centre lies (dx, dy) from the light: red, green, blue.
    void addRing(double dx, double dy, double out[3]) const;

    double m_glowSigma;     // all in record pixels
    double m_glowAmplitude;
    double m_ringRadius[3]; // red, green, blue
    double m_ringWidth;
    double m_ringAmplitude;
    int64_t m_reach;
    int m_ringSamples;      // across a pixel, each way, where the ring is thinner than a pixel or two
    double m_merge;         // lights in one square this many pixels wide are stamped as one
    int64_t m_width;
    int64_t m_height;
    double m_glowOuter;              // where the glow ends, -1 without one
    double m_ringInner;              // where the ring begins and ends, the outer end -1 without one
    double m_ringOuter;
    std::vector<float> m_ringProfile; // red, green, blue by distance from m_ringInner
    Halo m_halos[kPhases * kPhases];
    std::vector<Placed> m_lights; // by y, those whose halo reaches the record
    int64_t m_found = 0;          // lights found, after merging
};

} // namespace hvengine

#endif
