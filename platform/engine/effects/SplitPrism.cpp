// hvSplitPrism: the picture seen through a faceted prism: displaced copies of it, repeated in a
// row, split into sectors around a centre, or set in a ring.
#include <algorithm>
#include <cmath>
#include <vector>

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "MaskBlend.h"
#include "Parameters.h"
#include "Progress.h"
#include "RowKernels.h"
#include "Sampling.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
enum PrismType { Repeat = 0, Facets = 1, Ring = 2 };

struct Shift {
    float dx, dy;
};

struct Prism {
    int type;
    int splits;
    float offset;   // record pixels
    float rotation; // radians
    float mix;      // 0..1
    float cx, cy;

    float sector() const { return 2.0f * kPi / splits; }

    // Repeat and ring: the displacements of the copies every pixel averages.
    std::vector<Shift> copies() const
    {
        std::vector<Shift> shifts;
        for (int k = 0; k < splits; ++k) {
            if (type == Ring) {
                shifts.push_back({offset * std::cos(rotation + k * sector()), -offset * std::sin(rotation + k * sector())});
            } else {
                // Repeat: the picture and its copies stepping away along one direction.
                shifts.push_back({k * offset * std::cos(rotation), -k * offset * std::sin(rotation)});
            }
        }
        return shifts;
    }

    // Facets: each sector shows the picture moved outwards along the sector's middle.
    std::vector<Shift> facets() const
    {
        std::vector<Shift> shifts;
        for (int k = 0; k < splits; ++k) {
            const float middle = rotation + (float(k) + 0.5f) * sector();
            shifts.push_back({offset * std::cos(middle), -offset * std::sin(middle)});
        }
        return shifts;
    }

    int facetOf(float x, float y) const
    {
        float phi = std::atan2(cy - y, x - cx) - rotation;
        phi -= 2.0f * kPi * std::floor(phi / (2.0f * kPi));
        return std::min(splits - 1, int(phi / sector()));
    }
};

// acc[x] += weight * the picture at (x - shift.dx, y - shift.dy) for x in [xa, xb), bilinear, edges
// extended. The shift is the same along the row, so both fractions are too.
template <typename T>
void addShifted(const HVPImage *input, int plane, int64_t y, const Shift &shift, float weight, int64_t xa, int64_t xb,
                float *acc, std::vector<float> &line)
{
    const int64_t w = input->width, h = input->height;
    const float sy = std::clamp(float(y) - shift.dy, 0.0f, float(h - 1));
    const int64_t y0 = int64_t(sy), y1 = std::min(y0 + 1, h - 1);
    const float fy = sy - float(y0);
    const float position = -shift.dx;
    const int64_t kx = int64_t(std::floor(position));
    const float fx = position - float(kx);
    // The row's samples this range reads, blended vertically once.
    const int64_t s0 = std::clamp<int64_t>(xa + kx, 0, w - 1), s1 = std::clamp<int64_t>(xb + kx + 1, 0, w - 1);
    const T *__restrict r0 = rowOf<T>(input, plane, y0);
    const T *__restrict r1 = rowOf<T>(input, plane, y1);
    line.resize(size_t(w));
    float *__restrict v = line.data();
    for (int64_t x = s0; x <= s1; ++x)
        v[x] = float(r0[x]) + fy * (float(r1[x]) - float(r0[x]));
    // Where x + kx and its right neighbour are both inside the row.
    const int64_t inner0 = std::clamp<int64_t>(-kx, xa, xb), inner1 = std::clamp<int64_t>(w - 1 - kx, inner0, xb);
    auto edge = [&](int64_t x) {
        const int64_t a = std::clamp<int64_t>(x + kx, 0, w - 1), b = std::clamp<int64_t>(x + kx + 1, 0, w - 1);
        acc[x] += weight * (v[a] + fx * (v[b] - v[a]));
    };
    for (int64_t x = xa; x < inner0; ++x)
        edge(x);
    const float *__restrict s = v + kx;
    for (int64_t x = inner0; x < inner1; ++x)
        acc[x] += weight * (s[x] + fx * (s[x + 1] - s[x]));
    for (int64_t x = inner1; x < xb; ++x)
        edge(x);
}

// The pieces of row y that lie in one facet each: where the facets' boundary rays cross the row.
std::vector<int64_t> facetBreaks(const Prism &prism, int64_t y, int64_t w)
{
    std::vector<int64_t> breaks{0, w};
    const float dy = prism.cy - float(y);
    for (int k = 0; k < prism.splits; ++k) {
        const float a = prism.rotation + k * prism.sector();
        const float s = std::sin(a);
        if (std::fabs(s) < 1e-6f || dy / s < 0.0f)
            continue;
        const float x = prism.cx + dy / s * std::cos(a);
        if (x > 0.0f && x < float(w))
            breaks.push_back(int64_t(std::ceil(x)));
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    return breaks;
}
} // namespace

extern "C" int32_t hvSplitPrism(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                const HVPImage *mask, int32_t centerRow, int32_t centerColumn, float radius,
                                int32_t splits, float rotation, float mixLevel, int32_t prismType)
{
    return guarded("hvSplitPrism", [&]() -> int32_t {
        EffectOutput out(output, {input, mask});
        int32_t code = out.start(input, "hvSplitPrism input");
        if (code != Ok || (code = checkMask(mask, input, "hvSplitPrism mask")) != Ok)
            return code;
        if (prismType < Repeat || prismType > Ring)
            return fail(BadArgument, "hvSplitPrism: unknown prism type %d (0 repeat, 1 facets, 2 ring)", prismType);
        const RegionGeometry g = geometryOf(input);
        Prism prism{};
        prism.type = prismType;
        prism.splits = clampParam(splits, 1, 32);
        // Radius: percent of the whole image's diagonal.
        prism.offset = float(clampParam(radius, 0.0f, 50.0f, 0.0f) / 100.0 * g.recordDiagonal());
        prism.rotation = radians(std::fmod(clampParam(rotation, -1e6f, 1e6f, 0.0f), 360.0f));
        prism.mix = clampParam(mixLevel, 0.0f, 100.0f, 50.0f) / 100.0f;
        prism.cx = float(g.recordX(g.wholeWidth / 2.0)) + float(centerColumn);
        prism.cy = float(g.recordY(g.wholeHeight / 2.0)) + float(centerRow);

        Progress reporter(progress);
        const int planes = planeCount(input->type);
        const int64_t w = input->width, h = input->height;
        HVPImage *target = out.get();
        const std::vector<Shift> shifts = prism.type == Facets ? prism.facets() : prism.copies();
        bool ok = withSamples(input, [&](auto tag) {
            using T = decltype(tag);
            const float top = sampleMax<T>();
            return parallelFor(
                reporter, h,
                [&](int64_t y0, int64_t y1) {
                    std::vector<float> acc(static_cast<size_t>(w)), line;
                    for (int64_t y = y0; y < y1; ++y)
                        for (int p = 0; p < planes; ++p) {
                            const T *src = rowOf<T>(input, p, y);
                            // The original's share, then the copies'.
                            for (int64_t x = 0; x < w; ++x)
                                acc[size_t(x)] = (1.0f - prism.mix) * float(src[x]);
                            if (prism.type == Facets) {
                                const std::vector<int64_t> breaks = facetBreaks(prism, y, w);
                                for (size_t i = 0; i + 1 < breaks.size(); ++i) {
                                    // A pixel just inside the piece tells its facet; the boundary itself
                                    // may round either way.
                                    const int64_t xa = breaks[i], xb = breaks[i + 1];
                                    const int facet = prism.facetOf(float(xa + xb - 1) / 2.0f, float(y));
                                    addShifted<T>(input, p, y, shifts[size_t(facet)], prism.mix, xa, xb, acc.data(),
                                                  line);
                                }
                            } else {
                                for (const Shift &shift : shifts)
                                    addShifted<T>(input, p, y, shift, prism.mix / float(shifts.size()), 0, w,
                                                  acc.data(), line);
                            }
                            toSamples(acc.data(), rowOf<T>(target, p, y), w, 1.0f, top);
                        }
                },
                0.0, 0.9);
        });
        ok = ok && blendWithMask(reporter, input, mask, target, 0.9, 1.0);
        return out.finish(ok);
    });
}
