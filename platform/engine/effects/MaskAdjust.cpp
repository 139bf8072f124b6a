// hvMaskAdjust: reshapes a mask, in this order:
//   feather           0..1: softens the mask's edges, a blur of up to 5% of the whole image's diagonal
//   vignetteSize      0..1, with vignetteStrength -1..1: fades the mask towards its edges outside a
//                     clear middle of this size (strength 1 down to black, -1 up to white)
//   contrast          a slope around mid-grey, -10..10: 1 keeps, 0 makes all mid-grey, -1 inverts
//   brightness        an offset in 8-bit levels, -255..255
//   clipLow, clipHigh 8-bit levels stretched to black and white; ignored unless low < high
// Out-of-range values are clamped. The result is a mask in the precision of the input mask.

#include <algorithm>
#include <cstdint>

#include "CoarseField.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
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

struct Levels {
    float contrast;
    float offset;
    float low;
    float scale;

    float operator()(float v) const { return minOf(maxOf(((v - 0.5f) * contrast + 0.5f + offset - low) * scale, 0.0f), 1.0f); }

    void apply(float *row, uint32_t n) const
    {
        for (uint32_t x = 0; x < n; ++x)
            row[x] = (*this)(row[x]);
    }
};

// Fades the row by the vignette: strength > 0 towards black, < 0 towards white.
void fade(float *row, const float *clear, uint32_t n, float strength)
{
    if (strength >= 0.0f) {
        for (uint32_t x = 0; x < n; ++x)
            row[x] *= 1.0f - strength * (1.0f - clear[x]);
    } else {
        for (uint32_t x = 0; x < n; ++x)
            row[x] += (1.0f - row[x]) * (-strength * (1.0f - clear[x]));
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
        const Levels levels{clampParam(contrast, -10.0f, 10.0f, 1.0f), float(std::clamp(brightness, -255, 255)) / 255.0f,
                            float(low) / 255.0f, 255.0f / float(high - low)};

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
        const bool done = forEachRow(
            p, width, mask->height, 3,
            [&](int64_t y, RowScratch &s) {
                float *row = s.row(0);
                if (feathered)
                    blurred.row(y, row);
                else
                    loadMaskRow(mask, y, row, s.row(1));
                if (strength != 0.0f) {
                    vignette.row(y, width, s.row(2));
                    fade(row, s.row(2), width, strength);
                }
                levels.apply(row, width);
                storeRow(out.get(), 0, y, row);
            },
            feathered ? 0.6 : 0.0, 1.0);
        return out.finish(done);
    });
}
