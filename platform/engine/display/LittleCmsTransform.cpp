/*
 * Wraps one Little CMS transform as a DisplayTransform. create builds it with the display intent
 * and flags plus any extra flags. The destructor deletes it, and convert interleaves each row's
 * three planes and runs the transform into the destination row.
 */
#include "LittleCmsTransform.h"

#include <algorithm>
#include <vector>

#include "ImageRecord.h"
#include "Samples.h"

namespace hvengine {

namespace {
// Little CMS reads 16-bit samples on the full 0..65535 scale.
inline uint16_t toFull16(uint16_t v)
{
    return uint16_t((uint32_t(std::min<uint16_t>(v, HVP_SAMPLE16_MAX)) * 65535 + 16383) / 32767);
}
inline uint8_t toTransformInput(uint8_t v) { return v; }
// These overloads let the templated row loop pick the input scaling: 8-bit passes through, and
// 16-bit is widened to 0..65535.
inline uint16_t toTransformInput(uint16_t v) { return toFull16(v); }
} // namespace

std::unique_ptr<LittleCmsTransform> LittleCmsTransform::create(cmsHPROFILE source, cmsHPROFILE monitor,
                                                               bool sixteenBit, cmsUInt32Number extraFlags)
{
    // No one-pixel cache: the transform is used from several threads at once.
    cmsHTRANSFORM t = cmsCreateTransform(source, sixteenBit ? TYPE_RGB_16 : TYPE_RGB_8, monitor, TYPE_BGRA_8,
                                         kDisplayIntent, kDisplayFlags | cmsFLAGS_NOCACHE | extraFlags);
    if (!t)
        return nullptr;
    // The object takes sole ownership of the handle, and copying is deleted so it is freed exactly
    // once.
    return std::unique_ptr<LittleCmsTransform>(new LittleCmsTransform(t));
}

LittleCmsTransform::~LittleCmsTransform()
{
    cmsDeleteTransform(m_transform);
}

void LittleCmsTransform::convert(const HVPImage *source, HVQtImage *destination, int64_t first, int64_t last) const
{
    const uint32_t width = source->width;
    withSamples(source, [&](auto tag) {
        using T = decltype(tag);
        // A buffer per call, so concurrent convert calls share only the transform, which was built
        // without its one-pixel cache.
        std::vector<T> rgb(size_t(width) * 3);
        for (int64_t y = first; y < last; ++y) {
            const T *r = rowOf<T>(source, 0, y);
            const T *g = rowOf<T>(source, 1, y);
            const T *b = rowOf<T>(source, 2, y);
            for (uint32_t x = 0; x < width; ++x) {
                rgb[3 * x] = toTransformInput(r[x]);
                rgb[3 * x + 1] = toTransformInput(g[x]);
                rgb[3 * x + 2] = toTransformInput(b[x]);
            }
            uint8_t *out = destination->bits + y * destination->bytesPerLine;
            cmsDoTransform(m_transform, rgb.data(), out, width);
            for (uint32_t x = 0; x < width; ++x)
                out[4 * x + 3] = 255;
        }
    });
}

} // namespace hvengine
