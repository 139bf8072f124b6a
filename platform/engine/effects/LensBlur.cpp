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
        int32_t code = checkInput(input, "hvLensBlur input");
        if (code != Ok)
            return code;
        const HVPImage *limit = useMask ? mask : nullptr;
        if ((code = checkMask(limit, input, "hvLensBlur mask")) != Ok)
            return code;
        const int planes = planeCount(input->type);
        std::vector<FloatPlane> shapes(static_cast<size_t>(planes));
        for (int c = 0; c < planes; ++c)
            if ((code = apertureFor(aperture, c, shapes[size_t(c)])) != Ok)
                return code;

        EffectOutput out(output, {input, limit, aperture});
        if ((code = out.prepare(input, input->type)) != Ok)
            return code;
        Progress reporter(progress);
        const float radius = bokehRadius(geometryOf(input), blur);
        const double share = 0.9 / planes;
        std::vector<FloatPlane> channels(static_cast<size_t>(planes));
        bool ok = true;
        for (int c = 0; c < planes && ok; ++c)
            ok = loadPlane(reporter, input, c, channels[size_t(c)], 0.0, 0.0);
        ok = ok && boostHighlights(reporter, channels, boost, threshold, 0.0, 0.05);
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
