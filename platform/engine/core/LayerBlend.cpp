/*
 * Blends an input record with a top layer, which is either a second image or one flat colour, seen
 * through an optional mask at a given opacity. The work happens in a single pass per row using the
 * lane kernels. blendLayers looks up a per-mode function in a table indexed by the mode. Each such
 * function runs forEachKernelRow, which hands every row an instruction-set tag and sample type for
 * blendRow. blendLayout sets the output to colour whenever the input or the top carries colour.
 */
#include "LayerBlend.h"

#include <optional>

#include "ImageRecord.h"
#include "LaneRows.h"
#include "RowLoop.h"

namespace hvengine {

namespace {

bool hasColour(const BlendTop &top)
{
    // An image top counts as colour when it has three planes. A flat colour counts as colour
    // unless all three channels are equal, so (0.5, 0.5, 0.5) stays grey.
    return top.image ? planeCount(top.image->type) == 3 : !(top.colour[0] == top.colour[1] && top.colour[1] == top.colour[2]);
}

// One blend: the records and settings every row shares.
struct Blend {
    const HVPImage *input;
    const BlendTop &top;
    const HVPImage *mask;
    float opacity;
    const HVPImage *output;
};

// One row of the blend in a single pass: base, top and mask read, the mode applied, the result
// written.
template <BlendMode M, typename Isa, typename T>
void blendRow(Isa isa, const Blend &b, int64_t y)
{
    const uint32_t n = b.input->width;
    const int planes = planeCount(b.output->type);
    // A grey base is read as the same plane for all three channels, so it can sit under a colour
    // top.
    const RgbRow<T> base(b.input, y);
    T *out[3] = {};
    LevelRow over[3];
    const bool topColour = b.top.image && planeCount(b.top.image->type) == 3;
    for (int c = 0; c < planes; ++c) {
        out[c] = rowOf<T>(b.output, c, y);
        if (b.top.image)
            over[c] = LevelRow(b.top.image, topColour ? c : 0, y);
    }
    std::optional<MaskRow> mask;
    if (b.mask)
        mask.emplace(b.mask, y);
    for (uint32_t x = 0; x < n; x += kLaneCount) {
        // The mask weight scales the opacity: a mask value of 0.5 at opacity 0.8 gives alpha 0.4.
        const Lanes alpha = mask ? b.opacity * mask->at(isa, x, n) : broadcast(b.opacity);
        for (int c = 0; c < planes; ++c) {
            const Lanes under = loadLevels(isa, base.channel[c], x, n);
            const Lanes above = b.top.image ? over[c].at(isa, x, n) : broadcast(b.top.colour[c]);
            // Alpha 0 keeps the base and alpha 1 gives the full mode result. With under 0.2, mode
            // result 0.6 and alpha 0.5, the output is 0.4.
            storeLevels(isa, out[c], x, n, under + (blend<M>(under, above) - under) * alpha);
        }
    }
}

template <BlendMode M>
bool blendAs(Progress &progress, const Blend &b)
{
    return forEachKernelRow(progress, b.input, [&](auto isa, auto tag, int64_t y) {
        blendRow<M, decltype(isa), decltype(tag)>(isa, b, y);
    });
}

using Blender = bool (*)(Progress &, const Blend &);

// Entry i must be the blender for the mode whose value is i, because the table is indexed by the
// mode.
constexpr Blender kBlenders[BlendModeCount] = {
    blendAs<BlendNormal>,     blendAs<BlendMultiply>,  blendAs<BlendScreen>,     blendAs<BlendOverlay>,
    blendAs<BlendSoftLight>,  blendAs<BlendHardLight>, blendAs<BlendDarken>,     blendAs<BlendLighten>,
    blendAs<BlendDifference>, blendAs<BlendAdd>,       blendAs<BlendSubtract>,   blendAs<BlendColorDodge>,
    blendAs<BlendColorBurn>,  blendAs<BlendDivide>};

} // namespace

uint32_t blendLayout(const HVPImage *input, const BlendTop &top)
{
    const bool colour = planeCount(input->type) == 3 || hasColour(top);
    return layoutLike(colour ? HVP_LAYOUT_RGB8 : HVP_LAYOUT_MASK8, input);
}

bool blendLayers(Progress &progress, const HVPImage *input, const BlendTop &top, const HVPImage *mask, float opacity,
                 BlendMode mode, const HVPImage *output)
{
    // A mode outside the known range falls back to the normal blend.
    return kBlenders[isBlendMode(mode) ? mode : BlendNormal](progress, Blend{input, top, mask, opacity, output});
}

} // namespace hvengine
