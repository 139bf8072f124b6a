// hvVignette: darkens (or lightens) the photo where a mask is white, typically the edges.
//   mask    where and how strongly, 0..1; the size of the input
//   amount  -1..1 (clamped): 1 turns full-mask areas black, -1 turns them white, 0 does nothing
// The result has the input's layout and precision.

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "LaneRows.h"
#include "MaskBlend.h"
#include "Parameters.h"
#include "RowLoop.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

// Towards black by amount * mask, or for a negative amount towards white: v + (target - v) * w
// with w = |amount| * mask, in one pass over the row's samples, on the sample scale.
template <typename Isa, typename T>
void shadeRow(Isa isa, const HVPImage *input, const HVPImage *mask, const HVPImage *output, int64_t y,
              float amount)
{
    const uint32_t n = input->width;
    const int planes = planeCount(input->type);
    const MaskRow weights(mask, y);
    const float target = amount >= 0.0f ? 0.0f : lanes::top<T>();
    const float strength = amount >= 0.0f ? amount : -amount;
    const T *in[3] = {};
    T *out[3] = {};
    for (int p = 0; p < planes; ++p) {
        in[p] = rowOf<T>(input, p, y);
        out[p] = rowOf<T>(output, p, y);
    }
    for (uint32_t x = 0; x < n; x += kLaneCount) {
        const Lanes w = strength * weights.at(isa, x, n);
        for (int p = 0; p < planes; ++p) {
            const Lanes v = loadSamples(isa, in[p], x, n);
            storeSamples(isa, out[p], x, n, v + (target - v) * w);
        }
    }
}

} // namespace

extern "C" int32_t hvVignette(HVEngineProgress *progress, const HVPImage *input, const HVPImage *mask,
                              HVPImage *output, float amount)
{
    return guarded("hvVignette", [&]() -> int32_t {
        if (const int32_t code = checkInput(input, "hvVignette input"); code != Ok)
            return code;
        if (!mask)
            return fail(BadArgument, "hvVignette: no mask record");
        if (const int32_t code = checkMask(mask, input, "hvVignette"); code != Ok)
            return code;
        const float strength = clampParam(amount, -1.0f, 1.0f, 0.0f);

        EffectOutput out(output, {input, mask});
        if (const int32_t code = out.prepare(input, input->type); code != Ok)
            return code;
        Progress p(progress);
        const bool done = forEachKernelRow(p, input, [&](auto isa, auto tag, int64_t y) {
            shadeRow<decltype(isa), decltype(tag)>(isa, input, mask, out.get(), y, strength);
        });
        return out.finish(done);
    });
}
