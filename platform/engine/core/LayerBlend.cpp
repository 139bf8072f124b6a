#include "LayerBlend.h"

#include <algorithm>

#include "ImageRecord.h"
#include "RowLoop.h"

namespace hvengine {

namespace {

bool hasColour(const BlendTop &top)
{
    return top.image ? planeCount(top.image->type) == 3 : !(top.colour[0] == top.colour[1] && top.colour[1] == top.colour[2]);
}

} // namespace

uint32_t blendLayout(const HVPImage *input, const BlendTop &top)
{
    const bool colour = planeCount(input->type) == 3 || hasColour(top);
    return layoutLike(colour ? HVP_LAYOUT_RGB8 : HVP_LAYOUT_MASK8, input);
}

bool blendLayers(Progress &progress, const HVPImage *input, const BlendTop &top, const HVPImage *mask, float opacity,
                 BlendMode mode, const HVPImage *output)
{
    const uint32_t width = input->width;
    const int planes = planeCount(output->type);
    // Scratch rows: base 0..2, top 3..5, alpha 6, mask luminance 7.
    return forEachRow(progress, width, input->height, 8, [&](int64_t y, RowScratch &s) {
        float *const base[3] = {s.row(0), s.row(1), s.row(2)};
        float *const over[3] = {s.row(3), s.row(4), s.row(5)};
        float *const alpha = s.row(6);
        if (planes == 3)
            loadRgbRow(input, y, base);
        else
            loadRow(input, 0, y, base[0]);
        if (!top.image)
            for (int c = 0; c < planes; ++c)
                std::fill(over[c], over[c] + width, top.colour[c]);
        else if (planes == 3)
            loadRgbRow(top.image, y, over);
        else
            loadRow(top.image, 0, y, over[0]);
        if (mask) {
            loadMaskRow(mask, y, alpha, s.row(7));
            if (opacity != 1.0f)
                for (uint32_t x = 0; x < width; ++x)
                    alpha[x] *= opacity;
        } else {
            std::fill(alpha, alpha + width, opacity);
        }
        for (int c = 0; c < planes; ++c) {
            blendRow(mode, base[c], over[c], alpha, width);
            storeRow(output, c, y, base[c]);
        }
    });
}

} // namespace hvengine
