#ifndef HVIMAGEFILE_H
#define HVIMAGEFILE_H

#include <string>

#include "HvRasterImage.h"

// Reading and writing image files of the formats we support, chosen by content when reading.
// Every failure is an HvImageFileError whose text says what went wrong.
class HvImageFile
{
public:
    static HvRasterImage read(const std::string &path);

    // Writes in the format the image was read from (or the one the path's suffix names) into a
    // temporary file beside the target and renames it over the target only when complete, so
    // a failure leaves the old file as it was.
    static void write(const HvRasterImage &image, const std::string &path);

    static HvImageFileFormat formatOfContent(const std::string &path);
    static HvImageFileFormat formatOfSuffix(const std::string &path);
};

#endif
