#include "MotionBlurZoom.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <vector>

#include "ImageRecord.h"
#include "Lanes.h"
#include "Progress.h"
#include "RowKernels.h"
#include "Samples.h"

namespace hvengine {

namespace {
// Rays sampled together by one thread while their running sums walk along them.
constexpr int64_t kRayBlock = 256;
// Most rays between two that are read from the picture where rays crowd.
constexpr int64_t kMostStride = 64;
// Side of the square blocks in which planes are transposed.
constexpr int64_t kBlock = 64;
// Most floats a sector's grid and boxes may hold, per pixel of the picture.
constexpr double kGridBudget = 2.5;

// Samples of a row of `columns` at the positions start + j * step for j in [0, count), each on
// the straight line between the two pixels around it (the row's ends extended), times `weight`.
// Eight positions share a gather of the word at each, which holds both of its pixels; the few
// whose word would run past the row's end are read one by one.
template <typename Isa, typename T>
void readRow(Isa isa, const T *line, int64_t columns, float start, float step, float weight, int64_t count,
             float *to)
{
    const float vTop = float(columns - 1);
    const int32_t last = int32_t(columns - 1);
    const int64_t safe = columns - int64_t(4 / sizeof(T));
    int64_t j = 0;
    for (; j + kLaneCount <= count; j += kLaneCount) {
        const Lanes v = clampOf(ramp(float(j)) * step + start, 0.0f, vTop);
        const IntLanes v0 = __builtin_convertvector(v, IntLanes);
        if (v0[kLaneCount - 1] > safe)
            break;
        const IntLanes word = gatherWords(isa, reinterpret_cast<const uint8_t *>(line), v0 * int32_t(sizeof(T)));
        constexpr int bits = 8 * sizeof(T);
        const Lanes a = __builtin_convertvector(word & ((1 << bits) - 1), Lanes);
        const Lanes c = __builtin_convertvector((word >> bits) & ((1 << bits) - 1), Lanes);
        storeFloats(to + j, (a + (v - __builtin_convertvector(v0, Lanes)) * (c - a)) * weight);
    }
    for (; j < count; ++j) {
        const float v = std::min(std::max(start + float(j) * step, 0.0f), vTop);
        const int32_t v0 = int32_t(v);
        const float a = float(line[v0]), c = float(line[std::min(v0 + 1, last)]);
        to[j] = (a + (v - float(v0)) * (c - a)) * weight;
    }
}

// One plane of samples, row after row `pitch` apart, neighbours in a row `step` apart (a
// transposed view of a picture has rows one sample apart and neighbours a picture row apart).
template <typename T>
struct PlaneView {
    T *data;
    int64_t pitch;
    int64_t step = 1;
};

// Around the centre the picture falls into four sectors: above and below it where the rays run
// closer to the columns, left and right where they run closer to the rows. A sector works on rows
// u leaving the centre and columns v across them (the left and right ones on the transposed
// picture); d is the distance from the centre along u and m = (v - cv) / d the slope of a pixel's
// ray. Rays evenly spaced in m and sampled on every row become the rows of a grid, where the smear
// is a box along each ray made from running sums; a pixel reads between the two rays around it.
// The rays are a pixel apart at the sector's far end, so the grid holds about as many samples as
// the sector has pixels, twice at most.
class ZoomSector
{
public:
    // The sector of a picture of `rows` x `columns` below (sign 1) or above (sign -1) the centre
    // (cu, cv) in (row, column) coordinates; `closed` takes the pixels with |v - cv| = d too.
    ZoomSector(int64_t rows, int64_t columns, int sign, bool closed, double cu, double cv, double zoom)
        : m_sign(sign), m_closed(closed), m_u(rows), m_v(columns), m_cu(cu), m_cv(cv),
          m_shrink(std::exp(-zoom / 2.0)), m_grow(std::exp(zoom / 2.0))
    {
        // The whole row nearest the centre on this side, and the picture's rows on it.
        const double nearest = sign > 0 ? std::floor(m_cu) + 1.0 : std::ceil(m_cu) - 1.0;
        const double inner = sign > 0 ? std::max(nearest, 0.0) : std::min(nearest, double(m_u - 1));
        const double outer = sign > 0 ? double(m_u - 1) : 0.0;
        if (sign * (outer - inner) < 0.0)
            return;
        const double near = sign * (inner - m_cu);
        const int64_t count = int64_t(std::lround(sign * (outer - inner))) + 1;
        const double far = near + double(count - 1);
        // The slopes of the rays that meet the picture's pixels in the sector.
        const double top = double(m_v - 1);
        const double low = std::max(-1.0, std::min(-m_cv / near, -m_cv / far));
        const double high = std::min(1.0, std::max((top - m_cv) / near, (top - m_cv) / far));
        if (low > high)
            return;
        m_near = near;
        m_rows = count;
        // The grid starts where the nearest row's box starts and ends where the farthest one's ends.
        const double reachIn = std::floor(near - near * m_shrink) + 2.0;
        m_first = std::max(sign * (nearest - m_cu), near - reachIn);
        m_lowest = low;
        // Rays a pixel apart at the far end and a grid row per picture row, unless a centre far
        // from the picture (or beside it) would make the grid much larger than the picture: then
        // both spread out until it fits.
        const double budget = kGridBudget * double(m_u) * double(m_v);
        for (double spread = 1.0;; spread *= 1.25) {
            m_rowStep = int64_t(std::ceil(spread - 1e-9));
            m_step = spread / far;
            m_gridRows = int64_t(std::ceil((far * m_grow - m_first) / double(m_rowStep))) + 2;
            m_rays = int64_t(std::ceil((high - low) / m_step)) + 2;
            if (double(m_gridRows + 1 + m_rows) * double(m_rays) <= budget)
                break;
        }
        m_weights.assign(size_t(m_gridRows + 1), 0.0);
        for (int64_t i = 0; i < m_gridRows; ++i)
            m_weights[size_t(i) + 1] = m_weights[size_t(i)] + double(m_rowStep) / distance(i);
        m_sumsSpan = sumsSpan();
    }

    bool empty() const { return m_rows == 0; }

    // Smears one plane. A block of rays per task walks the grid from the centre outwards, keeping
    // the running sums of just the grid rows the boxes of the picture rows at hand still reach, and
    // writes the pixels that read between its rays: sums, boxes and the rows they come from stay
    // in the core's cache instead of a grid of sums the size of the picture.
    template <typename T>
    bool run(Progress &progress, PlaneView<const T> in, PlaneView<T> out, double from, double to) const
    {
        return parallelFor(
            progress, (m_rays - 1 + kRayBlock - 1) / kRayBlock,
            [&](int64_t b0, int64_t b1) {
                for (int64_t b = b0; b < b1; ++b)
                    withBestIsa([&](auto isa) { smearBlock(isa, in, out, b); });
            },
            from, to);
    }

private:
    // The distance of grid row i from the centre, and the picture row at distance d.
    double distance(int64_t i) const { return m_first + double(i * m_rowStep); }
    int64_t rowAt(double d) const { return int64_t(std::lround(m_cu + m_sign * d)); }

    // Where grid position g (sample i covering [i - 0.5, i + 0.5]) falls between two rows of sums.
    struct Between {
        int64_t row;
        float fraction;
    };
    Between between(double g) const
    {
        const double at = std::clamp(g + 0.5, 0.0, double(m_gridRows));
        const int64_t j = std::min(int64_t(at), m_gridRows - 1);
        return {j, float(at - double(j))};
    }

    // The ends of picture row t's box along its ray, between rows of sums.
    struct Box {
        Between lo, hi;
        float norm;
    };
    Box boxAt(int64_t t) const
    {
        const double d = m_near + double(t);
        const Between lo = between((d * m_shrink - m_first) / double(m_rowStep));
        const Between hi = between((d * m_grow - m_first) / double(m_rowStep));
        auto weightAt = [&](const Between &b) {
            const double w0 = m_weights[size_t(b.row)], w1 = m_weights[size_t(b.row) + 1];
            return w0 + b.fraction * (w1 - w0);
        };
        return {lo, hi, float(1.0 / (weightAt(hi) - weightAt(lo)))};
    }

    // Rows of sums the box of one picture row spans, its ends' second rows included.
    int64_t sumsSpan() const
    {
        int64_t most = 2;
        for (int64_t t = 0; t < m_rows; ++t) {
            const Box box = boxAt(t);
            most = std::max(most, box.hi.row + 2 - box.lo.row);
        }
        return most;
    }

    // The sector's pixels: |v - cv| < d, or <= d when closed (the left and right sectors are closed,
    // so every pixel but the centre's own belongs to one sector). Block b writes the pixels whose
    // left ray is one of its own kRayBlock rays, and keeps the sums of those and the next ray. Row j
    // of the sums holds the weighted samples of the grid rows before j, so row 0 is zero; samples
    // weigh 1 / d, which spreads the box evenly in log d.
    template <typename Isa, typename T>
    void smearBlock(Isa isa, PlaneView<const T> in, PlaneView<T> out, int64_t b) const
    {
        // Kept by each thread from block to block; named once here, as every use of a thread's own
        // variable in a shared library costs a call.
        thread_local std::vector<float> ringStore, boxStore, valueStore;
        thread_local std::vector<T> sampleStore;
        std::vector<float> &ring = ringStore, &box = boxStore, &values = valueStore;
        std::vector<T> &samples = sampleStore;
        const int64_t k0 = b * kRayBlock, owned = std::min(m_rays - 1, k0 + kRayBlock) - k0, width = owned + 1;
        const int64_t span = m_sumsSpan;
        ring.resize(size_t(span * width));
        std::fill_n(ring.begin(), width, 0.0f);
        const auto sums = [&](int64_t j) { return &ring[size_t((j % span) * width)]; };
        int64_t filled = 1; // rows of sums made so far
        const float top = sampleMax<T>();
        // Grid row i, each ray's sample added to its running sum.
        float got[kRayBlock + 1];
        const auto sampleRow = [&](int64_t i) {
            const double d = distance(i);
            const T *line = in.data + std::clamp<int64_t>(rowAt(d), 0, m_u - 1) * in.pitch;
            const float weight = float(double(m_rowStep) / (d * sampleMax<T>()));
            const float step = float(m_step * d);
            // Where ray `base` crosses the row; ray positions step on from the first ray of a block of
            // kRayBlock.
            const auto startOf = [&](int64_t base) { return float(m_cv + (m_lowest + double(base) * m_step) * d); };
            // Near the centre the rays crowd: only every stride-th one, at most a pixel apart, is
            // read from the row, and the rays between take the straight line between their samples.
            int64_t stride = 1;
            while (stride < kMostStride && 2.0 * double(stride) * m_step * d <= 1.0)
                stride *= 2;
            const int64_t reads = (owned + stride - 1) / stride;
            readRow(isa, line, m_v, startOf(k0), float(stride) * step, weight, reads, got);
            // The next block's first ray closes the last stretch.
            const int64_t next = k0 + owned, base = next - next % kRayBlock;
            readRow(isa, line, m_v, startOf(base) + float(next - base) * step, step, weight, 1, got + reads);
            const float *before = sums(i);
            float *after = sums(i + 1);
            if (stride == 1) {
                for (int64_t k = 0; k <= owned; ++k)
                    after[k] = before[k] + got[k];
                return;
            }
            for (int64_t a = 0, j = 0; a < owned; a += stride, ++j) {
                const int64_t z = std::min(a + stride, owned);
                const float from = got[j], slope = (got[j + 1] - from) / float(z - a);
                for (int64_t k = a; k < z; ++k)
                    after[k] = before[k] + (from + float(k - a) * slope);
            }
            after[owned] = before[owned] + got[reads];
        };
        for (int64_t t = 0; t < m_rows; ++t) {
            const double d = m_near + double(t);
            const int64_t first = std::max<int64_t>(
                0, m_closed ? int64_t(std::ceil(m_cv - d)) : int64_t(std::floor(m_cv - d)) + 1);
            const int64_t lastColumn = std::min<int64_t>(
                m_v - 1, m_closed ? int64_t(std::floor(m_cv + d)) : int64_t(std::ceil(m_cv + d)) - 1);
            const int64_t n = lastColumn - first + 1;
            if (n <= 0)
                continue;
            // The ray position of each column, in rays: its left ray and the fraction to the next.
            const double perColumn = 1.0 / (d * m_step);
            const float start = float((double(first) - m_cv) * perColumn - m_lowest / m_step);
            const float step = float(perColumn), highest = float(m_rays - 2);
            const auto position = [&](int64_t i) {
                return std::min(std::max(start + float(i) * step, 0.0f), highest + 1.0f);
            };
            const auto leftRay = [&](int64_t i) { return int64_t(std::min(float(int32_t(position(i))), highest)); };
            // The columns whose left ray is the block's: left rays grow along the row.
            const auto firstFrom = [&](int64_t k) {
                int64_t lo = 0, hi = n;
                while (lo < hi) {
                    const int64_t mid = (lo + hi) / 2;
                    if (leftRay(mid) < k)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                return lo;
            };
            const int64_t ia = firstFrom(k0), ib = firstFrom(k0 + owned);
            if (ia == ib)
                continue;
            const Box ends = boxAt(t);
            for (; filled <= ends.hi.row + 1; ++filled)
                sampleRow(filled - 1);
            // The box along just the rays these columns read.
            const int64_t r0 = leftRay(ia) - k0, r1 = leftRay(ib - 1) - k0 + 2;
            box.resize(size_t(r1 - r0));
            float *const boxed = box.data();
            const float *lo0 = sums(ends.lo.row), *lo1 = sums(ends.lo.row + 1);
            const float *hi0 = sums(ends.hi.row), *hi1 = sums(ends.hi.row + 1);
            for (int64_t k = r0; k < r1; ++k) {
                const float a = lo0[k] + ends.lo.fraction * (lo1[k] - lo0[k]);
                const float c = hi0[k] + ends.hi.fraction * (hi1[k] - hi0[k]);
                boxed[k - r0] = (c - a) * ends.norm;
            }
            // Each column between its two rays, eight at a time; the rays of columns past the last one
            // are kept inside the box.
            const int64_t count = ib - ia;
            values.resize(size_t(count + kLaneCount));
            float *const value = values.data();
            const int32_t firstRay = int32_t(k0 + r0), lastIndex = int32_t(r1 - r0 - 2);
            for (int64_t i = 0; i < count; i += kLaneCount) {
                const Lanes r = clampOf(ramp(float(ia + i)) * step + start, 0.0f, highest + 1.0f);
                const Lanes k = minOf(isa, __builtin_convertvector(__builtin_convertvector(r, IntLanes), Lanes),
                                      broadcast(highest));
                IntLanes at = __builtin_convertvector(k, IntLanes) - firstRay;
                at = at > 0 ? at : 0;
                at = at < lastIndex ? at : lastIndex;
                const Lanes low = gather(isa, boxed, at), high = gather(isa, boxed + 1, at);
                storeFloats(value + i, low + (r - k) * (high - low));
            }
            T *row = out.data + rowAt(d) * out.pitch + (first + ia) * out.step;
            if (out.step == 1) {
                toSamples(value, row, count, top, top);
                continue;
            }
            samples.resize(size_t(count));
            const T *made = samples.data();
            toSamples(value, samples.data(), count, top, top);
            for (int64_t i = 0; i < count; ++i)
                row[i * out.step] = made[i];
        }
    }

    int m_sign;
    bool m_closed;
    int64_t m_u, m_v;
    double m_cu, m_cv;
    double m_shrink, m_grow;
    double m_near = 0.0;   // distance of the picture's nearest row in the sector
    int64_t m_rows = 0;    // the picture's rows in the sector
    double m_first = 0.0;  // distance of grid row 0
    int64_t m_rowStep = 1; // picture rows between grid rows
    int64_t m_gridRows = 0;
    double m_lowest = 0.0; // slope of ray 0
    double m_step = 1.0;   // slope between neighbouring rays
    int64_t m_rays = 0;
    std::vector<double> m_weights;
    int64_t m_sumsSpan = 2; // rows of sums a block keeps
};

// Transposes the 16 x 16 bytes at `in` (rows `inPitch` apart) into `out` (rows `outPitch` apart):
// interleaving neighbouring rows byte by byte, then in pairs, fours and eights leaves each register
// holding one column.
inline void transpose16(const uint8_t *in, int64_t inPitch, uint8_t *out, int64_t outPitch)
{
    __m128i r[16], t[16];
    for (int i = 0; i < 16; ++i)
        r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i * inPitch));
    // Columns 0-7 and 8-15 of row pairs.
    for (int i = 0; i < 8; ++i) {
        t[i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
        t[i + 8] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
    }
    // Four columns of four rows each.
    for (int half = 0; half < 16; half += 8)
        for (int i = 0; i < 4; ++i) {
            r[half + i] = _mm_unpacklo_epi16(t[half + 2 * i], t[half + 2 * i + 1]);
            r[half + i + 4] = _mm_unpackhi_epi16(t[half + 2 * i], t[half + 2 * i + 1]);
        }
    // Two columns of eight rows each.
    for (int g = 0; g < 16; g += 4)
        for (int i = 0; i < 2; ++i) {
            t[g + i] = _mm_unpacklo_epi32(r[g + 2 * i], r[g + 2 * i + 1]);
            t[g + i + 2] = _mm_unpackhi_epi32(r[g + 2 * i], r[g + 2 * i + 1]);
        }
    // Whole columns.
    for (int g = 0; g < 16; g += 4)
        for (int pair = 0; pair < 4; pair += 2) {
            const __m128i low = t[g + pair], high = t[g + pair + 1];
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + (g + pair) * outPitch), _mm_unpacklo_epi64(low, high));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + (g + pair + 1) * outPitch),
                             _mm_unpackhi_epi64(low, high));
        }
}

// Transposes a rows x columns plane into `out` (columns x rows), in blocks that stay in cache;
// bytes sixteen by sixteen in registers.
template <typename T>
bool transpose(Progress &progress, PlaneView<const T> in, int64_t rows, int64_t columns, PlaneView<T> out,
               double from, double to)
{
    const auto copy = [&](int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
        for (int64_t x = x0; x < x1; ++x) {
            T *target = out.data + x * out.pitch;
            for (int64_t y = y0; y < y1; ++y)
                target[y] = in.data[y * in.pitch + x];
        }
    };
    return parallelFor(
        progress, (columns + kBlock - 1) / kBlock,
        [&](int64_t b0, int64_t b1) {
            for (int64_t x0 = b0 * kBlock; x0 < std::min(columns, b1 * kBlock); x0 += kBlock)
                for (int64_t y0 = 0; y0 < rows; y0 += kBlock) {
                    const int64_t x1 = std::min(columns, x0 + kBlock), y1 = std::min(rows, y0 + kBlock);
                    if (sizeof(T) != 1) {
                        copy(x0, x1, y0, y1);
                        continue;
                    }
                    for (int64_t x = x0; x < x1; x += 16)
                        for (int64_t y = y0; y < y1; y += 16) {
                            if (x + 16 > x1 || y + 16 > y1) {
                                copy(x, std::min(x1, x + 16), y, std::min(y1, y + 16));
                                continue;
                            }
                            transpose16(reinterpret_cast<const uint8_t *>(in.data + y * in.pitch + x), in.pitch,
                                        reinterpret_cast<uint8_t *>(out.data + x * out.pitch + y), out.pitch);
                        }
                }
        },
        from, to);
}
} // namespace

bool zoomSmear(Progress &progress, const HVPImage *input, HVPImage *output, float cx, float cy, float zoom)
{
    const int64_t w = input->width, h = input->height;
    // Left and right of the centre work on the transposed picture, where their rays run down it.
    ZoomSector below(h, w, 1, false, cy, cx, zoom), above(h, w, -1, false, cy, cx, zoom);
    ZoomSector right(w, h, 1, true, cx, cy, zoom), left(w, h, -1, true, cx, cy, zoom);
    const int planes = planeCount(input->type);
    const double share = 1.0 / planes;
    return withSamples(input, [&](auto tag) {
        using T = decltype(tag);
        const int64_t pitchIn = int64_t(input->stride) / int64_t(sizeof(T));
        const int64_t pitchOut = int64_t(output->stride) / int64_t(sizeof(T));
        std::vector<T> across(size_t(w * h));
        const PlaneView<T> turned{across.data(), h};
        for (int p = 0; p < planes; ++p) {
            const double at = p * share, step = share / 6.0;
            const PlaneView<const T> in{reinterpret_cast<const T *>(planeOf(input, p)), pitchIn};
            const PlaneView<T> out{reinterpret_cast<T *>(planeOf(output, p)), pitchOut};
            // The left and right sectors write straight into the picture's columns.
            const PlaneView<T> outAcross{out.data, 1, pitchOut};
            const bool ok = (below.empty() || below.run<T>(progress, in, out, at, at + step)) &&
                            (above.empty() || above.run<T>(progress, in, out, at + step, at + 2 * step)) &&
                            transpose<T>(progress, in, h, w, turned, at + 2 * step, at + 2.5 * step) &&
                            (right.empty() || right.run<T>(progress, {turned.data, h}, outAcross,
                                                           at + 2.5 * step, at + 4 * step)) &&
                            (left.empty() ||
                             left.run<T>(progress, {turned.data, h}, outAcross, at + 4 * step, at + share));
            if (!ok)
                return false;
            // A pixel right at the centre moves nowhere.
            if (cx == std::floor(cx) && cy == std::floor(cy) && cx >= 0 && cy >= 0 && cx < w && cy < h)
                out.data[int64_t(cy) * pitchOut + int64_t(cx)] = in.data[int64_t(cy) * pitchIn + int64_t(cx)];
        }
        return true;
    });
}

} // namespace hvengine
