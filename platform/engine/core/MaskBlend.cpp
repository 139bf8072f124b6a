/*
 * Checks masks against the image they shape and applies a mask after an effect has run.
 * blendWithMask splits the rows over parallel chunks that report progress between from and to. In
 * each row it turns the mask into float weights once, then mixes each plane of the original back
 * into the output in place.
 */
#include "MaskBlend.h"

#include <vector>

#include "EngineStatus.h"
#include "ImageRecord.h"
#include "Progress.h"
#include "RowKernels.h"
#include "SampleRows.h"
#include "Samples.h"

namespace hvengine {

int32_t checkMask(const HVPImage *mask, const HVPImage *image, const char *what)
{
    if (!mask)
        return Ok;
    // The record is validated before its size is read, so the size comparison only ever sees a
    // readable mask.
    const int32_t code = checkInput(mask, what);
    if (code != Ok)
        return code;
    if (mask->width != image->width || mask->height != image->height)
        return fail(BadArgument, "%s: mask is %ux%u but the image is %ux%u", what, mask->width, mask->height,
                    image->width, image->height);
    return Ok;
}

float maskValue(const HVPImage *mask, int64_t x, int64_t y)
{
    // A sample is divided by the maximum of its precision: 128 in an 8-bit mask gives about 0.502.
    if (is16Bit(mask))
        return rowOf<uint16_t>(mask, 0, y)[x] * (1.0f / HVP_SAMPLE16_MAX);
    return rowOf<uint8_t>(mask, 0, y)[x] * (1.0f / 255.0f);
}

bool blendWithMask(Progress &progress, const HVPImage *original, const HVPImage *mask, HVPImage *output,
                   double from, double to)
{
    // With no mask there is nothing to mix, but progress is still advanced to `to` so the caller's
    // span completes.
    if (!mask)
        return progress.report(to);
    const int planes = planeCount(original->type);
    return withSamples(original, [&](auto tag) {
        using T = decltype(tag);
        return parallelFor(
            progress, original->height,
            [&](int64_t y0, int64_t y1) {
                // The mask row once as weights, not a lookup per pixel and plane.
                std::vector<float> weights(original->width), blended(original->width);
                const float *__restrict m = weights.data();
                float *__restrict b = blended.data();
                for (int64_t y = y0; y < y1; ++y) {
                    // Only plane 0 of the mask is read for the weights.
                    loadRow(mask, 0, y, weights.data());
                    for (int p = 0; p < planes; ++p) {
                        const T *__restrict src = rowOf<T>(original, p, y);
                        T *__restrict dst = rowOf<T>(output, p, y);
                        for (int64_t x = 0; x < int64_t(original->width); ++x)
                            b[x] = float(src[x]) + (float(dst[x]) - float(src[x])) * m[x];
                        toSamples(b, dst, original->width, 1.0f, sampleMax<T>());
                    }
                }
            },
            from, to);
    });
}

} // namespace hvengine
