// hvHVPImageReAlloc: gives an engine-owned record planes of a new size, or frees them.

#include "EngineStatus.h"
#include "ImageRecord.h"
#include "hviglint10.h"

using namespace hvengine;

extern "C" HVIGLINT10_API int32_t hvHVPImageReAlloc(HVPImage *image, int32_t layout, int32_t width, int32_t height,
                                                    int32_t /*reserved*/)
{
    return guarded("hvHVPImageReAlloc", [&]() -> int32_t {
        if (!image)
            return fail(BadArgument, "hvHVPImageReAlloc: no image record");
        // Size 0 frees whatever the engine allocated, whatever layout the caller names: the
        // plug-in names 66 for every record it gives back.
        if (width == 0 && height == 0) {
            release(image);
            return Ok;
        }
        if (width < 0 || height < 0)
            return fail(BadArgument, "hvHVPImageReAlloc: negative size %dx%d", width, height);
        const int32_t code = allocate(image, uint32_t(layout), uint32_t(width), uint32_t(height));
        if (code != Ok)
            return code;
        if (!image->parent) {
            image->parent = image;
            image->decimation = 1;
            image->roiX = image->roiY = 0;
            image->roiWidth = uint32_t(width);
            image->roiHeight = uint32_t(height);
        }
        return Ok;
    });
}
