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
#include "LaneRows.h"
#include "RowLoop.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

// Row y of the toned output back towards the input where the mask is dark:
// output = input + (toned - input) * mask, on the sample scale. The toned row is fresh in the cache.
template <typename Isa, typename T>
void mixThroughMask(Isa isa, const HVPImage *input, const HVPImage *mask, const HVPImage *output, int64_t y)
{
    const uint32_t n = input->width;
    const RgbRow<T> original(input, y);
    const MaskRow weights(mask, y);
    T *toned[3] = {rowOf<T>(output, 0, y), rowOf<T>(output, 1, y), rowOf<T>(output, 2, y)};
    for (uint32_t x = 0; x < n; x += kLaneCount) {
        const Lanes w = weights.at(isa, x, n);
        for (int c = 0; c < 3; ++c) {
            const Lanes before = loadSamples(isa, original.channel[c], x, n);
            storeSamples(isa, toned[c], x, n, before + (loadSamples(isa, toned[c], x, n) - before) * w);
        }
    }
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
        const bool done = forEachKernelRow(p, input, [&](auto isa, auto tag, int64_t y) {
            tables.mapRgb(input, out.get(), y);
            if (mask)
                mixThroughMask<decltype(isa), decltype(tag)>(isa, input, mask, out.get(), y);
        });
        return out.finish(done);
    });
}
