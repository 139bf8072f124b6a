#include "BokehBlur.h"

#include <algorithm>
#include <cmath>

#include "EngineStatus.h"
#include "ImageRecord.h"
#include "Progress.h"
#include "RowKernels.h"
#include "Sampling.h"

namespace hvengine {

namespace {
// Above this radius the blur runs on a reduced image: the cost stays that of this radius.
constexpr float kMaxWorkRadius = 10.0f;
// Weight levels of the opening: a level adds one run per row where the weight reaches it.
constexpr int kLevels = 4;
} // namespace

BokehBlur::BokehBlur(const FloatPlane &shape, float radius)
{
    radius = std::max(0.0f, radius);
    m_reduction = std::max(1.0, double(radius) / kMaxWorkRadius);
    m_workRadius = int(std::lround(radius / m_reduction));
    const int r = m_workRadius;
    const int side = 2 * r + 1;
    FloatPlane kernel(side, side);
    Progress quiet(nullptr);
    resizePlane(quiet, shape, kernel, 0.0, 1.0);
    const float peak = *std::max_element(kernel.data(), kernel.data() + side * side);
    // Quantised weights by offset; mirrored, so a point of light takes the opening's shape, not its
    // reflection.
    std::vector<int> level(size_t(side * side), 0);
    int64_t total = 0;
    for (int ky = 0; ky < side; ++ky)
        for (int kx = 0; kx < side; ++kx) {
            const int q = peak > 0.0f ? int(std::lround(kernel.row(ky)[kx] / peak * kLevels)) : 0;
            level[size_t((side - 1 - ky) * side + (side - 1 - kx))] = q;
            total += q;
        }
    if (total == 0) {
        // An opening too thin to survive at this size still lets the centre through.
        level[size_t(r * side + r)] = 1;
        total = 1;
    }
    const float norm = 1.0f / float(total);
    m_rowWeights.assign(size_t(side), 0.0f);
    for (int row = 0; row < side; ++row) {
        const int *q = &level[size_t(row * side)];
        // Summation by parts: sum of q(dx) in(x + dx) = sum over dx of (q(dx - 1) - q(dx)) S(x + dx),
        // S being the running sum of the row before x.
        for (int i = 0; i <= side; ++i) {
            const int before = i > 0 ? q[i - 1] : 0;
            const int here = i < side ? q[i] : 0;
            if (before != here)
                m_taps.push_back({row - r, i - r, float(before - here) * norm});
            if (i < side)
                m_rowWeights[size_t(row)] += float(here) * norm;
        }
    }
}

bool BokehBlur::run(Progress &progress, const FloatPlane &in, FloatPlane &out, double from, double to) const
{
    if (m_reduction <= 1.0)
        return convolve(progress, in, out, from, to);
    FloatPlane small(std::max<int64_t>(1, int64_t(std::ceil(in.width() / m_reduction))),
                     std::max<int64_t>(1, int64_t(std::ceil(in.height() / m_reduction))));
    FloatPlane blurred;
    const double step = (to - from) / 3.0;
    if (!resizePlane(progress, in, small, from, from + step) ||
        !convolve(progress, small, blurred, from + step, from + 2 * step))
        return false;
    out.resize(in.width(), in.height());
    return resizePlane(progress, blurred, out, from + 2 * step, to);
}

bool BokehBlur::convolve(Progress &progress, const FloatPlane &in, FloatPlane &out, double from, double to) const
{
    const int64_t w = in.width();
    const int64_t h = in.height();
    const int r = m_workRadius;
    // Running sums of each row, edges extended by r; the row's mean is taken out first so the
    // sums stay small and keep float precision on long rows.
    const int64_t pitch = w + 2 * r + 1;
    std::vector<float> sums(size_t(pitch * h));
    std::vector<float> means(static_cast<size_t>(h));
    const double mid = from + (to - from) * 0.2;
    bool ok = parallelFor(
        progress, h,
        [&](int64_t y0, int64_t y1) {
            for (int64_t y = y0; y < y1; ++y) {
                const float *src = in.row(y);
                double total = 0.0;
                for (int64_t x = 0; x < w; ++x)
                    total += src[x];
                const float mean = float(total / double(w));
                means[size_t(y)] = mean;
                float *s = &sums[size_t(y * pitch)];
                float acc = 0.0f;
                s[0] = 0.0f;
                for (int64_t i = 0; i < pitch - 1; ++i) {
                    acc += src[std::clamp<int64_t>(i - r, 0, w - 1)] - mean;
                    s[i + 1] = acc;
                }
            }
        },
        from, mid);
    if (!ok)
        return false;
    out.resize(w, h);
    return parallelFor(
        progress, h,
        [&](int64_t y0, int64_t y1) {
            std::vector<const float *> rows(m_taps.size());
            std::vector<float> steps(m_taps.size());
            for (size_t t = 0; t < m_taps.size(); ++t)
                steps[t] = m_taps[t].step;
            for (int64_t y = y0; y < y1; ++y) {
                for (size_t t = 0; t < m_taps.size(); ++t) {
                    const int64_t sy = std::clamp<int64_t>(y + m_taps[t].dy, 0, h - 1);
                    rows[t] = &sums[size_t(sy * pitch + m_taps[t].dx + r)];
                }
                // The row means taken out of the sums come back as one constant per output row.
                float base = 0.0f;
                for (int dy = -r; dy <= r; ++dy)
                    base += means[size_t(std::clamp<int64_t>(y + dy, 0, h - 1))] * m_rowWeights[size_t(dy + r)];
                weightedRowSum(out.row(y), base, rows.data(), steps.data(), int(rows.size()), w);
            }
        },
        mid, to);
}

float bokehRadius(const RegionGeometry &geometry, float amount)
{
    return float(amount * 0.05 * geometry.recordDiagonal());
}

bool boostHighlights(Progress &progress, std::vector<FloatPlane> &channels, float boost, float threshold,
                     double from, double to)
{
    if (boost <= 0.0f || channels.size() != 3)
        return progress.report(to);
    const float t = std::min(threshold, 0.999f);
    return parallelFor(
        progress, channels[0].height(),
        [&](int64_t y0, int64_t y1) {
            for (int64_t y = y0; y < y1; ++y) {
                float *r = channels[0].row(y);
                float *g = channels[1].row(y);
                float *b = channels[2].row(y);
                for (int64_t x = 0; x < channels[0].width(); ++x) {
                    const float lum = 0.299f * r[x] + 0.587f * g[x] + 0.114f * b[x];
                    const float s = std::clamp((lum - t) / (1.0f - t), 0.0f, 1.0f);
                    const float gain = 1.0f + 4.0f * boost * s * s * (3.0f - 2.0f * s);
                    r[x] *= gain;
                    g[x] *= gain;
                    b[x] *= gain;
                }
            }
        },
        from, to);
}

int32_t aperturesFor(const HVPImage *aperture, int planes, std::vector<FloatPlane> &shapes)
{
    const int32_t code = checkInput(aperture, "aperture");
    if (code != Ok)
        return code;
    Progress quiet(nullptr);
    shapes.resize(size_t(planes));
    for (int c = 0; c < planes; ++c) {
        FloatPlane &shape = shapes[size_t(c)];
        loadPlane(quiet, aperture, planeCount(aperture->type) == 3 ? c : 0, shape, 0.0, 1.0);
        if (*std::max_element(shape.data(), shape.data() + shape.width() * shape.height()) <= 0.0f)
            return fail(BadArgument, "aperture: the opening is empty");
    }
    return Ok;
}

bool loadBoosted(Progress &progress, const HVPImage *input, float boost, float threshold,
                 std::vector<FloatPlane> &channels, double from, double to)
{
    const int planes = planeCount(input->type);
    channels.resize(size_t(planes));
    const double mid = (from + to) / 2.0;
    for (int c = 0; c < planes; ++c)
        if (!loadPlane(progress, input, c, channels[size_t(c)], from + (mid - from) * c / planes,
                       from + (mid - from) * (c + 1) / planes))
            return false;
    return boostHighlights(progress, channels, boost, threshold, mid, to);
}

} // namespace hvengine
