#include "Blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Progress.h"

namespace hvengine {

namespace {
constexpr int64_t kStripWidth = 256;

struct Box {
    int64_t n = 0;       // whole samples each side of the centre
    float fraction = 0;  // weight of the sample just outside
    float norm = 1;      // 1 / total weight

    explicit Box(float radius, int64_t length)
    {
        // Wider than twice the plane, every output is already the (edge-extended) mean.
        const double r = std::clamp(double(radius), 0.0, double(2 * length));
        n = int64_t(std::floor(r));
        fraction = float(r - double(n));
        norm = float(1.0 / (2.0 * double(n) + 1.0 + 2.0 * fraction));
    }
};

void boxRow(const float *in, float *out, int64_t width, const Box &box, std::vector<float> &pad)
{
    const int64_t o = box.n + 1;
    pad.resize(size_t(width + 2 * o));
    for (int64_t i = -o; i < width + o; ++i)
        pad[size_t(i + o)] = in[std::clamp<int64_t>(i, 0, width - 1)];
    const float *p = pad.data() + o;
    double sum = 0.0;
    for (int64_t i = -box.n; i <= box.n; ++i)
        sum += p[i];
    for (int64_t x = 0; x < width; ++x) {
        out[x] = (float(sum) + box.fraction * (p[x - box.n - 1] + p[x + box.n + 1])) * box.norm;
        sum += double(p[x + box.n + 1]) - double(p[x - box.n]);
    }
}

bool horizontalPass(Progress &progress, const FloatPlane &in, FloatPlane &out, float radius, double from, double to)
{
    const Box box(radius, in.width());
    return parallelFor(
        progress, in.height(),
        [&](int64_t y0, int64_t y1) {
            std::vector<float> pad;
            for (int64_t y = y0; y < y1; ++y)
                boxRow(in.row(y), out.row(y), in.width(), box, pad);
        },
        from, to);
}

// Column sums kept for a strip of columns at a time, so every step reads whole row pieces.
bool verticalPass(Progress &progress, const FloatPlane &in, FloatPlane &out, float radius, double from, double to)
{
    const Box box(radius, in.height());
    const int64_t h = in.height();
    const int64_t strips = (in.width() + kStripWidth - 1) / kStripWidth;
    auto rowAt = [&](int64_t y) { return in.row(std::clamp<int64_t>(y, 0, h - 1)); };
    return parallelFor(
        progress, strips,
        [&](int64_t s0, int64_t s1) {
            std::vector<double> sum(kStripWidth);
            for (int64_t s = s0; s < s1; ++s) {
                const int64_t x0 = s * kStripWidth;
                const int64_t w = std::min(kStripWidth, in.width() - x0);
                std::fill(sum.begin(), sum.end(), 0.0);
                for (int64_t i = -box.n; i <= box.n; ++i) {
                    const float *r = rowAt(i) + x0;
                    for (int64_t x = 0; x < w; ++x)
                        sum[x] += r[x];
                }
                for (int64_t y = 0; y < h; ++y) {
                    const float *outer0 = rowAt(y - box.n - 1) + x0;
                    const float *outer1 = rowAt(y + box.n + 1) + x0;
                    const float *leaving = rowAt(y - box.n) + x0;
                    float *dst = out.row(y) + x0;
                    for (int64_t x = 0; x < w; ++x) {
                        dst[x] = (float(sum[x]) + box.fraction * (outer0[x] + outer1[x])) * box.norm;
                        sum[x] += double(outer1[x]) - double(leaving[x]);
                    }
                }
            }
        },
        from, to);
}

// Runs `passes` box passes along one axis, each into the scratch plane and swapped back.
bool passes(Progress &progress, FloatPlane &plane, FloatPlane &scratch, bool horizontal, float radius, int count,
            double from, double to)
{
    const double step = (to - from) / count;
    for (int i = 0; i < count; ++i) {
        const double a = from + i * step;
        const bool ok = horizontal ? horizontalPass(progress, plane, scratch, radius, a, a + step)
                                   : verticalPass(progress, plane, scratch, radius, a, a + step);
        if (!ok)
            return false;
        plane.swap(scratch);
    }
    return true;
}
} // namespace

float boxRadiusForVariance(double variance)
{
    if (!(variance > 0.0))
        return 0.0f;
    // A whole box of n samples each side has variance n(n+1)/3; the fraction f of the next sample
    // on both sides makes up the rest.
    const double n = std::floor((std::sqrt(1.0 + 12.0 * variance) - 1.0) / 2.0);
    const double a = n * (n + 1.0) * (2.0 * n + 1.0) / 3.0;
    const double f = (variance * (2.0 * n + 1.0) - a) / (2.0 * (n + 1.0) * (n + 1.0) - 2.0 * variance);
    return float(n + std::clamp(f, 0.0, 1.0));
}

bool boxBlur(Progress &progress, FloatPlane &plane, float radiusX, float radiusY, double from, double to)
{
    FloatPlane scratch(plane.width(), plane.height());
    const double mid = (from + to) / 2.0;
    if (radiusX > 0.0f && !passes(progress, plane, scratch, true, radiusX, 1, from, mid))
        return false;
    if (radiusY > 0.0f && !passes(progress, plane, scratch, false, radiusY, 1, mid, to))
        return false;
    return progress.report(to);
}

bool gaussianBlur(Progress &progress, FloatPlane &plane, float sigmaX, float sigmaY, double from, double to)
{
    const float rx = boxRadiusForVariance(double(sigmaX) * sigmaX / 3.0);
    const float ry = boxRadiusForVariance(double(sigmaY) * sigmaY / 3.0);
    FloatPlane scratch(plane.width(), plane.height());
    const double mid = (from + to) / 2.0;
    if (rx > 0.0f && !passes(progress, plane, scratch, true, rx, 3, from, mid))
        return false;
    if (ry > 0.0f && !passes(progress, plane, scratch, false, ry, 3, mid, to))
        return false;
    return progress.report(to);
}

} // namespace hvengine
