/*
 * Turns the editor's 16-bit sample planes into an 8-bit RGB32 picture for the screen, reading
 * plane 0 for all three channels on grey types, then moves the colours from a usable ICC source
 * profile to sRGB.
 */
#include "HvDisplayImage.h"

#include <QColorSpace>

#include <cstring>

namespace {

// Reads sample x as signed 16 bits through memcpy, which needs no alignment; zero and negatives
// give 0, others their top 8 of 15 bits, e.g. 16384 gives 128 and 32767 gives 255.
int displaySample(const uint8_t *row, int x)
{
    int16_t sample;
    std::memcpy(&sample, row + size_t(x) * 2, 2);
    return sample <= 0 ? 0 : sample >> 7;
}

} // namespace

QImage HvDisplayImage::fromPlanes(const uint8_t *const planes[3], int rowBytes, int width, int height,
                                  int imageTypeCode, const QByteArray &sourceProfile)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const bool grey = isGrey(imageTypeCode);
    for (int y = 0; y < height; ++y) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        // The row offset is computed in size_t so large images cannot overflow int.
        const size_t offset = size_t(y) * size_t(rowBytes);
        const uint8_t *r = planes[0] + offset;
        const uint8_t *g = grey ? r : planes[1] + offset;
        const uint8_t *b = grey ? r : planes[2] + offset;
        for (int x = 0; x < width; ++x)
            out[x] = qRgb(displaySample(r, x), displaySample(g, x), displaySample(b, x));
    }
    if (!sourceProfile.isEmpty()) {
        const QColorSpace space = QColorSpace::fromIccProfile(sourceProfile);
        if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
            image.setColorSpace(space);
            image.convertToColorSpace(QColorSpace::SRgb);
        }
    }
    return image;
}
