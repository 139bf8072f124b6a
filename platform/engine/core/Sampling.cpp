#include "Sampling.h"

#include <algorithm>
#include <vector>

namespace hvengine {

ResampleAxis::ResampleAxis(int64_t sourceLength, int64_t targetLength)
{
    const double scale = double(sourceLength) / double(targetLength);
    for (int64_t i = 0; i < targetLength; ++i) {
        m_offset.push_back(int64_t(m_weights.size()));
        if (scale > 1.0) {
            // Area average of [i*scale, (i+1)*scale).
            const double a = i * scale;
            const double b = std::min(double(sourceLength), (i + 1) * scale);
            const int64_t s0 = int64_t(std::floor(a));
            const int64_t s1 = std::min(sourceLength, int64_t(std::ceil(b)));
            m_first.push_back(s0);
            m_count.push_back(s1 - s0);
            for (int64_t s = s0; s < s1; ++s)
                m_weights.push_back(float((std::min(b, double(s + 1)) - std::max(a, double(s))) / (b - a)));
        } else {
            const double c = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(sourceLength - 1));
            const int64_t s0 = int64_t(c);
            const float f = float(c - double(s0));
            m_first.push_back(s0);
            if (s0 + 1 < sourceLength) {
                m_count.push_back(2);
                m_weights.push_back(1.0f - f);
                m_weights.push_back(f);
            } else {
                m_count.push_back(1);
                m_weights.push_back(1.0f);
            }
        }
    }
}

void ResampleAxis::row(const float *source, float *target) const
{
    for (size_t i = 0; i < m_first.size(); ++i) {
        const float *w = weights(int64_t(i));
        const float *s = source + m_first[i];
        float v = 0.0f;
        for (int64_t k = 0; k < m_count[i]; ++k)
            v += w[k] * s[k];
        target[i] = v;
    }
}

void ResampleAxis::column(const std::function<const float *(int64_t)> &sourceRow, int64_t i, float *target,
                          int64_t width) const
{
    const float *w = weights(i);
    std::fill(target, target + width, 0.0f);
    for (int64_t k = 0; k < count(i); ++k) {
        const float *src = sourceRow(first(i) + k);
        for (int64_t x = 0; x < width; ++x)
            target[x] += w[k] * src[x];
    }
}

bool resizePlane(Progress &progress, const FloatPlane &source, FloatPlane &target, double from, double to)
{
    const ResampleAxis across(source.width(), target.width());
    const ResampleAxis down(source.height(), target.height());
    FloatPlane rows(target.width(), source.height());
    const double mid = (from + to) / 2.0;
    return parallelFor(
               progress, source.height(),
               [&](int64_t y0, int64_t y1) {
                   for (int64_t y = y0; y < y1; ++y)
                       across.row(source.row(y), rows.row(y));
               },
               from, mid) &&
           parallelFor(
               progress, target.height(),
               [&](int64_t y0, int64_t y1) {
                   for (int64_t y = y0; y < y1; ++y)
                       down.column([&](int64_t sy) { return rows.row(sy); }, y, target.row(y), target.width());
               },
               mid, to);
}

} // namespace hvengine
