// Region copies: area averaging at any decimation, region block, precision and copies back.

#include <QtTest>

#include <cmath>

#include "TestImage.h"
#include "hviglint10.h"

namespace {
// A pattern with structure at every scale: fine checks, ramps and per-plane offsets.
int pattern(int x, int y, int plane, int max)
{
    // Neighbouring pixels alternate between 0 and max, which is the finest detail a block average
    // has to smooth.
    const int check = ((x + y) & 1) ? max : 0;
    // Each plane is shifted by 50, so mixing up planes shows in the result.
    const int ramp = (x * 7 + y * 3 + plane * 50) % (max + 1);
    // Averaging the check and the ramp keeps the value within 0..max. For example, with max 255 at
    // (1, 0) on plane 0: (255 + 7) / 2 = 131.
    return (check + ramp) / 2;
}

// The expected sample: the plain average of the block, rescaled to the destination's range.
int expectedAverage(const TestImage &src, int plane, int x0, int y0, int dec, int srcMax, int dstMax)
{
    double sum = 0;
    for (int y = y0; y < y0 + dec; ++y)
        for (int x = x0; x < x0 + dec; ++x)
            sum += src.at(x, y, plane);
    // Takes the mean of the dec x dec block at (x0, y0), rescales it by dstMax / srcMax, and
    // rounds with halves away from zero. For example, a 2x2 checker of 0, 255, 255, 0 gives 127.5,
    // which rounds to 128.
    return int(std::lround(sum / (dec * dec) * dstMax / srcMax));
}

// The region block {decimation, x, y, width, height} and parent of a copy.
void checkPlacement(const TestImage &copy, const HVPImage *parent, const QVector<uint32_t> &block)
{
    // The copy's parent and its region are checked field by field. block[0] is the decimation,
    // followed by x, y, width and height.
    QCOMPARE(copy->parent, parent);
    QCOMPARE(uint32_t(copy->decimation), block[0]);
    QCOMPARE(copy->roiX, block[1]);
    QCOMPARE(copy->roiY, block[2]);
    QCOMPARE(copy->roiWidth, block[3]);
    QCOMPARE(copy->roiHeight, block[4]);
}
} // namespace

class RegionCopyTest : public QObject
{
    Q_OBJECT

private slots:
    void averagesEachBlock_data();
    void averagesEachBlock();
    void fineCheckerboardBecomesGreyNotAliased();
    void regionBlockAndParentDescribeTheCopy();
    void copyOfACopyIsPlacedInTheWholeImage();
    void copiesBackIntoCallerPlanesInTheirPrecision_data();
    void copiesBackIntoCallerPlanesInTheirPrecision();
    void copyOntoItselfReadsBeforeWriting();
    void refusesBadRegions_data();
    void refusesBadRegions();
};

void RegionCopyTest::averagesEachBlock_data()
{
    QTest::addColumn<int>("sourceLayout");
    QTest::addColumn<int>("decimation");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("8-bit whole, 1") << int(HVP_LAYOUT_RGB8) << 1 << 0 << 0 << 41 << 23;
    QTest::newRow("8-bit inner region, 1") << int(HVP_LAYOUT_RGB8) << 1 << 5 << 3 << 17 << 9;
    QTest::newRow("8-bit region, 2") << int(HVP_LAYOUT_RGB8) << 2 << 1 << 2 << 30 << 20;
    // 35 / 3 and 22 / 3 leave remainders, so the last partial blocks must be dropped. The region
    // also starts at an odd offset.
    QTest::newRow("8-bit region, 3, ragged edge") << int(HVP_LAYOUT_RGB8) << 3 << 4 << 1 << 35 << 22;
    QTest::newRow("8-bit whole, 7") << int(HVP_LAYOUT_RGB8) << 7 << 0 << 0 << 41 << 23;
    QTest::newRow("16-bit region, 4") << int(HVP_LAYOUT_RGB16) << 4 << 3 << 2 << 37 << 21;
    QTest::newRow("mask 8, 5") << int(HVP_LAYOUT_MASK8) << 5 << 0 << 0 << 41 << 23;
    QTest::newRow("mask 16, 2") << int(HVP_LAYOUT_MASK16) << 2 << 1 << 1 << 40 << 22;
}

void RegionCopyTest::averagesEachBlock()
{
    QFETCH(int, sourceLayout);
    QFETCH(int, decimation);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, width);
    QFETCH(int, height);
    // 16-bit layouts run from 0 to 32767, not 0 to 65535.
    const int max = (sourceLayout & HVP_LAYOUT_16BIT_FLAG) ? 32767 : 255;
    TestImage source(uint32_t(sourceLayout), 41, 23, [max](int px, int py, int p) { return pattern(px, py, p, max); });
    TestImage copy = TestImage::empty();
    // The copy is made from a pattern-filled 41x23 source into an empty record.
    const int32_t region[5] = {decimation, x, y, width, height};
    QCOMPARE(hvHVPImageROIcopy(source.get(), region, copy.get()), 1);
    // Whole blocks only: the copy never reaches past the region.
    QCOMPARE(int(copy->width), width / decimation);
    // For example, the ragged row gives 35 / 3 = 11 columns and 22 / 3 = 7 rows.
    QCOMPARE(int(copy->height), height / decimation);
    // A region copy keeps the source's layout and precision.
    QCOMPARE(copy->type, uint32_t(sourceLayout));
    for (int p = 0; p < copy->channels; ++p)
        for (int oy = 0; oy < int(copy->height); ++oy)
            for (int ox = 0; ox < int(copy->width); ++ox) {
                // Block (ox, oy) starts at x + ox * decimation in the source, because region
                // coordinates are in source pixels.
                const int want = expectedAverage(source, p, x + ox * decimation, y + oy * decimation, decimation, max, max);
                // One level of tolerance covers rounding differences from the engine's arithmetic.
                QVERIFY2(std::abs(copy.at(ox, oy, p) - want) <= 1,
                         qPrintable(QString("plane %1 at %2,%3: %4, expected %5").arg(p).arg(ox).arg(oy)
                                        .arg(copy.at(ox, oy, p)).arg(want)));
            }
}

void RegionCopyTest::fineCheckerboardBecomesGreyNotAliased()
{
    // Every 2x2 block of this checkerboard holds two 0s and two 255s. The mean is 127.5, so every
    // output pixel must be 128. Picking single samples instead would give 0 or 255.
    TestImage source(HVP_LAYOUT_RGB8, 64, 64, [](int x, int y, int) { return ((x + y) & 1) ? 255 : 0; });
    TestImage copy = TestImage::empty();
    const int32_t region[5] = {2, 0, 0, 64, 64};
    QCOMPARE(hvHVPImageROIcopy(source.get(), region, copy.get()), 1);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            QCOMPARE(copy.at(x, y, 1), 128);
}

void RegionCopyTest::regionBlockAndParentDescribeTheCopy()
{
    TestImage source(HVP_LAYOUT_RGB8, 100, 80);
    TestImage copy = TestImage::empty();
    // 61 and 44 are not multiples of 3, so the copy is 20x14. The placement still records the
    // region exactly as it was requested.
    const int32_t region[5] = {3, 10, 20, 61, 44};
    QCOMPARE(hvHVPImageROIcopy(source.get(), region, copy.get()), 1);
    checkPlacement(copy, source.get(), {3, 10, 20, 61, 44});
    // A copy into an empty record makes engine-owned planes.
    QCOMPARE(copy->ownership, int(HVP_OWNER_ENGINE));
    // Copying again into the same record reuses or replaces its planes without leaking.
    const int32_t other[5] = {1, 0, 0, 100, 80};
    // A second copy into the same record, at a different size and decimation, must replace the
    // placement as well as the planes.
    QCOMPARE(hvHVPImageROIcopy(source.get(), other, copy.get()), 1);
    QCOMPARE(copy->width, 100u);
    QCOMPARE(copy->decimation, 1);
}

void RegionCopyTest::copyOfACopyIsPlacedInTheWholeImage()
{
    TestImage whole(HVP_LAYOUT_MASK8, 120, 90, [](int x, int y, int) { return (x + y) % 256; });
    TestImage first = TestImage::empty();
    TestImage second = TestImage::empty();
    // The outer copy halves a region starting at (20, 10) of the whole image.
    const int32_t outer[5] = {2, 20, 10, 80, 60};
    // The inner region is in first's pixels, so each of its units spans 2 pixels of the whole
    // image.
    const int32_t inner[5] = {3, 4, 6, 30, 21};
    QCOMPARE(hvHVPImageROIcopy(whole.get(), outer, first.get()), 1);
    QCOMPARE(hvHVPImageROIcopy(first.get(), inner, second.get()), 1);
    // Placements compose. The decimation is 2 * 3 = 6, x is 20 + 4 * 2 = 28, y is 10 + 6 * 2 = 22,
    // the width is 30 * 2 = 60 and the height is 21 * 2 = 42. The parent is the whole image, not
    // first.
    checkPlacement(second, whole.get(), {6, 28, 22, 60, 42});
}

void RegionCopyTest::copiesBackIntoCallerPlanesInTheirPrecision_data()
{
    QTest::addColumn<int>("sourceLayout");
    QTest::addColumn<int>("destinationLayout");
    QTest::newRow("8 into 8") << int(HVP_LAYOUT_RGB8) << int(HVP_LAYOUT_RGB8);
    QTest::newRow("8 into 16") << int(HVP_LAYOUT_RGB8) << int(HVP_LAYOUT_RGB16);
    QTest::newRow("16 into 8") << int(HVP_LAYOUT_RGB16) << int(HVP_LAYOUT_RGB8);
    QTest::newRow("16 into 16") << int(HVP_LAYOUT_RGB16) << int(HVP_LAYOUT_RGB16);
}

// A region copy into caller planes keeps the caller's layout, rescaling to that layout's precision
// rather than reallocating.
void RegionCopyTest::copiesBackIntoCallerPlanesInTheirPrecision()
{
    QFETCH(int, sourceLayout);
    QFETCH(int, destinationLayout);
    const int srcMax = (sourceLayout & HVP_LAYOUT_16BIT_FLAG) ? 32767 : 255;
    const int dstMax = (destinationLayout & HVP_LAYOUT_16BIT_FLAG) ? 32767 : 255;
    // As the editor does on OK: the full-size output, engine-owned, into the hand-off planes.
    TestImage planes(uint32_t(destinationLayout), 33, 17, [](int, int, int) { return 9; });
    // The source holds pattern values scaled to its own range.
    TestImage work(uint32_t(sourceLayout), 33, 17, [srcMax](int x, int y, int p) { return pattern(x, y, p, srcMax); });
    TestImage output = TestImage::empty();
    const int32_t whole[5] = {1, 0, 0, 33, 17};
    // The first copy, into an empty record, yields engine-owned planes at the source's precision.
    QCOMPARE(hvHVPImageROIcopy(work.get(), whole, output.get()), 1);
    // The second copy writes into the caller's 33x17 planes, which were prefilled with 9 so that
    // any pixel left unwritten shows.
    QCOMPARE(hvHVPImageROIcopy(output.get(), whole, planes.get()), 1);
    QCOMPARE(planes->ownership, int(HVP_OWNER_CALLER));
    QCOMPARE(planes->type, uint32_t(destinationLayout));
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 33; ++x) {
                // Rescaling rounds to nearest. For example, 255 into 16-bit gives 32767, and
                // 16-bit 128 into 8-bit gives 128 * 255 / 32767 = 0.996, which rounds to 1.
                const int want = int(std::lround(double(work.at(x, y, p)) * dstMax / srcMax));
                // A tolerance of 0 means the copy back must be exact.
                QVERIFY(std::abs(planes.at(x, y, p) - want) <= 0);
            }
    // The hand-off record still describes itself as a whole image, not as part of the output.
    QCOMPARE(planes->parent, planes.get());
    // Copying into caller planes leaves the destination's placement untouched: its parent,
    // decimation and region width stay its own.
    QCOMPARE(planes->decimation, 1);
    QCOMPARE(planes->roiWidth, 33u);
}

void RegionCopyTest::copyOntoItselfReadsBeforeWriting()
{
    TestImage image = TestImage::empty();
    // Values depend only on x, so a 2x2 block averages two distinct columns.
    TestImage source(HVP_LAYOUT_MASK8, 40, 40, [](int x, int, int) { return x * 6; });
    const int32_t whole[5] = {1, 0, 0, 40, 40};
    QCOMPARE(hvHVPImageROIcopy(source.get(), whole, image.get()), 1);
    const int32_t half[5] = {2, 0, 0, 40, 40};
    // Source and destination are the same record, and the result is half its size.
    QCOMPARE(hvHVPImageROIcopy(image.get(), half, image.get()), 1);
    QCOMPARE(image->width, 20u);
    // The expected value is the mean of columns 2x and 2x + 1, with halves rounded up. For
    // example, x = 3 gives (36 + 42 + 1) / 2 = 39. These values hold only if every sample is read
    // before the record gets its 20x20 planes.
    for (int x = 0; x < 20; ++x)
        QCOMPARE(image.at(x, 7), (2 * x * 6 + (2 * x + 1) * 6 + 1) / 2);
}

void RegionCopyTest::refusesBadRegions_data()
{
    QTest::addColumn<QVector<int>>("region");
    QTest::addColumn<int>("destinationLayout"); // 0: an empty record
    QTest::addColumn<QString>("message");
    // The source is 40x20. The first row reaches x = 30 + 11 = 41, one column past the source's
    // right edge.
    QTest::newRow("past the right edge") << QVector<int>{1, 30, 0, 11, 10} << 0 << "not inside";
    QTest::newRow("negative left") << QVector<int>{1, -1, 0, 10, 10} << 0 << "not inside";
    QTest::newRow("zero height") << QVector<int>{1, 0, 0, 10, 0} << 0 << "not inside";
    QTest::newRow("decimation 0") << QVector<int>{0, 0, 0, 10, 10} << 0 << "decimation";
    // A decimation of 8 with a width of 7 does not fill a single whole block.
    QTest::newRow("smaller than a block") << QVector<int>{8, 0, 0, 7, 20} << 0 << "smaller than one";
    // Caller RGB8 planes of 40x20 are rejected because decimation 2 needs 20x10.
    QTest::newRow("caller planes of another size") << QVector<int>{2, 0, 0, 40, 20} << int(HVP_LAYOUT_RGB8) << "needs";
    // The source's three colour planes cannot go into a one-plane mask.
    QTest::newRow("colour into a mask") << QVector<int>{1, 0, 0, 40, 20} << int(HVP_LAYOUT_MASK8) << "planes";
}

void RegionCopyTest::refusesBadRegions()
{
    QFETCH(QVector<int>, region);
    QFETCH(int, destinationLayout);
    QFETCH(QString, message);
    TestImage source(HVP_LAYOUT_RGB8, 40, 20);
    // A layout of 0 gives an empty record. Otherwise the destination gets caller planes of that
    // layout at 40x20.
    TestImage destination = destinationLayout ? TestImage(uint32_t(destinationLayout), 40, 20) : TestImage::empty();
    const int32_t code = hvHVPImageROIcopy(source.get(), region.constData(), destination.get());
    // Refusals return neither 1 nor 0, and the message names the failed check.
    QVERIFY(code != 1 && code != 0);
    QVERIFY2(QString::fromLatin1(getErrMsg()).contains(message), getErrMsg());
    // Only an empty destination is checked: a refusal must not give it planes.
    if (!destinationLayout)
        QVERIFY(!destination->plane0);
}

QTEST_GUILESS_MAIN(RegionCopyTest)
#include "RegionCopyTest.moc"
