#ifndef HV_ENGINE_STAR_FILTER_HALO_H
#define HV_ENGINE_STAR_FILTER_HALO_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Geometry.h"
#include "StarFilterHighlights.h"

namespace hvengine {

class Progress;
class StarFilterSettings;

// The soft glow and the thin ring around every light. Both are smooth at the scale of a few
// pixels, so they are computed on a coarse grid (cells a fraction of the ring's width) and
// spread over the pixels by linear interpolation while a band is composited: the cost follows
// the grid, not the number of lights times the halo's area.
class StarFilterHalo
{
public:
    StarFilterHalo(const StarFilterSettings &settings, const RegionGeometry &geometry, int64_t width, int64_t height);

    StarFilterHalo(const StarFilterHalo &) = delete;
    StarFilterHalo &operator=(const StarFilterHalo &) = delete;
    ~StarFilterHalo();

    bool empty() const { return m_empty; }
    // A cell's area in record pixels: making and spreading the halo costs the same for every
    // cell.
    double cellArea() const { return m_cell * m_cell; }
    // Lays the lights on the grid; a glow grid too large for one thread is blurred here on every
    // core. False when asked to stop.
    bool start(const std::vector<StarLight> &lights, Progress &progress, double from, double to);
    // The rest of the grid's making in parts that may run on different threads at once, also
    // beside other work: runPart(i) for every i < parts(), then the grid is ready.
    int64_t parts() const;
    void runPart(int64_t i);

    // The grid rows pixel row y lies between: y's halo is (1 - weight) times grid row `upper`
    // plus weight times the next one. False where the grid has nothing for the row.
    bool rowPosition(int64_t y, int64_t &upper, float &weight) const;
    // Grid row `gridRow` spread along a pixel row: width values per channel in `channels`, and
    // per block of `1 << blockShift` pixels (block b holding pixels from (b << blockShift) - 1)
    // whether the halo there is bright enough to draw. `cells` is the caller's room to work in.
    void spreadRow(int64_t gridRow, std::vector<float> &cells, float *const channels[3], uint8_t *lit,
                   int blockShift) const;

private:
    double gridX(double x) const { return (x + m_phaseX + 0.5) / m_cell - 0.5 + double(m_margin); }
    double gridY(double y) const { return (y + m_phaseY + 0.5) / m_cell - 0.5 + double(m_margin); }
    size_t index(int64_t gx, int64_t gy) const { return size_t(gy * m_gridWidth + gx); }
    // The grid rows the rings are stamped on, those that bound the record's pixels: [first, end).
    int64_t ringRowFirst() const { return m_margin - 1; }
    int64_t ringRowEnd() const { return m_gridHeight - m_margin + 1; }
    struct Rings;

    // Adds the lights to the glow and the rings' sources; the source cells lit up are listed.
    void splat(const std::vector<StarLight> &lights, std::vector<size_t> &sourceCells);
    // On every core with a progress to report to, else on the calling thread alone.
    bool blurGlow(Progress *progress, double from, double to);
    void stampRings(int64_t part);

    const StarFilterSettings &m_settings;
    double m_decimation;
    int64_t m_width;
    int64_t m_height;
    bool m_empty = true;
    bool m_glowInParts = false; // the glow is blurred in a part, on one thread
    double m_cell = 1;        // grid cell size in record pixels
    double m_phaseX = 0;      // the record's corner within a cell of the whole image's grid
    double m_phaseY = 0;
    int64_t m_margin = 0;     // cells beyond the record on every side
    int64_t m_gridWidth = 0;
    int64_t m_gridHeight = 0;
    // The grids, kept from one run to the next on the calling thread (StarFilterHaloGrids).
    std::vector<float> &m_halo;    // glow plus rings, three floats a cell
    std::vector<float> &m_sources; // light energy for the rings
    std::vector<float> &m_across;  // the glow between box passes
    std::vector<float> &m_rings;   // the rings, added to the glow row by row as it is spread
    // The same in every grid row: per pixel, the first of the two cells whose centres bound it
    // and how far it lies from that centre towards the next.
    std::vector<int32_t> m_pixelCell;
    std::vector<float> m_pixelWeight;
    // Per cell, the first pixel past its centre and the next cell's (pixels [first, end)).
    struct Span {
        int64_t cell;
        int64_t first, end;
    };
    std::vector<Span> m_spans;
    std::unique_ptr<Rings> m_ringWork; // the ring's taps and the lights of each grid row
};

} // namespace hvengine

#endif
