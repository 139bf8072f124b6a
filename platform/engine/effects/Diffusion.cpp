// hvDiffusion: a diffusion filter on the lens. Light from bright areas spreads into darker
// surroundings and darkness into lighter ones, each by its own per-colour level.
#include <vector>

#include "Blur.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "Parameters.h"
#include "Progress.h"
#include "RowKernels.h"
#include "Samples.h"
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
        // The surroundings of every pixel: of each colour, or of the luminance.
        const FloatPlane lum = luminance ? luminanceOf(channels) : FloatPlane();
        std::vector<FloatPlane> around(luminance ? 1 : channels.size());
        const double share = 0.7 / around.size();
        for (size_t i = 0; i < around.size() && ok; ++i)
            ok = gaussianBlur(reporter, luminance ? lum : channels[i], around[i], sigma, sigma, 0.1 + i * share,
                              0.1 + (i + 1) * share);
        HVPImage *target = out.get();
        for (int p = 0; p < planes && ok; ++p) {
            const FloatPlane &c = channels[size_t(p)];
            const FloatPlane &blurred = around[luminance ? 0 : size_t(p)];
            const FloatPlane &before = luminance ? lum : c;
            const int colour = planes == 3 ? p : 1;
            const float up = level * lightLevel[colour], down = level * darkLevel[colour];
            ok = withSamples(target, [&](auto tag) {
                using T = decltype(tag);
                return parallelFor(
                    reporter, c.height(),
                    [&](int64_t y0, int64_t y1) {
                        std::vector<float> row(static_cast<size_t>(c.width()));
                        for (int64_t y = y0; y < y1; ++y) {
                            const float *__restrict b = blurred.row(y), *__restrict a = before.row(y);
                            const float *__restrict v = c.row(y);
                            for (int64_t x = 0; x < c.width(); ++x) {
                                // Positive where the surroundings are brighter: their light flows in.
                                const float d = b[x] - a[x];
                                row[size_t(x)] = v[x] + (d > 0.0f ? up : down) * d;
                            }
                            toSamples(row.data(), rowOf<T>(target, p, y), c.width(), sampleMax<T>(), sampleMax<T>());
                        }
                    },
                    0.8 + 0.2 * p / planes, 0.8 + 0.2 * (p + 1) / planes);
            });
        }
        return out.finish(ok);
    });
}
