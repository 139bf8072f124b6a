/*
 * Compares the widths and heights of two images; on a mismatch it records a BadArgument failure
 * naming the caller, the input and both sizes.
 */
#include "Arguments.h"

#include "EngineStatus.h"

namespace hvengine {

int32_t checkSameSize(const HVPImage *image, const HVPImage *other, const char *function, const char *what)
{
    if (image->width == other->width && image->height == other->height)
        return Ok;
    return fail(BadArgument, "%s: %s is %ux%u, the image %ux%u", function, what, other->width, other->height,
                image->width, image->height);
}

} // namespace hvengine
