// hvDiffusion: a diffusion filter on the lens. Light from bright areas spreads into darker
// surroundings and darkness into lighter ones, each by its own per-colour level.
#include <vector>

#include "Blur.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "Parameters.h"
#include "Progress.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
enum DiffusionType { PerColour = 0, Luminance = 1 };

// The luminance of three colour planes, or the one plane of a mask.
FloatPlane luminanceOf(const std::vector<FloatPlane> &planes)
{
    if (planes.size() != 3)
        return planes[0];
    FloatPlane y(planes[0].width(), planes[0].height());
    for (int64_t i = 0; i < y.width() * y.height(); ++i)
        y.data()[i] = 0.299f * planes[0].data()[i] + 0.587f * planes[1].data()[i] + 0.114f * planes[2].data()[i];
    return y;
}
} // namespace

extern "C" int32_t hvDiffusion(HVEngineProgress *progress, const HVPImage *input, HVPImage *output, float softness,
                               const float *light, const float *dark, float diffusionLevel, int32_t diffusionType)
{
    return guarded("hvDiffusion", [&]() -> int32_t {
        EffectOutput out(output, {input});
        const int32_t code = out.start(input, "hvDiffusion input");
        if (code != Ok)
            return code;
        if (!light || !dark)
            return fail(BadArgument, "hvDiffusion: no %s levels", light ? "dark" : "light");
        const float spread = clampParam(softness, 0.0f, 1.0f, 0.0f);
        const float level = clampParam(diffusionLevel, 0.0f, 1.0f, 0.0f);
        float lightLevel[3], darkLevel[3];
        for (int c = 0; c < 3; ++c) {
            lightLevel[c] = clampParam(light[c], 0.0f, 2.0f, 0.0f);
            darkLevel[c] = clampParam(dark[c], 0.0f, 2.0f, 0.0f);
        }
        const bool luminance = diffusionType == Luminance;

        Progress reporter(progress);
        const int planes = planeCount(input->type);
        std::vector<FloatPlane> channels(static_cast<size_t>(planes));
        bool ok = true;
        for (int p = 0; p < planes && ok; ++p)
            ok = loadPlane(reporter, input, p, channels[size_t(p)], 0.0, 0.1);
        // Softness 1: the light spreads over a fiftieth of the whole image's diagonal.
        const float sigma = float(spread * 0.02 * geometryOf(input).recordDiagonal());
        std::vector<FloatPlane> spreadOut;
        if (luminance) {
            spreadOut.push_back(luminanceOf(channels));
        } else {
            spreadOut = channels;
        }
        std::vector<FloatPlane> sharp;
        if (luminance)
            sharp.push_back(spreadOut[0]);
        const double share = 0.7 / spreadOut.size();
        for (size_t i = 0; i < spreadOut.size() && ok; ++i)
            ok = gaussianBlur(reporter, spreadOut[i], sigma, 0.1 + i * share, 0.1 + (i + 1) * share);
        for (int p = 0; p < planes && ok; ++p) {
            FloatPlane &c = channels[size_t(p)];
            const FloatPlane &blurred = spreadOut[luminance ? 0 : size_t(p)];
            const FloatPlane &before = luminance ? sharp[0] : c;
            const int colour = planes == 3 ? p : 1;
            ok = parallelFor(
                reporter, c.height(),
                [&](int64_t y0, int64_t y1) {
                    for (int64_t y = y0; y < y1; ++y)
                        for (int64_t x = 0; x < c.width(); ++x) {
                            // Positive where the surroundings are brighter: their light flows in.
                            const float d = blurred.row(y)[x] - before.row(y)[x];
                            const float flow = d > 0.0f ? lightLevel[colour] * d : darkLevel[colour] * d;
                            c.row(y)[x] += level * flow;
                        }
                },
                0.8, 0.9) &&
                 storePlane(reporter, c, out.get(), p, 0.9, 1.0);
        }
        return out.finish(ok);
    });
}
