// hvTemperature: re-lights the photo as if by a black body of another colour temperature.
//   destinationTemperature  kelvin, clamped to 1667..25000; 6500 (daylight) leaves the photo as it
//                           is, lower values warm it, higher values cool it.
// The gains act in linear light and keep each grey's luminance.

#include <algorithm>

#include "ChannelTables.h"
#include "Colour.h"
#include "EffectOutput.h"
#include "EngineStatus.h"
#include "RowLoop.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
constexpr int32_t kMinKelvin = 1667;
constexpr int32_t kMaxKelvin = 25000;
} // namespace

extern "C" int32_t hvTemperature(HVEngineProgress *progress, const HVPImage *input, HVPImage *output,
                                 int32_t destinationTemperature)
{
    return guarded("hvTemperature", [&]() -> int32_t {
        if (const int32_t code = checkInput(input, "hvTemperature input"); code != Ok)
            return code;
        const Rgb gains = temperatureGains(std::clamp(destinationTemperature, kMinKelvin, kMaxKelvin));
        const ChannelTables tables(input, [&](int c, float v) { return linearToSrgb(srgbToLinear(v) * gains[c]); });

        EffectOutput out(output, {input});
        if (const int32_t code = out.prepare(input, layoutLike(HVP_LAYOUT_RGB8, input)); code != Ok)
            return code;
        Progress p(progress);
        const bool done = forEachRow(p, input->width, input->height, 0,
                                     [&](int64_t y, RowScratch &) { tables.mapRgb(input, out.get(), y); });
        return out.finish(done);
    });
}
