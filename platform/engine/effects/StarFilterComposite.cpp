#include "StarFilterComposite.h"

#include <algorithm>
#include <cstring>

#include "Lanes.h"
#include "Samples.h"
#include "StarFilterBand.h"
#include "StarFilterHalo.h"

namespace hvengine {

namespace {
// Where one row's pixels are read and written: the photo's samples, the rays' light (four
// floats a pixel) and the halo's upper and lower grid rows spread out, per channel.
template <typename T>
struct RowPointers {
    const T *in[3];
    T *out[3];
    float *rays;           // the band's light, left dark once read
    const float *upper[3]; // null where the row has no halo
    const float *lower[3];
};

// Eight pixels of four floats as three channels, leaving them dark.
inline void takeLight(float *p, Lanes rgb[3])
{
    const Lanes q0 = loadFloats(p), q1 = loadFloats(p + 8), q2 = loadFloats(p + 16), q3 = loadFloats(p + 24);
    for (int i = 0; i < 32; i += 8)
        storeFloats(p + i, Lanes{});
    const Lanes rg01 = __builtin_shufflevector(q0, q1, 0, 4, 8, 12, 1, 5, 9, 13);
    const Lanes rg23 = __builtin_shufflevector(q2, q3, 0, 4, 8, 12, 1, 5, 9, 13);
    const Lanes b01 = __builtin_shufflevector(q0, q1, 2, 6, 10, 14, 3, 7, 11, 15);
    const Lanes b23 = __builtin_shufflevector(q2, q3, 2, 6, 10, 14, 3, 7, 11, 15);
    rgb[0] = __builtin_shufflevector(rg01, rg23, 0, 1, 2, 3, 8, 9, 10, 11);
    rgb[1] = __builtin_shufflevector(rg01, rg23, 4, 5, 6, 7, 12, 13, 14, 15);
    rgb[2] = __builtin_shufflevector(b01, b23, 0, 1, 2, 3, 8, 9, 10, 11);
}

// Pixels x .. x + 7: out = top - (top - photo) / (1 + light), the photo 0 for the stars alone.
template <typename Isa, typename T>
inline void compositeChunk(Isa isa, const RowPointers<T> &p, int64_t x, bool rays, float weight, bool keepPhoto)
{
    constexpr float top = lanes::top<T>();
    Lanes light[3] = {Lanes{}, Lanes{}, Lanes{}};
    if (rays)
        takeLight(p.rays + x * 4, light);
    for (int ch = 0; ch < 3; ++ch) {
        if (p.upper[0]) {
            const Lanes a = loadFloats(p.upper[ch] + x);
            light[ch] += a + (loadFloats(p.lower[ch] + x) - a) * weight;
        }
        // Light is never negative but for rounding.
        const Lanes v = maxOf(isa, light[ch], Lanes{});
        const Lanes photo = keepPhoto ? lanes::fromSamples(isa, p.in[ch] + x) : Lanes{};
        const Lanes o = broadcast(top + 0.5f) - (top - photo) / (1.0f + v);
        lanes::toSamples(isa, p.out[ch] + x, lanes::atMost(isa, o, top));
    }
}

// The last n < 8 pixels of a run from x: through local copies, so nothing past the run is
// read or written.
template <typename Isa, typename T>
void compositeTail(Isa isa, const RowPointers<T> &p, int64_t x, int64_t n, bool rays, float weight, bool keepPhoto)
{
    T in[3][8] = {}, out[3][8];
    float light[32] = {}, upper[3][8] = {}, lower[3][8] = {};
    RowPointers<T> local{{in[0], in[1], in[2]}, {out[0], out[1], out[2]}, light, {}, {}};
    if (rays) {
        std::memcpy(light, p.rays + x * 4, size_t(n) * 4 * sizeof(float));
        std::memset(p.rays + x * 4, 0, size_t(n) * 4 * sizeof(float));
    }
    for (int ch = 0; ch < 3; ++ch) {
        std::memcpy(in[ch], p.in[ch] + x, size_t(n) * sizeof(T));
        if (p.upper[0]) {
            std::memcpy(upper[ch], p.upper[ch] + x, size_t(n) * sizeof(float));
            std::memcpy(lower[ch], p.lower[ch] + x, size_t(n) * sizeof(float));
            local.upper[ch] = upper[ch];
            local.lower[ch] = lower[ch];
        }
    }
    compositeChunk(isa, local, 0, rays, weight, keepPhoto);
    for (int ch = 0; ch < 3; ++ch)
        std::memcpy(p.out[ch] + x, out[ch], size_t(n) * sizeof(T));
}
} // namespace

StarFilterComposite::StarFilterComposite(const HVPImage *input, HVPImage *output, const StarFilterHalo *grid,
                                         bool keepPhoto)
    : m_input(input), m_output(output), m_grid(grid), m_keepPhoto(keepPhoto)
{
}

void StarFilterComposite::spread(SpreadRow &row, int64_t gridRow)
{
    const int64_t width = m_input->width;
    row.values.resize(size_t(width) * 3);
    row.lit.resize(size_t((width + 1) >> StarFilterBand::kBlockShift) + 1);
    float *const channels[3] = {row.values.data(), row.values.data() + width, row.values.data() + 2 * width};
    m_grid->spreadRow(gridRow, m_cells, channels, row.lit.data(), StarFilterBand::kBlockShift);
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
void StarFilterComposite::compositeRows(Isa isa, StarFilterBand &band)
{
    const int64_t width = band.width();
    for (int64_t r = 0; r < band.rows(); ++r) {
        const int64_t y = band.y0() + r;
        RowPointers<T> p{};
        for (int ch = 0; ch < 3; ++ch) {
            p.in[ch] = rowOf<T>(m_input, ch, y);
            p.out[ch] = rowOf<T>(m_output, ch, y);
        }
        p.rays = band.pixel(r, 0);
        // Rays beside the picture fall on the guard columns, which are never shown.
        storeColour(band.pixel(r, -1), StarColour{});
        storeColour(band.pixel(r, width), StarColour{});
        int64_t gridRow = 0;
        float weight = 0;
        const uint8_t *upperLit = nullptr, *lowerLit = nullptr;
        if (m_grid && m_grid->rowPosition(y, gridRow, weight)) {
            const SpreadRow *a = nullptr, *b = nullptr;
            spreadPair(gridRow, a, b);
            for (int ch = 0; ch < 3; ++ch) {
                p.upper[ch] = a->values.data() + ch * width;
                p.lower[ch] = b->values.data() + ch * width;
            }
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
                    std::memcpy(p.out[ch] + from, p.in[ch] + from, size_t(to - from) * sizeof(T));
                else
                    std::memset(p.out[ch] + from, 0, size_t(to - from) * sizeof(T));
            }
            if (end >= band.blocks())
                break;
            const int64_t x0 = band.blockFirst(end), x1 = band.blockEnd(end);
            const bool rays = band.touched(r, end);
            int64_t x = x0;
            for (; x + int64_t(kLaneCount) <= x1; x += kLaneCount)
                compositeChunk(isa, p, x, rays, weight, m_keepPhoto);
            if (x < x1)
                compositeTail(isa, p, x, x1 - x, rays, weight, m_keepPhoto);
            b = end + 1;
        }
    }
}

void StarFilterComposite::compositeBand(StarFilterBand &band)
{
    withBestIsa([&](auto isa) {
        withSamples(m_input, [&](auto tag) { compositeRows<decltype(isa), decltype(tag)>(isa, band); });
    });
    band.forgetRows(0, band.rows());
}

} // namespace hvengine
