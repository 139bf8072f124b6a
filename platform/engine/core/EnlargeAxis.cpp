/*
 * Precomputes, for each target of an enlarged line, the pair of source samples it reads and their
 * two weights, taken from a ResampleAxis, and then applies them to whole rows. The constructor
 * also stores each target's distance from the first sample of its block of eight. When every
 * distance is under eight, row() takes the AVX2 path: it loads eight samples, then eight more
 * shifted by one, and permutes them into place. The scalar loop covers the tail and any block too
 * near the line's end.
 */
#include "EnlargeAxis.h"

#include <algorithm>

#include "Lanes.h"
#include "Sampling.h"

namespace hvengine {

EnlargeAxis::EnlargeAxis(int64_t sourceLength, int64_t targetLength) : m_sourceLength(sourceLength)
{
    const ResampleAxis axis(sourceLength, targetLength);
    m_first.resize(size_t(targetLength));
    m_offset.resize(size_t(targetLength));
    m_left.resize(size_t(targetLength));
    m_right.resize(size_t(targetLength));
    for (int64_t i = 0; i < targetLength; ++i) {
        // The last target reads one sample; it is read as the second of a pair weighed 0 and 1.
        const int64_t first = std::max<int64_t>(0, std::min(axis.first(i), sourceLength - 2));
        const bool single = axis.count(i) == 1;
        m_first[size_t(i)] = int32_t(first);
        m_left[size_t(i)] = single ? (first == axis.first(i) ? 1.0f : 0.0f) : axis.weights(i)[0];
        m_right[size_t(i)] = single ? (first == axis.first(i) ? 0.0f : 1.0f) : axis.weights(i)[1];
        // i & ~7 is the block's first target, already filled in since it is not after i: at i = 10
        // with m_first[8] = 3 and first = 5, the offset is 2.
        m_offset[size_t(i)] = int32_t(first - m_first[size_t(i & ~int64_t(7))]);
    }
    // An empty line gives true, but it then has no targets to run.
    m_shuffled = std::all_of(m_offset.begin(), m_offset.end(), [](int32_t o) { return o < 8; });
}

namespace {
void enlargeScalar(const float *source, float *target, const int32_t *first, const float *left, const float *right,
                   int64_t from, int64_t to, int64_t sourceLength)
{
    for (int64_t i = from; i < to; ++i) {
        const float *s = source + first[i];
        // A one-sample line has first 0 and no second sample to read.
        target[i] = sourceLength > 1 ? left[i] * s[0] + right[i] * s[1] : left[i] * s[0];
    }
}

__attribute__((target("avx2"))) void enlargeAvx2(const float *source, float *target, const int32_t *first,
                                                 const int32_t *offset, const float *left, const float *right,
                                                 int64_t targets, int64_t sourceLength)
{
    int64_t i = 0;
    // A block's targets read within nine samples of its first one; the loads stay inside the line.
    for (; i + 8 <= targets && first[i] + 9 <= sourceLength; i += 8) {
        const __m256i where = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(offset + i));
        // Lane k takes the sample at offset[i + k]; b holds each one's right-hand neighbour.
        const __m256 a = _mm256_permutevar8x32_ps(_mm256_loadu_ps(source + first[i]), where);
        const __m256 b = _mm256_permutevar8x32_ps(_mm256_loadu_ps(source + first[i] + 1), where);
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(left + i), a),
                                       _mm256_mul_ps(_mm256_loadu_ps(right + i), b));
        _mm256_storeu_ps(target + i, v);
    }
    // Targets from i on, including blocks that stop the vector loop, are done one at a time.
    enlargeScalar(source, target, first, left, right, i, targets, sourceLength);
}
} // namespace

void EnlargeAxis::row(const float *source, float *target) const
{
    const int64_t n = targetLength();
    if (m_shuffled && cpuHasAvx2())
        enlargeAvx2(source, target, m_first.data(), m_offset.data(), m_left.data(), m_right.data(), n, m_sourceLength);
    else
        enlargeScalar(source, target, m_first.data(), m_left.data(), m_right.data(), 0, n, m_sourceLength);
}

} // namespace hvengine
