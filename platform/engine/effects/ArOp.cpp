// hvArOp: sample-by-sample arithmetic between two images of the same size.
//   operationType  0 add, 1 subtract (input - second), 2 multiply, 3 divide (input / second),
//                  4 difference, 5 minimum, 6 maximum, 7 average
// Samples count as 0..1 and results are clipped to that range. A grey second image acts on
// every channel of a colour input. The result is in the input's precision, in colour when
// either image has colour.

#include "Arguments.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "LayerBlend.h"
#include "Progress.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

struct Operation {
    BlendMode mode;
    float share; // how much of the combination replaces the input
};

// The operations are blends of the second image over the input, at full strength but for the
// average, which is a half-strength normal blend.
constexpr Operation kOperations[] = {{BlendAdd, 1.0f},        {BlendSubtract, 1.0f}, {BlendMultiply, 1.0f},
                                     {BlendDivide, 1.0f},     {BlendDifference, 1.0f}, {BlendDarken, 1.0f},
                                     {BlendLighten, 1.0f},    {BlendNormal, 0.5f}};
constexpr int32_t kOperationCount = int32_t(sizeof kOperations / sizeof kOperations[0]);

} // namespace

extern "C" int32_t hvArOp(HVEngineProgress *progress, const HVPImage *input, const HVPImage *second,
                          HVPImage *output, int32_t operationType)
{
    return guarded("hvArOp", [&]() -> int32_t {
        if (const int32_t code = checkInput(input, "hvArOp input"); code != Ok)
            return code;
        if (const int32_t code = checkInput(second, "hvArOp second image"); code != Ok)
            return code;
        if (const int32_t code = checkSameSize(input, second, "hvArOp", "the second image"); code != Ok)
            return code;
        if (operationType < 0 || operationType >= kOperationCount)
            return fail(BadArgument, "hvArOp: unknown operation %d (0..%d)", operationType, kOperationCount - 1);
        const Operation &op = kOperations[operationType];
        BlendTop top;
        top.image = second;

        EffectOutput out(output, {input, second});
        if (const int32_t code = out.prepare(input, blendLayout(input, top)); code != Ok)
            return code;
        Progress p(progress);
        return out.finish(blendLayers(p, input, top, nullptr, op.share, op.mode, out.get()));
    });
}
