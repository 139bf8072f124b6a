// Reading and writing PNG, JPEG and TIFF: pixels and what the files carry besides them.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <cstring>

#include "HvImageFile.h"
#include "HvImageFileError.h"
#include "HvImageFixtures.h"

using namespace HvImageFixtures;

Q_DECLARE_METATYPE(HvImageFileFormat)

namespace {

// Any format other than PNG and JPEG, TIFF included, maps to ".tif".
const char *suffixOf(HvImageFileFormat format)
{
    switch (format) {
    case HvImageFileFormat::Png: return ".png";
    case HvImageFileFormat::Jpeg: return ".jpg";
    default: return ".tif";
    }
}

// A TIFF laid out as the editor never writes it, to read the other layouts.
void writeTiffLayout(const HvRasterImage &image, const QString &path, bool planar, bool tiled)
{
    TIFF *tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    QVERIFY(tiff);
    // One or two bytes per sample, from 8 or 16 bits.
    const int bytes = image.bitsPerSample() / 8;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(image.bitsPerSample()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(image.channels()));
    // Grey, with or without alpha, is written min-is-black; three colour channels are written as
    // RGB.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, image.colourChannels() == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Alpha is marked as a single unassociated extra sample.
    if (image.hasAlpha()) {
        const uint16_t type = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &type);
    }
    // Planar files hold one plane per channel with one sample per pixel; contiguous files hold a
    // single plane carrying every channel.
    const int planes = planar ? image.channels() : 1;
    const int perPixel = planar ? 1 : image.channels();
    // Byte address of channel c at (x, y) in the interleaved source image.
    auto sampleAt = [&](int x, int y, int c) { return image.row(y) + (size_t(x) * image.channels() + c) * bytes; };
    if (tiled) {
        const uint32_t tile = 16;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
        // For the 41x19 images used below, tiles start at x 0, 16, 32 and y 0, 16, so each plane
        // has six tiles; the right column carries 9 pixels and the bottom row 3 lines.
        std::vector<uint8_t> buffer(size_t(TIFFTileSize(tiff)));
        for (int p = 0; p < planes; ++p)
            for (uint32_t ty = 0; ty < uint32_t(image.height()); ty += tile)
                for (uint32_t tx = 0; tx < uint32_t(image.width()); tx += tile) {
                    // Cleared for every tile so that the parts of edge tiles beyond the image hold
                    // zeros instead of the previous tile's samples.
                    std::fill(buffer.begin(), buffer.end(), 0);
                    for (uint32_t y = ty; y < std::min<uint32_t>(ty + tile, image.height()); ++y)
                        for (uint32_t x = tx; x < std::min<uint32_t>(tx + tile, image.width()); ++x)
                            for (int c = 0; c < perPixel; ++c)
                                std::memcpy(&buffer[(((y - ty) * tile + (x - tx)) * perPixel + c) * bytes],
                                            sampleAt(int(x), int(y), planar ? p : c), size_t(bytes));
                    // The plane index goes in as the sample number, which only matters for planar
                    // files.
                    TIFFWriteTile(tiff, buffer.data(), tx, ty, 0, uint16_t(p));
                }
    } else {
        std::vector<uint8_t> line(size_t(image.width()) * perPixel * bytes);
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    for (int c = 0; c < perPixel; ++c)
                        std::memcpy(&line[(size_t(x) * perPixel + c) * bytes], sampleAt(x, y, planar ? p : c),
                                    size_t(bytes));
                // Rows are written in order within each plane, and in planar files every row of
                // plane 0 comes before any row of plane 1.
                TIFFWriteScanline(tiff, line.data(), uint32_t(y), uint16_t(p));
            }
    }
    // TIFFClose flushes the remaining data and the directory; the file is incomplete until then.
    TIFFClose(tiff);
}

// Wraps a name, a position code and raw bytes as one kept block for the metadata lists.
HvKeptBlock block(const std::string &name, int code, const QByteArray &data)
{
    HvKeptBlock kept;
    kept.name = name;
    kept.code = code;
    kept.data.assign(data.begin(), data.end());
    return kept;
}

} // namespace

class tst_HvImageFile : public QObject
{
    Q_OBJECT

private slots:
    void losslessRoundTrip_data();
    void losslessRoundTrip();
    void otherTiffLayouts_data();
    void otherTiffLayouts();
    void readsLikeQt_data();
    void readsLikeQt();
    void writesWhatQtReads();
    void pngKeepsChunksProfileAndInterlace();
    void jpegKeepsProfileMarkersAndDensity();
    void greyJpegStaysGrey();
    void tiffKeepsTagsProfileAndCompression();
    void saveKeepsPermissionsAndFollowsLinks();
    void failedSaveLeavesTargetAlone();
    void formatBySuffixForNewFiles_data();
    void formatBySuffixForNewFiles();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

// Sixteen rows: PNG and TIFF, 1 to 4 channels, 8 and 16 bits; JPEG is left out because it is
// lossy.
void tst_HvImageFile::losslessRoundTrip_data()
{
    QTest::addColumn<HvImageFileFormat>("format");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    // Adding 1 skips the dot, giving row names such as "png-3ch-16bit".
    for (HvImageFileFormat format : {HvImageFileFormat::Png, HvImageFileFormat::Tiff})
        for (int channels = 1; channels <= 4; ++channels)
            for (int bits : {8, 16})
                QTest::addRow("%s-%dch-%dbit", suffixOf(format) + 1, channels, bits) << format << channels << bits;
}

void tst_HvImageFile::losslessRoundTrip()
{
    QFETCH(HvImageFileFormat, format);
    QFETCH(int, channels);
    QFETCH(int, bits);
    // patternFor gives a profile only to 3 or 4 channels, so the grey rows also check that no
    // profile appears on reading.
    const HvRasterImage image = patternFor(format, 37, 23, channels, bits);
    const std::string file = path(QStringLiteral("round") + suffixOf(format)).toStdString();
    HvImageFile::write(image, file);
    const HvRasterImage back = HvImageFile::read(file);
    QCOMPARE(pixelDifference(image, back), QString());
    // Besides the pixels, the detected format and the profile, empty for grey rows, must come back
    // as written.
    QVERIFY(back.metadata.format == format);
    QVERIFY(back.metadata.iccProfile == image.metadata.iccProfile);
}

void tst_HvImageFile::otherTiffLayouts_data()
{
    QTest::addColumn<bool>("planar");
    QTest::addColumn<bool>("tiled");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    // Between them the rows cover planar strips, contiguous and planar tiles, 8 and 16 bits, grey
    // and RGB, with and without alpha.
    QTest::newRow("planar strips rgba16") << true << false << 4 << 16;
    QTest::newRow("contiguous tiles rgb8") << false << true << 3 << 8;
    QTest::newRow("planar tiles rgb16") << true << true << 3 << 16;
    QTest::newRow("contiguous tiles grey-alpha8") << false << true << 2 << 8;
}

void tst_HvImageFile::otherTiffLayouts()
{
    QFETCH(bool, planar);
    QFETCH(bool, tiled);
    QFETCH(int, channels);
    QFETCH(int, bits);
    // Not a multiple of the tile size, so the edge tiles are partial.
    const HvRasterImage image = pattern(41, 19, channels, bits);
    const QString file = path(QStringLiteral("layout.tif"));
    // Written straight through libtiff, so only the reader is under test here.
    writeTiffLayout(image, file, planar, tiled);
    // pattern() sets no format or profile, so only the pixels are compared.
    QCOMPARE(pixelDifference(image, HvImageFile::read(file.toStdString())), QString());
}

void tst_HvImageFile::readsLikeQt_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    // Each row names a file with the channel count and depth the reader must deliver for it.
    QTest::newRow("rgb 16-bit") << pngSuiteFile("basic/basn2c16.png") << 3 << 16;
    QTest::newRow("grey 16-bit") << pngSuiteFile("basic/basn0g16.png") << 1 << 16;
    QTest::newRow("rgba 8-bit") << pngSuiteFile("basic/basn6a08.png") << 4 << 8;
    // A palette image expands to three 8-bit channels.
    QTest::newRow("palette") << pngSuiteFile("basic/basn3p08.png") << 3 << 8;
    // Two-bit grey is widened to 8 bits.
    QTest::newRow("grey 2-bit") << pngSuiteFile("basic/basn0g02.png") << 1 << 8;
    QTest::newRow("interlaced rgb") << pngSuiteFile("interlacing/basi2c08.png") << 3 << 8;
    // Grey with a transparency colour gains an alpha channel, giving two channels.
    QTest::newRow("grey with transparency") << pngSuiteFile("transparency/tbbn0g04.png") << 2 << 8;
    // The sample photo supplies the JPEG case.
    QTest::newRow("sample photo") << sampleImagePath() << 3 << 8;
}

// Qt's own readers are an independent check of what we decode.
void tst_HvImageFile::readsLikeQt()
{
    QFETCH(QString, file);
    QFETCH(int, channels);
    QFETCH(int, bits);
    const HvRasterImage image = HvImageFile::read(file.toStdString());
    QCOMPARE(image.channels(), channels);
    QCOMPARE(image.bitsPerSample(), bits);
    // Qt converts to 16-bit RGBA for 16-bit files and 8-bit RGBA otherwise; pixelColor then
    // reports every channel on the 16-bit scale.
    const QImage reference = QImage(file).convertToFormat(bits == 16 ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    QCOMPARE(image.width(), reference.width());
    QCOMPARE(image.height(), reference.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgba64 expected = reference.pixelColor(x, y).rgba64();
            const uint16_t wanted[4] = {expected.red(), expected.green(), expected.blue(), expected.alpha()};
            for (int c = 0; c < channels; ++c) {
                // Qt keeps no colour under a fully transparent pixel.
                if (expected.alpha() == 0 && c < (channels <= 2 ? 1 : 3))
                    continue;
                // Grey is compared with Qt's red and the second grey channel with Qt's alpha; e.g.
                // for two channels, c=1 is checked against wanted[3].
                const int source = channels <= 2 && c == 1 ? 3 : c;
                uint16_t actual = 0;
                if (bits == 8)
                    actual = uint16_t(image.row(y)[x * channels + c] * 257);
                else
                    std::memcpy(&actual, image.row(y) + (x * channels + c) * 2, 2);
                if (actual != wanted[source])
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 channel %3: %4, Qt reads %5")
                                         .arg(x).arg(y).arg(c).arg(actual).arg(wanted[source])));
            }
        }
}

void tst_HvImageFile::writesWhatQtReads()
{
    for (HvImageFileFormat format : {HvImageFileFormat::Png, HvImageFileFormat::Tiff}) {
        // A 9x6 RGB 16-bit image with no profile and no kept blocks.
        HvRasterImage image = pattern(9, 6, 3, 16);
        image.metadata.format = format;
        const QString file = path(QStringLiteral("forqt") + suffixOf(format));
        HvImageFile::write(image, file.toStdString());
        const QImage read(file);
        QVERIFY2(!read.isNull(), suffixOf(format));
        uint16_t red = 0;
        // Offset 5 * 6 is pixel 5 times three channels times two bytes: the red sample of pixel
        // (5, 4), in host byte order.
        std::memcpy(&red, image.row(4) + 5 * 6, 2);
        // A single sample, but it only matches if Qt decodes the file at full depth and in the
        // right byte order.
        QCOMPARE(read.pixelColor(5, 4).rgba64().red(), red);
    }
}

void tst_HvImageFile::pngKeepsChunksProfileAndInterlace()
{
    HvRasterImage image = pattern(12, 9, 3, 8);
    HvImageMetadata &meta = image.metadata;
    meta.format = HvImageFileFormat::Png;
    // Adam7 interlacing is requested explicitly and checked after reading.
    meta.pngInterlace = PNG_INTERLACE_ADAM7;
    meta.iccProfile = sampleProfile();
    // The codes are libpng's chunk-position flags: two blocks belong before the image data and one
    // after it.
    meta.blocks.push_back(block("pHYs", PNG_HAVE_IHDR, QByteArray("\0\0\x0b\x13\0\0\x0b\x13\x01", 9)));
    meta.blocks.push_back(block("eXIf", PNG_HAVE_IHDR, QByteArray("MM\0*\0\0\0\x08\0\0", 10)));
    meta.blocks.push_back(block("tEXt", PNG_AFTER_IDAT, QByteArray("Author\0Someone", 14)));
    const std::string file = path(QStringLiteral("chunks.png")).toStdString();
    HvImageFile::write(image, file);

    const HvRasterImage back = HvImageFile::read(file);
    QCOMPARE(pixelDifference(image, back), QString());
    QCOMPARE(back.metadata.pngInterlace, int(PNG_INTERLACE_ADAM7));
    QVERIFY(back.metadata.iccProfile == meta.iccProfile);
    QCOMPARE(back.metadata.blocks.size(), meta.blocks.size());
    // Blocks must come back in the same order, with the same names, positions and bytes.
    for (size_t i = 0; i < meta.blocks.size(); ++i) {
        QCOMPARE(back.metadata.blocks[i].name, meta.blocks[i].name);
        QCOMPARE(back.metadata.blocks[i].code, meta.blocks[i].code);
        QVERIFY(back.metadata.blocks[i].data == meta.blocks[i].data);
    }
    // Another reader sees the resolution we kept: 2835 pixels per metre is 72 per inch.
    QCOMPARE(QImage(QString::fromStdString(file)).dotsPerMeterX(), 2835);
}

void tst_HvImageFile::jpegKeepsProfileMarkersAndDensity()
{
    // Starts from the real photo, so its profile, density and existing markers are what the round
    // trip has to keep.
    HvRasterImage photo = HvImageFile::read(sampleImagePath().toStdString());
    // Inserted at the front, so the comparison below also checks that marker order survives.
    photo.metadata.blocks.insert(photo.metadata.blocks.begin(),
                                 block("", JPEG_APP0 + 1, QByteArray("Exif\0\0MM\0*\0\0\0\x08\0\0", 16)));
    const std::string file = path(QStringLiteral("photo.jpg")).toStdString();
    HvImageFile::write(photo, file);

    const HvRasterImage back = HvImageFile::read(file);
    QVERIFY(back.metadata.iccProfile == photo.metadata.iccProfile);
    // 560 bytes is the size of the sample photo's profile; its content is already covered by the
    // comparison above.
    QCOMPARE(back.metadata.iccProfile.size(), size_t(560));
    // A JFIF density unit of 1 means dots per inch.
    QCOMPARE(back.metadata.jpegDensityUnit, 1);
    QCOMPARE(back.metadata.jpegXDensity, 72);
    QCOMPARE(back.metadata.blocks.size(), photo.metadata.blocks.size());
    for (size_t i = 0; i < photo.metadata.blocks.size(); ++i) {
        // Markers are compared by code and bytes only; the added block has an empty name.
        QCOMPARE(back.metadata.blocks[i].code, photo.metadata.blocks[i].code);
        QVERIFY(back.metadata.blocks[i].data == photo.metadata.blocks[i].data);
    }
    // Re-encoded at high quality: close to what was there.
    double total = 0;
    for (int y = 0; y < photo.height(); ++y)
        for (size_t i = 0; i < photo.rowBytes(); ++i)
            total += std::abs(int(photo.row(y)[i]) - int(back.row(y)[i]));
    // The mean absolute difference per 8-bit sample must stay under 1.5.
    QVERIFY2(total / (photo.rowBytes() * photo.height()) < 1.5, qPrintable(QString::number(total)));
}

void tst_HvImageFile::greyJpegStaysGrey()
{
    // A 16x8 single-channel 8-bit image.
    HvRasterImage image = pattern(16, 8, 1, 8);
    image.metadata.format = HvImageFileFormat::Jpeg;
    const std::string file = path(QStringLiteral("grey.jpg")).toStdString();
    HvImageFile::write(image, file);
    const HvRasterImage back = HvImageFile::read(file);
    // Pixels are not compared because JPEG is lossy; only the channel count of 1 and the width are
    // checked.
    QCOMPARE(back.channels(), 1);
    QCOMPARE(back.width(), 16);
}

void tst_HvImageFile::tiffKeepsTagsProfileAndCompression()
{
    // A 20x10 RGBA 16-bit image, so the associated-alpha flag and the predictor apply to a
    // four-channel image.
    HvRasterImage image = pattern(20, 10, 4, 16);
    HvImageMetadata &meta = image.metadata;
    meta.format = HvImageFileFormat::Tiff;
    meta.iccProfile = sampleProfile();
    meta.tiffCompression = COMPRESSION_LZW;
    meta.tiffPredictor = PREDICTOR_HORIZONTAL;
    meta.tiffOrientation = ORIENTATION_BOTRIGHT;
    meta.tiffResolutionUnit = RESUNIT_CENTIMETER;
    // The X and Y resolutions differ, so a swap between them would fail the comparison.
    meta.tiffXResolution = 118.f;
    meta.tiffYResolution = 59.f;
    meta.tiffAlphaAssociated = true;
    // Each entry holds a tag number, text and bytes; ARTIST uses the text and XMLPACKET the bytes.
    meta.tiffTags.push_back({TIFFTAG_ARTIST, "Someone", {}});
    meta.tiffTags.push_back({TIFFTAG_XMLPACKET, {}, {'<', 'x', '/', '>'}});
    const std::string file = path(QStringLiteral("tags.tif")).toStdString();
    HvImageFile::write(image, file);

    const HvRasterImage back = HvImageFile::read(file);
    QCOMPARE(pixelDifference(image, back), QString());
    const HvImageMetadata &kept = back.metadata;
    QVERIFY(kept.iccProfile == meta.iccProfile);
    QCOMPARE(kept.tiffCompression, int(COMPRESSION_LZW));
    QCOMPARE(kept.tiffPredictor, int(PREDICTOR_HORIZONTAL));
    QCOMPARE(kept.tiffOrientation, int(ORIENTATION_BOTRIGHT));
    QCOMPARE(kept.tiffResolutionUnit, int(RESUNIT_CENTIMETER));
    QCOMPARE(kept.tiffXResolution, 118.f);
    QCOMPARE(kept.tiffYResolution, 59.f);
    QVERIFY(kept.tiffAlphaAssociated);
    // Exactly the two added tags must come back, in the order they were written.
    QCOMPARE(kept.tiffTags.size(), size_t(2));
    QCOMPARE(kept.tiffTags[0].text, std::string("Someone"));
    QVERIFY(kept.tiffTags[1].data == meta.tiffTags[1].data);
}

void tst_HvImageFile::saveKeepsPermissionsAndFollowsLinks()
{
    // A 4x4 RGB PNG that becomes the link's target.
    HvRasterImage image = pattern(4, 4, 3, 8);
    image.metadata.format = HvImageFileFormat::Png;
    const QString target = path(QStringLiteral("owned.png"));
    HvImageFile::write(image, target.toStdString());
    QVERIFY(chmod(target.toLocal8Bit().constData(), 0640) == 0);
    const QString link = path(QStringLiteral("link.png"));
    QVERIFY(QFile::link(target, link));

    // Saving a 5x5 image through the link must replace the target's content, and the link itself
    // must stay a link.
    HvImageFile::write(pattern(5, 5, 3, 8), link.toStdString());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(HvImageFile::read(target.toStdString()).width(), 5);
    struct stat info {};
    QCOMPARE(stat(target.toLocal8Bit().constData(), &info), 0);
    // The 0640 mode set by chmod above must still be on the target after the save.
    QCOMPARE(int(info.st_mode & 0777), 0640);
}

void tst_HvImageFile::failedSaveLeavesTargetAlone()
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("photo.jpg"));
    // Plain text under a .jpg name; only its bytes are compared afterwards, and it is never read
    // as an image.
    writeAll(target, QByteArray("the old photo"));
    // A JPEG cannot hold 16-bit samples: the encoder refuses half-way through the job.
    HvRasterImage image = pattern(8, 8, 3, 16);
    image.metadata.format = HvImageFileFormat::Jpeg;
    QVERIFY_EXCEPTION_THROWN(HvImageFile::write(image, target.toStdString()), HvImageFileError);
    QCOMPARE(readAll(target), QByteArray("the old photo"));
    // Hidden entries are listed too, so a leftover temporary file of any name would show up here.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("photo.jpg")});

    // A folder that does not exist: nothing is created and the error says why.
    const QString nowhere = folder.filePath(QStringLiteral("gone/photo.png"));
    try {
        HvImageFile::write(pattern(8, 8, 3, 8), nowhere.toStdString());
        QFAIL("saving into a missing folder succeeded");
    } catch (const HvImageFileError &e) {
        // The expected text is the system's message for a missing path, matched as a substring.
        QVERIFY2(QString(e.what()).contains(QStringLiteral("No such file or directory")), e.what());
    }
    // The failed save into another folder must not touch the earlier target.
    QCOMPARE(readAll(target), QByteArray("the old photo"));
}

void tst_HvImageFile::formatBySuffixForNewFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<HvImageFileFormat>("format");
    // Both the upper-case suffix and the long ".jpeg" form must be recognised.
    QTest::newRow("png") << "new.PNG" << HvImageFileFormat::Png;
    QTest::newRow("jpeg") << "new.jpeg" << HvImageFileFormat::Jpeg;
    QTest::newRow("tiff") << "new.tif" << HvImageFileFormat::Tiff;
}

void tst_HvImageFile::formatBySuffixForNewFiles()
{
    QFETCH(QString, name);
    QFETCH(HvImageFileFormat, format);
    // pattern() carries no format, so only the file name can decide it.
    HvImageFile::write(pattern(6, 3, 3, 8), path(name).toStdString());
    // The result is checked through formatOfContent instead of by reading the name back.
    QVERIFY(HvImageFile::formatOfContent(path(name).toStdString()) == format);
}

QTEST_GUILESS_MAIN(tst_HvImageFile)
#include "tst_HvImageFile.moc"
