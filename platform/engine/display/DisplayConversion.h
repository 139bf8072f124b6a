#ifndef HV_ENGINE_DISPLAY_CONVERSION_H
#define HV_ENGINE_DISPLAY_CONVERSION_H

#include <cstdint>

#include "HVPImage.h"

namespace hvengine {

// Turns a record into the caller's 32-bit display buffer (B, G, R, A bytes, alpha opaque).
// Colour records go from the source profile to the monitor profile (each sRGB when absent)
// through Little CMS, 16-bit records with 16-bit precision; masks are shown as grey as they are.
class DisplayConversion
{
public:
    static int32_t run(const HVColorProfiles *profiles, const HVPImage *source, HVQtImage *destination);

private:
    static int32_t check(const HVPImage *source, const HVQtImage *destination);
    static void convertMask(const HVPImage *source, HVQtImage *destination, int64_t first, int64_t last);
    static void convertColour(const HVPImage *source, void *transform, HVQtImage *destination, int64_t first,
                              int64_t last);
};

} // namespace hvengine

#endif
