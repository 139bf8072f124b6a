// Damaged, foreign and oversized input: every case ends in a clear error, never a crash or hang.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <jpeglib.h>
#include <tiffio.h>

#include <cstdio>

#include "HvImageFile.h"
#include "HvImageFileError.h"
#include "HvImageFixtures.h"

using namespace HvImageFixtures;

namespace {

// Writes the given number of single-channel pages, one row per strip, but puts data in only the
// first rowsWithData rows, so a huge page stays a small file.
void writeTiff(const QString &path, uint32_t width, uint32_t height, uint16_t bits, uint16_t format, int pages,
               uint32_t rowsWithData)
{
    TIFF *tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    for (int page = 0; page < pages; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, format);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(1));
        // One row of width * bits / 8 zero bytes: 70000 bytes for the huge 8-bit file, 16 bytes
        // for the 4-wide float file.
        std::vector<uint8_t> line(size_t(width) * bits / 8);
        for (uint32_t y = 0; y < rowsWithData; ++y)
            TIFFWriteScanline(tiff, line.data(), y, 0);
        // Each call closes one directory, so several pages give a multi-page file.
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

// A CMYK JPEG, which the editor cannot work on.
void writeCmykJpeg(const QString &path)
{
    FILE *file = std::fopen(path.toLocal8Bit().constData(), "wb");
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // 32 bytes is one row of 8 pixels with 4 components, every value set to 100.
    std::vector<JSAMPLE> line(32, 100);
    JSAMPROW row = line.data();
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, &row, 1);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// The first half of a valid file of the given kind.
QByteArray truncated(const QString &folder, const QString &name, HvImageFileFormat format)
{
    // A 64x64 RGB 8-bit image, written in full under a "whole-" name next to the damaged copy.
    HvRasterImage image = pattern(64, 64, 3, 8);
    image.metadata.format = format;
    const QString whole = folder + QStringLiteral("/whole-") + name;
    HvImageFile::write(image, whole.toStdString());
    const QByteArray bytes = readAll(whole);
    // Keeps the first half of the bytes, rounded down.
    return bytes.left(bytes.size() / 2);
}

} // namespace

class tst_HvImageFileDamage : public QObject
{
    Q_OBJECT

private slots:
    void corruptedPngSuiteIsRefused_data();
    void corruptedPngSuiteIsRefused();
    void badInputIsRefused_data();
    void badInputIsRefused();

private:
    QTemporaryDir m_dir;
};

void tst_HvImageFileDamage::corruptedPngSuiteIsRefused_data()
{
    QTest::addColumn<QString>("file");
    const QStringList files = corruptedPngSuite();
    // QSKIP in the data function skips the whole test function, not only one row.
    if (files.isEmpty())
        QSKIP("libsixel-examples is not installed (scripts/deps.sh installs it)");
    for (const QString &file : files)
        QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
}

void tst_HvImageFileDamage::corruptedPngSuiteIsRefused()
{
    QFETCH(QString, file);
    // Any HvImageFileError passes; the message is not checked here.
    QVERIFY_EXCEPTION_THROWN(HvImageFile::read(file.toStdString()), HvImageFileError);
}

void tst_HvImageFileDamage::badInputIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Every file is built once in the shared temporary folder; each row pairs a file name with a
    // fragment expected in the error text.
    const QString folder = m_dir.path();

    writeAll(folder + "/truncated.png", truncated(folder, "t.png", HvImageFileFormat::Png));
    QTest::newRow("truncated png") << "truncated.png" << "PNG error";
    writeAll(folder + "/truncated.jpg", truncated(folder, "t.jpg", HvImageFileFormat::Jpeg));
    QTest::newRow("truncated jpeg") << "truncated.jpg" << "JPEG error";
    writeAll(folder + "/truncated.tif", truncated(folder, "t.tif", HvImageFileFormat::Tiff));
    QTest::newRow("truncated tiff") << "truncated.tif" << "TIFF";
    writeAll(folder + "/signature-only.png", QByteArray("\x89PNG\r\n\x1a\n", 8));
    QTest::newRow("signature only") << "signature-only.png" << "PNG error";
    writeAll(folder + "/empty.jpg", QByteArray());
    // The suffix is ignored here: an empty or text file must be refused because no supported
    // format is found.
    QTest::newRow("empty file") << "empty.jpg" << "is not a PNG, JPEG or TIFF image";
    writeAll(folder + "/notes.png", QByteArray("just some text, not a picture\n"));
    QTest::newRow("text file") << "notes.png" << "is not a PNG, JPEG or TIFF image";
    // This file is never created.
    QTest::newRow("missing file") << "nowhere.png" << "No such file or directory";
    // A directory named like a PNG.
    QDir(folder).mkdir("folder.png");
    QTest::newRow("folder") << "folder.png" << "it is not a file";

    // The header claims 100000 by 100000 while no pixel data follows, so the size has to be
    // refused from the header alone.
    writeAll(folder + "/huge.png", pngHeaderOnly(100000, 100000));
    QTest::newRow("huge png") << "huge.png" << "too large";
    // 70000 by 70000 grey, with a single row of data.
    writeTiff(folder + "/huge.tif", 70000, 70000, 8, SAMPLEFORMAT_UINT, 1, 1);
    QTest::newRow("huge tiff") << "huge.tif" << "too large";

    writeCmykJpeg(folder + "/cmyk.jpg");
    QTest::newRow("cmyk jpeg") << "cmyk.jpg" << "Unsupported JPEG colour space";
    // 32-bit floating-point samples, with all four rows present.
    writeTiff(folder + "/float.tif", 4, 4, 32, SAMPLEFORMAT_IEEEFP, 1, 4);
    QTest::newRow("float tiff") << "float.tif" << "Unsupported TIFF layout";
    // Two complete 4x4 pages.
    writeTiff(folder + "/pages.tif", 4, 4, 8, SAMPLEFORMAT_UINT, 2, 4);
    QTest::newRow("two-page tiff") << "pages.tif" << "several pages";
}

void tst_HvImageFileDamage::badInputIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    try {
        HvImageFile::read(m_dir.filePath(name).toStdString());
        QFAIL("the file was read");
    } catch (const HvImageFileError &e) {
        // Only a fragment of the message has to match; the full text is printed on failure.
        QVERIFY2(QString::fromLocal8Bit(e.what()).contains(expected), e.what());
    }
}

QTEST_GUILESS_MAIN(tst_HvImageFileDamage)
#include "tst_HvImageFileDamage.moc"
