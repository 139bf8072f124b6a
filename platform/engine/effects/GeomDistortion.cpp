// hvGeomDistortion: lens-like and playful geometric distortions around a centre (given as an
// offset from the middle of the picture), with a final zoom.
#include <cmath>

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "Parameters.h"
#include "Progress.h"
#include "Remap.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
enum DistortionType { Radial = 0, PerAxis = 1, Wave = 2, Twirl = 3 };

struct Distortion {
    int type;
    float kx, ky;

    // (u, v): a position relative to the centre, 1 = half the whole image's diagonal.
    void apply(float &u, float &v) const
    {
        const float r2 = u * u + v * v;
        switch (type) {
        case Radial: { // barrel for positive levels, pincushion for negative
            const float f = 1.0f + kx * r2 + ky * r2 * r2;
            u *= f;
            v *= f;
            break;
        }
        case Wave: {
            const float du = kx * 0.05f * std::sin(2.0f * kPi * 4.0f * v);
            v += ky * 0.05f * std::sin(2.0f * kPi * 4.0f * u);
            u += du;
            break;
        }
        case Twirl: {
            const float fade = std::max(0.0f, 1.0f - std::sqrt(r2));
            const float a = kPi * (kx + ky) * fade * fade;
            const float c = std::cos(a), s = std::sin(a);
            const float nu = c * u - s * v;
            v = s * u + c * v;
            u = nu;
            break;
        }
        case PerAxis: // each axis bends by its own level
            u *= 1.0f + kx * r2;
            v *= 1.0f + ky * r2;
            break;
        }
    }
};
} // namespace

extern "C" int32_t hvGeomDistortion(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                    int32_t distortionType, int32_t centerX, int32_t centerY, float levelX,
                                    float levelY, float scaleX, float scaleY)
{
    return guarded("hvGeomDistortion", [&]() -> int32_t {
        const Distortion d{distortionType, clampParam(levelX, -2.0f, 2.0f, 0.0f),
                           clampParam(levelY, -2.0f, 2.0f, 0.0f)};
        const float zoomX = clampParam(scaleX, 0.1f, 10.0f, 1.0f);
        const float zoomY = clampParam(scaleY, 0.1f, 10.0f, 1.0f);
        EffectOutput out(output, {input});
        const int32_t code = out.start(input, "hvGeomDistortion input");
        if (code != Ok)
            return code;
        if (distortionType < Radial || distortionType > Twirl)
            return fail(BadArgument,
                        "hvGeomDistortion: unknown distortion type %d (0 radial, 1 per axis, 2 wave, 3 twirl)",
                        distortionType);
        // The middle of the whole image, so a preview region bends like the same part of the result.
        const RegionGeometry g = geometryOf(input);
        const float unit = float(g.recordDiagonal() / 2.0);
        const float cx = float(g.recordX(g.wholeWidth / 2.0)) + float(centerX);
        const float cy = float(g.recordY(g.wholeHeight / 2.0)) + float(centerY);
        Progress reporter(progress);
        const bool ok = remap(
            reporter, input, out.get(),
            [&](int64_t x, int64_t y, float &sx, float &sy) {
                float u = (float(x) - cx) / unit / zoomX;
                float v = (float(y) - cy) / unit / zoomY;
                d.apply(u, v);
                sx = cx + u * unit;
                sy = cy + v * unit;
            },
            0.0, 1.0);
        return out.finish(ok);
    });
}
