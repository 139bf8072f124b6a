// hvMaskAdjust: reshapes a mask, in this order:
//   feather           0..1: softens the mask's edges, a blur of up to 5% of the whole image's diagonal
//   vignetteSize      0..1, with vignetteStrength -1..1: fades the mask towards its edges outside a
//                     clear middle of this size (strength 1 down to black, -1 up to white)
//   contrast          a slope around mid-grey, -10..10: 1 keeps, 0 makes all mid-grey, -1 inverts
//   brightness        an offset in 8-bit levels, -255..255
//   clipLow, clipHigh 8-bit levels stretched to black and white; ignored unless low < high
// Out-of-range values are clamped. The result is a mask in the precision of the input mask.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "CoarseField.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "LaneRows.h"
#include "Parameters.h"
#include "RowLoop.h"
#include "SampleTable.h"
#include "Samples.h"
#include "Select.h"
#include "VignetteShape.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

// The largest feather's blur, as a share of the whole image's diagonal.
constexpr double kFeatherReach = 0.05;
// The softness of the mask vignette's fall, as in VignetteShape.
constexpr float kVignetteFeather = 0.5f;

// Contrast around mid-grey, brightness and the clip levels as one line: v * slope + intercept.
struct Levels {
    float slope;
    float intercept;

    Levels(float contrast, float offset, float low, float scale)
        : slope(contrast * scale), intercept((0.5f - 0.5f * contrast + offset - low) * scale)
    {
    }

    float operator()(float v) const { return minOf(maxOf(v * slope + intercept, 0.0f), 1.0f); }
};

// The vignette's fade: towards black for a positive strength, towards white for a negative one,
// by |strength| where the clear middle ends.
struct Fade {
    float target;
    float strength;
};

// One output row in one pass: the mask's values through the fade (where `clear` is given) and
// the levels, stored at the mask's precision (the store clamps to 0..1). `clear` has room for a
// whole vector past the row's end.
template <typename Isa, typename T, typename Source>
void adjustRow(Isa isa, const Source &source, const float *clear, const Fade &fade, const Levels &levels, T *out,
               uint32_t n)
{
    for (uint32_t x = 0; x < n; x += kLaneCount) {
        Lanes v = source(x);
        if (clear) {
            Lanes c;
            std::memcpy(&c, clear + x, sizeof c);
            v += (fade.target - v) * (fade.strength * (1.0f - c));
        }
        storeLevels(isa, out, x, n, v * levels.slope + levels.intercept);
    }
}

} // namespace

extern "C" int32_t hvMaskAdjust(HVEngineProgress *progress, const HVPImage *mask, HVPImage *output,
                                float vignetteSize, float vignetteStrength, float feather, float contrast,
                                int32_t brightness, int32_t clipLow, int32_t clipHigh)
{
    return guarded("hvMaskAdjust", [&]() -> int32_t {
        if (const int32_t code = checkInput(mask, "hvMaskAdjust mask"); code != Ok)
            return code;
        const RegionGeometry geometry = geometryOf(mask);
        const float sigma = float(clampParam(feather, 0.0f, 1.0f, 0.0f) * kFeatherReach * geometry.recordDiagonal());
        const float strength = clampParam(vignetteStrength, -1.0f, 1.0f, 0.0f);
        const VignetteShape vignette(geometry, vignetteSize, kVignetteFeather, 0.0f, true);
        int32_t low = std::clamp(clipLow, 0, 255);
        int32_t high = std::clamp(clipHigh, 0, 255);
        if (low >= high) {
            low = 0;
            high = 255;
        }
        const Levels levels(clampParam(contrast, -10.0f, 10.0f, 1.0f), float(std::clamp(brightness, -255, 255)) / 255.0f,
                            float(low) / 255.0f, 255.0f / float(high - low));

        EffectOutput out(output, {mask});
        if (const int32_t code = out.prepare(mask, layoutLike(HVP_LAYOUT_MASK8, mask)); code != Ok)
            return code;
        Progress p(progress);
        const uint32_t width = mask->width;
        // A feathered mask is blurred whole first; otherwise each row goes straight through.
        const bool feathered = sigma > 0.0f;
        if (!feathered && strength == 0.0f && planeCount(mask->type) == 1) {
            // Levels alone map each sample value on its own: one look-up a sample.
            const SampleTable table(mask, levels);
            const bool done = withSamples(mask, [&](auto tag) {
                using T = decltype(tag);
                return forEachRow(p, width, mask->height, 0, [&](int64_t y, RowScratch &) {
                    table.map(rowOf<T>(mask, 0, y), width, rowOf<T>(out.get(), 0, y));
                });
            });
            return out.finish(done);
        }
        CoarseField blurred(feathered ? width : 1, feathered ? mask->height : 1, sigma);
        if (feathered) {
            const bool gathered = blurred.gather(
                p, 2, [&](int64_t y, RowScratch &s) { loadMaskRow(mask, y, s.row(0), s.row(1)); }, 0.0, 0.4);
            if (!gathered || !blurred.blur(p, 0.4, 0.6))
                return out.finish(false);
        }
        const Fade fade{strength >= 0.0f ? 0.0f : 1.0f, std::fabs(strength)};
        const bool done = withSamples(mask, [&](auto tag) {
            using T = decltype(tag);
            return forEachRow(
                p, width, mask->height, 2,
                [&](int64_t y, RowScratch &s) {
                    const float *clear = nullptr;
                    if (strength != 0.0f) {
                        vignette.row(y, width, s.row(1));
                        clear = s.row(1);
                    }
                    T *row = rowOf<T>(out.get(), 0, y);
                    if (feathered) {
                        float *values = s.row(0);
                        blurred.row(y, values);
                        withBestIsa([&](auto isa) {
                            const auto source = [values](uint32_t x) { return loadFloats(values + x); };
                            adjustRow(isa, source, clear, fade, levels, row, width);
                        });
                    } else {
                        const MaskRow weights(mask, y);
                        withBestIsa([&](auto isa) {
                            const auto source = [&](uint32_t x) { return weights.at(isa, x, width); };
                            adjustRow(isa, source, clear, fade, levels, row, width);
                        });
                    }
                },
                feathered ? 0.6 : 0.0, 1.0);
        });
        return out.finish(done);
    });
}
