// hvMotionBlur: the smear of a moving camera or subject: along a straight line, zooming towards or
// turning around a centre (given as an offset from the middle of the picture).
#include <algorithm>
#include <cmath>
#include <vector>

#include "Blur.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "FloatPlane.h"
#include "Geometry.h"
#include "Lanes.h"
#include "MotionBlurZoom.h"
#include "Parameters.h"
#include "Progress.h"
#include "RowKernels.h"
#include "Sampling.h"
#include "Samples.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
enum MotionType { Linear = 0, Zoom = 1, Spin = 2 };
// Columns (or rows) of the picture sheared and smeared together: their sources stay in cache.
constexpr int64_t kStrip = 256;

// A straight smear as a box filter along sheared lines. The motion's major axis u is x or y; along
// it the smear reaches `reach` each way, and the minor axis v moves `slope` per step of u. The
// picture is sheared so that the smear's lines become rows (S(u, j) = in(u, j + slope * u)),
// box-filtered along them with running sums, and sheared back: the cost is that of three passes
// over the picture whatever the length.
template <typename T, bool transposed>
class LinearSmear
{
public:
    LinearSmear(const HVPImage *input, HVPImage *output, float reach, float slope)
        : m_in(input), m_out(output), m_reach(reach), m_slope(slope),
          m_u(transposed ? input->height : input->width), m_v(transposed ? input->width : input->height),
          m_margin(int64_t(std::ceil(reach)) + 2)
    {
    }

    int64_t strips() const { return (m_u + kStrip - 1) / kStrip; }

    // Smears one strip, telling planeDone(part) how much of it is done after each plane; a
    // false answer ends it there.
    template <typename PlaneDone>
    bool run(int64_t strip, const PlaneDone &planeDone) const
    {
        const int64_t u0 = strip * kStrip, u1 = std::min(m_u, u0 + kStrip);
        const int64_t ua = u0 - m_margin, width = u1 - u0 + 2 * m_margin;
        // Sheared rows j cover every v - slope * u the strip's outputs read.
        const int64_t j0 = int64_t(std::floor(std::min(-m_slope * u0, -m_slope * (u1 - 1)))) - 1;
        const int64_t j1 = m_v + int64_t(std::ceil(std::max(-m_slope * u0, -m_slope * (u1 - 1)))) + 1;
        const int64_t rows = j1 - j0 + 1;
        // Sample steps: along v, and to the next u, in the record's planes.
        const int64_t pitch = int64_t(m_in->stride) / int64_t(sizeof(T));
        const int64_t vStep = transposed ? 1 : pitch, uStep = transposed ? pitch : 1;
        // Per column of the strip: where it reads (edges extended along u), and the shift between
        // sheared rows and picture rows, whole and fraction, both ways.
        std::vector<int64_t> reads(static_cast<size_t>(width)), whole(static_cast<size_t>(width)),
            back(static_cast<size_t>(width));
        std::vector<float> fraction(static_cast<size_t>(width)), backFraction(static_cast<size_t>(width));
        for (int64_t i = 0; i < width; ++i) {
            const double at = double(m_slope) * double(ua + i);
            whole[size_t(i)] = int64_t(std::floor(at));
            fraction[size_t(i)] = float(at - std::floor(at));
            back[size_t(i)] = int64_t(std::floor(-at));
            backFraction[size_t(i)] = float(-at - std::floor(-at));
            reads[size_t(i)] = std::clamp<int64_t>(ua + i, 0, m_u - 1) * uStep + whole[size_t(i)] * vStep;
        }
        const int64_t lowest = *std::min_element(whole.begin(), whole.end());
        const int64_t highest = *std::max_element(whole.begin(), whole.end());
        std::vector<float> sheared(static_cast<size_t>(rows * width)), line(static_cast<size_t>(width)), pad;
        const float scale = 1.0f / sampleMax<T>();
        const int planes = planeCount(m_in->type);
        for (int p = 0; p < planes; ++p) {
            const T *plane = reinterpret_cast<const T *>(planeOf(m_in, p));
            for (int64_t j = j0; j <= j1; ++j) {
                float *s = &sheared[size_t((j - j0) * width)];
                if (j + lowest >= 0 && j + highest + 1 <= m_v - 1) {
                    const T *base = plane + j * vStep;
                    for (int64_t i = 0; i < width; ++i) {
                        const T *at = base + reads[size_t(i)];
                        s[i] = (float(at[0]) + fraction[size_t(i)] * (float(at[vStep]) - float(at[0]))) * scale;
                    }
                } else {
                    // Near the first and last rows: edges extended along v.
                    for (int64_t i = 0; i < width; ++i) {
                        const int64_t u = std::clamp<int64_t>(ua + i, 0, m_u - 1) * uStep;
                        const int64_t v = j + whole[size_t(i)];
                        const float a = plane[u + std::clamp<int64_t>(v, 0, m_v - 1) * vStep];
                        const float b = plane[u + std::clamp<int64_t>(v + 1, 0, m_v - 1) * vStep];
                        s[i] = (a + fraction[size_t(i)] * (b - a)) * scale;
                    }
                }
                boxFilterLine(s, line.data(), width, m_reach, pad);
                std::copy(line.begin(), line.end(), s);
            }
            write(p, u0, u1, ua, j0, width, sheared, back, backFraction);
            if (!planeDone(double(p + 1) / double(planes)))
                return false;
        }
        return true;
    }

private:
    // Output (u, v) lies on sheared row v - slope * u: between two rows, at the column's fraction.
    void write(int p, int64_t u0, int64_t u1, int64_t ua, int64_t j0, int64_t width, const std::vector<float> &sheared,
               const std::vector<int64_t> &back, const std::vector<float> &backFraction) const
    {
        const float top = sampleMax<T>();
        std::vector<int64_t> from(static_cast<size_t>(u1 - u0));
        for (int64_t u = u0; u < u1; ++u)
            from[size_t(u - u0)] = (back[size_t(u - ua)] - j0) * width + (u - ua);
        auto value = [&](int64_t u, int64_t v) {
            const float *s = sheared.data() + v * width + from[size_t(u - u0)];
            float x = (s[0] + backFraction[size_t(u - ua)] * (s[width] - s[0])) * top;
            x = std::min(std::max(x, 0.0f), top);
            return T(int32_t(x + 0.5f));
        };
        if (transposed) {
            for (int64_t u = u0; u < u1; ++u) {
                T *dst = rowOf<T>(m_out, p, u);
                for (int64_t v = 0; v < m_v; ++v)
                    dst[v] = value(u, v);
            }
            return;
        }
        for (int64_t v = 0; v < m_v; ++v) {
            T *dst = rowOf<T>(m_out, p, v);
            for (int64_t u = u0; u < u1; ++u)
                dst[u] = value(u, v);
        }
    }

    const HVPImage *m_in;
    HVPImage *m_out;
    float m_reach;
    float m_slope;
    int64_t m_u, m_v;
    int64_t m_margin;
};

bool smearLinear(Progress &progress, const HVPImage *input, HVPImage *output, float length, float angle)
{
    const float dx = std::cos(angle), dy = -std::sin(angle);
    const bool steep = std::fabs(dy) > std::fabs(dx);
    const float major = steep ? dy : dx, minor = steep ? dx : dy;
    const float reach = 0.5f * length * std::fabs(major);
    const float slope = minor / major;
    return withSamples(input, [&](auto tag) {
        using T = decltype(tag);
        auto go = [&](const auto &smear) {
            return parallelFor(
                progress, smear.strips(),
                [&](int64_t s0, int64_t s1, const ChunkProgress &chunk) {
                    // A strip of a large picture takes tens of milliseconds: progress after each plane.
                    for (int64_t s = s0; s < s1; ++s) {
                        const auto planeDone = [&](double part) {
                            return chunk((double(s - s0) + part) / double(s1 - s0));
                        };
                        if (!smear.run(s, planeDone))
                            return;
                    }
                },
                0.0, 1.0);
        };
        return steep ? go(LinearSmear<T, true>(input, output, reach, slope))
                     : go(LinearSmear<T, false>(input, output, reach, slope));
    });
}

// The distance from (cx, cy) to the record's farthest corner pixel.
float farthestCorner(const HVPImage *image, float cx, float cy)
{
    const float w = float(image->width - 1), h = float(image->height - 1);
    return std::max(std::max(std::hypot(cx, cy), std::hypot(w - cx, cy)),
                    std::max(std::hypot(cx, h - cy), std::hypot(w - cx, h - cy)));
}

// atan2(y, x) in [0, 2 pi) for eight lanes, from a polynomial good to about 1e-7 on [0, 1]
// (Abramowitz and Stegun 4.4.49), with the octants folded onto it: several times cheaper than the
// library's.
template <typename Isa>
inline Lanes angleOf(Isa isa, Lanes y, Lanes x)
{
    const Lanes ax = absOf(x), ay = absOf(y);
    const Lanes big = maxOf(isa, ax, ay), small = minOf(isa, ax, ay);
    const Lanes z = big > 0.0f ? small / big : Lanes{}, z2 = z * z;
    Lanes a = -0.0161657367f + z2 * 0.0028662257f;
    a = 0.0429096138f + z2 * a;
    a = -0.0752896400f + z2 * a;
    a = 0.1065626393f + z2 * a;
    a = -0.1420889944f + z2 * a;
    a = 0.1999355085f + z2 * a;
    a = -0.3333314528f + z2 * a;
    a = z * (1.0f + z2 * a);
    a = ay > ax ? 0.5f * kPi - a : a;
    a = x < 0.0f ? kPi - a : a;
    return y < 0.0f ? 2.0f * kPi - a : a;
}

// A spin as a box filter around circles: the picture is read onto rings of whole radii, every ring
// is box-filtered around (running sums, wrapping), and every pixel reads its place between the two
// rings around it. A ring holds a sample per pixel of its circumference, or fewer where the turn
// sweeps a long arc: then each sample is the mean of the picture along its stretch of the arc, and
// the turn spans kSamplesPerTurn samples. The blur is so long there that the mean's own short box
// and the reading between samples do not show, while the rings shrink to a small fraction of the
// picture. Rings are read wedge by wedge and written tile by tile, so neighbouring rings meet the
// same cache lines; their samples keep the planes side by side.
class SpinSmear
{
public:
    SpinSmear(const HVPImage *input, float cx, float cy, float turn)
        : m_in(input), m_cx(cx), m_cy(cy), m_turn(turn), m_planes(planeCount(input->type))
    {
        m_radii = int64_t(std::ceil(farthestCorner(input, cx, cy))) + 2;
        const double most = std::ceil(2.0 * kPi * kSamplesPerTurn / double(std::max(turn, 1e-6f)));
        m_offset.push_back(0);
        for (int64_t r = 0; r < m_radii; ++r) {
            const int64_t pixels = std::max<int64_t>(8, int64_t(std::ceil(2.0 * kPi * double(r))));
            const int64_t samples = int64_t(std::min(double(pixels), std::max(8.0, most)));
            m_offset.push_back(m_offset.back() + samples);
            m_group.push_back((pixels + samples - 1) / samples);
        }
        for (int64_t r = 0; r < m_radii; ++r) {
            m_start.push_back(int32_t(uint32_t(m_offset[size_t(r)] * m_planes)));
            m_count.push_back(int32_t(count(r)));
        }
        // Kept from run to run, rather than fresh pages every time.
        m_rings.resize(m_offset.back() * m_planes, 1);
    }

    bool run(Progress &progress, HVPImage *output)
    {
        const int64_t tilesDown = (int64_t(m_in->height) + kTile - 1) / kTile;
        return withSamples(m_in, [&](auto tag) {
            using T = decltype(tag);
            // Reading and writing are compiled for the best instruction set the processor has.
            return parallelFor(
                       progress, kWedges,
                       [&](int64_t w0, int64_t w1) { withBestIsa([&](auto) { readWedges<T>(w0, w1); }); }, 0.0,
                       0.4) &&
                   parallelFor(
                       progress, m_radii,
                       [&](int64_t r0, int64_t r1) {
                           for (int64_t r = r0; r < r1; ++r)
                               turnRing(r);
                       },
                       0.4, 0.6) &&
                   parallelFor(
                       progress, tilesDown,
                       [&](int64_t t0, int64_t t1) {
                           withBestIsa([&](auto isa) { writeTiles<T>(isa, output, t0, t1); });
                       },
                       0.6, 1.0);
        });
    }

private:
    static constexpr int64_t kWedges = 256;
    static constexpr int64_t kTile = 64;
    // Samples of a ring the turn spans at least, where a ring holds fewer than one per pixel.
    static constexpr double kSamplesPerTurn = 16.0;
    // Picture points a ring sample stands for, from which it is read at crossings of columns or rows.
    static constexpr int64_t kCrossingGroup = 3;

    int64_t count(int64_t r) const { return m_offset[size_t(r) + 1] - m_offset[size_t(r)]; }
    float *ring(int64_t r) { return m_rings.data() + m_offset[size_t(r)] * m_planes; }
    const float *ring(int64_t r) const { return m_rings.data() + m_offset[size_t(r)] * m_planes; }

    template <typename T>
    void readWedges(int64_t w0, int64_t w1)
    {
        const int64_t pitch = int64_t(m_in->stride) / int64_t(sizeof(T));
        const float scale = 1.0f / sampleMax<T>();
        const T *planes[3] = {};
        for (int p = 0; p < m_planes; ++p)
            planes[p] = reinterpret_cast<const T *>(planeOf(m_in, p));
        for (int64_t wedge = w0; wedge < w1; ++wedge)
            for (int64_t r = 0; r < m_radii; ++r) {
                const int64_t n = count(r), group = m_group[size_t(r)];
                const int64_t first = (wedge * n + kWedges - 1) / kWedges, last = ((wedge + 1) * n + kWedges - 1) / kWedges;
                const double step = 2.0 * double(kPi) / double(n);
                // Samples no pixel of the picture turns through stay zero.
                const double reach = 0.5 * double(m_turn) + 2.0 * step;
                if (first == last || !nearPicture(double(r), step * double(first) - reach, step * double(last) + reach))
                    continue;
                float *samples = ring(r);
                if (group >= kCrossingGroup) {
                    readCrossings(planes, pitch, r, group, first, last, step, samples);
                    continue;
                }
                // Along the wedge's piece of the circle by repeated small turns, in double, a point
                // a pixel apart at a time: sample i is the mean of the `group` points centred on
                // its angle.
                const double fine = step / double(group), c = std::cos(fine), s = std::sin(fine);
                const double start = step * double(first) - 0.5 * fine * double(group - 1);
                double ux = std::cos(start), uy = std::sin(start);
                const float share = scale / float(group);
                for (int64_t i = first; i < last; ++i) {
                    float sum[3] = {};
                    addPoints(planes, pitch, double(r), group, c, s, ux, uy, sum);
                    for (int p = 0; p < m_planes; ++p)
                        samples[i * m_planes + p] = sum[p] * share;
                }
            }
    }

    // Adds the picture at `count` points of the circle of radius r a small turn (cosine c, sine s)
    // apart, from direction (ux, uy) on, to sum; (ux, uy) ends a turn past the last point.
    template <typename T>
    void addPoints(const T *const *planes, int64_t pitch, double r, int64_t count, double c, double s, double &ux,
                   double &uy, float *sum) const
    {
        for (int64_t g = 0; g < count; ++g) {
            const BilinearTap t = bilinearTap(m_cx + float(r * ux), m_cy + float(r * uy), m_in->width, m_in->height);
            for (int p = 0; p < m_planes; ++p)
                sum[p] += sampleRows(planes[p] + t.y0 * pitch, planes[p] + t.y1 * pitch, t);
            const double nx = c * ux - s * uy;
            uy = s * ux + c * uy;
            ux = nx;
        }
    }

    // Samples first..last of ring r, each the mean of the picture along its stretch of the arc, read
    // where the arc crosses whole columns (where it runs across them) or whole rows (where it runs
    // down), between the two pixels around each crossing: every column or row crossed counts once,
    // from two reads instead of a bilinear point's four.
    template <typename T>
    void readCrossings(const T *const *planes, int64_t pitch, int64_t r, int64_t group, int64_t first, int64_t last,
                       double step, float *samples) const
    {
        const int64_t w = m_in->width, h = m_in->height;
        const double radius = double(r), squared = radius * radius;
        const float scale = 1.0f / sampleMax<T>();
        // The stretch's ends, turning on by repeated small turns.
        const double c = std::cos(step), s = std::sin(step);
        double x0 = std::cos(step * (double(first) - 0.5)), y0 = std::sin(step * (double(first) - 0.5));
        for (int64_t i = first; i < last; ++i) {
            const double x1 = c * x0 - s * y0, y1 = s * x0 + c * y0;
            // Across columns where the stretch's middle is nearer the vertical through the centre. Where
            // the arc turns from across columns to down rows, the two ways of counting pixels would
            // take some twice and some not at all: there, and a sample to each side, points a pixel
            // apart stand in.
            const bool acrossColumns = std::fabs(y0 + y1) >= std::fabs(x0 + x1);
            const double bx = c * x0 + s * y0, by = c * y0 - s * x0, ax = c * x1 - s * y1, ay = s * x1 + c * y1;
            if ((std::fabs(by) >= std::fabs(bx)) != acrossColumns || (std::fabs(ay) >= std::fabs(ax)) != acrossColumns) {
                const double fine = step / double(group), fc = std::cos(fine), fs = std::sin(fine);
                const double norm = std::hypot(x0 + x1, y0 + y1);
                double ux = (x0 + x1) / norm, uy = (y0 + y1) / norm; // the stretch's middle, then back half
                const double half = 0.5 * fine * double(group - 1);
                const double hc = std::cos(half), hs = std::sin(half);
                const double sx = hc * ux + hs * uy;
                uy = hc * uy - hs * ux;
                ux = sx;
                float sum[3] = {};
                addPoints(planes, pitch, radius, group, fc, fs, ux, uy, sum);
                for (int p = 0; p < m_planes; ++p)
                    samples[i * m_planes + p] = sum[p] * scale / float(group);
                x0 = x1;
                y0 = y1;
                continue;
            }
            const double side = acrossColumns ? (y0 + y1 >= 0.0 ? 1.0 : -1.0) : (x0 + x1 >= 0.0 ? 1.0 : -1.0);
            const double centre = acrossColumns ? m_cx : m_cy, other = acrossColumns ? m_cy : m_cx;
            const double a = centre + radius * (acrossColumns ? x0 : y0), b = centre + radius * (acrossColumns ? x1 : y1);
            const int64_t from = int64_t(std::ceil(std::min(a, b))), to = int64_t(std::ceil(std::max(a, b)));
            const int64_t along = acrossColumns ? w : h, acrossSize = acrossColumns ? h : w;
            // A step along the crossing line and one across it, in samples.
            const int64_t alongStep = acrossColumns ? 1 : pitch, acrossStep = acrossColumns ? pitch : 1;
            float sum[3] = {};
            for (int64_t k = from; k < to; ++k) {
                const double offset = double(k) - centre;
                const float at = std::clamp(float(other + side * std::sqrt(std::max(0.0, squared - offset * offset))),
                                            0.0f, float(acrossSize - 1));
                const int64_t near = int64_t(at), far = std::min(near + 1, acrossSize - 1);
                const float f = at - float(near);
                const int64_t line = std::clamp<int64_t>(k, 0, along - 1) * alongStep;
                for (int p = 0; p < m_planes; ++p) {
                    const T *q = planes[p] + line;
                    const float v0 = float(q[near * acrossStep]);
                    sum[p] += v0 + f * (float(q[far * acrossStep]) - v0);
                }
            }
            if (to > from) {
                for (int p = 0; p < m_planes; ++p)
                    samples[i * m_planes + p] = sum[p] * scale / float(to - from);
            } else {
                // A stretch between two crossings: the picture at its middle.
                const double norm = std::hypot(x0 + x1, y0 + y1);
                const BilinearTap t = bilinearTap(m_cx + float(radius * (x0 + x1) / norm),
                                                  m_cy + float(radius * (y0 + y1) / norm), w, h);
                for (int p = 0; p < m_planes; ++p)
                    samples[i * m_planes + p] =
                        sampleRows(planes[p] + t.y0 * pitch, planes[p] + t.y1 * pitch, t) * scale;
            }
            x0 = x1;
            y0 = y1;
        }
    }

    // Whether the arc of radius r from angle a0 to a1 comes within two pixels of the picture, from
    // the arc's bounding box.
    bool nearPicture(double r, double a0, double a1) const
    {
        if (a1 - a0 >= double(kPi))
            return true;
        double x0 = std::min(std::cos(a0), std::cos(a1)), x1 = std::max(std::cos(a0), std::cos(a1));
        double y0 = std::min(std::sin(a0), std::sin(a1)), y1 = std::max(std::sin(a0), std::sin(a1));
        // The axis directions the arc passes through extend its box.
        for (int quarter = int(std::ceil(a0 / (0.5 * double(kPi)))); quarter * 0.5 * double(kPi) <= a1; ++quarter) {
            switch (((quarter % 4) + 4) % 4) {
            case 0: x1 = 1.0; break;
            case 1: y1 = 1.0; break;
            case 2: x0 = -1.0; break;
            default: y0 = -1.0; break;
            }
        }
        const double margin = 2.0;
        return m_cx + r * x1 >= -margin && m_cx + r * x0 <= double(m_in->width - 1) + margin &&
               m_cy + r * y1 >= -margin && m_cy + r * y0 <= double(m_in->height - 1) + margin;
    }

    // The turn is a box of the same angle on every ring, wrapped around by copying the ring's far
    // end before its start and its start after its end.
    void turnRing(int64_t r)
    {
        thread_local std::vector<float> padded, line, pad;
        const int64_t n = count(r);
        const float half = 0.5f * m_turn / (2.0f * kPi) * float(n);
        const int64_t margin = std::min(n, int64_t(std::ceil(half)) + 1);
        float *samples = ring(r);
        padded.resize(size_t(n + 2 * margin));
        line.resize(padded.size());
        for (int p = 0; p < m_planes; ++p) {
            for (int64_t i = 0; i < margin; ++i)
                padded[size_t(i)] = samples[(n - margin + i) * m_planes + p];
            for (int64_t i = 0; i < n; ++i)
                padded[size_t(margin + i)] = samples[i * m_planes + p];
            for (int64_t i = 0; i < margin; ++i)
                padded[size_t(margin + n + i)] = samples[i * m_planes + p];
            boxFilterLine(padded.data(), line.data(), int64_t(padded.size()), half, pad);
            for (int64_t i = 0; i < n; ++i)
                samples[i * m_planes + p] = line[size_t(i + margin)];
        }
    }

    // Pixels of a row eight at a time, each between the two rings around it and between the two
    // samples around its angle on each: the samples are gathered, their places worked out from the
    // rings' starts relative to the first lane's inner ring (rings near each other lie a 32-bit
    // distance apart, however large the picture).
    template <typename T, typename Isa>
    void writeTiles(Isa isa, HVPImage *output, int64_t t0, int64_t t1) const
    {
        const int64_t w = m_in->width, h = m_in->height;
        const float top = sampleMax<T>();
        float v[3][kTile];
        for (int64_t y0 = t0 * kTile; y0 < std::min(h, t1 * kTile); y0 += kTile)
            for (int64_t x0 = 0; x0 < w; x0 += kTile)
                for (int64_t y = y0; y < std::min(h, y0 + kTile); ++y) {
                    const int64_t span = std::min(w - x0, kTile);
                    const float dy = float(y) - m_cy;
                    // Whole groups of eight: the lanes past the picture's edge are worked out, not written.
                    for (int64_t k = 0; k < span; k += kLaneCount) {
                        const Lanes dx = ramp(float(x0 + k) - m_cx), down = broadcast(dy);
                        const Lanes distance = squareRootOf(isa, dx * dx + down * down);
                        const Lanes turn = angleOf(isa, down, dx) * (0.5f / kPi);
                        IntLanes inner = __builtin_convertvector(distance, IntLanes);
                        inner = inner < int32_t(m_radii - 2) ? inner : int32_t(m_radii - 2);
                        inner = inner > 0 ? inner : 0; // a distance past 2^31 converts to the lowest integer
                        const Lanes between =
                            minOf(isa, distance - __builtin_convertvector(inner, Lanes), broadcast(1.0f));
                        const float *base = ring(inner[0]);
                        const uint32_t baseStart = uint32_t(m_start[size_t(inner[0])]);
                        Lanes ends[2][3];
                        for (int e = 0; e < 2; ++e) {
                            const IntLanes n = gather(isa, m_count.data(), inner + e);
                            const Lanes t = turn * __builtin_convertvector(n, Lanes);
                            IntLanes i = __builtin_convertvector(t, IntLanes);
                            i = i < n - 1 ? i : n - 1;
                            const Lanes f = t - __builtin_convertvector(i, Lanes);
                            const IntLanes next = i + 1 == n ? 0 : i + 1;
                            const IntLanes start =
                                IntLanes(HashLanes(gather(isa, m_start.data(), inner + e)) - baseStart);
                            const IntLanes a = start + i * m_planes, b = start + next * m_planes;
                            for (int p = 0; p < m_planes; ++p) {
                                const Lanes va = gather(isa, base + p, a);
                                ends[e][p] = va + f * (gather(isa, base + p, b) - va);
                            }
                        }
                        for (int p = 0; p < m_planes; ++p)
                            storeFloats(v[p] + k, ends[0][p] + between * (ends[1][p] - ends[0][p]));
                    }
                    for (int p = 0; p < m_planes; ++p)
                        toSamples(v[p], rowOf<T>(output, p, y) + x0, span, top, top);
                }
    }

    const HVPImage *m_in;
    float m_cx, m_cy, m_turn;
    int m_planes;
    int64_t m_radii = 0;
    std::vector<int64_t> m_offset;
    std::vector<int64_t> m_group; // picture points averaged into each sample of a ring
    std::vector<int32_t> m_start; // where each ring starts in m_rings, cut to 32 bits
    std::vector<int32_t> m_count; // samples of each ring
    FloatPlane m_rings; // the rings end to end, as one row
};

// A move of less than a pixel everywhere leaves the picture as it is.
bool copyPicture(Progress &progress, const HVPImage *input, HVPImage *output)
{
    return withSamples(input, [&](auto tag) {
        using T = decltype(tag);
        return parallelFor(
            progress, input->height,
            [&](int64_t y0, int64_t y1) {
                for (int p = 0; p < planeCount(input->type); ++p)
                    for (int64_t y = y0; y < y1; ++y)
                        std::copy_n(rowOf<T>(input, p, y), input->width, rowOf<T>(output, p, y));
            },
            0.0, 1.0);
    });
}
} // namespace

extern "C" int32_t hvMotionBlur(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                int32_t motionType, int32_t level, int32_t centerX, int32_t centerY, int32_t angle)
{
    return guarded("hvMotionBlur", [&]() -> int32_t {
        const float strength = float(clampParam(level, 0, 100)) / 100.0f;
        EffectOutput out(output, {input});
        const int32_t code = out.start(input, "hvMotionBlur input");
        if (code != Ok)
            return code;
        if (motionType < Linear || motionType > Spin)
            return fail(BadArgument, "hvMotionBlur: unknown motion type %d (0 linear, 1 zoom, 2 spin)", motionType);
        const RegionGeometry g = geometryOf(input);
        // Level 100: a tenth of the diagonal, half again the scale, or 45 degrees.
        const float length = float(strength * 0.1 * g.recordDiagonal());
        const float cx = float(g.recordX(g.wholeWidth / 2.0)) + float(centerX);
        const float cy = float(g.recordY(g.wholeHeight / 2.0)) + float(centerY);
        const float zoom = std::log(1.0f + 0.5f * strength);
        const float turn = radians(45.0f * strength);

        Progress reporter(progress);
        bool ok;
        // How far the smear reaches at the corner farthest from the centre.
        const float reach = farthestCorner(input, cx, cy) * (motionType == Zoom ? zoom : turn);
        if (motionType == Linear)
            ok = smearLinear(reporter, input, out.get(), length, radians(float(angle % 360)));
        else if (reach < 1.0f)
            ok = copyPicture(reporter, input, out.get());
        else if (motionType == Zoom)
            ok = zoomSmear(reporter, input, out.get(), cx, cy, zoom);
        else
            ok = SpinSmear(input, cx, cy, turn).run(reporter, out.get());
        return out.finish(ok);
    });
}
