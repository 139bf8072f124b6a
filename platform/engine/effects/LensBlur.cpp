// hvLensBlur: blurs the picture through the lens opening of an aperture record, optionally only
// where a mask is white.
#include <vector>

#include "BokehBlur.h"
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

extern "C" int32_t hvLensBlur(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                              const HVPImage *mask, const HVPImage *aperture, float amount, float highlightBoost,
                              float highlightThreshold, int32_t useMask)
{
    return guarded("hvLensBlur", [&]() -> int32_t {
        // The highlight threshold falls back to 1, while amount and boost fall back to 0.
        const float blur = clampParam(amount, 0.0f, 1.0f, 0.0f);
        const float boost = clampParam(highlightBoost, 0.0f, 10.0f, 0.0f);
        const float threshold = clampParam(highlightThreshold, 0.0f, 1.0f, 1.0f);
        // The mask takes part only when useMask is nonzero; otherwise both the check and the final
        // blend get null.
        const HVPImage *limit = useMask ? mask : nullptr;
        EffectOutput out(output, {input, limit, aperture});
        int32_t code = out.start(input, "hvLensBlur input");
        // checkMask runs only if start succeeded. Whichever check fails first supplies the
        // returned code.
        if (code != Ok || (code = checkMask(limit, input, "hvLensBlur mask")) != Ok)
            return code;
        const int planes = planeCount(input->type);
        // One shape per plane, indexed by plane in the loop below.
        std::vector<FloatPlane> shapes;
        if ((code = aperturesFor(aperture, planes, shapes)) != Ok)
            return code;

        Progress reporter(progress);
        const float radius = bokehRadius(geometryOf(input), blur);
        // 95% of the progress is split evenly over the planes, and the mask blend takes the last
        // 5%. With 3 planes each gets about 0.317.
        const double share = 0.95 / planes;
        HVPImage *target = out.get();
        // The scratch is shared by every plane's blur instead of being made anew for each.
        BokehBlur::Scratch scratch;
        bool ok = true;
        // The loop ends at the first plane that fails or is stopped.
        for (int c = 0; c < planes && ok; ++c) {
            const double from = c * share;
            ok = withSamples(target, [&](auto tag) {
                using T = decltype(tag);
                // Rows are read with the highlight boost applied and written back at the target's
                // sample precision.
                return BokehBlur(shapes[size_t(c)], radius)
                    .run(
                        reporter, scratch, input->width, input->height,
                        [&](int64_t y, float *row) { loadBoostedRow(input, c, y, boost, threshold, row); },
                        [&](int64_t y, const float *row) {
                            toSamples(row, rowOf<T>(target, c, y), input->width, sampleMax<T>(), sampleMax<T>());
                        },
                        from, from + share);
            });
        }
        // The blend runs only after every plane succeeded, within 0.95..1.0 of the progress.
        ok = ok && blendWithMask(reporter, input, limit, out.get(), 0.95, 1.0);
        return out.finish(ok);
    });
}
