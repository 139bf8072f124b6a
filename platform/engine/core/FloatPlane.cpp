#include "FloatPlane.h"

#include "Progress.h"
#include "SampleRows.h"

namespace hvengine {

void FloatPlane::resize(int64_t width, int64_t height)
{
    m_width = width;
    m_height = height;
    m_data.resize(size_t(width * height));
}

void FloatPlane::swap(FloatPlane &other) noexcept
{
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    m_data.swap(other.m_data);
}

bool loadPlane(Progress &progress, const HVPImage *image, int plane, FloatPlane &out, double from, double to)
{
    out.resize(image->width, image->height);
    return parallelFor(
        progress, image->height,
        [&](int64_t y0, int64_t y1) {
            for (int64_t y = y0; y < y1; ++y)
                loadRow(image, plane, y, out.row(y));
        },
        from, to);
}

bool storePlane(Progress &progress, const FloatPlane &in, HVPImage *image, int plane, double from, double to)
{
    return parallelFor(
        progress, in.height(),
        [&](int64_t y0, int64_t y1) {
            for (int64_t y = y0; y < y1; ++y)
                storeRow(image, plane, y, in.row(y));
        },
        from, to);
}

} // namespace hvengine
