// hvAddGrain: film grain, strongest in the mid-tones.
//   grainType  0: monochrome grain, the same in every channel; 1: colour grain, each channel its own
//   amount     0..1 (clamped): 0 none, 1 heavy (a spread of about 0.15 of full scale at mid-grey)
//   size       0..1 (clamped): the grain's size, from about 0.03% to 0.3% of the whole image's
//              diagonal, and never under one whole-image pixel
// The grain is fixed to whole-image positions, so a preview region shows the same grain as the
// final result, as it would look reduced (grain finer than the preview's pixels only alike in
// strength). The result has the input's layout and precision.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Colour.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "LaneRows.h"
#include "Geometry.h"
#include "Parameters.h"
#include "RowLoop.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

enum GrainType { Monochrome = 0, Coloured = 1 };

constexpr double kFinestGrain = 0.0003; // share of the diagonal at size 0
constexpr double kGrainGrowth = 9.0;    // size 1 grain is this much more than size 0, plus one
constexpr float kFullSpread = 0.36f;    // amplitude at amount 1 (triangular noise: a spread of ~0.15)

// A value in -1..1 for each of eight lattice points (i, j), with a triangular distribution.
Lanes latticeNoise(IntLanes i, int64_t j, uint32_t seed)
{
    HashLanes h = HashLanes(i) * 0x8da6b343u ^ (uint32_t(j) * 0xd8163841u ^ seed * 0xcb1ab31fu);
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return __builtin_convertvector(IntLanes((h & 0xffffu) + (h >> 16)), Lanes) * (1.0f / 65535.0f) - 1.0f;
}

// Lattice values at eight positions of a run of nine that starts at `run`: for AVX2 one load
// and one lane permutation, where a gather would fetch each lane on its own.
inline Lanes fromRun(Sse2 isa, const float *run, IntLanes offset)
{
    return gather(isa, run, offset);
}

__attribute__((target("avx2,fma"))) inline Lanes fromRun(Avx2, const float *run, IntLanes offset)
{
    return Lanes(_mm256_permutevar8x32_ps(_mm256_loadu_ps(run), __m256i(offset)));
}

// Bilinear value noise on a lattice of `cell` whole-image pixels, sampled at the record's pixels.
// Lattice points sit on whole-image pixel centres, so a full-size record shows each grain's own
// value. A record whose pixels are larger than the grain samples a lattice of its own pixel size
// instead, at the smaller swing that averaging that many grains gives.
class GrainField
{
public:
    GrainField(const RegionGeometry &g, double cell, float amplitude, uint32_t width)
        : m_g(g), m_cell(std::max(cell, g.decimation)), m_amplitude(amplitude * float(cell / m_cell))
    {
        const double lx0 = m_g.wholeX(0.0) / m_cell - 0.5;
        const double step = m_g.decimation / m_cell;
        m_firstColumn = int64_t(std::floor(lx0));
        // Relative to the first column, positions stay small enough for floats, and above -1, so
        // truncation after adding 1 is the floor.
        const float first = float(lx0 - double(m_firstColumn));
        m_columnCount = int64_t(std::floor(double(first) + step * (width - 1))) + 3 + kLaneCount;
        withBestIsa([&](auto isa) { placeColumns(isa, first, float(step), width); });
    }

    float amplitude() const { return m_amplitude; }

    // The lattice row above record row y, and how far below it y lies (0..1).
    int64_t latticeRow(int64_t y, float &below) const
    {
        const double ly = m_g.wholeY(double(y)) / m_cell - 0.5;
        const int64_t j = int64_t(std::floor(ly));
        below = float(ly - double(j));
        return j;
    }

    // The noise of lattice row j at the columns a record row crosses: one spare for rounding and
    // a vector's worth for the lanes past the row's end.
    void latticeColumns(int64_t j, uint32_t seed, std::vector<float> &out) const
    {
        out.resize(size_t((m_columnCount + kLaneCount - 1) / kLaneCount * kLaneCount));
        for (int64_t k = 0; k < m_columnCount; k += kLaneCount) {
            const Lanes noise = latticeNoise(IntLanes{0, 1, 2, 3, 4, 5, 6, 7} + int32_t(m_firstColumn + k), j, seed);
            storeFloats(out.data() + k, noise);
        }
    }

    // The noise (-1..1) of pixels x .. x + 7 between the lattice columns of their row.
    template <typename Isa>
    Lanes at(Isa isa, const float *column, uint32_t x) const
    {
        const Span &span = m_spans[x / kLaneCount];
        IntLanes offset;
        std::memcpy(&offset, span.offset, sizeof offset);
        const Lanes left = fromRun(isa, column + span.first, offset);
        return left + loadFloats(span.fraction) * (fromRun(isa, column + span.first + 1, offset) - left);
    }

private:
    // Eight neighbouring pixels lie between the lattice columns first + offset and the next, at
    // `fraction` of the way. A pixel is no larger than a cell, so the offsets stay below 8.
    // Plain arrays: the baseline build aligns vectors to 16 bytes, the AVX2 code expects 32.
    struct Span {
        float fraction[kLaneCount];
        int32_t offset[kLaneCount];
        int32_t first;
    };

    // Where each run of eight pixels of a record row lies on the lattice; the same on every row.
    template <typename Isa>
    void placeColumns(Isa, float first, float step, uint32_t width)
    {
        m_spans.resize((size_t(width) + kLaneCount - 1) / kLaneCount);
        for (uint32_t x = 0; x < width; x += kLaneCount) {
            const Lanes lx = first + step * ramp(float(x));
            const IntLanes k = __builtin_convertvector(lx + 1.0f, IntLanes) - 1;
            Span &span = m_spans[x / kLaneCount];
            const IntLanes offset = k - k[0];
            span.first = k[0];
            std::memcpy(span.offset, &offset, sizeof offset);
            storeFloats(span.fraction, lx - __builtin_convertvector(k, Lanes));
        }
    }

    RegionGeometry m_g;
    double m_cell;
    float m_amplitude;
    int64_t m_firstColumn = 0;
    int64_t m_columnCount = 0;
    std::vector<Span> m_spans;
};

// One grain channel along the two lattice rows around the current record row, interpolated
// across the record's width; the record rows between them only mix the two, and the pair is
// remade when a row passes into the next lattice row.
class GrainRows
{
public:
    template <typename Isa>
    void moveTo(Isa isa, const GrainField &field, int64_t y, uint32_t width, uint32_t seed)
    {
        const int64_t j = field.latticeRow(y, m_below);
        if (m_valid && j == m_row)
            return;
        if (m_valid && j == m_row + 1)
            m_top.swap(m_bottom);
        else
            across(isa, field, j, width, seed, m_top);
        across(isa, field, j + 1, width, seed, m_bottom);
        m_row = j;
        m_valid = true;
    }

    template <typename Isa>
    Lanes at(Isa, uint32_t x) const
    {
        const Lanes top = loadFloats(m_top.data() + x), bottom = loadFloats(m_bottom.data() + x);
        return top + m_below * (bottom - top);
    }

private:
    template <typename Isa>
    void across(Isa isa, const GrainField &field, int64_t j, uint32_t width, uint32_t seed, std::vector<float> &row)
    {
        field.latticeColumns(j, seed, m_columns);
        row.resize((size_t(width) + kLaneCount - 1) / kLaneCount * kLaneCount);
        for (uint32_t x = 0; x < width; x += kLaneCount)
            storeFloats(row.data() + x, field.at(isa, m_columns.data(), x));
    }

    std::vector<float> m_columns;
    std::vector<float> m_top;
    std::vector<float> m_bottom;
    int64_t m_row = 0;
    float m_below = 0.0f;
    bool m_valid = false;
};

// One row of grain in one pass: samples read, grain added where it shows most (the mid-tones,
// least in black and white), samples written, all on the sample scale. One set of grain rows
// per grain channel. The plane count and grain kind are fixed at compile time, so the loops over
// the planes unroll.
template <int Planes, bool Coloured, typename Isa, typename T>
void grainRow(Isa isa, const HVPImage *input, const HVPImage *output, int64_t y, const GrainField &field,
              GrainRows *grain)
{
    constexpr int planes = Planes;
    constexpr bool coloured = Coloured;
    const uint32_t n = input->width;
    for (int c = 0; c < (coloured ? 3 : 1); ++c)
        grain[c].moveTo(isa, field, y, n, coloured ? uint32_t(c + 1) : 0u);
    const T *in[3] = {};
    T *out[3] = {};
    for (int p = 0; p < planes; ++p) {
        in[p] = rowOf<T>(input, p, y);
        out[p] = rowOf<T>(output, p, y);
    }
    constexpr float top = lanes::top<T>();
    // The gain amplitude (0.35 + 2.6 l (1 - l)) for a luminance l of 0..1, as luma of 0..top.
    const float base = field.amplitude() * top * 0.35f;
    const float curve = field.amplitude() * 2.6f / top;
    for (uint32_t x = 0; x < n; x += kLaneCount) {
        Lanes v[3];
        for (int p = 0; p < planes; ++p)
            v[p] = loadSamples(isa, in[p], x, n);
        const Lanes luma = planes == 3 ? kLumaR * v[0] + kLumaG * v[1] + kLumaB * v[2] : v[0];
        const Lanes gain = base + curve * luma * (top - luma);
        for (int p = 0; p < planes; ++p)
            storeSamples(isa, out[p], x, n, v[p] + grain[coloured ? p : 0].at(isa, x) * gain);
    }
}

} // namespace

extern "C" int32_t hvAddGrain(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                              int32_t grainType, float amount, float size)
{
    return guarded("hvAddGrain", [&]() -> int32_t {
        if (const int32_t code = checkInput(input, "hvAddGrain input"); code != Ok)
            return code;
        if (grainType != Monochrome && grainType != Coloured)
            return fail(BadArgument, "hvAddGrain: unknown grain type %d (0 monochrome, 1 colour)", grainType);
        const RegionGeometry g = geometryOf(input);
        const double diagonal = std::hypot(g.wholeWidth, g.wholeHeight);
        const double cell = std::max(1.0, diagonal * kFinestGrain * (1.0 + kGrainGrowth * clampParam(size, 0.0f, 1.0f, 0.0f)));
        const GrainField field(g, cell, kFullSpread * clampParam(amount, 0.0f, 1.0f, 0.0f), input->width);
        const int planes = planeCount(input->type);
        const bool coloured = grainType == Coloured && planes == 3;

        EffectOutput out(output, {input});
        if (const int32_t code = out.prepare(input, input->type); code != Ok)
            return code;
        Progress p(progress);
        const bool done = withSamples(input, [&](auto tag) {
            using T = decltype(tag);
            return parallelFor(p, input->height, [&](int64_t y0, int64_t y1) {
                GrainRows grain[3];
                for (int64_t y = y0; y < y1; ++y)
                    withBestIsa([&](auto isa) {
                        using Isa = decltype(isa);
                        if (planes == 1)
                            grainRow<1, false, Isa, T>(isa, input, out.get(), y, field, grain);
                        else if (coloured)
                            grainRow<3, true, Isa, T>(isa, input, out.get(), y, field, grain);
                        else
                            grainRow<3, false, Isa, T>(isa, input, out.get(), y, field, grain);
                    });
            });
        });
        return out.finish(done);
    });
}
