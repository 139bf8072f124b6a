#include "Arguments.h"

#include <algorithm>
#include <cmath>

#include "EngineStatus.h"

namespace hvengine {

float clampParam(float value, float low, float high, float fallback)
{
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, low, high);
}

int32_t checkSameSize(const HVPImage *image, const HVPImage *other, const char *function, const char *what)
{
    if (image->width == other->width && image->height == other->height)
        return Ok;
    return fail(BadArgument, "%s: %s is %ux%u, the image %ux%u", function, what, other->width, other->height,
                image->width, image->height);
}

} // namespace hvengine
