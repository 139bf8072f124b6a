// hvCustomMaskLoad: a mask read from an image file (PNG, JPEG or TIFF) and fitted to `mask`.
//   mask        gives the size and the place in the whole image; the file stands for the whole
//               image, so a preview region gets the matching part of it
//   path        the file; its alpha channel is the mask when it has one, else its luminance
//   customType  0 as the file has it, 1 inverted, 2 multiplied with `mask`, 3 inverted and multiplied
// The result is a mask in the precision of `mask`.

#include <algorithm>
#include <cmath>
#include <string>

#include "Colour.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "FloatPlane.h"
#include "Geometry.h"
#include "HvImageFile.h"
#include "HvImageFileError.h"
#include "RowLoop.h"
#include "Sampling.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

enum CustomType { AsLoaded = 0, Inverted = 1, Multiplied = 2, InvertedMultiplied = 3 };

// The file's mask channel as floats 0..1.
template <typename T>
void extractMask(const HvRasterImage &image, FloatPlane &plane)
{
    const int channels = image.channels();
    const float scale = 1.0f / float((1u << image.bitsPerSample()) - 1u);
    for (int y = 0; y < image.height(); ++y) {
        const T *src = reinterpret_cast<const T *>(image.row(y));
        float *dst = plane.row(y);
        for (int x = 0; x < image.width(); ++x) {
            const T *px = src + size_t(x) * channels;
            if (image.hasAlpha())
                dst[x] = px[channels - 1] * scale;
            else if (channels >= 3)
                dst[x] = luminance(px[0], px[1], px[2]) * scale;
            else
                dst[x] = px[0] * scale;
        }
    }
}

} // namespace

extern "C" int32_t hvCustomMaskLoad(HVEngineProgress *progress, const HVPImage *mask, HVPImage *output,
                                    const char *path, int32_t customType)
{
    return guarded("hvCustomMaskLoad", [&]() -> int32_t {
        if (const int32_t code = checkInput(mask, "hvCustomMaskLoad mask"); code != Ok)
            return code;
        if (!path || !*path)
            return fail(BadArgument, "hvCustomMaskLoad: no mask file named");
        if (customType < AsLoaded || customType > InvertedMultiplied)
            return fail(BadArgument, "hvCustomMaskLoad: unknown mask type %d (0..3)", customType);
        HvRasterImage image;
        try {
            image = HvImageFile::read(path);
        } catch (const HvImageFileError &e) {
            return fail(IoFailure, "hvCustomMaskLoad: %s", e.what());
        }
        FloatPlane file(image.width(), image.height());
        if (image.bitsPerSample() == 16)
            extractMask<uint16_t>(image, file);
        else
            extractMask<uint8_t>(image, file);
        image = HvRasterImage();

        // The file scaled to the whole image at the record's reduction, then the record's part.
        const RegionGeometry g = geometryOf(mask);
        const int64_t scaledWidth = std::max<int64_t>(1, std::llround(g.wholeWidth / g.decimation));
        const int64_t scaledHeight = std::max<int64_t>(1, std::llround(g.wholeHeight / g.decimation));
        Progress p(progress);
        EffectOutput out(output, {mask});
        if (const int32_t code = out.prepare(mask, layoutLike(HVP_LAYOUT_MASK8, mask)); code != Ok)
            return code;
        // A file of the scaled size (a full-size run with a full-size mask) is read as it is.
        FloatPlane resized;
        const bool sameSize = file.width() == scaledWidth && file.height() == scaledHeight;
        if (!sameSize)
            resized.resize(scaledWidth, scaledHeight);
        if (!(sameSize ? p.report(0.7) : resizePlane(p, file, resized, 0.0, 0.7)))
            return out.finish(false);
        const FloatPlane &scaled = sameSize ? file : resized;
        const int64_t left = std::llround(g.originX / g.decimation);
        const int64_t top = std::llround(g.originY / g.decimation);
        const bool invert = customType == Inverted || customType == InvertedMultiplied;
        const bool multiply = customType == Multiplied || customType == InvertedMultiplied;
        const bool done = forEachRow(
            p, mask->width, mask->height, 3,
            [&](int64_t y, RowScratch &s) {
                float *row = s.row(0);
                const float *src = scaled.row(std::clamp<int64_t>(top + y, 0, scaledHeight - 1));
                for (uint32_t x = 0; x < mask->width; ++x)
                    row[x] = src[std::clamp<int64_t>(left + x, 0, scaledWidth - 1)];
                if (invert)
                    for (uint32_t x = 0; x < mask->width; ++x)
                        row[x] = 1.0f - row[x];
                if (multiply) {
                    loadMaskRow(mask, y, s.row(1), s.row(2));
                    for (uint32_t x = 0; x < mask->width; ++x)
                        row[x] *= s.row(1)[x];
                }
                storeRow(out.get(), 0, y, row);
            },
            0.7, 1.0);
        return out.finish(done);
    });
}
