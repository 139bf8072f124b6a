// libhvImageIO.so as the editor meets it: loaded by name, records in and out, texts thrown.

#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include "HvImageFile.h"
#include "HvImageFixtures.h"
#include "HvImageIORecord.h"

using namespace HvImageFixtures;

class tst_hvImageIO : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void greyWithAlphaComesBackAsItWas();
    void editedGreyIsSavedAsGrey();
    void failuresAreThrownAsText();
    void recordOfOtherOriginIsSavedBySuffix();

private:
    QLibrary m_library;
    HvImageLoadFunction m_load = nullptr;
    HvImageSaveFunction m_save = nullptr;
    QTemporaryDir m_dir;
};

void tst_hvImageIO::initTestCase()
{
    // QLibrary tries the platform's prefix and suffix too, so this finds libhvImageIO.so in
    // HV_BIN_DIR.
    m_library.setFileName(qEnvironmentVariable("HV_BIN_DIR") + QStringLiteral("/hvImageIO"));
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    m_load = reinterpret_cast<HvImageLoadFunction>(m_library.resolve("hvImageLoad"));
    m_save = reinterpret_cast<HvImageSaveFunction>(m_library.resolve("hvImageSave"));
    // Both entry points are resolved by their exported names, and every later test calls through
    // these pointers.
    QVERIFY(m_load && m_save);
}

void tst_hvImageIO::greyWithAlphaComesBackAsItWas()
{
    // 11x7 grey plus alpha, 16-bit, with a profile, saved as TIFF.
    HvRasterImage image = pattern(11, 7, 2, 16);
    image.metadata.format = HvImageFileFormat::Tiff;
    image.metadata.iccProfile = sampleProfile();
    const std::string file = m_dir.filePath(QStringLiteral("ga16.tif")).toStdString();
    HvImageFile::write(image, file);

    HvImageIORecord record {};
    QCOMPARE(m_load(file.c_str(), &record, nullptr, 0), 0);
    QCOMPARE(record.bitsPerSample, 16);
    QCOMPARE(record.width, 11);
    // 66 bytes per row: 11 pixels times three channels times two bytes, although the file has only
    // two channels.
    QCOMPARE(record.rowStride, 11 * 6);
    QCOMPARE(record.iccLength, int32_t(image.metadata.iccProfile.size()));
    QVERIFY(record.pixels16 && !record.pixels8);
    // Grey arrives as three equal channels.
    uint16_t grey = 0;
    // Offset 5 * 4 bytes is pixel 5 of two 16-bit channels in row 3 of the source.
    std::memcpy(&grey, image.row(3) + 5 * 4, 2);
    // In the record, row 3 starts 3 * 11 * 3 values in and pixel 5 lies 5 * 3 values further.
    const uint16_t *pixel = record.pixels16 + 3 * 11 * 3 + 5 * 3;
    QCOMPARE(pixel[0], grey);
    QCOMPARE(pixel[1], grey);
    QCOMPARE(pixel[2], grey);

    // The unchanged record is saved over the same file; the read below must give back both
    // channels, alpha included, and the profile, although the record holds three channels.
    QCOMPARE(m_save(file.c_str(), &record, 0), 0);
    const HvRasterImage back = HvImageFile::read(file);
    QCOMPARE(pixelDifference(image, back), QString());
    QVERIFY(back.metadata.iccProfile == image.metadata.iccProfile);
}

void tst_hvImageIO::editedGreyIsSavedAsGrey()
{
    HvRasterImage image = pattern(4, 2, 1, 8);
    image.metadata.format = HvImageFileFormat::Tiff;
    const std::string file = m_dir.filePath(QStringLiteral("grey.tif")).toStdString();
    HvImageFile::write(image, file);
    HvImageIORecord record {};
    QCOMPARE(m_load(file.c_str(), &record, nullptr, 0), 0);
    // In the record's three-channel layout these three values are pixel 0's channels.
    record.pixels8[0] = 255; // pure red where the filter painted
    record.pixels8[1] = 0;
    record.pixels8[2] = 0;
    QCOMPARE(m_save(file.c_str(), &record, 0), 0);
    const HvRasterImage back = HvImageFile::read(file);
    QCOMPARE(back.channels(), 1);
    QCOMPARE(int(back.row(0)[0]), 76); // Rec. 601 luma of red
    // In the grey file index 1 is the second pixel, which the edit left alone.
    QCOMPARE(int(back.row(0)[1]), int(image.row(0)[1]));
}

void tst_hvImageIO::failuresAreThrownAsText()
{
    HvImageIORecord record {};
    const QString corrupt = pngSuiteFile(QStringLiteral("corrupted/xd9n2c08.png"));
    // The record is reused; both a null path and a missing file must come back as non-empty thrown
    // text.
    for (const char *path : {static_cast<const char *>(nullptr), "/nonexistent/photo.png"}) {
        try {
            m_load(path, &record, nullptr, 0);
            QFAIL("loading succeeded");
        } catch (const char *text) {
            QVERIFY(text && *text);
        }
    }
    try {
        m_load(corrupt.toLocal8Bit().constData(), &record, nullptr, 0);
        QFAIL("a corrupt file loaded");
    } catch (const char *text) {
        QVERIFY2(QString(text).contains(QStringLiteral("PNG error")), text);
    }
    try {
        HvImageIORecord empty {};
        // 12 is neither 8 nor 16, so the save takes pixels16 as its key, and that is null here.
        empty.bitsPerSample = 12;
        m_save(m_dir.filePath(QStringLiteral("never.png")).toLocal8Bit().constData(), &empty, 0);
        QFAIL("an invalid record was saved");
    } catch (const char *text) {
        QVERIFY(QString(text).contains(QStringLiteral("not a valid")));
    }
    // The refused save must leave no file behind.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("never.png"))));
}

void tst_hvImageIO::recordOfOtherOriginIsSavedBySuffix()
{
    // 3x2 RGB 8-bit, rows 9 bytes apart, all zero except the first sample.
    std::vector<uint8_t> pixels(3 * 2 * 3, 0);
    pixels[0] = 200;
    HvImageIORecord record {};
    record.pixels8 = pixels.data();
    record.rowStride = 9;
    record.width = 3;
    record.height = 2;
    record.bitsPerSample = 8;
    const std::string file = m_dir.filePath(QStringLiteral("fresh.tif")).toStdString();
    // These pixels were never loaded through the library, so the .tif suffix has to choose the
    // format.
    QCOMPARE(m_save(file.c_str(), &record, 0), 0);
    const HvRasterImage back = HvImageFile::read(file);
    QVERIFY(back.metadata.format == HvImageFileFormat::Tiff);
    QCOMPARE(back.channels(), 3);
    QCOMPARE(int(back.row(0)[0]), 200);
}

QTEST_GUILESS_MAIN(tst_hvImageIO)
#include "tst_hvImageIO.moc"
