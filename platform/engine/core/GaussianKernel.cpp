#include "GaussianKernel.h"

#include <algorithm>
#include <cmath>

#include "Blur.h"
#include "Progress.h"
#include "RowKernels.h"

namespace hvengine {

namespace {
// Below this sigma the sampled bell is too narrow to carry its variance; three taps carry it
// exactly, so a reduced preview is sharpened as much as the whole image.
constexpr double kThreeTaps = 0.8;

// Sampled bell of width s over -radius..radius, normalised; returns its variance.
double sampledBell(double s, int radius, std::vector<double> &w)
{
    w.assign(size_t(2 * radius + 1), 0.0);
    double total = 0.0, moment = 0.0;
    for (int k = -radius; k <= radius; ++k) {
        const double v = std::exp(-0.5 * double(k) * double(k) / (s * s));
        w[size_t(k + radius)] = v;
        total += v;
        moment += v * double(k) * double(k);
    }
    for (double &v : w)
        v /= total;
    return moment / total;
}
} // namespace

GaussianKernel::GaussianKernel(float sigma)
{
    const double variance = double(sigma) * double(sigma);
    std::vector<double> w;
    if (!(sigma > 0.0f)) {
        w = {1.0};
    } else if (sigma < kThreeTaps) {
        w = {variance / 2.0, 1.0 - variance, variance / 2.0};
    } else {
        // Sampling narrows the bell a little: widen it until its variance is the sigma's.
        const int radius = int(std::ceil(3.0 * sigma)) + 1;
        double s = sigma;
        for (int i = 0; i < 6; ++i)
            s *= std::sqrt(variance / sampledBell(s, radius, w));
        sampledBell(s, radius, w);
    }
    m_radius = int(w.size() / 2);
    m_weights.assign(w.begin(), w.end());
}

bool GaussianKernel::blur(Progress &progress, const FloatPlane &source, FloatPlane &target, double from,
                          double to) const
{
    const int64_t w = source.width(), h = source.height();
    const int r = m_radius;
    target.resizeForOverwrite(w, h);
    // Down the columns into one row, then along it: no intermediate plane. Both are weighted sums
    // of whole rows (the second of the padded row at shifted starts), in the processor's widest
    // vectors.
    return parallelFor(
        progress, h,
        [&](int64_t y0, int64_t y1) {
            std::vector<float> padded(size_t(w + 2 * r));
            std::vector<const float *> rows(m_weights.size());
            float *column = padded.data() + r;
            for (int64_t y = y0; y < y1; ++y) {
                for (int k = -r; k <= r; ++k)
                    rows[size_t(k + r)] = source.row(std::clamp<int64_t>(y + k, 0, h - 1));
                weightedRowSum(column, 0.0f, rows.data(), m_weights.data(), int(rows.size()), w);
                std::fill(padded.begin(), padded.begin() + r, column[0]);
                std::fill(padded.begin() + r + w, padded.end(), column[w - 1]);
                for (int k = -r; k <= r; ++k)
                    rows[size_t(k + r)] = padded.data() + r + k;
                weightedRowSum(target.row(y), 0.0f, rows.data(), m_weights.data(), int(rows.size()), w);
            }
        },
        from, to);
}

} // namespace hvengine

namespace hvengine {

bool GaussianKernel::blurAny(Progress &progress, const FloatPlane &source, FloatPlane &target, float sigma,
                             double from, double to)
{
    if (sigma <= kMaxSigma)
        return GaussianKernel(sigma).blur(progress, source, target, from, to);
    return gaussianBlur(progress, source, target, sigma, sigma, from, to);
}

} // namespace hvengine
