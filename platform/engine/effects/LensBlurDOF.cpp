// hvLensBlurDOF: depth of field. Every pixel is blurred through the lens opening by as much as its
// depth lies outside the sharp zone around the focal plane, with separate strengths in front of
// and behind it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "BokehBlur.h"
#include "DepthOfField.h"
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
// Blur radii rendered in full; a pixel's radius between two of them mixes those two.
std::vector<float> radiusLevels(float largest)
{
    std::vector<float> levels;
    for (float r = largest; r >= 0.75f && levels.size() < 7; r /= 2.0f)
        levels.push_back(r);
    levels.push_back(0.0f);
    std::reverse(levels.begin(), levels.end());
    return levels;
}

// Weight of level k for a pixel of radius r: a hat between the neighbouring levels.
float levelWeight(const std::vector<float> &levels, size_t k, float r)
{
    const float here = levels[k];
    if (r == here)
        return 1.0f;
    if (r > here) {
        if (k + 1 == levels.size())
            return 1.0f;
        const float next = levels[k + 1];
        return r >= next ? 0.0f : (next - r) / (next - here);
    }
    if (k == 0)
        return 0.0f;
    const float previous = levels[k - 1];
    return r <= previous ? 0.0f : (r - previous) / (here - previous);
}
} // namespace

extern "C" int32_t hvLensBlurDOF(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                 const HVPImage *depth, const HVPImage *aperture, int32_t focus, float dof,
                                 float foregroundAmount, float backgroundAmount, float highlightBoost,
                                 float highlightThreshold)
{
    return guarded("hvLensBlurDOF", [&]() -> int32_t {
        const float focal = float(clampParam(focus, 0, 255));
        const float zone = clampParam(dof, 0.0f, 255.0f, 0.0f);
        const float near = clampParam(foregroundAmount, 0.0f, 1.0f, 0.0f);
        const float far = clampParam(backgroundAmount, 0.0f, 1.0f, 0.0f);
        const float boost = clampParam(highlightBoost, 0.0f, 10.0f, 0.0f);
        const float threshold = clampParam(highlightThreshold, 0.0f, 1.0f, 1.0f);
        EffectOutput out(output, {input, depth, aperture});
        int32_t code = out.start(input, "hvLensBlurDOF input");
        if (code != Ok)
            return code;
        if (!depth)
            return fail(BadArgument, "hvLensBlurDOF: no depth mask");
        if ((code = checkMask(depth, input, "hvLensBlurDOF depth")) != Ok)
            return code;
        const int planes = planeCount(input->type);
        std::vector<FloatPlane> shapes;
        if ((code = aperturesFor(aperture, planes, shapes)) != Ok)
            return code;

        Progress reporter(progress);
        const RegionGeometry geometry = geometryOf(input);
        const float nearRadius = bokehRadius(geometry, near);
        const float farRadius = bokehRadius(geometry, far);

        // Each pixel's blur radius from its depth.
        FloatPlane radii(input->width, input->height);
        bool ok = parallelFor(
            reporter, input->height,
            [&](int64_t y0, int64_t y1) {
                for (int64_t y = y0; y < y1; ++y)
                    for (int64_t x = 0; x < int64_t(input->width); ++x) {
                        const float d = defocus(maskValue(depth, x, y) * 255.0f, focal, zone);
                        radii.row(y)[x] = d > 0.0f ? d * nearRadius : -d * farRadius;
                    }
            },
            0.0, 0.03);
        const std::vector<float> levels = radiusLevels(std::max(nearRadius, farRadius));

        std::vector<FloatPlane> channels;
        ok = ok && loadBoosted(reporter, input, boost, threshold, channels, 0.03, 0.05);
        const double share = 0.95 / (planes * levels.size());
        for (int c = 0; c < planes && ok; ++c) {
            FloatPlane sum(input->width, input->height);
            withSamples(input, [&](auto tag) {
                using T = decltype(tag);
                // The sharp level is the untouched picture: no highlight boost in focus.
                for (int64_t y = 0; y < sum.height(); ++y) {
                    const T *src = rowOf<T>(input, c, y);
                    for (int64_t x = 0; x < sum.width(); ++x)
                        sum.row(y)[x] = levelWeight(levels, 0, radii.row(y)[x]) * (src[x] / sampleMax<T>());
                }
            });
            for (size_t k = 1; k < levels.size() && ok; ++k) {
                const double from = 0.05 + (c * levels.size() + k) * share;
                FloatPlane blurred;
                ok = BokehBlur(shapes[size_t(c)], levels[k]).run(reporter, channels[size_t(c)], blurred, from,
                                                                 from + share) &&
                     parallelFor(
                         reporter, sum.height(),
                         [&](int64_t y0, int64_t y1) {
                             for (int64_t y = y0; y < y1; ++y)
                                 for (int64_t x = 0; x < sum.width(); ++x)
                                     sum.row(y)[x] += levelWeight(levels, k, radii.row(y)[x]) * blurred.row(y)[x];
                         },
                         from + share, from + share);
            }
            ok = ok && storePlane(reporter, sum, out.get(), c, 1.0, 1.0);
        }
        return out.finish(ok);
    });
}
