#ifndef HVLOADEDIMAGE_H
#define HVLOADEDIMAGE_H

#include <cstdint>
#include <vector>

#include "HvImageMetadata.h"

// What hvImageIO keeps of a loaded file while the editor works on its pixels: the interleaved
// RGB samples handed out through the record, and what the record cannot carry (alpha, grey,
// metadata) for the save.
struct HvLoadedImage {
    int width = 0;
    int height = 0;
    int bitsPerSample = 8;
    bool grey = false;
    std::vector<uint16_t> rgb;   // 8-bit images use it as bytes
    std::vector<uint8_t> alpha;  // empty without alpha; 16-bit samples in native order
    HvImageMetadata metadata;

    uint8_t *pixels() { return reinterpret_cast<uint8_t *>(rgb.data()); }
    int rowStride() const { return width * 3 * (bitsPerSample / 8); }
};

#endif
