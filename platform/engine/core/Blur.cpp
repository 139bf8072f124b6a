#include "Blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Progress.h"
#include "Sampling.h"

namespace hvengine {

namespace {
// Columns (or rows) filtered together: two buffers of a 4000-sample strip stay in L2, and the
// inner loops run across the strip, where the compiler vectorises them.
constexpr int64_t kStrip = 32;
// A Gaussian this much wider than the reduction it allows is computed on a reduced plane: so
// smooth a result loses less in the reduction and bilinear enlargement than the three-box
// approximation itself differs from a true Gaussian.
constexpr double kReducedSigma = 12.0;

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

// One box pass along a line of `length` samples; `pad` holds the line with its edges extended.
void boxLine(const float *in, float *out, int64_t length, const Box &box, std::vector<float> &pad)
{
    const int64_t o = box.n + 1;
    pad.resize(size_t(length + 2 * o));
    float *p = pad.data() + o;
    std::fill(pad.data(), p, in[0]);
    std::memcpy(p, in, size_t(length) * sizeof(float));
    std::fill(p + length, p + length + o, in[length - 1]);
    double sum = 0.0;
    for (int64_t i = -box.n; i <= box.n; ++i)
        sum += p[i];
    for (int64_t x = 0; x < length; ++x) {
        out[x] = (float(sum) + box.fraction * (p[x - box.n - 1] + p[x + box.n + 1])) * box.norm;
        sum += double(p[x + box.n + 1]) - double(p[x - box.n]);
    }
}

// One box pass down a strip of kStrip columns stored row after row; edges extended. The running
// sums are kept in double, so light that enters and leaves them leaves nothing behind.
void boxStrip(const float *in, float *out, int64_t length, const Box &box)
{
    auto at = [&](int64_t y) { return in + std::clamp<int64_t>(y, 0, length - 1) * kStrip; };
    double sum[kStrip] = {};
    for (int64_t i = -box.n; i <= box.n; ++i) {
        const float *r = at(i);
        for (int64_t x = 0; x < kStrip; ++x)
            sum[x] += r[x];
    }
    for (int64_t y = 0; y < length; ++y) {
        const float *outer0 = at(y - box.n - 1);
        const float *outer1 = at(y + box.n + 1);
        const float *leaving = at(y - box.n);
        float *dst = out + y * kStrip;
        for (int64_t x = 0; x < kStrip; ++x) {
            dst[x] = (float(sum[x]) + box.fraction * (outer0[x] + outer1[x])) * box.norm;
            sum[x] += double(outer1[x]) - double(leaving[x]);
        }
    }
}

// `count` box passes along every row of `in` into `out` (which may be `in`). Rows go kStrip at a
// time into a buffer that holds them side by side, so the passes run across the rows as the vertical
// ones run across columns, in cache and vectorised.
bool horizontalPasses(Progress &progress, const FloatPlane &in, FloatPlane &out, float radius, int count,
                      double from, double to)
{
    const Box box(radius, in.width());
    const int64_t w = in.width(), h = in.height();
    const int64_t groups = (h + kStrip - 1) / kStrip;
    return parallelFor(
        progress, groups,
        [&](int64_t g0, int64_t g1) {
            // Kept per thread: strips of a large image are too big for the heap to hand out without
            // fresh pages on every chunk.
            thread_local std::vector<float> a, b;
            a.resize(size_t(w * kStrip));
            b.resize(a.size());
            for (int64_t g = g0; g < g1; ++g) {
                const int64_t y0 = g * kStrip, rows = std::min(kStrip, h - y0);
                for (int64_t l = 0; l < kStrip; ++l) {
                    const float *src = in.row(y0 + std::min(l, rows - 1));
                    for (int64_t x = 0; x < w; ++x)
                        a[size_t(x * kStrip + l)] = src[x];
                }
                for (int i = 0; i < count; ++i) {
                    boxStrip(a.data(), b.data(), w, box);
                    a.swap(b);
                }
                for (int64_t l = 0; l < rows; ++l) {
                    float *dst = out.row(y0 + l);
                    for (int64_t x = 0; x < w; ++x)
                        dst[x] = a[size_t(x * kStrip + l)];
                }
            }
        },
        from, to);
}

// `count` box passes down every column, a strip of columns at a time copied out and back, so the
// passes between run in cache.
bool verticalPasses(Progress &progress, FloatPlane &plane, float radius, int count, double from, double to)
{
    const Box box(radius, plane.height());
    const int64_t h = plane.height();
    const int64_t strips = (plane.width() + kStrip - 1) / kStrip;
    return parallelFor(
        progress, strips,
        [&](int64_t s0, int64_t s1) {
            thread_local std::vector<float> a, b;
            a.resize(size_t(h * kStrip));
            b.resize(a.size());
            for (int64_t s = s0; s < s1; ++s) {
                const int64_t x0 = s * kStrip;
                const size_t bytes = size_t(std::min(kStrip, plane.width() - x0)) * sizeof(float);
                for (int64_t y = 0; y < h; ++y)
                    std::memcpy(&a[size_t(y * kStrip)], plane.row(y) + x0, bytes);
                for (int i = 0; i < count; ++i) {
                    boxStrip(a.data(), b.data(), h, box);
                    a.swap(b);
                }
                for (int64_t y = 0; y < h; ++y)
                    std::memcpy(plane.row(y) + x0, &a[size_t(y * kStrip)], bytes);
            }
        },
        from, to);
}

bool boxPasses(Progress &progress, const FloatPlane &in, FloatPlane &out, float radiusX, float radiusY, int count,
               double from, double to)
{
    const double mid = (from + to) / 2.0;
    if (&out != &in)
        out.resize(in.width(), in.height());
    if (radiusX > 0.0f) {
        if (!horizontalPasses(progress, in, out, radiusX, count, from, mid))
            return false;
    } else if (&out != &in) {
        std::copy(in.data(), in.data() + in.width() * in.height(), out.data());
    }
    if (radiusY > 0.0f && !verticalPasses(progress, out, radiusY, count, mid, to))
        return false;
    return progress.report(to);
}

// Three box passes of a Gaussian's variance along each axis.
bool fullGaussian(Progress &progress, const FloatPlane &in, FloatPlane &out, double sigmaX, double sigmaY,
                  double from, double to)
{
    const float rx = boxRadiusForVariance(sigmaX * sigmaX / 3.0);
    const float ry = boxRadiusForVariance(sigmaY * sigmaY / 3.0);
    return boxPasses(progress, in, out, rx, ry, 3, from, to);
}

// Whole-pixel reduction along an axis for a Gaussian of `sigma` on `length` samples.
int64_t reductionFor(double sigma, int64_t length)
{
    return std::clamp<int64_t>(int64_t(sigma / kReducedSigma), 1, std::max<int64_t>(1, length / 4));
}

} // namespace

double reducedSigma(double sigma, double k)
{
    const double rest = sigma * sigma - (k * k - 1.0) / 4.0;
    return std::sqrt(std::max(0.0, rest)) / k;
}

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

void boxFilterLine(const float *in, float *out, int64_t length, float radius, std::vector<float> &pad)
{
    boxLine(in, out, length, Box(radius, length), pad);
}

bool boxBlur(Progress &progress, FloatPlane &plane, float radiusX, float radiusY, double from, double to)
{
    return boxPasses(progress, plane, plane, radiusX, radiusY, 1, from, to);
}

bool gaussianBlur(Progress &progress, const FloatPlane &source, FloatPlane &target, float sigmaX, float sigmaY,
                  double from, double to)
{
    const double sx = std::max(0.0f, sigmaX), sy = std::max(0.0f, sigmaY);
    const int64_t kx = reductionFor(sx, source.width());
    const int64_t ky = reductionFor(sy, source.height());
    if (kx == 1 && ky == 1)
        return fullGaussian(progress, source, target, sx, sy, from, to);
    // Wide blurs: the cost of reading and writing the plane once each, whatever the sigma.
    FloatPlane small((source.width() + kx - 1) / kx, (source.height() + ky - 1) / ky);
    const double step = (to - from) / 3.0;
    if (!resizePlane(progress, source, small, from, from + step) ||
        !fullGaussian(progress, small, small, reducedSigma(sx, kx), reducedSigma(sy, ky), from + step,
                      from + 2 * step))
        return false;
    target.resize(source.width(), source.height());
    return resizePlane(progress, small, target, from + 2 * step, to);
}

bool gaussianBlur(Progress &progress, FloatPlane &plane, float sigmaX, float sigmaY, double from, double to)
{
    return gaussianBlur(progress, plane, plane, sigmaX, sigmaY, from, to);
}

} // namespace hvengine
