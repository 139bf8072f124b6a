// hvReflector: fill light from a photographic reflector held outside the frame: silver, gold,
// soft gold or white, lifting the shadows most where the light falls.
#include <algorithm>
#include <cmath>
#include <vector>

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "Parameters.h"
#include "Progress.h"
#include "Samples.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
// Colour of the reflected light: silver, gold, soft gold, white.
constexpr int kReflectorCount = 4;
constexpr float kTints[kReflectorCount][3] = {{0.96f, 0.98f, 1.0f}, {1.0f, 0.82f, 0.5f}, {1.0f, 0.9f, 0.72f}, {0.85f, 0.85f, 0.85f}};
} // namespace

extern "C" int32_t hvReflector(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                               int32_t reflectorType, float intensity, float falloff, float position, float direction)
{
    return guarded("hvReflector", [&]() -> int32_t {
        const float strength = clampParam(intensity, 0.0f, 1.0f, 0.0f);
        const float reach = clampParam(falloff, 0.01f, 1.0f, 0.5f);
        const float along = clampParam(position, 0.0f, 1.0f, 0.5f);
        const float heading = radians(std::fmod(clampParam(direction, -1e6f, 1e6f, 0.0f), 360.0f));
        EffectOutput out(output, {input});
        const int32_t code = out.start(input, "hvReflector input");
        if (code != Ok)
            return code;
        if (reflectorType < 0 || reflectorType >= kReflectorCount)
            return fail(BadArgument, "hvReflector: unknown reflector type %d (0 silver, 1 gold, 2 soft gold, 3 white)",
                        reflectorType);
        const float *tint = kTints[reflectorType];

        // In whole-image pixels: the light travels along `heading` (0: rightwards, from the left
        // edge) from a point on the circle around the image, slid sideways by `position`.
        const RegionGeometry g = geometryOf(input);
        const double half = std::hypot(g.wholeWidth, g.wholeHeight) / 2.0;
        const double ux = std::cos(heading), uy = -std::sin(heading);
        const double sideways = (along - 0.5) * 2.0 * half;
        const double sx = g.wholeWidth / 2.0 - ux * half - uy * sideways;
        const double sy = g.wholeHeight / 2.0 - uy * half + ux * sideways;
        const double spread = reach * 2.0 * half;

        // The Gaussian fall-off is separable: exp(-d^2) = exp(-dx^2) * exp(-dy^2).
        const int64_t w = input->width, h = input->height;
        std::vector<float> across(static_cast<size_t>(w)), down(static_cast<size_t>(h));
        for (int64_t x = 0; x < w; ++x) {
            const double d = (g.wholeX(double(x)) - sx) / spread;
            across[size_t(x)] = float(std::exp(-d * d));
        }
        for (int64_t y = 0; y < h; ++y) {
            const double d = (g.wholeY(double(y)) - sy) / spread;
            down[size_t(y)] = strength * float(std::exp(-d * d));
        }

        Progress reporter(progress);
        const int planes = planeCount(input->type);
        HVPImage *target = out.get();
        const bool ok = withSamples(input, [&](auto tag) {
            using T = decltype(tag);
            const float top = sampleMax<T>();
            return parallelFor(
                reporter, h,
                [&](int64_t y0, int64_t y1) {
                    for (int64_t y = y0; y < y1; ++y)
                        for (int p = 0; p < planes; ++p) {
                            const float lift = down[size_t(y)] * (planes == 3 ? tint[p] : 1.0f);
                            const T *__restrict src = rowOf<T>(input, p, y);
                            T *__restrict dst = rowOf<T>(target, p, y);
                            const float *__restrict light = across.data();
                            // Screen: dark areas gain most, nothing is pushed past white.
                            for (int64_t x = 0; x < w; ++x) {
                                float v = top - (top - float(src[x])) * (1.0f - lift * light[x]);
                                v = std::min(std::max(v, 0.0f), top);
                                dst[x] = T(int32_t(v + 0.5f));
                            }
                        }
                },
                0.0, 1.0);
        });
        return out.finish(ok);
    });
}
