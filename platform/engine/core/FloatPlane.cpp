/*
 * Owns the float buffer behind FloatPlane, taking it from PlaneRecycler and giving it back, and
 * moves samples between records and planes row by row on all cores. reshape is the one place
 * memory changes: it keeps the buffer when the sample count stays the same, otherwise drops it and
 * takes one of exactly the size needed. resize clears a new buffer; resizeForOverwrite does not,
 * so its caller must write every sample.
 */
#include "FloatPlane.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "PlaneRecycler.h"
#include "Progress.h"
#include "SampleRows.h"

namespace hvengine {

namespace {
constexpr size_t kAlignment = 64;
}

FloatPlane::FloatPlane(const FloatPlane &other)
{
    resizeForOverwrite(other.m_width, other.m_height);
    // An empty source leaves m_bytes 0 and nothing to copy.
    if (m_bytes)
        std::memcpy(m_data, other.m_data, size_t(m_width * m_height) * sizeof(float));
}

FloatPlane::~FloatPlane()
{
    if (m_data)
        PlaneRecycler::give(m_data, m_bytes);
}

bool FloatPlane::reshape(int64_t width, int64_t height)
{
    // The same count keeps the floats in place: 100x20 becoming 200x10 reads the same 2000 floats
    // as rows twice as long.
    if (width * height == m_width * m_height && m_data) {
        m_width = width;
        m_height = height;
        return true;
    }
    // The old buffer goes back through the temporary's destructor before the new one is taken, so
    // both are never held at once.
    FloatPlane().swap(*this);
    const size_t bytes = size_t(width * height) * sizeof(float);
    if (bytes == 0) {
        m_width = width;
        m_height = height;
        // Zero area leaves m_data null; resize then has nothing to clear.
        return false;
    }
    // Large planes come and go on every run of a blur; memory an earlier one held saves a page
    // fault per 4 KB.
    void *memory = PlaneRecycler::take(bytes);
    if (!memory && (posix_memalign(&memory, kAlignment, bytes) != 0 || !memory))
        throw std::bad_alloc();
    m_data = static_cast<float *>(memory);
    m_bytes = bytes;
    m_width = width;
    m_height = height;
    return false;
}

void FloatPlane::resize(int64_t width, int64_t height)
{
    // Only new memory is cleared; a kept buffer keeps its samples, as the header promises.
    if (!reshape(width, height) && m_data)
        std::memset(m_data, 0, m_bytes);
}

void FloatPlane::resizeForOverwrite(int64_t width, int64_t height)
{
    reshape(width, height);
}

void FloatPlane::swap(FloatPlane &other) noexcept
{
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_bytes, other.m_bytes);
    std::swap(m_data, other.m_data);
}

bool loadPlane(Progress &progress, const HVPImage *image, int plane, FloatPlane &out, double from, double to)
{
    out.resizeForOverwrite(image->width, image->height);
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
