// hvDepthMapToBlurMap: turns a depth mask into a blur mask: black in the sharp zone around the
// focal plane, rising to white at the nearest and farthest depths, optionally feathered.
#include <cmath>

#include "Blur.h"
#include "DepthOfField.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "MaskBlend.h"
#include "Parameters.h"
#include "Progress.h"
#include "hviglint10.h"

using namespace hvengine;

// Depth samples are scaled to 0..255 below, so the focal depth and the sharp zone are on the same
// scale as each depth value; the clamping has no side effects, so it may come before the input
// check.
extern "C" int32_t hvDepthMapToBlurMap(HVEngineProgress *progress, const HVPImage *depth, HVPImage *output,
                                       int32_t focus, float dof, float feather)
{
    return guarded("hvDepthMapToBlurMap", [&]() -> int32_t {
        const float focal = float(clampParam(focus, 0, 255));
        const float zone = clampParam(dof, 0.0f, 255.0f, 0.0f);
        const float soft = clampParam(feather, 0.0f, 1.0f, 0.0f);
        int32_t code = checkInput(depth, "hvDepthMapToBlurMap depth");
        if (code != Ok)
            return code;
        EffectOutput out(output, {depth});
        if ((code = out.prepare(depth, layoutLike(HVP_LAYOUT_MASK8, depth))) != Ok)
            return code;
        Progress reporter(progress);
        FloatPlane map(depth->width, depth->height);
        // Rows are filled in parallel over progress 0..0.3; the absolute value makes depths in
        // front of and behind the focal plane give the same positive blur.
        bool ok = parallelFor(
            reporter, depth->height,
            [&](int64_t y0, int64_t y1) {
                for (int64_t y = y0; y < y1; ++y)
                    for (int64_t x = 0; x < map.width(); ++x)
                        map.row(y)[x] = std::fabs(defocus(maskValue(depth, x, y) * 255.0f, focal, zone));
            },
            0.0, 0.3);
        // The feather spreads over up to 5% of the whole record's diagonal: feather 0.5 with a
        // diagonal of 2000 gives a sigma of 50.
        const float sigma = float(soft * 0.05 * geometryOf(depth).recordDiagonal());
        // The chain short-circuits: the blur (0.3..0.9) runs only if the map was filled, and the
        // store (0.9..1.0) only if the blur succeeded.
        ok = ok && gaussianBlur(reporter, map, sigma, 0.3, 0.9) && storePlane(reporter, map, out.get(), 0, 0.9, 1.0);
        return out.finish(ok);
    });
}
