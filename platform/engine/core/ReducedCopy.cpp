/*
 * Builds a reduced plane from a picture read row by row, and enlarges rows of such a plane back to
 * full size. Each reduced row is a weighted sum of the picture rows m_down assigns it, then
 * narrowed across by m_across; enlargedRow runs m_upDown down the columns, then widens the result
 * with m_upAcross.
 */
#include "ReducedCopy.h"

namespace hvengine {

ReducedCopy::ReducedCopy(int64_t width, int64_t height, int64_t reducedWidth, int64_t reducedHeight)
    : m_width(width), m_across(width, reducedWidth), m_down(height, reducedHeight),
      m_upAcross(reducedWidth, width), m_upDown(reducedHeight, height)
{
}

void ReducedCopy::reduceRows(int64_t j0, int64_t j1, const RowSource &source, const std::vector<char> *wanted,
                             FloatPlane &reduced) const
{
    // Per-thread scratch of the full picture width, reused between calls so concurrent chunks
    // never share it.
    thread_local std::vector<float> row, sum;
    row.resize(size_t(m_width));
    sum.resize(size_t(m_width));
    int64_t loaded = -1;
    for (int64_t j = j0; j < j1; ++j) {
        if (wanted && !(*wanted)[size_t(j)])
            continue;
        const float *weights = m_down.weights(j);
        for (int64_t t = 0; t < m_down.count(j); ++t) {
            const int64_t y = m_down.first(j) + t;
            // Skips re-reading a row the previous reduced row ended on; -1 means nothing loaded
            // yet.
            if (y != loaded) {
                source(y, row.data());
                loaded = y;
            }
            const float weight = weights[t];
            float *__restrict acc = sum.data();
            const float *__restrict in = row.data();
            // The first weight overwrites the sum, so no clearing is needed between reduced rows.
            if (t == 0)
                for (int64_t x = 0; x < m_width; ++x)
                    acc[x] = weight * in[x];
            else
                for (int64_t x = 0; x < m_width; ++x)
                    acc[x] += weight * in[x];
        }
        m_across.row(sum.data(), reduced.row(j));
    }
}

void ReducedCopy::enlargedRow(const FloatPlane &reduced, int64_t y, float *out, std::vector<float> &line) const
{
    line.resize(size_t(reduced.width()));
    m_upDown.column([&](int64_t sy) { return reduced.row(sy); }, y, line.data(), reduced.width());
    m_upAcross.row(line.data(), out);
}

} // namespace hvengine
