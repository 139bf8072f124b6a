#ifndef HV_ENGINE_ALPHA_OVERLAY_H
#define HV_ENGINE_ALPHA_OVERLAY_H

#include <cstdint>

namespace hvengine {

// Shows a trimap over a 32-bit view rectangle (B, G, R, A bytes), in place.
// Mode 1: keep areas tinted green, cut areas red, everything between (to be computed) blue.
// Mode 5: the view masked by the trimap over the background colour: the trimap's keep level
// shows the view, its cut level the background, levels between mix the two.
class AlphaOverlay
{
public:
    enum Mode { TrimapTint = 1, MaskedOverBackground = 5 };

    struct Levels {
        uint8_t keep;
        uint8_t cut;
    };

    static int32_t run(uint8_t *view, int32_t viewBytesPerLine, int32_t width, int32_t height,
                       const uint8_t *trimap, int32_t trimapBytesPerLine, Levels levels, int32_t mode,
                       const uint8_t *background);

private:
    static void tint(uint8_t *px, uint8_t value, Levels levels);
    static void mask(uint8_t *px, uint8_t value, Levels levels, const uint8_t *background);
};

} // namespace hvengine

#endif
