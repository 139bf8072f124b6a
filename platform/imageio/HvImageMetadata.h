#ifndef HVIMAGEMETADATA_H
#define HVIMAGEMETADATA_H

#include <cstdint>
#include <string>
#include <vector>

enum class HvImageFileFormat { Unknown, Png, Jpeg, Tiff };

// One block kept verbatim from the file: a PNG ancillary chunk (name, payload, position) or a
// JPEG marker (code, payload).
struct HvKeptBlock {
    std::string name;
    int code = 0;
    std::vector<uint8_t> data;
};

// A TIFF tag kept from the file, by number: text tags carry `text`, binary tags `data`.
struct HvKeptTiffTag {
    uint32_t tag = 0;
    std::string text;
    std::vector<uint8_t> data;
};

// Everything a save must write back that is not pixels, in the terms of the file's own format,
// so a load followed by a save keeps what the user did not change.
struct HvImageMetadata {
    HvImageFileFormat format = HvImageFileFormat::Unknown;
    std::vector<uint8_t> iccProfile;
    std::vector<HvKeptBlock> blocks;

    // PNG
    int pngInterlace = 0;

    // JPEG (JFIF density; unit 0 aspect ratio only, 1 per inch, 2 per centimetre)
    bool jpegHasDensity = false;
    int jpegDensityUnit = 0;
    int jpegXDensity = 1;
    int jpegYDensity = 1;

    // TIFF
    int tiffCompression = 1;
    int tiffPredictor = 1;
    int tiffOrientation = 1;
    int tiffResolutionUnit = 0; // 0: no resolution stored
    float tiffXResolution = 0;
    float tiffYResolution = 0;
    bool tiffAlphaAssociated = false;
    std::vector<HvKeptTiffTag> tiffTags;
};

#endif
