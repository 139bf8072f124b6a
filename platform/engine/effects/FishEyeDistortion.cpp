// hvFishEyeDistortion: the look of a fish-eye lens, bulging (level > 0) or pinching (level < 0)
// around a centre, over the whole frame or inside a round lens.
#include <algorithm>
#include <cmath>

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "Parameters.h"
#include "Progress.h"
#include "Sampling.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
constexpr int kRoundLens = 0; // only inside a circle touching the shorter side; else the whole frame
constexpr float kMaxFieldAngle = 1.2f; // half field of view at full level, radians

// Where output radius rho (0..1 of the lens) reads from, on the same scale.
float sourceRadius(float rho, float level)
{
    const float field = std::fabs(level) * kMaxFieldAngle;
    if (field < 1e-4f)
        return rho;
    if (level > 0.0f)
        return std::tan(std::min(rho * field, 1.55f)) / std::tan(field);
    return std::atan(rho * std::tan(field)) / field;
}
} // namespace

extern "C" int32_t hvFishEyeDistortion(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                       int32_t fishEyeType, float level, int32_t centerX, int32_t centerY)
{
    return guarded("hvFishEyeDistortion", [&]() -> int32_t {
        const float k = clampParam(level, -1.0f, 1.0f, 0.0f);
        EffectOutput out(output, {input});
        const int32_t code = out.start(input, "hvFishEyeDistortion input");
        if (code != Ok)
            return code;
        const RegionGeometry g = geometryOf(input);
        const bool round = fishEyeType == kRoundLens;
        // The lens size follows the whole image, so a preview region bends like the full result.
        const float lens = round ? float(g.toRecord(std::min(g.wholeWidth, g.wholeHeight)) / 2.0)
                                 : float(g.recordDiagonal() / 2.0);
        const float cx = float(centerX);
        const float cy = float(centerY);
        Progress reporter(progress);
        const bool ok = remap(
            reporter, input, out.get(),
            [&](int64_t x, int64_t y, float &sx, float &sy) {
                const float dx = float(x) - cx;
                const float dy = float(y) - cy;
                const float rho = std::hypot(dx, dy) / lens;
                const float f = (rho <= 0.0f || (round && rho >= 1.0f)) ? 1.0f : sourceRadius(rho, k) / rho;
                sx = cx + dx * f;
                sy = cy + dy * f;
            },
            0.0, 1.0);
        return out.finish(ok);
    });
}
