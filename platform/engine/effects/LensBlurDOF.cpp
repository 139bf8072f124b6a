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
#include "RowKernels.h"
#include "Samples.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
// Blur radii rendered in full; a pixel's radius between two of them mixes those two.
std::vector<float> radiusLevels(float largest)
{
    // The radius is halved until it drops below 0.75, keeping at most 7 levels, then 0 is added
    // and the list is put in ascending order. A largest radius of 10 gives [0, 1.25, 2.5, 5, 10];
    // below 0.75 it gives only [0].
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
        // Radii beyond the largest level get all their weight from that level.
        if (k + 1 == levels.size())
            return 1.0f;
        const float next = levels[k + 1];
        // With levels [0, 1.25, 2.5, 5, 10] and r = 3.75, level 2.5 gets (5 - 3.75) / 2.5 = 0.5
        // and level 5 gets the other 0.5. Neighbouring weights always add up to 1.
        return r >= next ? 0.0f : (next - r) / (next - here);
    }
    // Level 0 has nothing below it, so a radius under it gets no weight here.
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
        // Focus is clamped to 0..255, the depth scale that depth samples are mapped to below.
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
        // Unlike the mask of hvLensBlur, the depth record is required.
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
        // The levels must reach the larger of the two radii so that both sides of the focal plane
        // are covered.
        const std::vector<float> levels = radiusLevels(std::max(nearRadius, farRadius));

        // Every level's weight by depth sample, and the rows where each level counts at all.
        const int depthTop = is16Bit(depth) ? HVP_SAMPLE16_MAX : 255;
        // There is one table per level, indexed by raw depth sample (0..255 or
        // 0..HVP_SAMPLE16_MAX), so a pixel's weight is a single look-up.
        std::vector<std::vector<float>> weightOf(levels.size(), std::vector<float>(size_t(depthTop) + 1));
        for (int v = 0; v <= depthTop; ++v) {
            // The sample is rescaled to 0..255 before defocus. A positive result is scaled by the
            // foreground radius and a negative one by the background radius.
            const float d = defocus(v * 255.0f / depthTop, focal, zone);
            const float radius = d > 0.0f ? d * nearRadius : -d * farRadius;
            for (size_t k = 0; k < levels.size(); ++k)
                weightOf[k][size_t(v)] = levelWeight(levels, k, radius);
        }
        const int64_t w = input->width, h = input->height;
        // rowsOf[k][y] records whether any pixel of row y gives level k weight, which lets the
        // blurs and the final pass skip rows.
        std::vector<std::vector<char>> rowsOf(levels.size(), std::vector<char>(size_t(h), 0));
        // Dispatches on the depth record's sample type and hands the typed row to use.
        auto depthRow = [&](int64_t y, auto &&use) {
            return withSamples(depth, [&](auto tag) {
                using D = decltype(tag);
                return use(rowOf<D>(depth, 0, y));
            });
        };
        // Which depth samples each level uses; a row needs a level when one of its samples does.
        std::vector<std::vector<char>> usedBy(levels.size(), std::vector<char>(size_t(depthTop) + 1));
        for (size_t k = 0; k < levels.size(); ++k)
            for (int v = 0; v <= depthTop; ++v)
                usedBy[k][size_t(v)] = weightOf[k][size_t(v)] > 0.0f;
        // The row scan takes the first 3% of the progress.
        bool ok = parallelFor(
            reporter, h,
            [&](int64_t y0, int64_t y1) {
                // present is cleared after each row only at the values in seen, so a row costs its
                // width plus its distinct values rather than the whole depth range.
                std::vector<char> present(size_t(depthTop) + 1);
                std::vector<uint16_t> seen;
                for (int64_t y = y0; y < y1; ++y)
                    depthRow(y, [&](const auto *d) {
                        // The row's distinct samples, found in one pass.
                        seen.clear();
                        for (int64_t x = 0; x < w; ++x)
                            if (!present[d[x]]) {
                                present[d[x]] = 1;
                                seen.push_back(uint16_t(d[x]));
                            }
                        for (size_t k = 0; k < levels.size(); ++k) {
                            bool any = false;
                            // The search stops at the first sample that uses the level.
                            for (size_t i = 0; i < seen.size() && !any; ++i)
                                any = usedBy[k][seen[i]];
                            rowsOf[k][size_t(y)] = any;
                        }
                        for (const uint16_t v : seen)
                            present[v] = 0;
                        return true;
                    });
            },
            0.0, 0.03);

        // Per channel: the blur levels first, those on reduced images kept reduced and the others
        // summed by depth weight into `sum`; then one pass adds the sharp picture and the reduced
        // levels, enlarged a row at a time, and writes the channel: no full-size plane per level.
        HVPImage *target = out.get();
        // sum is allocated only when some level is not blurred reduced.
        FloatPlane sum;
        // summed marks rows that sum holds for the current channel, and it is reset at the start
        // of each channel.
        std::vector<char> summed(static_cast<size_t>(h));
        // Each level keeps its own scratch because the reduced results stay there until
        // enlargedRow reads them in the final pass.
        std::vector<BokehBlur::Scratch> scratch(levels.size());
        // The row scan's 3% comes first, and the rest is shared among the planes. Within a plane
        // the levels get 80% and the final pass gets 20%.
        const double share = 0.97 / planes;
        for (int c = 0; c < planes && ok; ++c) {
            const double from = 0.03 + c * share;
            std::fill(summed.begin(), summed.end(), 0);
            std::vector<BokehBlur> blurs;
            // A blur is built for level 0 as well, so indexes match levels, but only levels 1 and
            // up are run.
            for (const float r : levels)
                blurs.emplace_back(shapes[size_t(c)], r);
            const auto source = [&](int64_t y, float *row) { loadBoostedRow(input, c, y, boost, threshold, row); };
            // The max keeps the divisor at least 1 when level 0 is the only level.
            const double levelShare = share * 0.8 / std::max<size_t>(1, levels.size() - 1);
            for (size_t k = 1; k < levels.size() && ok; ++k) {
                const double at = from + (k - 1) * levelShare;
                const float *weight = weightOf[k].data();
                if (blurs[k].reduces()) {
                    // The reduced result stays in scratch[k], only for the rows in rowsOf[k]; it
                    // is weighted and added in the final pass.
                    ok = blurs[k].blurReduced(reporter, scratch[k], w, h, source, rowsOf[k], at, at + levelShare);
                    continue;
                }
                // Each row is cleared when it is first summed into.
                if (sum.empty())
                    sum.resizeForOverwrite(w, h);
                // Only rows flagged in rowsOf[k] are blurred. Each output row is added into sum,
                // scaled per pixel by this level's weight at that pixel's depth.
                ok = blurs[k].run(
                    reporter, scratch[k], w, h, source,
                    [&](int64_t y, const float *row) {
                        depthRow(y, [&](const auto *d) {
                            float *dst = sum.row(y);
                            if (!summed[size_t(y)])
                                std::fill_n(dst, w, 0.0f);
                            summed[size_t(y)] = 1;
                            for (int64_t x = 0; x < w; ++x)
                                dst[x] += weight[d[x]] * row[x];
                            return true;
                        });
                    },
                    at, at + levelShare, &rowsOf[k]);
            }
            // The final pass runs only if every level succeeded, in the last 20% of the plane's
            // progress.
            ok = ok && withSamples(input, [&](auto tag) {
                using T = decltype(tag);
                const float scale = 1.0f / sampleMax<T>(), top = sampleMax<T>();
                return parallelFor(
                    reporter, h,
                    [&](int64_t y0, int64_t y1) {
                        std::vector<float> value(static_cast<size_t>(w)), level(static_cast<size_t>(w)), line;
                        for (int64_t y = y0; y < y1; ++y)
                            depthRow(y, [&](const auto *d) {
                                // The sharp level is the untouched picture: no highlight boost in focus.
                                const T *src = rowOf<T>(input, c, y);
                                // Level 0's weight is applied to the unboosted input, so pixels in
                                // focus keep their original highlights.
                                const float *sharp = weightOf[0].data();
                                float *v = value.data();
                                for (int64_t x = 0; x < w; ++x)
                                    v[x] = sharp[d[x]] * (src[x] * scale);
                                // Rows that no full-size level reached are skipped, since their
                                // sum row was never cleared.
                                if (summed[size_t(y)]) {
                                    const float *s = sum.row(y);
                                    for (int64_t x = 0; x < w; ++x)
                                        v[x] += s[x];
                                }
                                for (size_t k = 1; k < levels.size(); ++k) {
                                    // Levels already summed are skipped, and so are rows where
                                    // this level's weight is zero for every pixel.
                                    if (!blurs[k].reduces() || !rowsOf[k][size_t(y)])
                                        continue;
                                    BokehBlur::enlargedRow(scratch[k], y, level.data(), line);
                                    const float *weight = weightOf[k].data();
                                    for (int64_t x = 0; x < w; ++x)
                                        v[x] += weight[d[x]] * level[size_t(x)];
                                }
                                toSamples(v, rowOf<T>(target, c, y), w, top, top);
                                return true;
                            });
                    },
                    from + share * 0.8, from + share);
            });
        }
        return out.finish(ok);
    });
}
