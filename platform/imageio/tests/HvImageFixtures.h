#ifndef HVIMAGEFIXTURES_H
#define HVIMAGEFIXTURES_H

#include <QByteArray>
#include <QString>

#include <string>

#include "HvRasterImage.h"

// Small images and files for the image-file tests.
namespace HvImageFixtures {

// Every sample differs from its neighbours and the extremes 0 and the maximum occur.
HvRasterImage pattern(int width, int height, int channels, int bits);

// The pattern marked for `format`, with the sample's RGB profile when it has colour (PNG
// refuses an RGB profile on grey pixels).
HvRasterImage patternFor(HvImageFileFormat format, int width, int height, int channels, int bits);

// The sample photo's profile (Adobe RGB), a real ICC profile for round trips.
std::vector<uint8_t> sampleProfile();
QString sampleImagePath();

// The corrupted PNG test files shipped by Debian's libsixel-examples.
QStringList corruptedPngSuite();
QString pngSuiteFile(const QString &relativePath);

// A PNG whose header claims the given size, with no pixel data.
QByteArray pngHeaderOnly(uint32_t width, uint32_t height);

QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &bytes);

// First differing sample as text, or empty when the pixels are identical.
QString pixelDifference(const HvRasterImage &expected, const HvRasterImage &actual);

} // namespace HvImageFixtures

#endif
