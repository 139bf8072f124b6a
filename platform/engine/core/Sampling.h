#ifndef HV_ENGINE_SAMPLING_H
#define HV_ENGINE_SAMPLING_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "FloatPlane.h"
#include "ImageRecord.h"
#include "Progress.h"
#include "Samples.h"

namespace hvengine {

// Where a bilinear sample at (x, y) reads: pixel centres are at whole coordinates, positions
// outside the image take the nearest edge pixel.
struct BilinearTap {
    int64_t x0, x1, y0, y1;
    float fx, fy;
};

inline BilinearTap bilinearTap(float x, float y, int64_t width, int64_t height)
{
    const float cx = std::clamp(x, 0.0f, float(width - 1));
    const float cy = std::clamp(y, 0.0f, float(height - 1));
    BilinearTap t;
    t.x0 = int64_t(cx);
    t.y0 = int64_t(cy);
    t.x1 = std::min(t.x0 + 1, width - 1);
    t.y1 = std::min(t.y0 + 1, height - 1);
    t.fx = cx - float(t.x0);
    t.fy = cy - float(t.y0);
    return t;
}

template <typename T>
inline float sampleRows(const T *r0, const T *r1, const BilinearTap &t)
{
    const float top = float(r0[t.x0]) + t.fx * (float(r0[t.x1]) - float(r0[t.x0]));
    const float bottom = float(r1[t.x0]) + t.fx * (float(r1[t.x1]) - float(r1[t.x0]));
    return top + t.fy * (bottom - top);
}

// On the plane's own scale (0..1).
inline float sample(const FloatPlane &plane, const BilinearTap &t)
{
    return sampleRows(plane.row(t.y0), plane.row(t.y1), t);
}

// On the record's sample scale.
template <typename T>
inline float sample(const HVPImage *image, int plane, const BilinearTap &t)
{
    return sampleRows(rowOf<T>(image, plane, t.y0), rowOf<T>(image, plane, t.y1), t);
}

// How one axis of a resize reads its source: shrinking averages each target sample's footprint,
// enlarging interpolates linearly; target sample centres fall where the two lengths put them.
class ResampleAxis
{
public:
    ResampleAxis(int64_t sourceLength, int64_t targetLength);

    // The first source sample of target i, how many it reads, and their weights.
    int64_t first(int64_t i) const { return m_first[size_t(i)]; }
    int64_t count(int64_t i) const { return m_count[size_t(i)]; }
    const float *weights(int64_t i) const { return &m_weights[size_t(m_offset[size_t(i)])]; }

    // Resamples one line along the axis.
    void row(const float *source, float *target) const;
    // Target row i of a vertical resample: the weighted sum of the source rows it reads.
    void column(const std::function<const float *(int64_t)> &sourceRow, int64_t i, float *target,
                int64_t width) const;

private:
    void pad(int64_t sourceLength);

    std::vector<int64_t> m_first;
    std::vector<int64_t> m_count;
    int64_t m_taps = 0;
    std::vector<int64_t> m_paddedFirst;
    std::vector<float> m_paddedWeights;
    std::vector<int64_t> m_offset;
    std::vector<float> m_weights;
};

// Resizes `source` into `target` (already sized): shrinking averages each target pixel's
// footprint, enlarging interpolates bilinearly. Reports in [from, to]; false when stopped.
bool resizePlane(Progress &progress, const FloatPlane &source, FloatPlane &target, double from, double to);

} // namespace hvengine

#endif
