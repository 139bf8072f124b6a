#ifndef HV_ENGINE_FLOAT_PLANE_H
#define HV_ENGINE_FLOAT_PLANE_H

#include <cstddef>
#include <cstdint>

#include "HVPImage.h"

namespace hvengine {

class Progress;

// One plane of float samples, row after row, for the work that needs more than sample precision
// (blurs, resampling). Record samples map to 0..1 whatever their precision.
class FloatPlane
{
public:
    FloatPlane() = default;
    FloatPlane(int64_t width, int64_t height) { resize(width, height); }
    FloatPlane(const FloatPlane &other);
    FloatPlane(FloatPlane &&other) noexcept { swap(other); }
    FloatPlane &operator=(FloatPlane other) noexcept
    {
        swap(other);
        return *this;
    }
    ~FloatPlane();

    // A plane of zeros; kept as it is when the sample count does not change.
    void resize(int64_t width, int64_t height);
    // For a caller that writes every sample: skips clearing memory an earlier plane held.
    void resizeForOverwrite(int64_t width, int64_t height);
    int64_t width() const { return m_width; }
    int64_t height() const { return m_height; }
    bool empty() const { return m_width == 0 || m_height == 0; }

    float *row(int64_t y) { return m_data + y * m_width; }
    const float *row(int64_t y) const { return m_data + y * m_width; }
    float *data() { return m_data; }
    const float *data() const { return m_data; }
    void swap(FloatPlane &other) noexcept;

private:
    // Gives the plane this shape; true when it kept its memory and samples (same sample count).
    bool reshape(int64_t width, int64_t height);

    int64_t m_width = 0;
    int64_t m_height = 0;
    size_t m_bytes = 0;
    float *m_data = nullptr;
};

// Reads plane `plane` of a record into `out` (resized to the record), samples scaled to 0..1.
// Runs on all cores and reports progress in [from, to]; false when stopped.
bool loadPlane(Progress &progress, const HVPImage *image, int plane, FloatPlane &out, double from, double to);

// Writes `in` (0..1, clamped) into plane `plane` of a record of the same size, in its precision.
bool storePlane(Progress &progress, const FloatPlane &in, HVPImage *image, int plane, double from, double to);

} // namespace hvengine

#endif
