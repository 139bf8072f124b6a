/*
 * Builds per-axis resampling tables and applies them to resize float planes in two separable
 * passes. ResampleAxis records, for each target sample, a first source sample, a count and
 * weights; pad() rewrites them into a fixed number of taps per target for row(), while column()
 * uses the unpadded lists. resizePlane resamples every source row across into an intermediate
 * plane, then combines its rows downwards, each pass reporting over half the progress range.
 */
#include "Sampling.h"

#include <algorithm>
#include <vector>

namespace hvengine {

ResampleAxis::ResampleAxis(int64_t sourceLength, int64_t targetLength)
{
    const double scale = double(sourceLength) / double(targetLength);
    for (int64_t i = 0; i < targetLength; ++i) {
        // Where this target's weights start in m_weights, as counts differ between targets.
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
            // Equal lengths come here too, with f = 0. Enlarging 4 to 8 (scale 0.5) puts target 3
            // at 1.25, reading samples 1 and 2 with weights 0.75 and 0.25; target 0 clamps to 0,
            // and target 7 clamps to 3, the last sample, which alone takes weight 1.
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
    pad(sourceLength);
}

namespace {
// Every target reads `taps` samples (a compile-time count where it is small).
template <int taps>
void resampleRow(const float *source, float *target, const int64_t *first, const float *weights, int64_t targets,
                 int64_t runtimeTaps)
{
    // A compile-time tap count lets the inner loop be unrolled.
    const int64_t n = taps > 0 ? taps : runtimeTaps;
    for (int64_t i = 0; i < targets; ++i) {
        const float *s = source + first[i];
        const float *w = weights + i * n;
        float v = 0.0f;
        for (int64_t k = 0; k < n; ++k)
            v += w[k] * s[k];
        target[i] = v;
    }
}
} // namespace

void ResampleAxis::pad(int64_t sourceLength)
{
    // The same number of taps for every target, so the row loop has no per-target bookkeeping;
    // a target near the end starts earlier and weighs the extra samples zero.
    m_taps = m_count.empty() ? 0 : std::min(sourceLength, *std::max_element(m_count.begin(), m_count.end()));
    m_paddedFirst.resize(m_first.size());
    m_paddedWeights.assign(m_first.size() * size_t(m_taps), 0.0f);
    for (size_t i = 0; i < m_first.size(); ++i) {
        // The window is moved back to fit inside the source: with 2 taps over 4 samples, a target
        // with first 3 and one weight starts at 2, its weight in slot 1 and slot 0 left zero.
        const int64_t start = std::min(m_first[i], sourceLength - m_taps);
        m_paddedFirst[i] = start;
        for (int64_t k = 0; k < m_count[i]; ++k)
            m_paddedWeights[i * size_t(m_taps) + size_t(m_first[i] - start + k)] = weights(int64_t(i))[k];
    }
}

void ResampleAxis::row(const float *source, float *target) const
{
    const int64_t targets = int64_t(m_first.size());
    const int64_t *first = m_paddedFirst.data();
    const float *w = m_paddedWeights.data();
    // Tap counts up to 4 get a fixed-size loop; any other count is read at run time.
    switch (m_taps) {
    case 1: resampleRow<1>(source, target, first, w, targets, 1); break;
    case 2: resampleRow<2>(source, target, first, w, targets, 2); break;
    case 3: resampleRow<3>(source, target, first, w, targets, 3); break;
    case 4: resampleRow<4>(source, target, first, w, targets, 4); break;
    default: resampleRow<0>(source, target, first, w, targets, m_taps); break;
    }
}

void ResampleAxis::column(const std::function<const float *(int64_t)> &sourceRow, int64_t i, float *target,
                          int64_t width) const
{
    const float *w = weights(i);
    // Zeroed first, as the loop below only adds.
    std::fill(target, target + width, 0.0f);
    for (int64_t k = 0; k < count(i); ++k) {
        // sourceRow is called once for each source row that target row i reads, using the unpadded
        // list.
        const float *src = sourceRow(first(i) + k);
        for (int64_t x = 0; x < width; ++x)
            target[x] += w[k] * src[x];
    }
}

bool resizePlane(Progress &progress, const FloatPlane &source, FloatPlane &target, double from, double to)
{
    const ResampleAxis across(source.width(), target.width());
    const ResampleAxis down(source.height(), target.height());
    // Target width by source height: the result of the horizontal pass, read by the vertical one.
    FloatPlane rows(target.width(), source.height());
    // The horizontal pass reports over [from, mid], the vertical over [mid, to].
    const double mid = (from + to) / 2.0;
    // The vertical pass reads any row of `rows`, so it starts only after this call returns, and
    // not at all when it returns false.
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
