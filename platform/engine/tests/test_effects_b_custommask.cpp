// Masks read from image files.

#include <QtTest>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>

#include "EngineStatus.h"
#include "TestImage.h"
#include "hviglint10.h"

namespace {

// A grey file whose value rises to the right: x / (width - 1).
QString writeRamp(const QTemporaryDir &dir, const char *name, int width, int height, QImage::Format format)
{
    // Each column gets the grey level round(255 · x / (width − 1)), so column 0 is 0 and the last
    // column is 255; width must be at least 2. For width 64, column 32 gets round(129.5) = 130.
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = int(std::lround(255.0 * x / (width - 1)));
            image.setPixel(x, y, qRgb(v, v, v));
        }
    const QString path = dir.filePath(name);
    // A failed save returns an empty path, which callers test with QVERIFY(!path.isEmpty()) before
    // using it.
    return image.save(path) ? path : QString();
}

} // namespace

class TestCustomMask : public QObject
{
    Q_OBJECT

private slots:
    void loadsAtTheMasksSize_data();
    void loadsAtTheMasksSize();
    void alphaIsTheMask();
    void typesInvertAndMultiply_data();
    void typesInvertAndMultiply();
    void previewGetsItsPart();
    void replacesItsOwnTemplate();
    void badFilesAndArguments();

private:
    // One temporary directory serves every test function and data row of the object, so a file
    // written under the same name, such as flat.png, replaces the one from the row before.
    QTemporaryDir m_dir;
};

void TestCustomMask::loadsAtTheMasksSize_data()
{
    QTest::addColumn<int>("width"); // of the mask; the file is 64 x 16
    QTest::addColumn<uint32_t>("layout");
    QTest::addColumn<QString>("file");
    // The mask height is width / 4 in the test, so these rows ask for 64 x 16, 32 x 8 and 128 x 32
    // masks, each with the file's 4 : 1 shape.
    QTest::newRow("same size") << 64 << uint32_t(HVP_LAYOUT_MASK8) << "ramp.png";
    QTest::newRow("half size, 16-bit mask") << 32 << uint32_t(HVP_LAYOUT_MASK16) << "ramp.png";
    QTest::newRow("twice the size") << 128 << uint32_t(HVP_LAYOUT_MASK8) << "ramp.png";
    QTest::newRow("colour JPEG") << 64 << uint32_t(HVP_LAYOUT_MASK8) << "ramp.jpg";
    QTest::newRow("TIFF") << 64 << uint32_t(HVP_LAYOUT_MASK8) << "ramp.tif";
}

void TestCustomMask::loadsAtTheMasksSize()
{
    QFETCH(int, width);
    QFETCH(uint32_t, layout);
    QFETCH(QString, file);
    // The extension chooses the format QImage::save writes; the JPEG is made from an RGB32 image,
    // the other files from an 8-bit grey one.
    const QString path = writeRamp(m_dir, qPrintable(file), 64, 16,
                                   file.endsWith("jpg") ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    QVERIFY(!path.isEmpty());
    TestImage mask(layout, width, width / 4);
    // The output starts empty; after a successful load it must carry the template's layout and
    // width, as the next checks require.
    TestImage out = TestImage::empty();
    QCOMPARE(hvCustomMaskLoad(nullptr, mask.get(), out.get(), qPrintable(path), 0), 1);
    QCOMPARE(out.get()->type, layout);
    QCOMPARE(out.width(), width);
    // JPEG compression moves levels further than the lossless formats, so it gets the wider
    // tolerance.
    const float tolerance = file.endsWith("jpg") ? 0.03f : 0.02f;
    // For width 32, x = 0 maps to file position 0.5, giving 0.5 / 63 ≈ 0.008; for width 128, x = 0
    // maps to −0.25, which is clamped to 0.
    for (int x = 0; x < width; ++x) {
        // The ramp's value at this pixel's centre, in file pixels.
        const float expected = std::clamp(((x + 0.5f) * 64.0f / width - 0.5f) / 63.0f, 0.0f, 1.0f);
        // Row width / 8 is the middle row of the width / 4 tall mask; the extra 0.5 / width allows
        // for resampling between file and mask pixels.
        QVERIFY2(std::fabs(out.level(x, width / 8, 0) - expected) < tolerance + 0.5f / width,
                 qPrintable(QString("x %1: %2 for %3").arg(x).arg(out.level(x, width / 8, 0)).arg(expected)));
    }
}

void TestCustomMask::alphaIsTheMask()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    // The pixels are white but only a quarter opaque, so the expected level is 64 / 255 and not 1:
    // the mask comes from the alpha channel.
    image.fill(qRgba(255, 255, 255, 64));
    const QString path = m_dir.filePath("alpha.png");
    QVERIFY(image.save(path));
    TestImage mask(HVP_LAYOUT_MASK8, 8, 8);
    TestImage out = TestImage::empty();
    QCOMPARE(hvCustomMaskLoad(nullptr, mask.get(), out.get(), qPrintable(path), 0), 1);
    // An exact comparison holds because an 8-bit mask can store 64 / 255 without rounding.
    QCOMPARE(out.level(4, 4, 0), 64 / 255.0f);
}

void TestCustomMask::typesInvertAndMultiply_data()
{
    QTest::addColumn<int>("type");
    // Type bit 1 inverts the file (1 − 0.8 = 0.2) and bit 2 multiplies by the template (0.8 · 0.5
    // = 0.4). Type 3 expects 0.1 = 0.2 · 0.5, so inversion comes before multiplication; inverting
    // after would give 0.6.
    QTest::addColumn<float>("expected"); // file 0.8 (204), mask 0.5
    QTest::newRow("as loaded") << 0 << 0.8f;
    QTest::newRow("inverted") << 1 << 0.2f;
    QTest::newRow("multiplied") << 2 << 0.4f;
    QTest::newRow("inverted and multiplied") << 3 << 0.1f;
}

void TestCustomMask::typesInvertAndMultiply()
{
    QFETCH(int, type);
    QFETCH(float, expected);
    QImage image(6, 6, QImage::Format_Grayscale8);
    // 204 / 255 is exactly 0.8.
    image.fill(qRgb(204, 204, 204));
    const QString path = m_dir.filePath("flat.png");
    QVERIFY(image.save(path));
    TestImage mask(HVP_LAYOUT_MASK16, 6, 6);
    TestImage out = TestImage::empty();
    // The template's 0.5 only matters to the multiplying types 2 and 3.
    mask.fillLevels(0.5f);
    QCOMPARE(hvCustomMaskLoad(nullptr, mask.get(), out.get(), qPrintable(path), type), 1);
    QVERIFY(std::fabs(out.level(3, 3, 0) - expected) < 0.002f);
}

void TestCustomMask::previewGetsItsPart()
{
    // The file stands for the whole image; a half-size region from x 64 on shows the ramp's right half.
    const QString path = writeRamp(m_dir, "wide.png", 128, 32, QImage::Format_Grayscale8);
    // The region is a half-size view from column 64, so its pixel x stands for whole-image columns
    // 64 + 2x and 65 + 2x.
    TestImage whole(HVP_LAYOUT_MASK8, 128, 32), region(HVP_LAYOUT_MASK8, 32, 16);
    TestImage out = TestImage::empty();
    region.placeIn(whole, 2, 64, 0);
    QCOMPARE(hvCustomMaskLoad(nullptr, region.get(), out.get(), qPrintable(path), 0), 1);
    for (int x = 0; x < 32; ++x) {
        // The mean of those two ramp columns is (64 + 2x + 0.5) / 127; at x = 0 this is 64.5 / 127
        // ≈ 0.508.
        const float expected = (64 + 2 * x + 0.5f) / 127.0f;
        QVERIFY2(std::fabs(out.level(x, 8, 0) - expected) < 0.015f, qPrintable(QString("x %1: %2").arg(x).arg(out.level(x, 8, 0))));
    }
}

void TestCustomMask::replacesItsOwnTemplate()
{
    // As the custom aperture does: the record is both the template and the output.
    const QString path = writeRamp(m_dir, "shape.png", 20, 20, QImage::Format_Grayscale8);
    TestImage aperture(HVP_LAYOUT_MASK8, 10, 10);
    aperture.fillLevels(1.0f);
    // Type 2 multiplies by the template's ones, so the result is the loaded ramp itself; the same
    // record being template and output must still leave the width at 10.
    QCOMPARE(hvCustomMaskLoad(nullptr, aperture.get(), aperture.get(), qPrintable(path), 2), 1);
    QCOMPARE(aperture.width(), 10);
    // The 20-pixel ramp shrunk to 10 columns puts column 0 near 0 and column 9 near 1.
    QVERIFY(aperture.level(0, 5, 0) < 0.05f);
    QVERIFY(aperture.level(9, 5, 0) > 0.95f);
}

void TestCustomMask::badFilesAndArguments()
{
    QFile junk(m_dir.filePath("junk.png"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The bytes begin like a PNG header, but no image data follows, so the file cannot be decoded.
    junk.write("\x89PNG\r\n\x1a\n this is not a PNG after all");
    junk.close();
    TestImage mask(HVP_LAYOUT_MASK8, 8, 8);
    TestImage out = TestImage::empty();
    struct Case {
        const char *name;
        QByteArray path;
        int type;
        int32_t code;
        const char *text;
    } cases[] = {
        {"missing file", m_dir.filePath("none.png").toLocal8Bit(), 0, 4, "none.png"},
        {"damaged file", junk.fileName().toLocal8Bit(), 0, 4, "hvCustomMaskLoad: "},
        {"empty path", QByteArray(), 0, 2, "no mask file named"},
        {"unknown type", junk.fileName().toLocal8Bit(), 4, 2, "unknown mask type 4"},
    };
    for (const Case &c : cases) {
        QCOMPARE(hvCustomMaskLoad(nullptr, mask.get(), out.get(), c.path.constData(), c.type), c.code);
        QVERIFY2(QByteArray(getErrMsg()).contains(c.text), qPrintable(QString("%1: %2").arg(c.name, getErrMsg())));
        // After every failing call the shared output must still be empty.
        QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
    }
    // A null path is refused with code 2, the same as an empty one.
    QCOMPARE(hvCustomMaskLoad(nullptr, mask.get(), out.get(), nullptr, 0), 2);
}

QTEST_APPLESS_MAIN(TestCustomMask)
#include "test_effects_b_custommask.moc"
