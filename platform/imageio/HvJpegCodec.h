#ifndef HVJPEGCODEC_H
#define HVJPEGCODEC_H

#include <string>

#include "HvRasterImage.h"

// JPEG through libjpeg: 8-bit grey or RGB. Saving re-encodes at high quality and writes back
// the profile, the JFIF density and the application markers (EXIF, XMP, IPTC) and comments.
class HvJpegCodec
{
public:
    static constexpr int saveQuality = 95;

    static HvRasterImage read(const std::string &path);
    static void write(const HvRasterImage &image, const std::string &path);
};

#endif
