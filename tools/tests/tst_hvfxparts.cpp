// hvfx's command line and its records: what it hands the plug-in and what it writes back.
#include <QtTest>

#include <cstring>

#include "HvfxError.h"
#include "HvfxOptions.h"
#include "HvfxPlanarImage.h"

namespace {

// Builds an interleaved test image, writing the listed samples in order. 16-bit values are copied
// two bytes each in host byte order.
HvRasterImage raster(int width, int height, int channels, int bits, const std::vector<uint16_t> &samples)
{
    HvRasterImage image;
    image.allocate(width, height, channels, bits);
    for (size_t i = 0; i < samples.size(); ++i) {
        if (bits == 8)
            image.samples()[i] = uint8_t(samples[i]);
        else
            std::memcpy(image.samples().data() + 2 * i, &samples[i], 2);
    }
    return image;
}

// Reads one sample of a planar record: plane 0, 1 or 2 picks the plane pointer, and rows are
// stride bytes apart. 16-bit samples are read as signed, so a negative value written by a test
// comes back as written.
int recordSample(const HVPImage &record, int plane, int x, int y)
{
    const uint8_t *start = plane == 0 ? record.plane0 : plane == 1 ? record.plane1 : record.plane2;
    const uint8_t *row = start + size_t(y) * record.stride;
    if (!(record.type & HVP_LAYOUT_16BIT_FLAG))
        return row[x];
    int16_t value;
    std::memcpy(&value, row + 2 * x, 2);
    return value;
}

// index counts samples, not bytes, through the interleaved data.
int fileSample(const HvRasterImage &image, int index)
{
    if (image.bitsPerSample() == 8)
        return image.samples()[index];
    uint16_t value;
    std::memcpy(&value, image.samples().data() + 2 * index, 2);
    return value;
}

} // namespace

class HvfxPartsTest : public QObject
{
    Q_OBJECT

private slots:
    void parsesCommandLine();
    void refusesCommandLine_data();
    void refusesCommandLine();
    void colourRecordIsAWholeImage();
    void sixteenBitSamplesScaleToRecordRange_data();
    void sixteenBitSamplesScaleToRecordRange();
    void greyFileFillsThreePlanes();
    void maskTakesGreyOrLuma();
    void filledMask();
    void recordBackToFile_data();
    void recordBackToFile();
    void alphaRejoinsOnlyAtTheSameSize();
    void outOfRangeRecordSamplesAreHeld();
    void invalidOutputIsRefused_data();
    void invalidOutputIsRefused();
};

void HvfxPartsTest::parsesCommandLine()
{
    // Options, settings and positional arguments are mixed here to show that order does not
    // matter. Positionals are taken as input, output and effect in turn.
    const HvfxOptions options = HvfxOptions::parse({"in.png", "--repeat", "5", "out.tif", "--mask", "m.png",
                                                    "StarFilter", "nop=6", "--depth", "16", "angle=-12.5",
                                                    "--second", "b.png", "--custom-mask", "c.png"});
    QCOMPARE(options.input, QStringLiteral("in.png"));
    QCOMPARE(options.output, QStringLiteral("out.tif"));
    // The effect name is lowered, so "StarFilter" is matched as "starfilter".
    QCOMPARE(options.effect, QStringLiteral("starfilter"));
    QCOMPARE(options.parameters.size(), 2);
    // Settings keep their command-line order and become floats: "nop=6" becomes 6.0f.
    QCOMPARE(options.parameters[0], qMakePair(QStringLiteral("nop"), 6.0f));
    QCOMPARE(options.parameters[1], qMakePair(QStringLiteral("angle"), -12.5f));
    QCOMPARE(options.mask, QStringLiteral("m.png"));
    QCOMPARE(options.second, QStringLiteral("b.png"));
    QCOMPARE(options.customMask, QStringLiteral("c.png"));
    QCOMPARE(options.depth, 16);
    QCOMPARE(options.repeat, 5);
}

void HvfxPartsTest::refusesCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Each row pairs the arguments with a piece of the expected message. "a", "b", "c" fill the
    // three positionals, so only the later argument is at fault.
    QTest::newRow("nothing") << QStringList{} << "IN, OUT and EFFECT are needed";
    QTest::newRow("no effect") << QStringList{"in.png", "out.png"} << "IN, OUT and EFFECT are needed";
    QTest::newRow("setting without value") << QStringList{"a", "b", "c", "nop"} << "\"nop\" is not a parameter setting";
    QTest::newRow("setting not a number") << QStringList{"a", "b", "c", "nop=six"} << "\"nop=six\" is not";
    QTest::newRow("setting without key") << QStringList{"a", "b", "c", "=3"} << "\"=3\" is not";
    QTest::newRow("depth 12") << QStringList{"a", "b", "c", "--depth", "12"} << "--depth takes 8 or 16";
    // A count of 0 is refused the same way as text.
    QTest::newRow("repeat 0") << QStringList{"a", "b", "c", "--repeat", "0"} << "--repeat takes a count";
    QTest::newRow("repeat text") << QStringList{"a", "b", "c", "--repeat", "x"} << "--repeat takes a count";
    QTest::newRow("mask without file") << QStringList{"a", "b", "c", "--mask"} << "--mask needs a value";
    QTest::newRow("unknown option") << QStringList{"a", "b", "c", "--fast"} << "Unknown option --fast";
}

void HvfxPartsTest::refusesCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    try {
        HvfxOptions::parse(arguments);
        QFAIL("accepted");
    } catch (const HvfxError &error) {
        // Every refusal carries the Usage exit code and includes the usage text.
        QCOMPARE(error.exitCode(), int(HvfxError::Usage));
        QVERIFY2(QString::fromStdString(error.what()).contains(message), error.what());
        QVERIFY(QString::fromStdString(error.what()).contains(QStringLiteral("usage: hvfx")));
    }
}

void HvfxPartsTest::colourRecordIsAWholeImage()
{
    const HvRasterImage file = raster(3, 2, 3, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    const auto image = HvfxPlanarImage::colourOf(file, 8);
    const HVPImage &record = *image->record();

    QCOMPARE(record.type, uint32_t(HVP_LAYOUT_RGB8));
    QCOMPARE(record.channels, 3);
    QCOMPARE(record.width, 3u);
    QCOMPARE(record.height, 2u);
    // Stride is a row length in bytes and may be padded, so only its lower bound is checked.
    QVERIFY(record.stride >= 3);
    // A whole image is its own parent, with a region of interest covering all of it at decimation
    // 1.
    QCOMPARE(record.parent, image->record());
    QCOMPARE(record.decimation, 1);
    QCOMPARE(record.roiX, 0u);
    QCOMPARE(record.roiY, 0u);
    QCOMPARE(record.roiWidth, 3u);
    QCOMPARE(record.roiHeight, 2u);
    QCOMPARE(record.ownership, int(HVP_OWNER_CALLER));
    QVERIFY(record.reserved == nullptr);
    // Pixel (2, 1) is 16, 17, 18.
    QCOMPARE(recordSample(record, 0, 2, 1), 16);
    QCOMPARE(recordSample(record, 1, 2, 1), 17);
    QCOMPARE(recordSample(record, 2, 2, 1), 18);
    // Pixel (0, 0) is 1, 2, 3, so its third plane holds 3.
    QCOMPARE(recordSample(record, 2, 0, 0), 3);
}

void HvfxPartsTest::sixteenBitSamplesScaleToRecordRange_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("recorded");
    QTest::newRow("16-bit black") << 16 << 0 << 0;
    // Records hold 0 to 32767: 65535 becomes 32767, 32768 becomes 16384 and 2 becomes 1.
    QTest::newRow("16-bit white") << 16 << 65535 << 32767;
    QTest::newRow("16-bit middle") << 16 << 32768 << 16384;
    QTest::newRow("16-bit lowest step") << 16 << 2 << 1;
    QTest::newRow("8-bit white") << 8 << 255 << 32767;
    // An 8-bit input forced to 16 bits is spread over the same range: 255 gives 32767, and 128
    // gives 16448, which is about 128 × 32767 / 255.
    QTest::newRow("8-bit middle") << 8 << 128 << 16448;
}

void HvfxPartsTest::sixteenBitSamplesScaleToRecordRange()
{
    QFETCH(int, bits);
    QFETCH(int, sample);
    QFETCH(int, recorded);
    // Only the first plane's sample varies; the other two are 0.
    const auto image = HvfxPlanarImage::colourOf(raster(1, 1, 3, bits, {uint16_t(sample), 0, 0}), 16);
    QCOMPARE(image->record()->type, uint32_t(HVP_LAYOUT_RGB16));
    QCOMPARE(recordSample(*image->record(), 0, 0, 0), recorded);
}

void HvfxPartsTest::greyFileFillsThreePlanes()
{
    // A two-channel file is grey plus alpha. The grey samples 40 and 90 fill all three planes, and
    // the alpha values 255 and 0 are dropped.
    const auto image = HvfxPlanarImage::colourOf(raster(2, 1, 2, 8, {40, 255, 90, 0}), 8);
    for (int plane = 0; plane < 3; ++plane) {
        QCOMPARE(recordSample(*image->record(), plane, 0, 0), 40);
        QCOMPARE(recordSample(*image->record(), plane, 1, 0), 90);
    }
}

void HvfxPartsTest::maskTakesGreyOrLuma()
{
    // A colour mask is reduced to luma. Pure red 255, 0, 0 gives 76, about 0.299 × 255, and an
    // even grey 10, 10, 10 stays 10.
    const auto fromColour = HvfxPlanarImage::maskOf(raster(2, 1, 3, 8, {255, 0, 0, 10, 10, 10}));
    QCOMPARE(fromColour->record()->type, uint32_t(HVP_LAYOUT_MASK8));
    QCOMPARE(fromColour->record()->channels, 1);
    QCOMPARE(recordSample(*fromColour->record(), 0, 0, 0), 76);
    QCOMPARE(recordSample(*fromColour->record(), 0, 1, 0), 10);

    // A 16-bit grey mask is scaled to 8 bits: 65535 becomes 255, and 32896, which is 128 × 257,
    // becomes 128.
    const auto fromGrey16 = HvfxPlanarImage::maskOf(raster(2, 1, 1, 16, {65535, 32896}));
    QCOMPARE(fromGrey16->record()->type, uint32_t(HVP_LAYOUT_MASK8));
    QCOMPARE(recordSample(*fromGrey16->record(), 0, 0, 0), 255);
    QCOMPARE(recordSample(*fromGrey16->record(), 0, 1, 0), 128);
}

void HvfxPartsTest::filledMask()
{
    const auto mask = HvfxPlanarImage::filledMask(5, 4, 255);
    QCOMPARE(mask->record()->type, uint32_t(HVP_LAYOUT_MASK8));
    QCOMPARE(mask->record()->width, 5u);
    QCOMPARE(mask->record()->height, 4u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            QCOMPARE(recordSample(*mask->record(), 0, x, y), 255);
}

void HvfxPartsTest::recordBackToFile_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("tolerance");
    // 8-bit samples must come back exactly.
    QTest::newRow("8-bit") << 8 << 0;
    // 16-bit records hold 15 bits.
    QTest::newRow("16-bit") << 16 << 1;
}

void HvfxPartsTest::recordBackToFile()
{
    QFETCH(int, bits);
    QFETCH(int, tolerance);
    const int top = bits == 8 ? 255 : 65535;
    // The samples cover both ends of the range, a third of it, the lowest and highest steps and an
    // ordinary value.
    const std::vector<uint16_t> samples = {0, uint16_t(top), uint16_t(top / 3), 1, uint16_t(top - 1), 77};
    const HvRasterImage file = raster(2, 1, 3, bits, samples);
    const auto image = HvfxPlanarImage::colourOf(file, bits);

    // With nullptr as the source, no alpha is rejoined.
    const HvRasterImage back = HvfxPlanarImage::toRaster(*image->record(), bits, nullptr);
    QCOMPARE(back.width(), 2);
    QCOMPARE(back.height(), 1);
    QCOMPARE(back.channels(), 3);
    QCOMPARE(back.bitsPerSample(), bits);
    for (size_t i = 0; i < samples.size(); ++i)
        QVERIFY2(qAbs(fileSample(back, int(i)) - int(samples[i])) <= tolerance, qPrintable(QString::number(i)));

    // A one-plane record is written grey.
    const auto mask = HvfxPlanarImage::filledMask(2, 1, 255);
    const HvRasterImage grey = HvfxPlanarImage::toRaster(*mask->record(), bits, nullptr);
    QCOMPARE(grey.channels(), 1);
    // The mask's 255 samples come back as the top of the requested depth, which is 65535 at 16
    // bits.
    QCOMPARE(fileSample(grey, 1), top);
}

void HvfxPartsTest::alphaRejoinsOnlyAtTheSameSize()
{
    const HvRasterImage withAlpha = raster(2, 1, 4, 8, {1, 2, 3, 200, 4, 5, 6, 100});
    // The record is built at 16 bits but read back at 8, so the alpha rejoin does not depend on
    // matching depths.
    const auto image = HvfxPlanarImage::colourOf(withAlpha, 16);

    const HvRasterImage back = HvfxPlanarImage::toRaster(*image->record(), 8, &withAlpha);
    QCOMPARE(back.channels(), 4);
    // Alpha 200 and 100 come from the source file at samples 3 and 7. Sample 4 is the second
    // pixel's first colour.
    QCOMPARE(fileSample(back, 3), 200);
    QCOMPARE(fileSample(back, 7), 100);
    QCOMPARE(fileSample(back, 4), 4);

    const HvRasterImage other = raster(1, 1, 4, 8, {1, 2, 3, 4});
    // A 1 x 1 source does not match the 2 x 1 record, so its alpha is ignored and only three
    // channels are written.
    QCOMPARE(HvfxPlanarImage::toRaster(*image->record(), 8, &other).channels(), 3);
}

void HvfxPartsTest::outOfRangeRecordSamplesAreHeld()
{
    const auto image = HvfxPlanarImage::colourOf(raster(1, 1, 3, 16, {0, 0, 0}), 16);
    const int16_t negative = -5;
    // Writes -5 into the first sample of plane 0, below the record range.
    std::memcpy(image->record()->plane0, &negative, 2);
    const HvRasterImage back = HvfxPlanarImage::toRaster(*image->record(), 16, nullptr);
    // The negative value is held at 0 rather than wrapping to a large unsigned sample.
    QCOMPARE(fileSample(back, 0), 0);
}

void HvfxPartsTest::invalidOutputIsRefused_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("empty record") << "empty";
    QTest::newRow("unknown layout") << "layout";
    QTest::newRow("plane missing") << "plane";
    QTest::newRow("stride too short") << "stride";
}

void HvfxPartsTest::invalidOutputIsRefused()
{
    QFETCH(QString, fault);
    // Each row damages a copy of a valid 4 x 2, 16-bit record. A stride of 7 is below the 8 bytes
    // a row of four 16-bit samples takes, and 67 is not a known layout.
    const auto image = HvfxPlanarImage::colourOf(raster(4, 2, 3, 16, std::vector<uint16_t>(24, 1000)), 16);
    HVPImage record = *image->record();
    if (fault == QLatin1String("empty"))
        std::memset(&record, 0, sizeof record);
    else if (fault == QLatin1String("layout"))
        record.type = 67;
    else if (fault == QLatin1String("plane"))
        record.plane2 = nullptr;
    else
        record.stride = 7;
    try {
        HvfxPlanarImage::toRaster(record, 16, nullptr);
        QFAIL("accepted");
    } catch (const HvfxError &error) {
        // Every kind of damage is refused with the same message.
        QVERIFY2(QString::fromStdString(error.what()).contains(QStringLiteral("no valid image")), error.what());
    }
}

QTEST_GUILESS_MAIN(HvfxPartsTest)
#include "tst_hvfxparts.moc"
