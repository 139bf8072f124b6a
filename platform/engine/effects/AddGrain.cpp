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
#include <vector>

#include "Colour.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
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

// A value in -1..1 for each lattice point, with a triangular distribution.
float latticeNoise(int64_t i, int64_t j, uint32_t seed)
{
    uint32_t h = uint32_t(i) * 0x8da6b343u ^ uint32_t(j) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return float((h & 0xffff) + (h >> 16)) * (1.0f / 65535.0f) - 1.0f;
}

// Bilinear value noise on a lattice of `cell` whole-image pixels, sampled at the record's pixels.
// Lattice points sit on whole-image pixel centres, so a full-size record shows each grain's own
// value. A record whose pixels are larger than the grain samples a lattice of its own pixel size
// instead, at the smaller swing that averaging that many grains gives.
class GrainField
{
public:
    GrainField(const RegionGeometry &g, double cell, float amplitude)
        : m_g(g), m_cell(std::max(cell, g.decimation)), m_amplitude(amplitude * float(cell / m_cell))
    {
    }

    // Noise along record row y into `out`; `columns` is scratch.
    void row(int64_t y, uint32_t width, uint32_t seed, float *out, std::vector<float> &columns) const
    {
        const double ly = m_g.wholeY(double(y)) / m_cell - 0.5;
        const int64_t j = int64_t(std::floor(ly));
        const float fy = float(ly - double(j));
        const double lx0 = m_g.wholeX(0.0) / m_cell - 0.5;
        const double step = m_g.decimation / m_cell;
        const int64_t i0 = int64_t(std::floor(lx0));
        // The lattice columns this row crosses, already mixed vertically; one spare for rounding.
        const int64_t count = int64_t(std::floor(lx0 + step * (width - 1))) - i0 + 3;
        columns.resize(size_t(count));
        for (int64_t k = 0; k < count; ++k) {
            const float top = latticeNoise(i0 + k, j, seed);
            columns[size_t(k)] = top + fy * (latticeNoise(i0 + k, j + 1, seed) - top);
        }
        // Relative to the first column, positions stay small enough for floats, and above -1, so
        // truncation after adding 1 is the floor.
        const float first = float(lx0 - double(i0));
        const float stepF = float(step);
        const float *column = columns.data();
        for (uint32_t x = 0; x < width; ++x) {
            const float lx = first + stepF * float(x);
            const int32_t k = int32_t(lx + 1.0f) - 1;
            const float fx = lx - float(k);
            const float left = column[k];
            out[x] = m_amplitude * (left + fx * (column[k + 1] - left));
        }
    }

private:
    RegionGeometry m_g;
    double m_cell;
    float m_amplitude;
};

// Grain shows most in the mid-tones and least in black and white.
void addGrain(float *row, const float *noise, const float *luma, uint32_t n)
{
    for (uint32_t x = 0; x < n; ++x)
        row[x] += noise[x] * (0.35f + 2.6f * luma[x] * (1.0f - luma[x]));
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
        const GrainField field(g, cell, kFullSpread * clampParam(amount, 0.0f, 1.0f, 0.0f));
        const int planes = planeCount(input->type);
        const bool coloured = grainType == Coloured && planes == 3;

        EffectOutput out(output, {input});
        if (const int32_t code = out.prepare(input, input->type); code != Ok)
            return code;
        Progress p(progress);
        const uint32_t width = input->width;
        const bool done = parallelFor(p, input->height, [&](int64_t y0, int64_t y1) {
            RowScratch s(width, 5);
            std::vector<float> columns;
            float *const rgb[3] = {s.row(0), s.row(1), s.row(2)};
            float *luma = s.row(3);
            float *noise = s.row(4);
            for (int64_t y = y0; y < y1; ++y) {
                for (int c = 0; c < planes; ++c)
                    loadRow(input, c, y, rgb[c]);
                if (planes == 3)
                    for (uint32_t x = 0; x < width; ++x)
                        luma[x] = luminance(rgb[0][x], rgb[1][x], rgb[2][x]);
                else
                    std::copy(rgb[0], rgb[0] + width, luma);
                for (int c = 0; c < planes; ++c) {
                    if (c == 0 || coloured)
                        field.row(y, width, coloured ? uint32_t(c + 1) : 0u, noise, columns);
                    addGrain(rgb[c], noise, luma, width);
                    storeRow(out.get(), c, y, rgb[c]);
                }
            }
        });
        return out.finish(done);
    });
}
