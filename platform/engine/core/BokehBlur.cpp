#include "BokehBlur.h"

#include <algorithm>
#include <cmath>

#include "EngineStatus.h"
#include "ImageRecord.h"
#include "Progress.h"
#include "RowKernels.h"
#include "Samples.h"
#include "Sampling.h"

namespace hvengine {

namespace {
// A run costs about one tap per weight change of each of its 2 r + 1 kernel rows, for every pixel
// of the image it works on. A larger opening works on an image reduced by k with radius r / k, k
// chosen so that (2 r / k + 1) / k^2 stays at kKernelRows: the cost stays flat at every size, while
// the larger openings keep more of their shape than a fixed reduced radius would leave them.
// Reducing and enlarging cost about as much as kFullSizeRows - kKernelRows kernel rows, so up to
// kFullSizeRows the work is done at full size.
constexpr double kKernelRows = 4.0;
constexpr double kFullSizeRows = 9.0;
// Weight levels of the opening: a level adds one run per row where the weight reaches it.
constexpr int kLevels = 4;

double reductionFor(double radius)
{
    const auto rows = [radius](double k) { return (2.0 * radius / k + 1.0) / (k * k); };
    if (rows(1.0) <= kFullSizeRows)
        return 1.0;
    // rows(k) falls as k grows.
    double low = 1.0, high = std::max(1.0, radius);
    for (int i = 0; i < 50; ++i) {
        const double k = 0.5 * (low + high);
        (rows(k) > kKernelRows ? low : high) = k;
    }
    return high;
}
} // namespace

BokehBlur::BokehBlur(const FloatPlane &shape, float radius)
{
    radius = std::max(0.0f, radius);
    m_reduction = reductionFor(radius);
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

namespace {
// Rows within `reach` of a wanted row.
std::vector<char> widened(const std::vector<char> &wanted, int64_t reach)
{
    const int64_t n = int64_t(wanted.size());
    std::vector<char> out(wanted.size(), 0);
    int64_t last = -reach - 1; // the latest wanted row seen
    for (int64_t y = 0; y < n + reach; ++y) {
        if (y < n && wanted[size_t(y)])
            last = y;
        if (y - reach >= 0 && y - last <= 2 * reach)
            out[size_t(y - reach)] = 1;
    }
    return out;
}

// The rows of the source that the flagged rows of a resample along `axis` read.
std::vector<char> sourcesOf(const ResampleAxis &axis, const std::vector<char> &wanted, int64_t sourceLength)
{
    std::vector<char> out(size_t(sourceLength), 0);
    for (int64_t i = 0; i < int64_t(wanted.size()); ++i)
        if (wanted[size_t(i)])
            std::fill_n(out.begin() + axis.first(i), axis.count(i), char(1));
    return out;
}

// Runs body(y) for the flagged rows in [0, count), on every core.
bool forRows(Progress &progress, const std::vector<char> &rows, const std::function<void(int64_t)> &body,
             double from, double to)
{
    return parallelFor(
        progress, int64_t(rows.size()),
        [&](int64_t y0, int64_t y1) {
            for (int64_t y = y0; y < y1; ++y)
                if (rows[size_t(y)])
                    body(y);
        },
        from, to);
}
} // namespace

bool BokehBlur::run(Progress &progress, Scratch &scratch, int64_t width, int64_t height, const RowSource &source,
                    const RowSink &sink, double from, double to, const std::vector<char> *wanted) const
{
    const std::vector<char> all(wanted ? 0 : size_t(height), 1);
    const std::vector<char> &rows = wanted ? *wanted : all;
    if (!reduces())
        return convolve(progress, width, height, source, sink, rows, from, to);
    const double step = (to - from) / 3.0;
    return blurReduced(progress, scratch, width, height, source, rows, from, from + 2 * step) &&
           forRows(
               progress, rows,
               [&](int64_t y) {
                   thread_local std::vector<float> line, row;
                   row.resize(size_t(width));
                   enlargedRow(scratch, y, row.data(), line);
                   sink(y, row.data());
               },
               from + 2 * step, to);
}

bool BokehBlur::blurReduced(Progress &progress, Scratch &scratch, int64_t width, int64_t height,
                            const RowSource &source, const std::vector<char> &rows, double from, double to) const
{
    // Reduced on the way in and enlarged on the way out, a row at a time.
    const int64_t sw = std::max<int64_t>(1, int64_t(std::ceil(width / m_reduction)));
    const int64_t sh = std::max<int64_t>(1, int64_t(std::ceil(height / m_reduction)));
    scratch.copy = ReducedCopy(width, height, sw, sh);
    const std::vector<char> blurredRows = sourcesOf(scratch.copy.upDown(), rows, sh);
    const std::vector<char> smallRows = widened(blurredRows, m_workRadius);
    // Rows not flagged keep what an earlier run or plane left: nothing reads them, so neither
    // plane is cleared first.
    FloatPlane &small = scratch.small, &blurred = scratch.blurred;
    small.resizeForOverwrite(sw, sh);
    blurred.resizeForOverwrite(sw, sh);
    const double mid = (from + to) / 2.0;
    return parallelFor(
               progress, sh,
               [&](int64_t j0, int64_t j1) { scratch.copy.reduceRows(j0, j1, source, &smallRows, small); }, from,
               mid) &&
           convolve(
               progress, sw, sh, [&](int64_t y, float *row) { std::copy(small.row(y), small.row(y) + sw, row); },
               [&](int64_t y, const float *row) { std::copy(row, row + sw, blurred.row(y)); }, blurredRows, mid, to);
}

void BokehBlur::enlargedRow(const Scratch &scratch, int64_t y, float *row, std::vector<float> &line)
{
    scratch.copy.enlargedRow(scratch.blurred, y, row, line);
}

bool BokehBlur::convolve(Progress &progress, int64_t width, int64_t height, const RowSource &source,
                         const RowSink &sink, const std::vector<char> &wanted, double from, double to) const
{
    const int64_t w = width;
    const int64_t h = height;
    const int r = m_workRadius;
    const int64_t pitch = w + 2 * r + 1;
    std::vector<float> steps(m_taps.size());
    for (size_t t = 0; t < m_taps.size(); ++t)
        steps[t] = m_taps[t].step;
    // Each band of output rows makes the running sums of the rows it reaches itself, in a buffer
    // its thread keeps: no full-size buffer, and the sums are read while still in cache. Bands
    // are tall enough that the rows shared with their neighbours cost little.
    const int64_t band = std::max<int64_t>(32, 4 * r);
    // Only the rows a wanted row reaches are read and summed.
    const std::vector<char> reached = widened(wanted, r);
    return parallelFor(
        progress, (h + band - 1) / band,
        [&](int64_t b0, int64_t b1, const ChunkProgress &chunk) {
            const int64_t y0 = b0 * band, y1 = std::min(h, b1 * band);
            if (std::find(wanted.begin() + y0, wanted.begin() + y1, char(1)) == wanted.begin() + y1)
                return;
            const int64_t s0 = std::max<int64_t>(0, y0 - r), s1 = std::min(h, y1 + r);
            thread_local std::vector<float> sums, means, padded, out;
            thread_local std::vector<const float *> rows;
            sums.resize(size_t((s1 - s0) * pitch));
            means.resize(size_t(s1 - s0));
            padded.resize(size_t(w + 2 * r));
            out.resize(size_t(w));
            rows.resize(m_taps.size());
            for (int64_t y = s0; y < s1; ++y) {
                if (!reached[size_t(y)])
                    continue;
                // Edges extended by r; the row's mean is taken out first so the sums stay small and
                // keep float precision on long rows.
                float *row = padded.data() + r;
                source(y, row);
                std::fill(padded.data(), row, row[0]);
                std::fill(row + w, row + w + r, row[w - 1]);
                const float mean = rowMean(row, w);
                means[size_t(y - s0)] = mean;
                runningSum(padded.data(), &sums[size_t((y - s0) * pitch)], w + 2 * r, mean);
            }
            for (int64_t y = y0; y < y1; ++y) {
                if (!wanted[size_t(y)])
                    continue;
                for (size_t t = 0; t < m_taps.size(); ++t) {
                    const int64_t sy = std::clamp<int64_t>(y + m_taps[t].dy, 0, h - 1) - s0;
                    rows[t] = &sums[size_t(sy * pitch + m_taps[t].dx + r)];
                }
                // The row means taken out of the sums come back as one constant per output row.
                float base = 0.0f;
                for (int dy = -r; dy <= r; ++dy)
                    base += means[size_t(std::clamp<int64_t>(y + dy, 0, h - 1) - s0)] * m_rowWeights[size_t(dy + r)];
                weightedRowSum(out.data(), base, rows.data(), steps.data(), int(rows.size()), w);
                sink(y, out.data());
                // A band of a wide aperture's many taps takes tens of milliseconds.
                if (!chunk(double(y + 1 - y0) / double(y1 - y0)))
                    return;
            }
        },
        from, to);
}

float bokehRadius(const RegionGeometry &geometry, float amount)
{
    return float(amount * 0.05 * geometry.recordDiagonal());
}

void loadBoostedRow(const HVPImage *input, int plane, int64_t y, float boost, float threshold, float *row)
{
    const int64_t w = input->width;
    withSamples(input, [&](auto tag) {
        using T = decltype(tag);
        const float scale = 1.0f / sampleMax<T>();
        const T *__restrict src = rowOf<T>(input, plane, y);
        float *__restrict dst = row;
        if (boost <= 0.0f || planeCount(input->type) != 3) {
            for (int64_t x = 0; x < w; ++x)
                dst[x] = src[x] * scale;
            return;
        }
        const float t = std::min(threshold, 0.999f);
        const float over = scale / (1.0f - t), from = t / (1.0f - t), gain = 4.0f * boost;
        const T *__restrict r = rowOf<T>(input, 0, y);
        const T *__restrict g = rowOf<T>(input, 1, y);
        const T *__restrict b = rowOf<T>(input, 2, y);
        for (int64_t x = 0; x < w; ++x) {
            const float s = std::min(std::max((0.299f * r[x] + 0.587f * g[x] + 0.114f * b[x]) * over - from, 0.0f), 1.0f);
            dst[x] = src[x] * scale * (1.0f + gain * s * s * (3.0f - 2.0f * s));
        }
    });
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

} // namespace hvengine
