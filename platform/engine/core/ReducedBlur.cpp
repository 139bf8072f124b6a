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
    m_copy = ReducedCopy(width, height, sw, sh);
    // The last reduced pixel may not be whole, so the scale is what the lengths make of k.
    const double q = std::sqrt(double(width) / double(sw) * double(height) / double(sh));
    const double rest = reducedSigma(s, q);
    FloatPlane small;
    small.resizeForOverwrite(sw, sh);
    const double mid = from + 0.7 * (to - from);
    return parallelFor(
               progress, sh,
               [&](int64_t j0, int64_t j1) {
                   if (k > 1) {
                       m_copy.reduceRows(j0, j1, source, nullptr, small);
                       return;
                   }
                   for (int64_t j = j0; j < j1; ++j)
                       source(j, small.row(j));
               },
               from, mid) &&
           GaussianKernel::blurAny(progress, small, m_blurred, float(rest), mid, to);
}

void ReducedBlur::row(int64_t y, float *out, std::vector<float> &line) const
{
    if (m_reduction == 1)
        std::copy_n(m_blurred.row(y), m_blurred.width(), out);
    else
        m_copy.enlargedRow(m_blurred, y, out, line);
}

} // namespace hvengine
