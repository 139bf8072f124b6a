#ifndef HVTIFFCODEC_H
#define HVTIFFCODEC_H

#include <string>

#include "HvRasterImage.h"

// TIFF through libtiff: one image of 8 or 16-bit unsigned grey or RGB samples, optionally with
// alpha, in strips or tiles, contiguous or planar. Saving keeps the compression (lossless
// Deflate in place of JPEG), predictor, orientation, resolution, profile and descriptive tags.
class HvTiffCodec
{
public:
    static HvRasterImage read(const std::string &path);
    static void write(const HvRasterImage &image, const std::string &path);
};

#endif
