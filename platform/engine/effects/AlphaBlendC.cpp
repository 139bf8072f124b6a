// hvAlphaBlendC: lays one colour over the input where a mask is white.
//   colour     red, green, blue, 16-bit channel values 0..65535
//   mask       where the colour shows, 0..1, the input's size
//   blendType  how colour and photo combine, as for hvAlphaBlend (a BlendMode)
// The result is in the input's precision, in colour unless both input and colour are grey.

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "LayerBlend.h"
#include "MaskBlend.h"
#include "Progress.h"
#include "hviglint10.h"

using namespace hvengine;

extern "C" int32_t hvAlphaBlendC(HVEngineProgress *progress, const HVPImage *input, const uint16_t *colour,
                                 const HVPImage *mask, HVPImage *output, int32_t blendType)
{
    return guarded("hvAlphaBlendC", [&]() -> int32_t {
        if (const int32_t code = checkInput(input, "hvAlphaBlendC input"); code != Ok)
            return code;
        if (!colour)
            return fail(BadArgument, "hvAlphaBlendC: no colour given");
        if (!mask)
            return fail(BadArgument, "hvAlphaBlendC: no mask record");
        if (const int32_t code = checkMask(mask, input, "hvAlphaBlendC"); code != Ok)
            return code;
        if (!isBlendMode(blendType))
            return fail(BadArgument, "hvAlphaBlendC: unknown blend type %d (0..%d)", blendType, BlendModeCount - 1);
        BlendTop top;
        for (int c = 0; c < 3; ++c)
            top.colour[c] = float(colour[c]) / 65535.0f;

        EffectOutput out(output, {input, mask});
        if (const int32_t code = out.prepare(input, blendLayout(input, top)); code != Ok)
            return code;
        Progress p(progress);
        return out.finish(blendLayers(p, input, top, mask, 1.0f, BlendMode(blendType), out.get()));
    });
}
