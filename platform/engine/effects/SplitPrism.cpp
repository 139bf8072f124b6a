// hvSplitPrism: the picture seen through a faceted prism: displaced copies of it, repeated in a
// row, split into sectors around a centre, or set in a ring.
#include <cmath>
#include <vector>

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "MaskBlend.h"
#include "Parameters.h"
#include "Progress.h"
#include "Sampling.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
enum PrismType { Repeat = 0, Facets = 1, Ring = 2 };

struct Prism {
    int type;
    int splits;
    float offset;   // record pixels
    float rotation; // radians
    float mix;      // 0..1
    float cx, cy;

    // The displacements that make up pixel (x, y): every copy it averages.
    void displacements(float x, float y, std::vector<float> &dx, std::vector<float> &dy) const
    {
        dx.clear();
        dy.clear();
        const float sector = 2.0f * kPi / splits;
        switch (type) {
        case Facets: {
            // Each sector shows the picture moved outwards along the sector's middle.
            float phi = std::atan2(cy - y, x - cx) - rotation;
            phi -= 2.0f * kPi * std::floor(phi / (2.0f * kPi));
            const float middle = rotation + (std::floor(phi / sector) + 0.5f) * sector;
            dx.push_back(offset * std::cos(middle));
            dy.push_back(-offset * std::sin(middle));
            break;
        }
        case Ring:
            for (int k = 0; k < splits; ++k) {
                dx.push_back(offset * std::cos(rotation + k * sector));
                dy.push_back(-offset * std::sin(rotation + k * sector));
            }
            break;
        default: // Repeat: the picture and its copies stepping away along one direction
            for (int k = 0; k < splits; ++k) {
                dx.push_back(k * offset * std::cos(rotation));
                dy.push_back(-k * offset * std::sin(rotation));
            }
            break;
        }
    }
};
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
        const RegionGeometry g = geometryOf(input);
        Prism prism{};
        prism.type = clampParam(prismType, 0, 2);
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
        bool ok = withSamples(input, [&](auto tag) {
            using T = decltype(tag);
            return parallelFor(
                reporter, h,
                [&](int64_t y0, int64_t y1) {
                    std::vector<float> dx, dy;
                    for (int64_t y = y0; y < y1; ++y)
                        for (int64_t x = 0; x < w; ++x) {
                            prism.displacements(float(x), float(y), dx, dy);
                            float sum[3] = {0, 0, 0};
                            for (size_t k = 0; k < dx.size(); ++k) {
                                const BilinearTap t = bilinearTap(float(x) - dx[k], float(y) - dy[k], w, h);
                                for (int p = 0; p < planes; ++p)
                                    sum[p] += sample<T>(input, p, t);
                            }
                            for (int p = 0; p < planes; ++p) {
                                const float original = rowOf<T>(input, p, y)[x];
                                const float prismed = sum[p] / float(dx.size());
                                rowOf<T>(target, p, y)[x] = toSample<T>(original + prism.mix * (prismed - original));
                            }
                        }
                },
                0.0, 0.9);
        });
        ok = ok && blendWithMask(reporter, input, mask, target, 0.9, 1.0);
        return out.finish(ok);
    });
}
