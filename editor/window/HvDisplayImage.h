#ifndef HVDISPLAYIMAGE_H
#define HVDISPLAYIMAGE_H

#include <QByteArray>
#include <QImage>

#include <cstdint>

// An 8-bit sRGB picture of the editor's planes for the screen.
class HvDisplayImage
{
public:
    // Grey type codes (16, 32) read plane 0 only. A source profile, when Qt can use it,
    // converts the colours to sRGB.
    static QImage fromPlanes(const uint8_t *const planes[3], int rowBytes, int width, int height,
                             int imageTypeCode, const QByteArray &sourceProfile);
    static bool isGrey(int imageTypeCode) { return imageTypeCode == 16 || imageTypeCode == 32; }
};

#endif
