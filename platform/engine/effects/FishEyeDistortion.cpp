// hvFishEyeDistortion: the look of a fish-eye lens, bulging (level > 0) or pinching (level < 0)
// around a centre, over the whole frame or inside a round lens.
#include <algorithm>
#include <cmath>
#include <vector>

#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "Parameters.h"
#include "Progress.h"
#include "Remap.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
enum FishEyeType { RoundLens = 0, FullFrame = 1 }; // inside a circle touching the shorter side, or everywhere
constexpr float kMaxFieldAngle = 1.2f; // half field of view at full level, radians

constexpr int kTableSteps = 8192; // per table: the stretch varies slowly between entries

// Where output radius rho (0..1 of the lens) reads from, on the same scale.
float sourceRadius(float rho, float level)
{
    const float field = std::fabs(level) * kMaxFieldAngle;
    if (field < 1e-4f)
        return rho;
    if (level > 0.0f)
        return std::tan(std::min(rho * field, 1.55f)) / std::tan(field);
    return std::atan(rho * std::tan(field)) / field;
}

// How much a position at radius rho is stretched (source radius / rho), from a table over the
// radii that occur, so no pixel pays for a tangent.
class Stretch
{
public:
    Stretch(float level, float largest, bool round) : m_round(round), m_step(std::max(largest, 1e-6f) / kTableSteps)
    {
        m_table.resize(kTableSteps + 2);
        for (size_t i = 0; i < m_table.size(); ++i) {
            const float rho = float(i) * m_step;
            m_table[i] = rho <= 0.0f ? sourceRadius(1e-4f, level) / 1e-4f : sourceRadius(rho, level) / rho;
        }
    }

    float at(float rho) const
    {
        if (m_round && rho >= 1.0f)
            return 1.0f;
        const float t = std::min(rho / m_step, float(kTableSteps));
        const int i = int(t);
        return m_table[size_t(i)] + (t - float(i)) * (m_table[size_t(i) + 1] - m_table[size_t(i)]);
    }

private:
    bool m_round;
    float m_step;
    std::vector<float> m_table;
};
} // namespace

extern "C" int32_t hvFishEyeDistortion(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                       int32_t fishEyeType, float level, int32_t centerX, int32_t centerY)
{
    return guarded("hvFishEyeDistortion", [&]() -> int32_t {
        const float k = clampParam(level, -1.0f, 1.0f, 0.0f);
        EffectOutput out(output, {input});
        const int32_t code = out.start(input, "hvFishEyeDistortion input");
        if (code != Ok)
            return code;
        if (fishEyeType != RoundLens && fishEyeType != FullFrame)
            return fail(BadArgument, "hvFishEyeDistortion: unknown fish-eye type %d (0 round lens, 1 full frame)",
                        fishEyeType);
        const RegionGeometry g = geometryOf(input);
        const bool round = fishEyeType == RoundLens;
        // The lens size follows the whole image, so a preview region bends like the full result.
        const float lens = round ? float(g.toRecord(std::min(g.wholeWidth, g.wholeHeight)) / 2.0)
                                 : float(g.recordDiagonal() / 2.0);
        const float cx = float(centerX);
        const float cy = float(centerY);
        // The farthest corner from the centre bounds the radii met.
        const float w = float(input->width - 1), h = float(input->height - 1);
        const float largest = std::max(std::max(std::hypot(cx, cy), std::hypot(w - cx, cy)),
                                       std::max(std::hypot(cx, h - cy), std::hypot(w - cx, h - cy))) / lens;
        const Stretch stretch(k, largest, round);
        Progress reporter(progress);
        const bool ok = remap(
            reporter, input, out.get(),
            [&](int64_t x, int64_t y, float &sx, float &sy) {
                const float dx = float(x) - cx;
                const float dy = float(y) - cy;
                const float f = stretch.at(std::sqrt(dx * dx + dy * dy) / lens);
                sx = cx + dx * f;
                sy = cy + dy * f;
            },
            0.0, 1.0);
        return out.finish(ok);
    });
}
