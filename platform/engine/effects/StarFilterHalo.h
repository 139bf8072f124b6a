#ifndef HV_ENGINE_STAR_FILTER_HALO_H
#define HV_ENGINE_STAR_FILTER_HALO_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "StarFilterHighlights.h"

namespace hvengine {

class Progress;
class StarFilterBand;
class StarFilterSettings;

// The soft glow and the thin ring around every light. Both are smooth at the scale of a few
// pixels, so they are computed on a coarse grid (cells a fraction of the ring's width) and
// spread over the pixels by linear interpolation while a band is composited: the cost follows
// the grid, not the number of lights times the halo's area.
class StarFilterHalo
{
public:
    StarFilterHalo(const StarFilterSettings &settings, double decimation, int64_t width, int64_t height);

    bool empty() const { return m_empty; }
    // Builds the grid from the lights; false when asked to stop.
    bool prepare(const std::vector<StarLight> &lights, Progress &progress, double from, double to);
    // Adds the halo to the band's rows.
    void render(StarFilterBand &band) const;

private:
    double gridX(double x) const { return (x + 0.5) / m_cell - 0.5 + double(m_margin); }
    float *cell(std::vector<float> &grid, int64_t gx, int64_t gy) { return &grid[size_t((gy * m_gridWidth + gx) * 3)]; }
    void splat(const std::vector<StarLight> &lights);
    void blurGlow();
    void stampRings(Progress &progress, double from, double to);

    const StarFilterSettings &m_settings;
    double m_decimation;
    int64_t m_width;
    bool m_empty = true;
    double m_cell = 1;        // grid cell size in record pixels
    int64_t m_margin = 0;     // cells beyond the record on every side
    int64_t m_gridWidth = 0;
    int64_t m_gridHeight = 0;
    std::vector<float> m_glow;    // light energy, then the glow around it
    std::vector<float> m_sources; // light energy for the rings
    std::vector<float> m_halo;    // glow plus rings, three floats a cell
    std::vector<uint8_t> m_lit;   // per cell: the halo there is bright enough to draw
};

} // namespace hvengine

#endif
