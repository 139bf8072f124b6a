#include "StarFilterHalo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "Lanes.h"
#include "Progress.h"
#include "StarFilterBand.h"
#include "StarFilterSettings.h"

namespace hvengine {

namespace {
constexpr int64_t kMaxCells = 4 << 20;
constexpr double kFinestCell = 2.0; // whole-image pixels
// Below this the halo adds less than a thousandth of full brightness: not worth drawing.
constexpr float kVisible = 1.0f / 1024;
constexpr int64_t kColumnChunk = 256; // floats of a grid row one task of a column pass takes
constexpr int64_t kParallelCells = 1 << 18; // grids smaller than this are blurred on one thread
constexpr int64_t kRingParts = 16;          // stretches of grid rows the rings are stamped in

// One box pass of running sums along a row of `width` three-channel cells, read from a copy
// between dark margins of `radius` cells, so the window moves without a test at either end; the
// three sums move together in one vector. Single-precision sums are plenty here: what a bright
// light leaves behind in them is far below what the halo draws.
void boxRow(const float *padded, float *dst, int64_t width, int64_t radius)
{
    const float norm = 1.0f / float(2 * radius + 1);
    const float *in = padded + (2 * radius + 1) * 3, *out = padded;
    StarColour sum{0, 0, 0, 0};
    for (int64_t i = 0; i < 2 * radius + 1; ++i)
        sum += loadColour(padded + i * 3);
    // Four floats out per cell: the fourth is the next cell's first, written over next.
    for (int64_t x = 0; x + 1 < width; ++x) {
        storeColour(dst + x * 3, sum * norm);
        sum += loadColour(in + x * 3) - loadColour(out + x * 3);
    }
    for (int c = 0; c < 3; ++c)
        dst[(width - 1) * 3 + c] = sum[c] * norm;
}

// Three box passes along each of the rows [first, last): a row is read once and written once,
// and blurred between two copies that stay in cache.
void boxRowsThrice(const float *src, float *dst, int64_t width, int64_t first, int64_t last, int64_t radius)
{
    std::vector<float> a(size_t(width + 2 * radius + 1) * 3, 0.0f), b(a.size(), 0.0f);
    float *const inA = a.data() + radius * 3, *const inB = b.data() + radius * 3;
    for (int64_t y = first; y < last; ++y) {
        const float *s = src + y * width * 3;
        std::copy(s, s + width * 3, inA);
        boxRow(a.data(), inB, width, radius);
        boxRow(b.data(), inA, width, radius);
        boxRow(a.data(), dst + y * width * 3, width, radius);
    }
}

// One box pass down the columns: n floats of every row, which the running sums take side by
// side, so the pass streams through whole rows.
void boxColumns(const float *src, int64_t srcStride, float *dst, int64_t dstStride, int64_t n, int64_t height,
                int64_t radius)
{
    const float norm = 1.0f / float(2 * radius + 1);
    std::vector<float> sum(size_t(n), 0.0f);
    for (int64_t y = 0; y <= std::min(radius, height - 1); ++y) {
        const float *s = src + y * srcStride;
        for (int64_t i = 0; i < n; ++i)
            sum[size_t(i)] += s[i];
    }
    for (int64_t y = 0; y < height; ++y) {
        float *d = dst + y * dstStride;
        float *total = sum.data();
        for (int64_t i = 0; i < n; ++i)
            d[i] = total[i] * norm;
        const float *in = y + radius + 1 < height ? src + (y + radius + 1) * srcStride : nullptr;
        const float *out = y - radius >= 0 ? src + (y - radius) * srcStride : nullptr;
        if (in && out)
            for (int64_t i = 0; i < n; ++i)
                total[i] += in[i] - out[i];
        else if (in)
            for (int64_t i = 0; i < n; ++i)
                total[i] += in[i];
        else if (out)
            for (int64_t i = 0; i < n; ++i)
                total[i] -= out[i];
    }
}

// Three box passes down the floats [first, last) of every row, kColumnChunk at a time: a
// chunk of columns is copied out once, blurred where it stays in cache and written back once.
void boxColumnsThrice(const float *src, float *dst, int64_t rowFloats, int64_t height, int64_t first, int64_t last,
                      int64_t radius)
{
    std::vector<float> a(size_t(kColumnChunk * height)), b(a.size());
    for (int64_t from = first; from < last; from += kColumnChunk) {
        const int64_t n = std::min(kColumnChunk, last - from);
        for (int64_t y = 0; y < height; ++y)
            std::copy(src + y * rowFloats + from, src + y * rowFloats + from + n, a.data() + y * n);
        boxColumns(a.data(), n, b.data(), n, n, height, radius);
        boxColumns(b.data(), n, a.data(), n, n, height, radius);
        boxColumns(a.data(), n, dst + from, rowFloats, n, height, radius);
    }
}

// The halo's grids, kept from one run to the next on the calling thread: buffers of a few
// megabytes fresh from the system cost a page fault for every 4 KB written, a good part of a
// preview's time. One that grew for a finer grid than the last is let go.
struct HaloGrids {
    std::vector<float> halo, sources, across, rings;
};

HaloGrids &gridsOfThisThread()
{
    thread_local HaloGrids grids;
    return grids;
}

// Sized for `size` values, all zero unless told otherwise.
template <typename T>
void reuse(std::vector<T> &buffer, size_t size, bool zero = true)
{
    if (buffer.capacity() > 4 * size + (size_t(1) << 20))
        std::vector<T>().swap(buffer);
    if (zero)
        buffer.assign(size, T(0));
    else
        buffer.resize(size);
}

// A ring's weights on the grid, row by row of offsets, a radius for each colour. A row's taps lie
// on one or two unbroken runs of cells (left and right of the dark disk inside), their weights
// red, green, blue cell after cell, so a ring is added to the halo's interleaved cells as plain
// runs of floats.
struct RingTaps {
    struct Run {
        int64_t dx;            // offset of its first cell
        int64_t cells;
        std::vector<float> w;  // three a cell, then kLaneCount zeros
    };
    int64_t outer = 0;
    std::vector<std::vector<Run>> rows; // offsets dy = -outer .. outer

    // Radii of the red, green and blue rings and their width, in cells.
    RingTaps(const double radii[3], double width)
    {
        outer = int64_t(std::ceil(radii[0] + 3 * width));
        rows.resize(size_t(2 * outer + 1));
        const double inner = radii[2] - 3 * width;
        for (int64_t dy = -outer; dy <= outer; ++dy) {
            std::vector<Run> &row = rows[size_t(dy + outer)];
            bool open = false; // the last tap extends the last run
            for (int64_t dx = -outer; dx <= outer; ++dx) {
                const double r = std::sqrt(double(dx * dx + dy * dy));
                float w[3] = {0, 0, 0};
                bool any = false;
                if (r > inner)
                    for (int c = 0; c < 3; ++c) {
                        const double z = (r - radii[c]) / width;
                        w[c] = std::abs(z) < 3 ? float(std::exp(-0.5 * z * z)) : 0.0f;
                        any = any || w[c] > 0;
                    }
                if (!any) {
                    open = false;
                    continue;
                }
                if (!open)
                    row.push_back({dx, 0, {}});
                open = true;
                row.back().w.insert(row.back().w.end(), w, w + 3);
                ++row.back().cells;
            }
            // A run's last vector may reach past its cells: it adds nothing there.
            for (Run &run : row)
                run.w.resize(run.w.size() + kLaneCount, 0.0f);
        }
    }
};

// halo[i] += pattern[i % 24] * w[i] for i < n, eight floats at a time; the pattern is a light's
// red, green, blue over and over. The last vector may reach up to `room` floats from halo (what
// the caller may write), adding w's values past n there; a run's padding makes them zeros or,
// where a run is cut at the record's side, its cells beyond, which no pixel reads.
template <typename Isa>
inline void addRun(Isa, float *halo, const float *w, int64_t n, int64_t room, const float *pattern)
{
    int64_t i = 0;
    for (int k = 0; i < n && i + int64_t(kLaneCount) <= room; i += kLaneCount, k = k == 2 ? 0 : k + 1)
        storeFloats(halo + i, loadFloats(halo + i) + loadFloats(pattern + k * kLaneCount) * loadFloats(w + i));
    for (; i < n; ++i)
        halo[i] += pattern[i % (3 * kLaneCount)] * w[i];
}
} // namespace

StarFilterHalo::StarFilterHalo(const StarFilterSettings &settings, const RegionGeometry &geometry, int64_t width,
                               int64_t height)
    : m_settings(settings), m_decimation(geometry.decimation), m_width(width), m_height(height),
      m_halo(gridsOfThisThread().halo), m_sources(gridsOfThisThread().sources), m_across(gridsOfThisThread().across),
      m_rings(gridsOfThisThread().rings)
{
    const double decimation = m_decimation;
    const bool glow = settings.glowAmplitude() > 0, ring = settings.ringAmplitude() > 0;
    m_empty = !glow && !ring;
    if (m_empty)
        return;
    // Cells of about a ring's width, or half the glow's radius: both vary little across a cell.
    // Never finer than two whole-image pixels (nor than a record pixel): the halo of a short
    // star would cost more than its rays.
    const double finest =
        std::min(glow ? settings.glowSigma() / 2.0 : INFINITY, ring ? settings.ringWidth() : INFINITY);
    m_cell = std::max(1.0, std::max(kFinestCell, finest) / decimation);
    // The grid is laid over the whole image and cut to the record, so a region's halo is the
    // same as that part of the whole image's: its cells are sized for the whole image too.
    m_cell = std::max(m_cell, std::sqrt(geometry.wholeWidth * geometry.wholeHeight / (decimation * decimation) /
                                        double(kMaxCells)));
    const double originX = geometry.originX / decimation, originY = geometry.originY / decimation;
    m_phaseX = originX - std::floor(originX / m_cell) * m_cell;
    m_phaseY = originY - std::floor(originY / m_cell) * m_cell;
    m_margin = int64_t(std::ceil(settings.haloReach() / decimation / m_cell)) + 2;
    m_gridWidth = int64_t(std::ceil((double(width) + m_phaseX) / m_cell)) + 2 * m_margin + 1;
    m_gridHeight = int64_t(std::ceil((double(height) + m_phaseY) / m_cell)) + 2 * m_margin + 1;
    m_pixelCell.resize(size_t(width));
    m_pixelWeight.resize(size_t(width));
    for (int64_t gx = 0; gx + 1 < m_gridWidth; ++gx) {
        const double left = (double(gx - m_margin) + 0.5) * m_cell - 0.5 - m_phaseX;
        const int64_t first = std::max<int64_t>(0, int64_t(std::ceil(left)));
        const int64_t end = std::min<int64_t>(m_width, int64_t(std::ceil(left + m_cell)));
        if (first >= end)
            continue;
        m_spans.push_back({gx, first, end});
        for (int64_t x = first; x < end; ++x) {
            m_pixelCell[size_t(x)] = int32_t(gx);
            m_pixelWeight[size_t(x)] = float((double(x) - left) / m_cell);
        }
    }
}

void StarFilterHalo::splat(const std::vector<StarLight> &lights, std::vector<size_t> &sourceCells)
{
    std::vector<float> &glow = m_halo, &sources = m_sources;
    // Area factor: a light's energy is the average over a record pixel, decimation^2 whole ones.
    const float area = float(m_decimation * m_decimation);
    const float glowGain = float(m_settings.glowAmplitude()) * area;
    const float ringGain = float(m_settings.ringAmplitude()) * area;
    for (const StarLight &light : lights) {
        const double gx = gridX(light.x), gy = gridY(light.y);
        const int64_t x0 = int64_t(std::floor(gx)), y0 = int64_t(std::floor(gy));
        if (x0 < 0 || y0 < 0 || x0 + 1 >= m_gridWidth || y0 + 1 >= m_gridHeight)
            continue;
        if (glowGain > 0) {
            const float fx = float(gx - x0), fy = float(gy - y0);
            const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            for (int k = 0; k < 4; ++k) {
                float *c = &glow[index(x0 + (k & 1), y0 + (k >> 1)) * 3];
                for (int ch = 0; ch < 3; ++ch)
                    c[ch] += light.rgb[ch] * glowGain * w[k];
            }
        }
        if (ringGain > 0) {
            const size_t cell = index(int64_t(std::lround(gx)), int64_t(std::lround(gy)));
            float *c = &sources[cell * 3];
            const bool dark = c[0] + c[1] + c[2] <= 0;
            for (int ch = 0; ch < 3; ++ch)
                c[ch] += light.rgb[ch] * ringGain;
            if (dark && c[0] + c[1] + c[2] > 0)
                sourceCells.push_back(cell);
        }
    }
}

bool StarFilterHalo::blurGlow(Progress *progress, double from, double to)
{
    std::vector<float> &glow = m_halo;
    // The glow is exp(-r^2 / 2 sigma^2) around each light: three box passes of running sums
    // approximate the Gaussian at a cost that does not depend on sigma. Blurring a point of mass m
    // by a normalised Gaussian gives m / (2 pi sigma^2) at its centre, so that is scaled back up.
    const double sigma = m_settings.glowSigma() / m_decimation / m_cell;
    const int64_t radius = std::max<int64_t>(0, int64_t(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    if (radius > 0) {
        reuse(m_across, glow.size(), false); // every cell is written
        std::vector<float> &across = m_across;
        const int64_t rowFloats = m_gridWidth * 3;
        const int64_t chunks = (rowFloats + kColumnChunk - 1) / kColumnChunk;
        auto pass = [&](int64_t count, const std::function<void(int64_t, int64_t)> &body, double a, double b) {
            if (progress)
                return parallelFor(*progress, count, body, a, b);
            body(0, count);
            return true;
        };
        // The three passes along the rows at once, then the three down the columns.
        const double half = (from + to) / 2.0;
        if (!pass(m_gridHeight,
                  [&](int64_t first, int64_t last) {
                      withBestIsa([&](auto) {
                          boxRowsThrice(glow.data(), across.data(), m_gridWidth, first, last, radius);
                      });
                  },
                  from, half))
            return false;
        if (!pass(chunks,
                  [&](int64_t first, int64_t last) {
                      withBestIsa([&](auto) {
                          boxColumnsThrice(across.data(), glow.data(), rowFloats, m_gridHeight, first * kColumnChunk,
                                           std::min(rowFloats, last * kColumnChunk), radius);
                      });
                  },
                  half, to))
            return false;
    }
    const float gain = float(2.0 * 3.14159265358979323846 * sigma * sigma);
    for (float &v : glow)
        v *= gain;
    return true;
}

// The ring's taps, and the lights of each grid row, so each row of the rings gathers the
// rings that cross it.
struct StarFilterHalo::Rings {
    struct Source {
        int64_t x;
        float pattern[3 * kLaneCount]; // its red, green, blue, eight times
    };
    RingTaps taps;
    std::vector<std::vector<Source>> rows;

    Rings(const double radii[3], double width) : taps(radii, width) {}
};

StarFilterHalo::~StarFilterHalo() = default;

void StarFilterHalo::stampRings(int64_t part)
{
    const RingTaps &taps = m_ringWork->taps;
    const auto &rows = m_ringWork->rows;
    // Only cells over the record need the ring.
    const int64_t x0 = m_margin - 1, x1 = m_gridWidth - m_margin + 1;
    const int64_t y0 = ringRowFirst(), y1 = ringRowEnd();
    const int64_t first = y0 + (y1 - y0) * part / kRingParts, last = y0 + (y1 - y0) * (part + 1) / kRingParts;
    std::fill(m_rings.begin() + std::ptrdiff_t(index(0, first) * 3), m_rings.begin() + std::ptrdiff_t(index(0, last) * 3),
              0.0f);
    withBestIsa([&](auto isa) {
        for (int64_t y = first; y < last; ++y) {
            float *h = &m_rings[index(0, y) * 3];
            for (int64_t dy = -taps.outer; dy <= taps.outer; ++dy) {
                const int64_t sy = y - dy;
                if (sy < 0 || sy >= m_gridHeight)
                    continue;
                for (const Rings::Source &s : rows[size_t(sy)])
                    for (const RingTaps::Run &run : taps.rows[size_t(dy + taps.outer)]) {
                        // The run's cells over the record.
                        const int64_t from = std::max(x0, s.x + run.dx);
                        const int64_t to = std::min(x1, s.x + run.dx + run.cells);
                        if (from < to)
                            addRun(isa, h + from * 3, run.w.data() + (from - s.x - run.dx) * 3, (to - from) * 3,
                                   (m_gridWidth - from) * 3, s.pattern);
                    }
            }
        }
    });
}

bool StarFilterHalo::start(const std::vector<StarLight> &lights, Progress &progress, double from, double to)
{
    if (m_empty)
        return progress.report(to);
    const size_t cells = size_t(m_gridWidth * m_gridHeight * 3);
    const bool glow = m_settings.glowAmplitude() > 0, ring = m_settings.ringAmplitude() > 0;
    reuse(m_halo, cells);
    reuse(m_sources, ring ? cells : 0);
    reuse(m_rings, ring ? cells : 0, false); // each part clears its own rows
    std::vector<size_t> sourceCells; // the cells that light up the rings
    splat(lights, sourceCells);
    // A small grid's six glow passes take less than handing each to the other cores and back:
    // they run as one part, beside the rest.
    m_glowInParts = glow && m_gridWidth * m_gridHeight < kParallelCells;
    if (glow && !m_glowInParts && !blurGlow(&progress, from, to))
        return false;
    if (ring) {
        double radii[3];
        for (int c = 0; c < 3; ++c)
            radii[c] = m_settings.ringRadius(c) / m_decimation / m_cell;
        m_ringWork = std::make_unique<Rings>(radii, m_settings.ringWidth() / m_decimation / m_cell);
        m_ringWork->rows.resize(size_t(m_gridHeight));
        // In grid order, row by row and along each row, as the rings are stamped.
        std::sort(sourceCells.begin(), sourceCells.end());
        for (const size_t cell : sourceCells) {
            const float *s = &m_sources[cell * 3];
            Rings::Source source{int64_t(cell) % m_gridWidth, {}};
            for (uint32_t i = 0; i < 3 * kLaneCount; ++i)
                source.pattern[i] = s[i % 3];
            m_ringWork->rows[cell / size_t(m_gridWidth)].push_back(source);
        }
    }
    return progress.report(to);
}

int64_t StarFilterHalo::parts() const
{
    return (m_glowInParts ? 1 : 0) + (m_ringWork ? kRingParts : 0);
}

void StarFilterHalo::runPart(int64_t i)
{
    if (m_glowInParts && i == 0)
        blurGlow(nullptr, 0, 0);
    else
        stampRings(i - (m_glowInParts ? 1 : 0));
}

bool StarFilterHalo::rowPosition(int64_t y, int64_t &upper, float &weight) const
{
    if (m_empty)
        return false;
    const double gy = gridY(double(y));
    upper = int64_t(std::floor(gy));
    weight = float(gy - double(upper));
    return upper >= 0 && upper + 1 < m_gridHeight;
}

void StarFilterHalo::spreadRow(int64_t gridRow, std::vector<float> &cells, float *const channels[3], uint8_t *lit,
                               int blockShift) const
{
    // The glow and the rings of the grid row together (rows the rings' parts left alone have
    // none), a plane a channel, with room for a vector read from the last cell.
    const float *g = &m_halo[index(0, gridRow) * 3];
    const float *r = !m_rings.empty() && gridRow >= ringRowFirst() && gridRow < ringRowEnd()
                         ? &m_rings[index(0, gridRow) * 3]
                         : nullptr;
    const int64_t planeFloats = m_gridWidth + int64_t(kLaneCount) + 1;
    cells.resize(size_t(3 * planeFloats));
    float *const plane[3] = {cells.data(), cells.data() + planeFloats, cells.data() + 2 * planeFloats};
    for (int c = 0; c < 3; ++c) {
        std::fill(plane[c] + m_gridWidth, plane[c] + planeFloats, 0.0f);
        if (r)
            for (int64_t gx = 0; gx < m_gridWidth; ++gx)
                plane[c][gx] = g[gx * 3 + c] + r[gx * 3 + c];
        else
            for (int64_t gx = 0; gx < m_gridWidth; ++gx)
                plane[c][gx] = g[gx * 3 + c];
    }
    auto bright = [&](int64_t cell) {
        return std::max({plane[0][cell], plane[1][cell], plane[2][cell]}) >= kVisible;
    };
    std::fill(lit, lit + ((m_width + 1) >> blockShift) + 1, uint8_t(0));
    for (const Span &span : m_spans)
        if (bright(span.cell) || bright(span.cell + 1))
            std::fill(lit + ((span.first + 1) >> blockShift), lit + (span.end >> blockShift) + 1, uint8_t(1));
    // Linear between the two cells bounding each pixel, eight pixels at a time. A cell is at least
    // a pixel wide, so eight pixels lie between at most nine cells: one vector of them from the
    // first pixel's cell on, and one from the next, are rearranged into each pixel's pair.
    withBestIsa([&](auto isa) {
        const int64_t whole = m_width / int64_t(kLaneCount) * int64_t(kLaneCount);
        for (int64_t x = 0; x < whole; x += kLaneCount) {
            const int32_t first = m_pixelCell[size_t(x)];
            IntLanes slot;
            std::memcpy(&slot, &m_pixelCell[size_t(x)], sizeof slot);
            slot -= first;
            const Lanes t = loadFloats(&m_pixelWeight[size_t(x)]);
            for (int c = 0; c < 3; ++c) {
                const Lanes a = permute(isa, loadFloats(plane[c] + first), slot);
                const Lanes b = permute(isa, loadFloats(plane[c] + first + 1), slot);
                storeFloats(channels[c] + x, a + (b - a) * t);
            }
        }
        for (int64_t x = whole; x < m_width; ++x) {
            const int32_t cell = m_pixelCell[size_t(x)];
            const float t = m_pixelWeight[size_t(x)];
            for (int c = 0; c < 3; ++c)
                channels[c][x] = plane[c][cell] + (plane[c][cell + 1] - plane[c][cell]) * t;
        }
    });
}

} // namespace hvengine
