#include "GaussianKernel.h"

#include <algorithm>
#include <cmath>

#include "Blur.h"
#include "Progress.h"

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
    target.resize(w, h);
    // Down the columns into one row, then along it: no intermediate plane. Tap after tap over
    // whole rows, so every inner loop is a plain multiply-add along a row.
    return parallelFor(
        progress, h,
        [&](int64_t y0, int64_t y1) {
            std::vector<float> padded(size_t(w + 2 * r));
            float *__restrict column = padded.data() + r;
            for (int64_t y = y0; y < y1; ++y) {
                std::fill(column, column + w, 0.0f);
                for (int k = -r; k <= r; ++k) {
                    const float *__restrict p = source.row(std::clamp<int64_t>(y + k, 0, h - 1));
                    const float wk = weight(k);
                    for (int64_t x = 0; x < w; ++x)
                        column[x] += wk * p[x];
                }
                std::fill(padded.begin(), padded.begin() + r, column[0]);
                std::fill(padded.begin() + r + w, padded.end(), column[w - 1]);
                float *__restrict out = target.row(y);
                std::fill(out, out + w, 0.0f);
                for (int k = -r; k <= r; ++k) {
                    const float *__restrict p = padded.data() + r + k;
                    const float wk = weight(k);
                    for (int64_t x = 0; x < w; ++x)
                        out[x] += wk * p[x];
                }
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
