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
#include "hviglint10.h"

using namespace hvengine;

extern "C" int32_t hvLensBlur(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                              const HVPImage *mask, const HVPImage *aperture, float amount, float highlightBoost,
                              float highlightThreshold, int32_t useMask)
{
    return guarded("hvLensBlur", [&]() -> int32_t {
        const float blur = clampParam(amount, 0.0f, 1.0f, 0.0f);
        const float boost = clampParam(highlightBoost, 0.0f, 10.0f, 0.0f);
        const float threshold = clampParam(highlightThreshold, 0.0f, 1.0f, 1.0f);
        const HVPImage *limit = useMask ? mask : nullptr;
        EffectOutput out(output, {input, limit, aperture});
        int32_t code = out.start(input, "hvLensBlur input");
        if (code != Ok || (code = checkMask(limit, input, "hvLensBlur mask")) != Ok)
            return code;
        const int planes = planeCount(input->type);
        std::vector<FloatPlane> shapes;
        if ((code = aperturesFor(aperture, planes, shapes)) != Ok)
            return code;

        Progress reporter(progress);
        const float radius = bokehRadius(geometryOf(input), blur);
        const double share = 0.9 / planes;
        std::vector<FloatPlane> channels;
        bool ok = loadBoosted(reporter, input, boost, threshold, channels, 0.0, 0.05);
        for (int c = 0; c < planes && ok; ++c) {
            const double from = 0.05 + c * share;
            FloatPlane blurred;
            ok = BokehBlur(shapes[size_t(c)], radius).run(reporter, channels[size_t(c)], blurred, from, from + share) &&
                 storePlane(reporter, blurred, out.get(), c, from + share, from + share);
        }
        ok = ok && blendWithMask(reporter, input, limit, out.get(), 0.95, 1.0);
        return out.finish(ok);
    });
}
