// hvColorFiltering: colour toning by a contrast curve per channel, optionally through a mask.
//   k  per channel red, green, blue: contrast change in percent, -100..200 (clamped);
//      0 leaves the channel alone, -100 flattens it to its pivot, 100 doubles its contrast
//   c  per channel: the pivot the contrast turns around, in percent of full scale, 0..100;
//      with pivot 0 the curve is a plain gain of 1 + k/100
//   mask  may be null; where given, the toned result shows in proportion to the mask.
// The result is colour in the input's precision.

#include <array>

#include "Parameters.h"
#include "ChannelTables.h"
#include "EffectOutput.h"
#include "MaskBlend.h"
#include "EngineStatus.h"
#include "RowLoop.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

void mixThroughMask(float *toned, const float *original, const float *mask, uint32_t n)
{
    for (uint32_t x = 0; x < n; ++x)
        toned[x] = original[x] + (toned[x] - original[x]) * mask[x];
}

} // namespace

extern "C" int32_t hvColorFiltering(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                    const HVPImage *mask, const float *k, const float *c)
{
    return guarded("hvColorFiltering", [&]() -> int32_t {
        if (const int32_t code = checkInput(input, "hvColorFiltering input"); code != Ok)
            return code;
        if (!k || !c)
            return fail(BadArgument, "hvColorFiltering: no channel %s given", k ? "pivots" : "contrasts");
        if (const int32_t code = checkMask(mask, input, "hvColorFiltering"); code != Ok)
            return code;
        std::array<float, 3> slope;
        std::array<float, 3> pivot;
        for (int ch = 0; ch < 3; ++ch) {
            slope[ch] = 1.0f + clampParam(k[ch], -100.0f, 200.0f, 0.0f) / 100.0f;
            pivot[ch] = clampParam(c[ch], 0.0f, 100.0f, 0.0f) / 100.0f;
        }
        const ChannelTables tables(input, [&](int ch, float v) { return pivot[ch] + (v - pivot[ch]) * slope[ch]; });

        EffectOutput out(output, {input, mask});
        if (const int32_t code = out.prepare(input, layoutLike(HVP_LAYOUT_RGB8, input)); code != Ok)
            return code;
        Progress p(progress);
        const bool done = forEachRow(p, input->width, input->height, 8, [&](int64_t y, RowScratch &s) {
            tables.mapRgb(input, out.get(), y);
            if (!mask)
                return;
            float *const toned[3] = {s.row(0), s.row(1), s.row(2)};
            float *const original[3] = {s.row(3), s.row(4), s.row(5)};
            float *const weight = s.row(6);
            loadRgbRow(out.get(), y, toned);
            loadRgbRow(input, y, original);
            loadMaskRow(mask, y, weight, s.row(7));
            for (int ch = 0; ch < 3; ++ch)
                mixThroughMask(toned[ch], original[ch], weight, input->width);
            storeRgbRow(out.get(), y, toned);
        });
        return out.finish(done);
    });
}
