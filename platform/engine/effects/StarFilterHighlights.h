#ifndef HV_ENGINE_STAR_FILTER_HIGHLIGHTS_H
#define HV_ENGINE_STAR_FILTER_HIGHLIGHTS_H

#include <cstdint>
#include <vector>

#include "HVPImage.h"

namespace hvengine {

class Progress;
class StarFilterSettings;

// A light that makes a star: where it is, in the pixels of the record being filtered (pixel
// centres at whole numbers; it may lie outside the record, its rays reaching in), and its
// energy: the record pixel's average of the highlight colour (0..1 a channel), tinted.
struct StarLight {
    float x;
    float y;
    float rgb[3];
};

// Finds the lights of a record: the pixels at or above the threshold, weighted by the mask.
// A region copy that still matches its source is searched in the source at full resolution
// and beyond the region's edges, so a reduced preview sees the same lights, and the rays of
// lights just outside it, as the full-size run; anything else is searched as it is.
class StarFilterHighlights
{
public:
    StarFilterHighlights(const HVPImage *input, const HVPImage *mask, const StarFilterSettings &settings);

    // The lights, row by row; false when the progress callback asked to stop.
    bool collect(Progress &progress, double from, double to, std::vector<StarLight> &lights) const;

    // The area searched for lights, in record pixels: the record's, and as far beyond it as a
    // star reaches where the whole picture is at hand.
    double searchedArea() const;
    // Mask weight for a mask value on 0..255: from 127 up stars shine as they are (the editor
    // and its tools start masks at 255); lower values fade them out, 0 hides them.
    static double maskWeight(int value);

private:
    struct MaskView {
        const HVPImage *record = nullptr;
        bool fullResolution = false; // sampled at source pixels rather than record cells
    };

    template <typename T>
    void scanCellRow(int64_t cy, std::vector<float> &sums, std::vector<StarLight> &out) const;
    int maskAt(int64_t sx, int64_t sy, int64_t cx, int64_t cy) const;

    const HVPImage *m_input;
    const StarFilterSettings &m_settings;
    const HVPImage *m_source;  // where pixels are read
    int64_t m_originX = 0;     // the record's corner in source pixels
    int64_t m_originY = 0;
    int64_t m_decimation = 1;  // source pixels per record pixel
    int64_t m_cellX0 = 0, m_cellX1 = 0, m_cellY0 = 0, m_cellY1 = 0; // cells searched
    int64_t m_sourceX0 = 0, m_sourceX1 = 0, m_sourceY0 = 0, m_sourceY1 = 0;
    MaskView m_mask;
};

} // namespace hvengine

#endif
