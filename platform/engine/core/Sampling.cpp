#include "Sampling.h"

#include <vector>

namespace hvengine {

namespace {
// The source samples and weights that make up each target sample along one axis.
struct AxisWeights {
    std::vector<int64_t> first;   // first source index of target i
    std::vector<int64_t> count;   // number of source samples of target i
    std::vector<int64_t> offset;  // where target i's weights start
    std::vector<float> weights;

    AxisWeights(int64_t sourceLength, int64_t targetLength)
    {
        const double scale = double(sourceLength) / double(targetLength);
        for (int64_t i = 0; i < targetLength; ++i) {
            offset.push_back(int64_t(weights.size()));
            if (scale > 1.0) {
                // Area average of [i*scale, (i+1)*scale).
                const double a = i * scale;
                const double b = std::min(double(sourceLength), (i + 1) * scale);
                const int64_t s0 = int64_t(std::floor(a));
                const int64_t s1 = std::min(sourceLength, int64_t(std::ceil(b)));
                first.push_back(s0);
                count.push_back(s1 - s0);
                for (int64_t s = s0; s < s1; ++s)
                    weights.push_back(float((std::min(b, double(s + 1)) - std::max(a, double(s))) / (b - a)));
            } else {
                const double c = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(sourceLength - 1));
                const int64_t s0 = int64_t(c);
                const float f = float(c - double(s0));
                first.push_back(s0);
                if (s0 + 1 < sourceLength) {
                    count.push_back(2);
                    weights.push_back(1.0f - f);
                    weights.push_back(f);
                } else {
                    count.push_back(1);
                    weights.push_back(1.0f);
                }
            }
        }
    }
};
} // namespace

bool resizePlane(Progress &progress, const FloatPlane &source, FloatPlane &target, double from, double to)
{
    const AxisWeights across(source.width(), target.width());
    const AxisWeights down(source.height(), target.height());
    FloatPlane rows(target.width(), source.height());
    const double mid = (from + to) / 2.0;
    const bool ok = parallelFor(
        progress, source.height(),
        [&](int64_t y0, int64_t y1) {
            for (int64_t y = y0; y < y1; ++y) {
                const float *src = source.row(y);
                float *dst = rows.row(y);
                for (int64_t x = 0; x < target.width(); ++x) {
                    const float *w = &across.weights[size_t(across.offset[size_t(x)])];
                    const float *s = src + across.first[size_t(x)];
                    float v = 0.0f;
                    for (int64_t k = 0; k < across.count[size_t(x)]; ++k)
                        v += w[k] * s[k];
                    dst[x] = v;
                }
            }
        },
        from, mid);
    if (!ok)
        return false;
    return parallelFor(
        progress, target.height(),
        [&](int64_t y0, int64_t y1) {
            for (int64_t y = y0; y < y1; ++y) {
                float *dst = target.row(y);
                std::fill(dst, dst + target.width(), 0.0f);
                const float *w = &down.weights[size_t(down.offset[size_t(y)])];
                for (int64_t k = 0; k < down.count[size_t(y)]; ++k) {
                    const float *src = rows.row(down.first[size_t(y)] + k);
                    for (int64_t x = 0; x < target.width(); ++x)
                        dst[x] += w[k] * src[x];
                }
            }
        },
        mid, to);
}

} // namespace hvengine
