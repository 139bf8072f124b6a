/*
 * Blends a top row onto a base row in place, four pixels per Float4 step. Each mode is a template
 * instance, and a table indexed by mode picks one. Every result is mixed toward the base by a
 * per-pixel alpha.
 */
#include "BlendMode.h"

#include "Colour.h"

namespace hvengine {

namespace {

// The blend of one mode on four pixels; selects, not branches, so that every mode vectorises.
template <BlendMode M>
Float4 blend(Float4 a, Float4 b)
{
    const Float4 one = Float4{} + 1.0f;
    const Float4 zero = Float4{};
    // M is fixed for each instance, so each table entry holds only its own mode's formula.
    switch (M) {
    case BlendNormal:
        return b;
    case BlendMultiply:
        return a * b;
    case BlendScreen:
        return 1.0f - (1.0f - a) * (1.0f - b);
    case BlendOverlay:
        return a < 0.5f ? 2.0f * a * b : 1.0f - 2.0f * (1.0f - a) * (1.0f - b);
    case BlendSoftLight:
        return (1.0f - 2.0f * b) * a * a + 2.0f * b * a;
    case BlendHardLight:
        return b < 0.5f ? 2.0f * a * b : 1.0f - 2.0f * (1.0f - a) * (1.0f - b);
    case BlendDarken:
        return min4(a, b);
    case BlendLighten:
        return max4(a, b);
    case BlendDifference:
        return abs4(a - b);
    case BlendAdd:
        return min4(a + b, one);
    case BlendSubtract:
        return max4(a - b, zero);
    case BlendColorDodge:
        // The 1e-6 floor keeps the divisor away from zero. For example, a 0.3 and b 0.5 give 0.6.
        return b >= 1.0f ? one : min4(a / max4(1.0f - b, Float4{} + 1e-6f), one);
    case BlendColorBurn:
        return b <= 0.0f ? zero : 1.0f - min4((1.0f - a) / max4(b, Float4{} + 1e-6f), one);
    case BlendDivide:
        // Where the top is zero, a positive base gives 1 and a zero base gives 0.
        return b <= 0.0f ? (a > 0.0f ? one : zero) : min4(a / max4(b, Float4{} + 1e-6f), one);
    default:
        return b;
    }
}

template <BlendMode M>
void blendRowAs(float *base, const float *top, const float *alpha, uint32_t n)
{
    // There is no tail loop, so all three buffers must hold n rounded up to a multiple of four.
    for (uint32_t x = 0; x < n; x += 4) {
        const Float4 a = loadFloat4(base + x);
        // Alpha 0 keeps the base and 1 takes the blend: base 0.4, blend 0.8, alpha 0.5 give 0.6.
        storeFloat4(base + x, a + (blend<M>(a, loadFloat4(top + x)) - a) * loadFloat4(alpha + x));
    }
}

using RowBlender = void (*)(float *, const float *, const float *, uint32_t);

// The entries follow the enum's values, because the mode is used as the index.
constexpr RowBlender kBlenders[BlendModeCount] = {
    blendRowAs<BlendNormal>,     blendRowAs<BlendMultiply>,   blendRowAs<BlendScreen>,
    blendRowAs<BlendOverlay>,    blendRowAs<BlendSoftLight>,  blendRowAs<BlendHardLight>,
    blendRowAs<BlendDarken>,     blendRowAs<BlendLighten>,    blendRowAs<BlendDifference>,
    blendRowAs<BlendAdd>,        blendRowAs<BlendSubtract>,   blendRowAs<BlendColorDodge>,
    blendRowAs<BlendColorBurn>,  blendRowAs<BlendDivide>};

} // namespace

void blendRow(BlendMode mode, float *base, const float *top, const float *alpha, uint32_t n)
{
    // Values outside the enum fall back to Normal.
    kBlenders[isBlendMode(mode) ? mode : BlendNormal](base, top, alpha, n);
}

} // namespace hvengine
