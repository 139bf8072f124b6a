// hvVignette: darkens (or lightens) the photo where a mask is white, typically the edges.
//   mask    where and how strongly, 0..1; the size of the input
//   amount  -1..1 (clamped): 1 turns full-mask areas black, -1 turns them white, 0 does nothing
// The result has the input's layout and precision.

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "MaskBlend.h"
#include "Parameters.h"
#include "RowLoop.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

// Towards black by amount * mask, or for a negative amount towards white.
void shade(float *row, const float *mask, uint32_t n, float amount)
{
    if (amount >= 0.0f) {
        for (uint32_t x = 0; x < n; ++x)
            row[x] *= 1.0f - amount * mask[x];
    } else {
        for (uint32_t x = 0; x < n; ++x)
            row[x] += (1.0f - row[x]) * (-amount * mask[x]);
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
        const int planes = planeCount(input->type);
        Progress p(progress);
        const bool done = forEachRow(p, input->width, input->height, 3, [&](int64_t y, RowScratch &s) {
            loadMaskRow(mask, y, s.row(0), s.row(1));
            for (int plane = 0; plane < planes; ++plane) {
                loadRow(input, plane, y, s.row(2));
                shade(s.row(2), s.row(0), input->width, strength);
                storeRow(out.get(), plane, y, s.row(2));
            }
        });
        return out.finish(done);
    });
}
