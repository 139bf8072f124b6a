// hvVignetteMaskGen: the mask of a vignette's clear middle, white in the middle of the whole
// image and black towards its edges; `mask` gives only the size and the place in the whole image.
//   vignetteType  0: the fall is S-shaped (soft, like a lens); 1: it is straight
//   size, feather, roundness  see VignetteShape (0..1, 0..1, -1..1; clamped)
// The result is a mask in the precision of `mask`.

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "RowLoop.h"
#include "VignetteShape.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
enum VignetteType { Smooth = 0, Straight = 1 };
} // namespace

extern "C" int32_t hvVignetteMaskGen(HVEngineProgress *progress, const HVPImage *mask, HVPImage *output,
                                     int32_t vignetteType, float size, float feather, float roundness)
{
    return guarded("hvVignetteMaskGen", [&]() -> int32_t {
        if (const int32_t code = checkInput(mask, "hvVignetteMaskGen mask"); code != Ok)
            return code;
        if (vignetteType != Smooth && vignetteType != Straight)
            return fail(BadArgument, "hvVignetteMaskGen: unknown vignette type %d (0 soft, 1 straight)", vignetteType);
        const VignetteShape shape(geometryOf(mask), size, feather, roundness, vignetteType == Smooth);

        EffectOutput out(output, {mask});
        if (const int32_t code = out.prepare(mask, layoutLike(HVP_LAYOUT_MASK8, mask)); code != Ok)
            return code;
        Progress p(progress);
        const bool done = forEachRow(p, mask->width, mask->height, 1, [&](int64_t y, RowScratch &s) {
            shape.row(y, mask->width, s.row(0));
            storeRow(out.get(), 0, y, s.row(0));
        });
        return out.finish(done);
    });
}
