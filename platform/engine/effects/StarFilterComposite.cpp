#include "StarFilterComposite.h"

#include <algorithm>
#include <cstring>

#include "Lanes.h"
#include "Samples.h"
#include "StarFilterBand.h"
#include "StarFilterHalo.h"

namespace hvengine {

namespace {
// Where one chunk of up to eight pixels reads and writes: the photo's samples, the rays' light
// (four floats a pixel) and the halo's upper and lower grid rows spread out, per channel.
template <typename T>
struct Chunk {
    const T *in[3];
    T *out[3];
    const float *rays;     // null where no ray reaches
    const float *upper[3]; // null where the row has no halo
    const float *lower[3];
};

inline Lanes loadLanes(const float *p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Eight pixels of four floats as three channels.
inline void deinterleave(const float *p, Lanes rgb[3])
{
    const Lanes q0 = loadLanes(p), q1 = loadLanes(p + 8), q2 = loadLanes(p + 16), q3 = loadLanes(p + 24);
    const Lanes rg01 = __builtin_shufflevector(q0, q1, 0, 4, 8, 12, 1, 5, 9, 13);
    const Lanes rg23 = __builtin_shufflevector(q2, q3, 0, 4, 8, 12, 1, 5, 9, 13);
    const Lanes b01 = __builtin_shufflevector(q0, q1, 2, 6, 10, 14, 3, 7, 11, 15);
    const Lanes b23 = __builtin_shufflevector(q2, q3, 2, 6, 10, 14, 3, 7, 11, 15);
    rgb[0] = __builtin_shufflevector(rg01, rg23, 0, 1, 2, 3, 8, 9, 10, 11);
    rgb[1] = __builtin_shufflevector(rg01, rg23, 4, 5, 6, 7, 12, 13, 14, 15);
    rgb[2] = __builtin_shufflevector(b01, b23, 0, 1, 2, 3, 8, 9, 10, 11);
}

// Eight pixels: out = top - (top - photo) / (1 + light), the photo 0 for the stars alone.
template <typename Isa, typename T>
inline void compositeChunk(Isa isa, const Chunk<T> &c, float weight, bool keepPhoto)
{
    constexpr float top = lanes::top<T>();
    Lanes light[3] = {Lanes{}, Lanes{}, Lanes{}};
    if (c.rays)
        deinterleave(c.rays, light);
    for (int ch = 0; ch < 3; ++ch) {
        if (c.upper[0]) {
            const Lanes a = loadLanes(c.upper[ch]);
            light[ch] += a + (loadLanes(c.lower[ch]) - a) * weight;
        }
        // Light is never negative but for rounding.
        const Lanes v = maxOf(light[ch], Lanes{});
        const Lanes photo = keepPhoto ? lanes::fromSamples(isa, c.in[ch]) : Lanes{};
        const Lanes o = broadcast(top + 0.5f) - (top - photo) / (1.0f + v);
        lanes::toSamples(isa, c.out[ch], minOf(o, broadcast(top)));
    }
}

// The last chunk of a run, fewer than eight pixels: through local copies, so nothing past the
// run is read or written.
template <typename Isa, typename T>
void compositeTail(Isa isa, const Chunk<T> &c, int64_t n, float weight, bool keepPhoto)
{
    T in[3][8] = {}, out[3][8];
    float rays[32] = {}, upper[3][8] = {}, lower[3][8] = {};
    Chunk<T> local{{in[0], in[1], in[2]}, {out[0], out[1], out[2]}, nullptr, {}, {}};
    if (c.rays) {
        std::memcpy(rays, c.rays, size_t(n) * 4 * sizeof(float));
        local.rays = rays;
    }
    for (int ch = 0; ch < 3; ++ch) {
        std::memcpy(in[ch], c.in[ch], size_t(n) * sizeof(T));
        if (c.upper[0]) {
            std::memcpy(upper[ch], c.upper[ch], size_t(n) * sizeof(float));
            std::memcpy(lower[ch], c.lower[ch], size_t(n) * sizeof(float));
            local.upper[ch] = upper[ch];
            local.lower[ch] = lower[ch];
        }
    }
    compositeChunk(isa, local, weight, keepPhoto);
    for (int ch = 0; ch < 3; ++ch)
        std::memcpy(c.out[ch], out[ch], size_t(n) * sizeof(T));
}
} // namespace

StarFilterComposite::StarFilterComposite(const HVPImage *input, HVPImage *output, const StarFilterHalo &halo,
                                         bool keepPhoto)
    : m_input(input), m_output(output), m_halo(halo), m_keepPhoto(keepPhoto)
{
}

void StarFilterComposite::spread(SpreadRow &row, int64_t gridRow)
{
    const int64_t width = m_input->width;
    row.values.resize(size_t(width) * 3);
    row.lit.resize(size_t((width + 1) >> StarFilterBand::kBlockShift) + 1);
    float *const channels[3] = {row.values.data(), row.values.data() + width, row.values.data() + 2 * width};
    m_halo.spreadRow(gridRow, channels, row.lit.data(), StarFilterBand::kBlockShift);
    row.gridRow = gridRow;
}

void StarFilterComposite::spreadPair(int64_t gridRow, const SpreadRow *&upper, const SpreadRow *&lower)
{
    // Consecutive pixel rows mostly share both grid rows, or move on by one.
    auto holding = [&](int64_t g) -> SpreadRow * {
        for (SpreadRow &row : m_rows)
            if (row.gridRow == g)
                return &row;
        return nullptr;
    };
    for (int64_t g = gridRow; g <= gridRow + 1; ++g)
        if (!holding(g)) {
            const bool firstFree = m_rows[0].gridRow != gridRow && m_rows[0].gridRow != gridRow + 1;
            spread(firstFree ? m_rows[0] : m_rows[1], g);
        }
    upper = holding(gridRow);
    lower = holding(gridRow + 1);
}

template <typename Isa, typename T>
void StarFilterComposite::compositeRows(Isa isa, const StarFilterBand &band)
{
    const int64_t width = band.width();
    for (int64_t r = 0; r < band.rows(); ++r) {
        const int64_t y = band.y0() + r;
        Chunk<T> c{};
        for (int ch = 0; ch < 3; ++ch) {
            c.in[ch] = rowOf<T>(m_input, ch, y);
            c.out[ch] = rowOf<T>(m_output, ch, y);
        }
        int64_t gridRow = 0;
        float weight = 0;
        const uint8_t *upperLit = nullptr, *lowerLit = nullptr;
        const float *upper = nullptr, *lower = nullptr;
        if (m_halo.rowPosition(y, gridRow, weight)) {
            const SpreadRow *a = nullptr, *b = nullptr;
            spreadPair(gridRow, a, b);
            upper = a->values.data();
            lower = b->values.data();
            upperLit = a->lit.data();
            lowerLit = b->lit.data();
        }
        auto lit = [&](int64_t block) {
            return band.touched(r, block) || (upperLit && (upperLit[block] | lowerLit[block]));
        };
        for (int64_t b = 0; b < band.blocks();) {
            // Blocks no light reaches: the photo as it is, or black for the stars alone.
            int64_t end = b;
            while (end < band.blocks() && !lit(end))
                ++end;
            const int64_t from = band.blockFirst(b), to = end < band.blocks() ? band.blockFirst(end) : width;
            for (int ch = 0; ch < 3 && from < to; ++ch) {
                if (m_keepPhoto)
                    std::memcpy(c.out[ch] + from, c.in[ch] + from, size_t(to - from) * sizeof(T));
                else
                    std::memset(c.out[ch] + from, 0, size_t(to - from) * sizeof(T));
            }
            if (end >= band.blocks())
                break;
            const int64_t x0 = band.blockFirst(end), x1 = band.blockEnd(end);
            const bool rays = band.touched(r, end);
            for (int64_t x = x0; x < x1; x += kLaneCount) {
                Chunk<T> at = c;
                for (int ch = 0; ch < 3; ++ch) {
                    at.in[ch] += x;
                    at.out[ch] += x;
                    if (upper) {
                        at.upper[ch] = upper + ch * width + x;
                        at.lower[ch] = lower + ch * width + x;
                    }
                }
                at.rays = rays ? band.pixel(r, x) : nullptr;
                if (x + int64_t(kLaneCount) <= x1)
                    compositeChunk(isa, at, weight, m_keepPhoto);
                else
                    compositeTail(isa, at, x1 - x, weight, m_keepPhoto);
            }
            b = end + 1;
        }
    }
}

void StarFilterComposite::compositeBand(const StarFilterBand &band)
{
    withBestIsa([&](auto isa) {
        withSamples(m_input, [&](auto tag) { compositeRows<decltype(isa), decltype(tag)>(isa, band); });
    });
}

} // namespace hvengine
