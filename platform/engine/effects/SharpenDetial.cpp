// hvSharpenDetial: sharpening of edges and fine detail plus a boost of medium-sized detail,
// computed on luminance so colours do not fringe, optionally only where a mask is white.
#include <cmath>
#include <vector>

#include "Blur.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "MaskBlend.h"
#include "Parameters.h"
#include "Progress.h"
#include "Samples.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
// Detail below this (0..1 scale) counts as noise when `edge` protects flat areas.
constexpr float kNoise = 0.01f;

bool luminanceOf(Progress &progress, const HVPImage *input, FloatPlane &lum, double from, double to)
{
    if (planeCount(input->type) == 1)
        return loadPlane(progress, input, 0, lum, from, to);
    lum.resize(input->width, input->height);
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
        const float floor = clampParam(threshold, 0.0f, 1.0f, 0.0f) * 0.1f;
        const float detailScale = clampParam(detailK, 0.0f, 10.0f, 0.0f);
        const float boost = clampParam(detailBoost, -1.0f, 5.0f, 0.0f);

        // Radius in whole-image pixels, so a reduced preview sharpens the same structures.
        const float sigma = float(geometryOf(input).toRecord(clampParam(radius, 0.1f, 500.0f, 1.0f)));
        Progress reporter(progress);
        FloatPlane lum, fine, coarse, energy;
        bool ok = luminanceOf(reporter, input, lum, 0.0, 0.1);
        fine = lum;
        coarse = lum;
        ok = ok && gaussianBlur(reporter, fine, sigma, 0.1, 0.3) &&
             (boost == 0.0f || gaussianBlur(reporter, coarse, sigma * (2.0f + 2.0f * detailScale), 0.3, 0.5));
        // How much detail surrounds each pixel, for telling edges from noise.
        energy.resize(lum.width(), lum.height());
        for (int64_t i = 0; ok && i < lum.width() * lum.height(); ++i)
            energy.data()[i] = std::fabs(lum.data()[i] - fine.data()[i]);
        ok = ok && (edgeOnly == 0.0f || gaussianBlur(reporter, energy, 2.0f * sigma, 0.5, 0.7));

        const int planes = planeCount(input->type);
        HVPImage *target = out.get();
        ok = ok && withSamples(input, [&](auto tag) {
            using T = decltype(tag);
            const float top = sampleMax<T>();
            return parallelFor(
                reporter, input->height,
                [&](int64_t y0, int64_t y1) {
                    for (int64_t y = y0; y < y1; ++y)
                        for (int64_t x = 0; x < lum.width(); ++x) {
                            const float high = lum.row(y)[x] - fine.row(y)[x];
                            const float above = std::fabs(high) - floor;
                            const float kept = above > 0.0f ? std::copysign(above, high) : 0.0f;
                            const float e = energy.row(y)[x];
                            const float weight = edgeOnly == 0.0f ? 1.0f : std::pow(e / (e + kNoise), edgeOnly);
                            const float medium = boost == 0.0f ? 0.0f : fine.row(y)[x] - coarse.row(y)[x];
                            const float delta = (amount * weight * kept + boost * medium) * top;
                            for (int p = 0; p < planes; ++p)
                                rowOf<T>(target, p, y)[x] = toSample<T>(rowOf<T>(input, p, y)[x] + delta);
                        }
                },
                0.7, 0.95);
        });
        ok = ok && blendWithMask(reporter, input, mask, target, 0.95, 1.0);
        return out.finish(ok);
    });
}
