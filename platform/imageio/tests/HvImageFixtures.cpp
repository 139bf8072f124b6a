/*
 * Builds the inputs for the image-file tests: deterministic pixel patterns, a real ICC profile
 * taken from the sample photo, paths into the installed PNG suite, hand-made PNG bytes, and
 * helpers to read, write and compare. pattern() feeds patternFor(), which adds the profile from
 * sampleProfile(), and pngHeaderOnly() assembles its chunks with pngChunk(). The paths depend on
 * the HV_SOURCE_DIR environment variable and on a fixed system folder.
 */
#include "HvImageFixtures.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <cstring>

#include "HvImageFile.h"

namespace HvImageFixtures {

HvRasterImage pattern(int width, int height, int channels, int bits)
{
    HvRasterImage image;
    image.allocate(uint32_t(width), uint32_t(height), channels, bits);
    const uint32_t maximum = bits == 8 ? 255u : 65535u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                // Worked example at 8 bits for x=1, y=0, c=0: 7919 % 256 = 239.
                uint32_t value = (uint32_t(x) * 7919u + uint32_t(y) * 104729u + uint32_t(c) * 15485863u) % (maximum + 1);
                // Both corner overrides apply to every channel of the first and last pixel; in a
                // 1x1 image the second one wins, so its samples are the maximum.
                if (x == 0 && y == 0)
                    value = 0;
                if (x == width - 1 && y == height - 1)
                    value = maximum;
                const size_t index = size_t(x) * size_t(channels) + size_t(c);
                if (bits == 8) {
                    image.row(y)[index] = uint8_t(value);
                } else {
                    const uint16_t sample = uint16_t(value);
                    // 16-bit samples are copied in host byte order, two bytes per sample.
                    std::memcpy(image.row(y) + index * 2, &sample, 2);
                }
            }
    return image;
}

HvRasterImage patternFor(HvImageFileFormat format, int width, int height, int channels, int bits)
{
    HvRasterImage image = pattern(width, height, channels, bits);
    image.metadata.format = format;
    if (channels >= 3)
        image.metadata.iccProfile = sampleProfile();
    return image;
}

QString sampleImagePath()
{
    return qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/resources/rocket.jpg");
}

std::vector<uint8_t> sampleProfile()
{
    // Reads and decodes the whole photo on every call; an unset HV_SOURCE_DIR leaves a path
    // starting at /resources.
    return HvImageFile::read(sampleImagePath().toStdString()).metadata.iccProfile;
}

QString pngSuiteFile(const QString &relativePath)
{
    return QStringLiteral("/usr/share/doc/libsixel-examples/examples/images/pngsuite/") + relativePath;
}

QStringList corruptedPngSuite()
{
    QStringList files;
    const QDir folder(pngSuiteFile(QStringLiteral("corrupted")));
    // Only names matching x*.png are listed, sorted by name; a missing folder gives an empty list,
    // which the damage test turns into a skip.
    for (const QString &name : folder.entryList({QStringLiteral("x*.png")}, QDir::Files, QDir::Name))
        files << folder.filePath(name);
    return files;
}

static QByteArray pngChunk(const char *type, const QByteArray &payload)
{
    const QByteArray chunk = QByteArray(type) + payload;
    char length[4], crc[4];
    // The length field counts the payload only, while the CRC covers the four type bytes plus the
    // payload, as PNG chunks require.
    qToBigEndian(uint32_t(payload.size()), length);
    qToBigEndian(uint32_t(crc32(0, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(chunk.size()))), crc);
    return QByteArray(length, 4) + chunk + QByteArray(crc, 4);
}

QByteArray pngHeaderOnly(uint32_t width, uint32_t height)
{
    // Zero-initialised, so the last three fields (compression, filter and interlace) stay 0.
    char fields[13] = {};
    qToBigEndian(width, fields);
    qToBigEndian(height, fields + 4);
    fields[8] = 8; // bit depth
    fields[9] = 2; // RGB
    // After the 8-byte PNG signature, the empty IDAT gives a reader nothing to decode, so the
    // image can only be refused from the header's size or when data is found missing.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", QByteArray(fields, 13))
        + pngChunk("IDAT", QByteArray()) + pngChunk("IEND", QByteArray());
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, indistinguishable from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failure to open is not reported here; it only shows when the test later reads the file.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QString pixelDifference(const HvRasterImage &expected, const HvRasterImage &actual)
{
    // Example: a 3x2 RGB 8-bit image against a 3x3 one yields "layout 3x2x3@8 became 3x3x3@8".
    if (expected.width() != actual.width() || expected.height() != actual.height()
        || expected.channels() != actual.channels() || expected.bitsPerSample() != actual.bitsPerSample())
        return QStringLiteral("layout %1x%2x%3@%4 became %5x%6x%7@%8")
            .arg(expected.width()).arg(expected.height()).arg(expected.channels()).arg(expected.bitsPerSample())
            .arg(actual.width()).arg(actual.height()).arg(actual.channels()).arg(actual.bitsPerSample());
    // Rows are compared over rowBytes() only, and the result names the first differing row rather
    // than the sample within it.
    for (int y = 0; y < expected.height(); ++y)
        if (std::memcmp(expected.row(y), actual.row(y), expected.rowBytes()) != 0)
            return QStringLiteral("row %1 differs").arg(y);
    return QString();
}

} // namespace HvImageFixtures
