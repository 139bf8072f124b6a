// hvAlphaBlend: lays a second image over the input where a mask is white.
//   second     the top layer, the input's size (grey or colour, any precision)
//   mask       where the top shows, 0..1, the input's size
//   blendType  how the layers combine: a BlendMode (0 normal, 1 multiply, 2 screen, 3 overlay,
//              4 soft light, 5 hard light, 6 darken, 7 lighten, 8 difference, 9 add, 10 subtract,
//              11 colour dodge, 12 colour burn, 13 divide)
// The result is in the input's precision, in colour when either layer has colour.

#include "Arguments.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "LayerBlend.h"
#include "MaskBlend.h"
#include "Progress.h"
#include "hviglint10.h"

using namespace hvengine;

extern "C" int32_t hvAlphaBlend(HVEngineProgress *progress, const HVPImage *input, const HVPImage *second,
                                const HVPImage *mask, HVPImage *output, int32_t blendType)
{
    return guarded("hvAlphaBlend", [&]() -> int32_t {
        if (const int32_t code = checkInput(input, "hvAlphaBlend input"); code != Ok)
            return code;
        if (const int32_t code = checkInput(second, "hvAlphaBlend second image"); code != Ok)
            return code;
        if (const int32_t code = checkSameSize(input, second, "hvAlphaBlend", "the second image"); code != Ok)
            return code;
        if (!mask)
            return fail(BadArgument, "hvAlphaBlend: no mask record");
        if (const int32_t code = checkMask(mask, input, "hvAlphaBlend"); code != Ok)
            return code;
        if (!isBlendMode(blendType))
            return fail(BadArgument, "hvAlphaBlend: unknown blend type %d (0..%d)", blendType, BlendModeCount - 1);
        BlendTop top;
        top.image = second;

        EffectOutput out(output, {input, second, mask});
        if (const int32_t code = out.prepare(input, blendLayout(input, top)); code != Ok)
            return code;
        Progress p(progress);
        return out.finish(blendLayers(p, input, top, mask, 1.0f, BlendMode(blendType), out.get()));
    });
}
