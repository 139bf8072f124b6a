#include "CoarseField.h"

#include <algorithm>
#include <cmath>

#include "Blur.h"
#include "Progress.h"

namespace hvengine {

namespace {
// Cells per sigma of the blur: four keep the interpolated result within a fraction of a percent.
constexpr double kCellsPerSigma = 4.0;
} // namespace

CoarseField::CoarseField(int64_t width, int64_t height, double sigma)
    : m_width(width), m_height(height), m_cell(std::max<int64_t>(1, int64_t(sigma / kCellsPerSigma))), m_sigma(sigma)
{
    const int64_t cellsX = (width + m_cell - 1) / m_cell;
    const int64_t cellsY = (height + m_cell - 1) / m_cell;
    m_grid.resize(cellsX, cellsY);
    m_across = taps(width, m_cell, cellsX);
    m_down = taps(height, m_cell, cellsY);
}

std::vector<CoarseField::Tap> CoarseField::taps(int64_t length, int64_t cell, int64_t cells)
{
    // Cell centres sit half a cell in; the outer half cells extend the slope of the last two
    // cells rather than holding the last value flat, which would lag behind a falling field.
    std::vector<Tap> result(static_cast<size_t>(length));
    for (int64_t x = 0; x < length; ++x) {
        const double g = (double(x) + 0.5) / double(cell) - 0.5;
        const int64_t left = std::clamp<int64_t>(int64_t(std::floor(g)), 0, std::max<int64_t>(0, cells - 2));
        const int64_t right = std::min(left + 1, cells - 1);
        result[size_t(x)] = {left, right, right == left ? 0.0f : float(g - double(left))};
    }
    return result;
}

bool CoarseField::gather(Progress &progress, int scratchRows,
                         const std::function<void(int64_t, RowScratch &)> &source, double from, double to)
{
    const int64_t cellsX = m_grid.width();
    return parallelFor(
        progress, m_grid.height(),
        [&](int64_t j0, int64_t j1) {
            RowScratch s(uint32_t(m_width), std::max(1, scratchRows));
            const float *row = s.row(0);
            for (int64_t j = j0; j < j1; ++j) {
                float *cells = m_grid.row(j);
                std::fill(cells, cells + cellsX, 0.0f);
                const int64_t y0 = j * m_cell;
                const int64_t y1 = std::min(m_height, y0 + m_cell);
                for (int64_t y = y0; y < y1; ++y) {
                    source(y, s);
                    for (int64_t i = 0; i < cellsX; ++i) {
                        const int64_t x1 = std::min(m_width, (i + 1) * m_cell);
                        float sum = 0.0f;
                        for (int64_t x = i * m_cell; x < x1; ++x)
                            sum += row[x];
                        cells[i] += sum;
                    }
                }
                for (int64_t i = 0; i < cellsX; ++i) {
                    const int64_t x1 = std::min(m_width, (i + 1) * m_cell);
                    cells[i] /= float((y1 - y0) * (x1 - i * m_cell));
                }
            }
        },
        from, to);
}

bool CoarseField::blur(Progress &progress, double from, double to)
{
    // Averaging into cells and interpolating back blur too, by a variance of a quarter cell
    // squared; the grid's own blur leaves that out.
    const double cell = double(m_cell);
    const double variance = std::max(0.0, m_sigma * m_sigma - 0.25 * cell * cell);
    return gaussianBlur(progress, m_grid, float(std::sqrt(variance) / cell), from, to);
}

void CoarseField::row(int64_t y, float *out) const
{
    const Tap &v = m_down[size_t(y)];
    const float *upper = m_grid.row(v.left);
    const float *lower = m_grid.row(v.right);
    for (int64_t x = 0; x < m_width; ++x) {
        const Tap &h = m_across[size_t(x)];
        const float top = upper[h.left] + h.share * (upper[h.right] - upper[h.left]);
        const float bottom = lower[h.left] + h.share * (lower[h.right] - lower[h.left]);
        out[x] = top + v.share * (bottom - top);
    }
}

} // namespace hvengine
