// hvMotionBlur: the smear of a moving camera or subject: along a straight line, zooming towards or
// turning around a centre (given as an offset from the middle of the picture).
#include <algorithm>
#include <cmath>
#include <vector>

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "FloatPlane.h"
#include "Geometry.h"
#include "Parameters.h"
#include "Progress.h"
#include "Sampling.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
enum MotionType { Linear = 0, Zoom = 1, Spin = 2 };
constexpr int kMaxPasses = 10;

// The smear is built by doubling: each pass averages every pixel with itself moved by half the
// current span either way, so n passes average 2^n evenly spaced positions at a cost of n.
struct Motion {
    int type;
    float length;  // Linear: pixels
    float angle;   // Linear: direction, radians
    float zoom;    // Zoom: log of the scale spanned
    float turn;    // Spin: radians spanned
    float cx, cy;

    // Position of (x, y) moved by fraction t (-0.5..0.5) of the whole span.
    void move(float x, float y, float t, float &sx, float &sy) const
    {
        switch (type) {
        case Zoom: {
            const float s = std::exp(zoom * t);
            sx = cx + (x - cx) * s;
            sy = cy + (y - cy) * s;
            break;
        }
        case Spin: {
            const float c = std::cos(turn * t), s = std::sin(turn * t);
            sx = cx + c * (x - cx) - s * (y - cy);
            sy = cy + s * (x - cx) + c * (y - cy);
            break;
        }
        default:
            sx = x + t * length * std::cos(angle);
            sy = y - t * length * std::sin(angle);
            break;
        }
    }
};

bool smearPass(Progress &progress, const Motion &m, float span, const std::vector<FloatPlane> &in,
               std::vector<FloatPlane> &out, double from, double to)
{
    const int64_t w = in[0].width();
    const int64_t h = in[0].height();
    return parallelFor(
        progress, h,
        [&](int64_t y0, int64_t y1) {
            for (int64_t y = y0; y < y1; ++y)
                for (int64_t x = 0; x < w; ++x) {
                    float ax, ay, bx, by;
                    m.move(float(x), float(y), -span / 2.0f, ax, ay);
                    m.move(float(x), float(y), span / 2.0f, bx, by);
                    const BilinearTap a = bilinearTap(ax, ay, w, h);
                    const BilinearTap b = bilinearTap(bx, by, w, h);
                    for (size_t p = 0; p < in.size(); ++p)
                        out[p].row(y)[x] = 0.5f * (sample(in[p], a) + sample(in[p], b));
                }
        },
        from, to);
}
} // namespace

extern "C" int32_t hvMotionBlur(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                int32_t motionType, int32_t level, int32_t centerX, int32_t centerY, int32_t angle)
{
    return guarded("hvMotionBlur", [&]() -> int32_t {
        const float strength = float(clampParam(level, 0, 100)) / 100.0f;
        EffectOutput out(output, {input});
        const int32_t code = out.start(input, "hvMotionBlur input");
        if (code != Ok)
            return code;
        const RegionGeometry g = geometryOf(input);
        Motion m{};
        m.type = clampParam(motionType, 0, 2);
        m.cx = float(g.recordX(g.wholeWidth / 2.0)) + float(centerX);
        m.cy = float(g.recordY(g.wholeHeight / 2.0)) + float(centerY);
        m.angle = radians(float(angle % 360));
        // Level 100: a tenth of the diagonal, half again the scale, or 45 degrees.
        m.length = float(strength * 0.1 * g.recordDiagonal());
        m.zoom = std::log(1.0f + 0.5f * strength);
        m.turn = radians(45.0f * strength);
        // Passes enough for neighbouring positions to be about a pixel apart where they are farthest.
        const float reach = float(g.recordDiagonal());
        const float farthest = m.type == Linear ? m.length : m.type == Zoom ? m.zoom * reach : m.turn * reach;
        const int passes = farthest < 1.0f ? 0 : std::min(kMaxPasses, int(std::ceil(std::log2(farthest))));

        Progress reporter(progress);
        const int planes = planeCount(input->type);
        std::vector<FloatPlane> a(static_cast<size_t>(planes)), b(static_cast<size_t>(planes));
        bool ok = true;
        for (int p = 0; p < planes && ok; ++p) {
            ok = loadPlane(reporter, input, p, a[size_t(p)], 0.0, 0.05);
            b[size_t(p)].resize(input->width, input->height);
        }
        const double share = 0.9 / std::max(1, passes);
        for (int k = 0; k < passes && ok; ++k) {
            // Spans 1/2, 1/4, ... of the whole: together 2^passes positions across it.
            const float span = std::ldexp(1.0f, -(k + 1));
            ok = smearPass(reporter, m, span, a, b, 0.05 + k * share, 0.05 + (k + 1) * share);
            a.swap(b);
        }
        for (int p = 0; p < planes && ok; ++p)
            ok = storePlane(reporter, a[size_t(p)], out.get(), p, 0.95, 1.0);
        return out.finish(ok);
    });
}
