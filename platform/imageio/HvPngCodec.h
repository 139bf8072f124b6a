#ifndef HVPNGCODEC_H
#define HVPNGCODEC_H

#include <string>

#include "HvRasterImage.h"

// PNG through libpng. Palette and low-bit images are read as 8-bit grey or RGB (transparency as
// alpha); ancillary chunks other than the profile are kept verbatim with their position.
class HvPngCodec
{
public:
    static HvRasterImage read(const std::string &path);
    static void write(const HvRasterImage &image, const std::string &path);
};

#endif
