#include "ReducedBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Blur.h"
#include "GaussianKernel.h"
#include "Progress.h"

namespace hvengine {

namespace {
// The blur left on the reduced copy stays at least this wide (in its pixels), so it still hides
// the reduction's blocks and the enlargement's corners.
constexpr double kReducedSigma = 2.5;
} // namespace

bool ReducedBlur::run(Progress &progress, int64_t width, int64_t height, float sigma, const RowSource &source,
                      double from, double to)
{
    const double s = std::max(0.0f, sigma);
    m_reduction = std::clamp<int64_t>(int64_t(s / kReducedSigma), 1, std::max<int64_t>(1, std::min(width, height) / 4));
    const int64_t k = m_reduction;
    const int64_t sw = (width + k - 1) / k, sh = (height + k - 1) / k;
    const ResampleAxis across(width, sw), down(height, sh);
    m_upAcross = ResampleAxis(sw, width);
    m_upDown = ResampleAxis(sh, height);
    // The last reduced pixel may not be whole, so the scale is what the lengths make of k.
    const double q = std::sqrt(double(width) / double(sw) * double(height) / double(sh));
    const double rest = reducedSigma(s, q);
    FloatPlane small(sw, sh);
    const double mid = from + 0.7 * (to - from);
    return parallelFor(
               progress, sh,
               [&](int64_t j0, int64_t j1) {
                   std::vector<float> row(static_cast<size_t>(width)), line(static_cast<size_t>(sw));
                   for (int64_t j = j0; j < j1; ++j) {
                       float *dst = small.row(j);
                       if (k == 1) {
                           source(j, dst);
                           continue;
                       }
                       std::fill(dst, dst + sw, 0.0f);
                       const float *weights = down.weights(j);
                       for (int64_t t = 0; t < down.count(j); ++t) {
                           source(down.first(j) + t, row.data());
                           across.row(row.data(), line.data());
                           for (int64_t x = 0; x < sw; ++x)
                               dst[x] += weights[t] * line[size_t(x)];
                       }
                   }
               },
               from, mid) &&
           GaussianKernel::blurAny(progress, small, m_blurred, float(rest), mid, to);
}

void ReducedBlur::row(int64_t y, float *out, std::vector<float> &line) const
{
    if (m_reduction == 1) {
        std::copy_n(m_blurred.row(y), m_blurred.width(), out);
        return;
    }
    line.resize(size_t(m_blurred.width()));
    m_upDown.column([&](int64_t sy) { return m_blurred.row(sy); }, y, line.data(), m_blurred.width());
    m_upAcross.row(line.data(), out);
}

} // namespace hvengine
