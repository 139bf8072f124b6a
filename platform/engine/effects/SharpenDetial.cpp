// hvSharpenDetial: sharpening of edges and fine detail plus a boost of medium-sized detail,
// computed on luminance so colours do not fringe, optionally only where a mask is white.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "GaussianKernel.h"
#include "Geometry.h"
#include "MaskBlend.h"
#include "Parameters.h"
#include "Progress.h"
#include "ReducedBlur.h"
#include "RowKernels.h"
#include "SampleRows.h"
#include "Samples.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
// Detail below this (0..1 scale) counts as noise when `edge` protects flat areas.
constexpr float kNoise = 0.01f;

// How much of the sharpening a pixel gets from the detail energy e around it: (e / (e + noise))^edge,
// read from a table, since a power per pixel would cost more than the rest of the sharpening.
class EdgeWeight
{
public:
    // Fills the table with (i / 1024)^edge for i from 0 to 1024. With an edge of 0 every entry is
    // 1, so each pixel keeps the full sharpening. With an edge of 2, entry 512 holds 0.25.
    explicit EdgeWeight(float edge)
    {
        for (int i = 0; i <= kSteps; ++i)
            m_table[size_t(i)] = std::pow(float(i) / kSteps, edge);
    }

    // Multiplies each delta in place by the table value for e / (e + kNoise), interpolated
    // linearly between neighbouring entries. Negative energy counts as 0. For example, with e =
    // 0.01 the ratio is 0.5, so t = 512 and f = 0; with an edge of 2 the delta is scaled by 0.25.
    void apply(const float *energy, float *delta, int64_t width) const
    {
        for (int64_t x = 0; x < width; ++x) {
            const float e = std::max(energy[x], 0.0f);
            const float t = e / (e + kNoise) * kSteps;
            // Very large energy can round the ratio to 1 and give t = 1024. Capping i at 1023 with
            // f = 1 then reads the last entry instead of going past the table.
            const int i = std::min(int(t), kSteps - 1);
            const float f = t - float(i);
            delta[x] *= m_table[size_t(i)] + f * (m_table[size_t(i) + 1] - m_table[size_t(i)]);
        }
    }

private:
    static constexpr int kSteps = 1024;
    // kSteps + 1 entries, so the interpolation at i = kSteps - 1 can still read i + 1.
    std::array<float, kSteps + 1> m_table;
};

// Produces luminance for the whole image. A single plane is loaded as it is. Otherwise the first
// three planes are weighted with the standard luma weights and divided by the sample maximum,
// giving a 0..1 scale. Progress is reported between `from` and `to`.
bool luminanceOf(Progress &progress, const HVPImage *input, FloatPlane &lum, double from, double to)
{
    if (planeCount(input->type) == 1)
        return loadPlane(progress, input, 0, lum, from, to);
    // The contents start unset, and every row is written by the loop below before it is read.
    lum.resizeForOverwrite(input->width, input->height);
    return withSamples(input, [&](auto tag) {
        using T = decltype(tag);
        const float scale = 1.0f / sampleMax<T>();
        return parallelFor(
            progress, input->height,
            [&](int64_t y0, int64_t y1) {
                for (int64_t y = y0; y < y1; ++y) {
                    const T *r = rowOf<T>(input, 0, y), *g = rowOf<T>(input, 1, y), *b = rowOf<T>(input, 2, y);
                    for (int64_t x = 0; x < lum.width(); ++x)
                        lum.row(y)[x] = (0.299f * r[x] + 0.587f * g[x] + 0.114f * b[x]) * scale;
                }
            },
            from, to);
    });
}
} // namespace

extern "C" int32_t hvSharpenDetial(HVEngineProgress *progress, const HVPImage *input, const HVPImage *mask,
                                   HVPImage *output, float radius, float sharpen, float edge, float threshold,
                                   float detailK, float detailBoost)
{
    return guarded("hvSharpenDetial", [&]() -> int32_t {
        EffectOutput out(output, {input, mask});
        int32_t code = out.start(input, "hvSharpenDetial input");
        if (code != Ok || (code = checkMask(mask, input, "hvSharpenDetial mask")) != Ok)
            return code;
        const float amount = clampParam(sharpen, 0.0f, 10.0f, 0.0f);
        const float edgeOnly = clampParam(edge, 0.0f, 10.0f, 0.0f);
        // A threshold of 1 ignores high-pass detail below 0.1 on the 0..1 luminance scale.
        const float floor = clampParam(threshold, 0.0f, 1.0f, 0.0f) * 0.1f;
        const float detailScale = clampParam(detailK, 0.0f, 10.0f, 0.0f);
        const float boost = clampParam(detailBoost, -1.0f, 5.0f, 0.0f);

        // Radius in whole-image pixels, so a reduced preview sharpens the same structures.
        const float sigma = float(geometryOf(input).toRecord(clampParam(radius, 0.1f, 500.0f, 1.0f)));
        Progress reporter(progress);
        FloatPlane lum, fine;
        const int64_t w = input->width, h = input->height;
        // The medium-detail and edge-energy blurs are wide and smooth: worked on reduced copies.
        ReducedBlur coarse, energy;
        // The chain of && stops at the first stage that fails. The coarse blur runs only when
        // boost is nonzero. Its sigma is sigma * (2 + 2 * detailK), so a sigma of 1 with a detailK
        // of 1 gives 4.
        bool ok = luminanceOf(reporter, input, lum, 0.0, 0.1) &&
                  GaussianKernel::blurAny(reporter, lum, fine, sigma, 0.1, 0.4) &&
                  (boost == 0.0f || coarse.run(
                                        reporter, w, h, sigma * (2.0f + 2.0f * detailScale),
                                        [&](int64_t y, float *row) { std::copy_n(lum.row(y), w, row); }, 0.4, 0.55));
        // How much detail surrounds each pixel, for telling edges from noise.
        ok = ok && (edgeOnly == 0.0f || energy.run(
                                            reporter, w, h, 2.0f * sigma,
                                            [&](int64_t y, float *row) {
                                                // The energy is the magnitude of the same high-pass
                                                // used for sharpening, blurred at twice sigma.
                                                const float *l = lum.row(y), *f = fine.row(y);
                                                for (int64_t x = 0; x < w; ++x)
                                                    row[x] = std::fabs(l[x] - f[x]);
                                            },
                                            0.55, 0.7));
        // Built even when edgeOnly is 0; it is applied only when edgeOnly is nonzero.
        const EdgeWeight edgeWeight(edgeOnly);

        const int planes = planeCount(input->type);
        HVPImage *target = out.get();
        ok = ok && withSamples(input, [&](auto tag) {
            using T = decltype(tag);
            const float top = sampleMax<T>();
            return parallelFor(
                reporter, input->height,
                [&](int64_t y0, int64_t y1) {
                    // The buffers are allocated once per row range and reused for each row.
                    // `weights` is sized only when a mask exists. `line` is passed to each
                    // ReducedBlur::row call as its working space.
                    std::vector<float> delta(size_t(lum.width())), sharpened(size_t(lum.width())),
                        weights(mask ? size_t(lum.width()) : 0), wide(size_t(lum.width())), line;
                    for (int64_t y = y0; y < y1; ++y) {
                        const float *l = lum.row(y), *f = fine.row(y);
                        for (int64_t x = 0; x < lum.width(); ++x) {
                            // The soft threshold shrinks the high-pass magnitude by `floor` and
                            // keeps its sign. For example, a high of 0.05 with a floor of 0.02
                            // leaves 0.03, which becomes 7.65 with an amount of 1 and a top of
                            // 255.
                            const float high = l[x] - f[x];
                            const float above = std::max(std::fabs(high) - floor, 0.0f);
                            delta[size_t(x)] = amount * top * std::copysign(above, high);
                        }
                        if (edgeOnly != 0.0f) {
                            energy.row(y, wide.data(), line);
                            edgeWeight.apply(wide.data(), delta.data(), lum.width());
                        }
                        if (boost != 0.0f) {
                            coarse.row(y, wide.data(), line);
                            const float *c = wide.data();
                            // Adds the band between the fine blur and the coarse blur:
                            // medium-sized detail. A negative boost subtracts it.
                            for (int64_t x = 0; x < lum.width(); ++x)
                                delta[size_t(x)] += boost * top * (f[x] - c[x]);
                        }
                        if (mask)
                            loadRow(mask, 0, y, weights.data());
                        // The same delta goes to every plane, so all channels shift equally.
                        for (int p = 0; p < planes; ++p) {
                            const T *__restrict src = rowOf<T>(input, p, y);
                            const float *__restrict d = delta.data();
                            float *__restrict v = sharpened.data();
                            for (int64_t x = 0; x < lum.width(); ++x)
                                v[x] = float(src[x]) + d[x];
                            // Only where the mask is white: a share of the clamped change elsewhere.
                            if (mask) {
                                const float *__restrict m = weights.data();
                                for (int64_t x = 0; x < lum.width(); ++x) {
                                    const float s = float(src[x]);
                                    // Blends toward the clamped result by the mask weight. For
                                    // example, s = 100, v = 300, top = 255 and a weight of 0.5
                                    // give 100 + 155 * 0.5 = 177.5.
                                    v[x] = s + (std::min(std::max(v[x], 0.0f), top) - s) * m[x];
                                }
                            }
                            toSamples(v, rowOf<T>(target, p, y), lum.width(), 1.0f, top);
                        }
                    }
                },
                0.7, 1.0);
        });
        return out.finish(ok);
    });
}
