/*
 * Finds star lights by summing above-threshold, mask-weighted source pixels into one cell per
 * record pixel. The constructor settles where pixels are read (the whole source at full resolution
 * with a margin, or the record itself) and the source and cell bounds. collect() then has
 * scanCellRow() fill each cell row on its own task, and joins the rows in order. The lights come
 * out ordered by row, then by column within a row.
 */
#include "StarFilterHighlights.h"

#include <algorithm>
#include <cmath>

#include "ImageRecord.h"
#include "Progress.h"
#include "Samples.h"
#include "StarFilterSettings.h"

namespace hvengine {

namespace {
// The mask value from which a star keeps its full weight; it is also what maskAt() returns where
// there is no mask or the cell lies outside it.
constexpr int kNeutralMask = 127;

// Rounds towards minus infinity for positive b, so source pixels left of or above the origin fall
// into negative cells: floorDiv(-1, 4) = -1, floorDiv(-5, 4) = -2.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

constexpr int64_t kRun = 32;

// Whether any of kRun pixels reaches `level` in some channel; branch-free, so it vectorises.
template <typename T>
bool anyAtLeast(const T *r, const T *g, const T *b, T level)
{
    T bright = 0;
    for (int64_t i = 0; i < kRun; ++i)
        bright = std::max(bright, std::max(r[i], std::max(g[i], b[i])));
    // The bright > 0 test matches the per-pixel test in scanCellRow(), so a zero level never lets
    // a black run through.
    return bright >= level && bright > 0;
}

bool isWhole(const HVPImage *image) { return !image->parent || image->parent == image; }

int maskLevel(const HVPImage *mask, int64_t x, int64_t y)
{
    // Clamps the 16-bit sample to HVP_SAMPLE16_MAX and rescales it to 0..255; the added 16383
    // rounds to the nearest level, e.g. 32767 gives 255.
    if (is16Bit(mask))
        return int((uint32_t(std::min<uint16_t>(rowOf<uint16_t>(mask, 0, y)[x], HVP_SAMPLE16_MAX)) * 255 + 16383) /
                   32767);
    return rowOf<uint8_t>(mask, 0, y)[x];
}
} // namespace

double StarFilterHighlights::searchedArea() const
{
    const double d = double(m_decimation);
    return double(m_sourceX1 - m_sourceX0) * double(m_sourceY1 - m_sourceY0) / (d * d);
}

double StarFilterHighlights::maskWeight(int value)
{
    // For example, 64 gives 64 / 127 ≈ 0.50, and 127 and above give 1.
    return value >= kNeutralMask ? 1.0 : double(value) / kNeutralMask;
}

StarFilterHighlights::StarFilterHighlights(const HVPImage *input, const HVPImage *mask,
                                           const StarFilterSettings &settings)
    : m_input(input), m_settings(settings), m_source(input)
{
    const HVPImage *source = unchangedSourceOf(input);
    // Reading the source requires it to be the input's direct, whole, colour parent; otherwise the
    // record is searched as it is, with origin 0 and decimation 1.
    const bool useSource = source && isWhole(source) && input->parent == source && isColour(source->type) &&
                           input->decimation >= 1;
    int64_t reach; // in source pixels
    if (useSource) {
        m_source = source;
        m_originX = input->roiX;
        m_originY = input->roiY;
        m_decimation = input->decimation;
        reach = int64_t(std::ceil(settings.reach()));
    } else {
        // With reach 0, the source bounds below are exactly the record's.
        reach = 0; // nothing is known beyond the record
    }
    m_sourceX0 = std::max<int64_t>(0, m_originX - reach);
    m_sourceY0 = std::max<int64_t>(0, m_originY - reach);
    m_sourceX1 = std::min<int64_t>(m_source->width, m_originX + int64_t(input->width) * m_decimation + reach);
    m_sourceY1 = std::min<int64_t>(m_source->height, m_originY + int64_t(input->height) * m_decimation + reach);
    // Cells may be negative or past the record's size where the margin reaches beyond it.
    m_cellX0 = floorDiv(m_sourceX0 - m_originX, m_decimation);
    m_cellY0 = floorDiv(m_sourceY0 - m_originY, m_decimation);
    // The last source pixel's cell plus one, so a partial cell at the far edge is still searched.
    m_cellX1 = floorDiv(m_sourceX1 - 1 - m_originX, m_decimation) + 1;
    m_cellY1 = floorDiv(m_sourceY1 - 1 - m_originY, m_decimation) + 1;

    if (mask) {
        m_mask.record = mask;
        const HVPImage *maskSource = unchangedSourceOf(mask);
        if (useSource && maskSource && isWhole(maskSource) && maskSource->width == m_source->width &&
            maskSource->height == m_source->height && mask->decimation == input->decimation &&
            mask->roiX == input->roiX && mask->roiY == input->roiY) {
            m_mask.record = maskSource;
            m_mask.fullResolution = true;
        }
    }
}

int StarFilterHighlights::maskAt(int64_t sx, int64_t sy, int64_t cx, int64_t cy) const
{
    if (!m_mask.record)
        return kNeutralMask;
    if (m_mask.fullResolution)
        return maskLevel(m_mask.record, sx, sy);
    // A record-resolution mask is indexed by cell, and cells outside the record count as neutral.
    if (cx < 0 || cy < 0 || cx >= int64_t(m_mask.record->width) || cy >= int64_t(m_mask.record->height))
        return kNeutralMask;
    return maskLevel(m_mask.record, cx, cy);
}

template <typename T>
void StarFilterHighlights::scanCellRow(int64_t cy, std::vector<float> &sums, std::vector<StarLight> &out) const
{
    // `sums` is all zero on entry and left so: only the cells from `lo` to `hi` are touched.
    int64_t lo = m_cellX1 - m_cellX0, hi = -1;
    const float max = sampleMax<T>();
    // Rounded up, so a sample must really reach the threshold; the bright == 0 test below keeps a
    // zero threshold from making every black pixel a light.
    const T level = T(std::ceil(m_settings.threshold() * max));
    const int64_t rowFirst = std::max(m_sourceY0, m_originY + cy * m_decimation);
    const int64_t rowLast = std::min(m_sourceY1, m_originY + (cy + 1) * m_decimation);
    for (int64_t sy = rowFirst; sy < rowLast; ++sy) {
        const T *r = rowOf<T>(m_source, 0, sy);
        const T *g = rowOf<T>(m_source, 1, sy);
        const T *b = rowOf<T>(m_source, 2, sy);
        for (int64_t sx = m_sourceX0; sx < m_sourceX1; ++sx) {
            // Most of a photo is below the threshold: pass over runs of it in vector steps.
            if ((sx & (kRun - 1)) == 0 && sx + kRun <= m_sourceX1 && !anyAtLeast(r + sx, g + sx, b + sx, level)) {
                sx += kRun - 1;
                continue;
            }
            const T bright = std::max(r[sx], std::max(g[sx], b[sx]));
            if (bright < level || bright == 0)
                continue;
            const int64_t cx = floorDiv(sx - m_originX, m_decimation);
            const double weight = m_mask.record ? maskWeight(maskAt(sx, sy, cx, cy)) : 1.0;
            if (weight <= 0.0)
                continue;
            float *cell = &sums[size_t(cx - m_cellX0) * 3];
            // Dividing by the sample maximum brings each channel to 0..1 whatever the sample type.
            const float w = float(weight) / max;
            cell[0] += r[sx] * w;
            cell[1] += g[sx] * w;
            cell[2] += b[sx] * w;
            lo = std::min(lo, cx - m_cellX0);
            hi = std::max(hi, cx - m_cellX0);
        }
    }
    // Dividing the sums by decimation^2 gives the average over the record pixel; unlit source
    // pixels count as zero.
    const float area = float(m_decimation * m_decimation);
    for (int64_t i = lo; i <= hi; ++i) {
        float *cell = &sums[size_t(i) * 3];
        if (cell[0] + cell[1] + cell[2] <= 0.0f)
            continue;
        StarLight light{float(m_cellX0 + i), float(cy), {cell[0] / area, cell[1] / area, cell[2] / area}};
        // Zeroed as it is read, which keeps the all-zero rule for the next row on the same task.
        cell[0] = cell[1] = cell[2] = 0.0f;
        m_settings.tint(light.rgb);
        out.push_back(light);
    }
}

bool StarFilterHighlights::collect(Progress &progress, double from, double to, std::vector<StarLight> &lights) const
{
    lights.clear();
    const int64_t rows = m_cellY1 - m_cellY0;
    if (rows <= 0 || m_cellX1 <= m_cellX0)
        return progress.report(to);
    // One vector per cell row, so tasks never share output, and joining them in index order keeps
    // the lights ordered by row.
    std::vector<std::vector<StarLight>> found(static_cast<size_t>(rows));
    const bool going = parallelFor(
        progress, rows,
        [&](int64_t first, int64_t last) {
            // One buffer per task, reused across its rows because scanCellRow() leaves it zero.
            std::vector<float> sums(size_t(m_cellX1 - m_cellX0) * 3);
            for (int64_t i = first; i < last; ++i)
                withSamples(m_source, [&](auto tag) {
                    scanCellRow<decltype(tag)>(m_cellY0 + i, sums, found[size_t(i)]);
                });
        },
        from, to);
    if (!going)
        return false;
    // Counted first so the joined vector is allocated only once.
    size_t total = 0;
    for (const auto &row : found)
        total += row.size();
    lights.reserve(total);
    for (const auto &row : found)
        lights.insert(lights.end(), row.begin(), row.end());
    return true;
}

} // namespace hvengine
