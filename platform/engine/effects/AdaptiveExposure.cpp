// hvAdaptiveExposure: exposes each part of the photo on its own, lifting dark regions and
// holding back bright ones, then applies global tone and colour.
//   adaptExp     0..1: how far each region moves towards a middle exposure (at most two stops)
//   regions      1..200: how many regions fit across the whole image's diagonal; fewer means
//                larger, gentler regions (the local light is a blur of 1/(2 regions) of the diagonal)
//   contrast, brightness, highlight, shadow  -1..1, the global tone curve (see ToneCurve)
//   saturation   -1..1: -1 grey, 0 unchanged, 1 twice the colour
// Out-of-range values are clamped. The result is colour in the input's precision.

#include <algorithm>
#include <cmath>
#include <vector>

#include "CoarseField.h"
#include "Colour.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "Geometry.h"
#include "Parameters.h"
#include "RowLoop.h"
#include "ToneCurve.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

// The exposure every region is drawn towards, and the most it may move (two stops each way).
constexpr float kMiddle = 0.45f;
constexpr float kMaxGain = 4.0f;
constexpr int kToneSteps = 4096;

// A float table of the tone curve, read with linear interpolation.
class ToneTable
{
public:
    explicit ToneTable(const ToneCurve &curve) : m_identity(curve.isIdentity()), m_values(kToneSteps + 1)
    {
        for (int i = 0; i <= kToneSteps; ++i)
            m_values[size_t(i)] = curve(float(i) / kToneSteps);
    }

    void apply(float *row, uint32_t n) const
    {
        if (m_identity)
            return;
        for (uint32_t x = 0; x < n; ++x) {
            const float t = std::clamp(row[x], 0.0f, 1.0f) * kToneSteps;
            const int i = std::min(int(t), kToneSteps - 1);
            row[x] = m_values[size_t(i)] + (t - float(i)) * (m_values[size_t(i) + 1] - m_values[size_t(i)]);
        }
    }

private:
    bool m_identity;
    std::vector<float> m_values;
};

} // namespace

extern "C" int32_t hvAdaptiveExposure(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                      float adaptExp, float regions, float contrast, float brightness,
                                      float highlight, float shadow, float saturation)
{
    return guarded("hvAdaptiveExposure", [&]() -> int32_t {
        if (const int32_t code = checkInput(input, "hvAdaptiveExposure input"); code != Ok)
            return code;
        const float strength = clampParam(adaptExp, 0.0f, 1.0f, 0.0f);
        const double sigma = geometryOf(input).recordDiagonal() / (2.0 * clampParam(regions, 1.0f, 200.0f, 20.0f));
        const ToneTable tone(ToneCurve(false, brightness, contrast, shadow, highlight));
        const float factor = 1.0f + clampParam(saturation, -1.0f, 1.0f, 0.0f);

        EffectOutput out(output, {input});
        if (const int32_t code = out.prepare(input, layoutLike(HVP_LAYOUT_RGB8, input)); code != Ok)
            return code;
        Progress p(progress);
        const int64_t width = input->width;
        const int64_t height = input->height;

        // The log of the local mean luminance, blurred and turned into a gain.
        CoarseField light(width, height, sigma);
        if (strength > 0.0f) {
            const bool gathered = light.gather(
                p, 4,
                [&](int64_t y, RowScratch &s) {
                    float *const rgb[3] = {s.row(1), s.row(2), s.row(3)};
                    loadRgbRow(input, y, rgb);
                    float *row = s.row(0);
                    for (int64_t x = 0; x < width; ++x)
                        row[x] = luminance(rgb[0][x], rgb[1][x], rgb[2][x]);
                },
                0.0, 0.4);
            FloatPlane &grid = light.grid();
            for (int64_t i = 0; i < grid.width() * grid.height(); ++i)
                grid.data()[i] = std::log(grid.data()[i] + 1e-3f);
            if (!gathered || !light.blur(p, 0.4, 0.5))
                return out.finish(false);
            const float target = std::log(kMiddle);
            for (int64_t i = 0; i < grid.width() * grid.height(); ++i)
                grid.data()[i] = std::clamp(std::exp(strength * (target - grid.data()[i])), 1.0f / kMaxGain, kMaxGain);
        } else {
            FloatPlane &grid = light.grid();
            std::fill(grid.data(), grid.data() + grid.width() * grid.height(), 1.0f);
        }

        const bool done = forEachRow(
            p, uint32_t(width), height, 4,
            [&](int64_t y, RowScratch &s) {
                float *const rgb[3] = {s.row(0), s.row(1), s.row(2)};
                float *gain = s.row(3);
                loadRgbRow(input, y, rgb);
                light.row(y, gain);
                for (int c = 0; c < 3; ++c) {
                    for (int64_t x = 0; x < width; ++x)
                        rgb[c][x] *= gain[x];
                    tone.apply(rgb[c], uint32_t(width));
                }
                if (factor != 1.0f)
                    saturateRow(rgb[0], rgb[1], rgb[2], uint32_t(width), factor, 0.0f);
                storeRgbRow(out.get(), y, rgb);
            },
            0.5, 1.0);
        return out.finish(done);
    });
}
