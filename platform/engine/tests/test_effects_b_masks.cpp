// Masks and what uses them: vignette mask, vignette, mask adjustment, natural masks.

#include <QtTest>

#include <cmath>
#include <functional>

#include "EngineStatus.h"
#include "TestImage.h"
#include "hviglint10.h"

namespace {

using MaskMaker = std::function<int32_t(const HVPImage *mask, HVPImage *output)>;

// The largest difference between a half-size preview of a region and the full result there:
// each preview pixel against the mean of the four whole-image pixels it stands for.
double previewMismatch(const MaskMaker &make, int width, int height, int left, int top)
{
    // The whole record is only a size template; the region covers the rest of it at half size,
    // e.g. 160 x 120 from (40, 20) gives a 60 x 50 region.
    TestImage whole(HVP_LAYOUT_MASK8, width, height);
    TestImage region(HVP_LAYOUT_MASK8, (width - left) / 2, (height - top) / 2);
    // Region pixel (x, y) stands for whole pixels left + 2x, left + 2x + 1 and top + 2y, top + 2y
    // + 1.
    region.placeIn(whole, 2, left, top);
    TestImage full = TestImage::empty();
    TestImage preview = TestImage::empty();
    // A failed call returns 1.0, the largest mismatch levels in [0, 1] allow, so any caller's
    // threshold fails.
    if (make(whole.get(), full.get()) != 1 || make(region.get(), preview.get()) != 1)
        return 1.0;
    double worst = 0.0;
    for (int y = 0; y < region.height(); ++y)
        for (int x = 0; x < region.width(); ++x) {
            const int fx = left + 2 * x;
            const int fy = top + 2 * y;
            const double mean = (full.level(fx, fy, 0) + full.level(fx + 1, fy, 0) + full.level(fx, fy + 1, 0) +
                                 full.level(fx + 1, fy + 1, 0)) / 4.0;
            worst = std::max(worst, std::fabs(preview.level(x, y, 0) - mean));
        }
    return worst;
}

} // namespace

class TestMasks : public QObject
{
    Q_OBJECT

private slots:
    void vignetteMaskIsClearInTheMiddle_data();
    void vignetteMaskIsClearInTheMiddle();
    void vignetteMaskRoundness();
    void vignetteMaskHardEdge();
    void vignetteMaskPreviewMatches();
    void vignetteDarkensCornersNotCentre();
    void vignetteNegativeAmountLightens();
    void vignetteMaskOfOtherPrecision();
    void maskAdjustLevels_data();
    void maskAdjustLevels();
    void maskAdjustFeatherSoftensEdges();
    void maskAdjustVignetteFadesEdges();
    void naturalMaskShapes_data();
    void naturalMaskShapes();
    void naturalMaskPreviewMatches();
};

void TestMasks::vignetteMaskIsClearInTheMiddle_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint32_t>("layout");
    QTest::newRow("soft 8-bit") << 0 << uint32_t(HVP_LAYOUT_MASK8);
    QTest::newRow("straight 16-bit") << 1 << uint32_t(HVP_LAYOUT_MASK16);
}

void TestMasks::vignetteMaskIsClearInTheMiddle()
{
    QFETCH(int, type);
    QFETCH(uint32_t, layout);
    TestImage mask(layout, 120, 80);
    TestImage out = TestImage::empty();
    // Type, clear-middle size 0.5, edge softness 0.4 and roundness 0.1; the centre (60, 40) must
    // be fully white.
    QCOMPARE(hvVignetteMaskGen(nullptr, mask.get(), out.get(), type, 0.5f, 0.4f, 0.1f), 1);
    QCOMPARE(out.get()->type, layout);
    QCOMPARE(out.level(60, 40, 0), 1.0f);
    QVERIFY(out.level(0, 0, 0) < 0.05f);
    // The next loop walks x = 60 + i + i / 2, y = 40 + i, reaching (118, 79) at i = 39 near this
    // corner, and requires levels never to rise along it.
    QVERIFY(out.level(119, 79, 0) < 0.05f);
    // Falling steadily from the middle to a corner.
    for (int i = 1; i < 40; ++i)
        QVERIFY(out.level(60 + i + i / 2, 40 + i, 0) <= out.level(60 + (i - 1) + (i - 1) / 2, 40 + i - 1, 0));
    // A larger clear middle leaves more of the mask white.
    TestImage wider = TestImage::empty();
    QCOMPARE(hvVignetteMaskGen(nullptr, mask.get(), wider.get(), type, 0.8f, 0.4f, 0.1f), 1);
    // Raising the clear-middle size from 0.5 to 0.8 must raise the mean level by more than 0.1.
    QVERIFY(wider.mean(0) > out.mean(0) + 0.1);
}

void TestMasks::vignetteMaskRoundness()
{
    // On a wide image the frame-shaped ellipse reaches further sideways than up; a circle does not.
    TestImage mask(HVP_LAYOUT_MASK16, 200, 100);
    TestImage frame = TestImage::empty();
    TestImage circle = TestImage::empty();
    QCOMPARE(hvVignetteMaskGen(nullptr, mask.get(), frame.get(), 1, 0.2f, 0.6f, 0.0f), 1);
    // Roundness 0 follows the 200 x 100 frame, twice as wide as tall, so 40 pixels sideways from
    // (100, 50) is relatively nearer the centre than 40 pixels down; roundness 1 is a circle and
    // treats both alike.
    QCOMPARE(hvVignetteMaskGen(nullptr, mask.get(), circle.get(), 1, 0.2f, 0.6f, 1.0f), 1);
    const float frameSide = frame.level(100 + 40, 50, 0), frameUp = frame.level(100, 50 + 40, 0);
    const float circleSide = circle.level(100 + 40, 50, 0), circleUp = circle.level(100, 50 + 40, 0);
    QVERIFY2(frameSide > frameUp + 0.1f, qPrintable(QString("%1 %2").arg(frameSide).arg(frameUp)));
    QVERIFY(std::fabs(circleSide - circleUp) < 0.01f);
    // Squared off, the corners of a box fall later than those of the ellipse.
    TestImage box = TestImage::empty();
    // Roundness −1 squares the shape off; (30, 15) lies toward the top-left corner, where the box
    // must still be brighter.
    QCOMPARE(hvVignetteMaskGen(nullptr, mask.get(), box.get(), 1, 0.2f, 0.6f, -1.0f), 1);
    QVERIFY(box.level(30, 15, 0) > frame.level(30, 15, 0));
}

void TestMasks::vignetteMaskHardEdge()
{
    TestImage mask(HVP_LAYOUT_MASK8, 100, 100);
    TestImage out = TestImage::empty();
    QCOMPARE(hvVignetteMaskGen(nullptr, mask.get(), out.get(), 0, 0.4f, 0.0f, 1.0f), 1);
    // With softness 0 the radius is 0.4 of the 70.7-pixel half-diagonal, about 28.3 pixels; the
    // bound 2π · 28.3 · 2 ≈ 356 allows a ring two pixels wide, and more than 50 requires some
    // anti-aliasing.
    int between = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (out.level(x, y, 0) > 0.02f && out.level(x, y, 0) < 0.98f)
                ++between;
    // Only an anti-aliased ring of about one pixel around a circle of radius 0.4 * 70.7 pixels.
    QVERIFY2(between > 50 && between < 2 * 3.1416 * 28.3 * 2, qPrintable(QString::number(between)));
}

void TestMasks::vignetteMaskPreviewMatches()
{
    // A 60 x 50 preview from (40, 20) of a 160 x 120 image must stay within 0.03 of the full mask.
    const double worst = previewMismatch(
        [](const HVPImage *mask, HVPImage *out) { return hvVignetteMaskGen(nullptr, mask, out, 0, 0.3f, 0.5f, 0.1f); },
        160, 120, 40, 20);
    QVERIFY2(worst < 0.03, qPrintable(QString::number(worst)));
}

void TestMasks::vignetteDarkensCornersNotCentre()
{
    // The chain the plug-in runs: the clear-middle mask, inverted, then the vignette through it.
    TestImage photo(HVP_LAYOUT_RGB8, 90, 60), mask(HVP_LAYOUT_MASK8, 90, 60);
    TestImage clear = TestImage::empty();
    TestImage edges = TestImage::empty();
    TestImage out = TestImage::empty();
    photo.fillLevels(0.6f);
    QCOMPARE(hvVignetteMaskGen(nullptr, mask.get(), clear.get(), 0, 0.5f, 0.4f, 0.1f), 1);
    // Contrast −1 inverts the clear-middle mask, so the middle becomes black and the edges white.
    QCOMPARE(hvMaskAdjust(nullptr, clear.get(), edges.get(), 0, 0, 0, -1, 0, 0, 255), 1);
    // Amount 1 darkens where the edge mask is white: the centre stays 0.6 and the corners fall
    // near 0.
    QCOMPARE(hvVignette(nullptr, photo.get(), edges.get(), out.get(), 1.0f), 1);
    for (int p = 0; p < 3; ++p) {
        QVERIFY(std::fabs(out.level(45, 30, p) - 0.6f) < 0.005f);
        QVERIFY(out.level(0, 0, p) < 0.05f);
        QVERIFY(out.level(89, 59, p) < 0.05f);
        QVERIFY(out.level(0, 30, p) < out.level(20, 30, p));
    }
}

void TestMasks::vignetteNegativeAmountLightens()
{
    TestImage photo(HVP_LAYOUT_RGB16, 10, 4), mask(HVP_LAYOUT_MASK8, 10, 4);
    TestImage out = TestImage::empty();
    photo.fillLevels(0.2f);
    mask.fillLevels([](int x, int, int) { return x < 5 ? 0.0f : 1.0f; });
    QCOMPARE(hvVignette(nullptr, photo.get(), mask.get(), out.get(), -0.5f), 1);
    QCOMPARE(out.level(2, 2, 1), photo.level(2, 2, 1));
    // A negative amount moves towards white by |amount| · mask: 0.2 + 0.5 · 0.8 = 0.6; where the
    // mask is 0 nothing changes.
    QVERIFY(std::fabs(out.level(7, 2, 1) - 0.6f) < 1e-3f); // half way to white
    // Absurd amounts are clamped: -7 acts as -1.
    QCOMPARE(hvVignette(nullptr, photo.get(), mask.get(), out.get(), -7.0f), 1);
    // −1 takes the level to 0.2 + 1 · 0.8 = 1 exactly.
    QCOMPARE(out.level(7, 2, 0), 1.0f);
}

void TestMasks::vignetteMaskOfOtherPrecision()
{
    // A 16-bit mask on an 8-bit grey photo, and errors for a missing or ill-sized mask.
    TestImage photo(HVP_LAYOUT_MASK8, 12, 6), mask(HVP_LAYOUT_MASK16, 12, 6), small(HVP_LAYOUT_MASK8, 6, 6);
    TestImage out = TestImage::empty();
    photo.fillLevels(0.8f);
    mask.fillLevels(0.5f);
    QCOMPARE(hvVignette(nullptr, photo.get(), mask.get(), out.get(), 1.0f), 1);
    QCOMPARE(out.get()->type, uint32_t(HVP_LAYOUT_MASK8));
    // 0.8 · (1 − 0.5) = 0.4, and the output keeps the photo's 8-bit grey layout, not the mask's
    // 16-bit one.
    QVERIFY(std::fabs(out.level(3, 3, 0) - 0.4f) < 0.003f);
    TestImage none = TestImage::empty();
    // A null mask or a 6 x 6 one for the 12 x 6 photo gives code 2, and the output stays empty
    // through both.
    QCOMPARE(hvVignette(nullptr, photo.get(), nullptr, none.get(), 1.0f), 2);
    QVERIFY(QByteArray(getErrMsg()).contains("no mask"));
    QCOMPARE(hvVignette(nullptr, photo.get(), small.get(), none.get(), 1.0f), 2);
    QVERIFY(QByteArray(getErrMsg()).contains("6x6"));
    QCOMPARE(none.get()->ownership, int32_t(HVP_OWNER_EMPTY));
}

void TestMasks::maskAdjustLevels_data()
{
    QTest::addColumn<QVector<float>>("args"); // contrast, brightness, clip low, clip high
    QTest::addColumn<QVector<float>>("in");
    QTest::addColumn<QVector<float>>("expected");
    // In 8-bit levels these are 0, 50, 127.5, 200 and 255; the 8-bit mask stores 0.5 as 128.
    const QVector<float> ramp{0.0f, 50 / 255.0f, 0.5f, 200 / 255.0f, 1.0f};
    QTest::newRow("defaults keep the mask") << QVector<float>{1, 0, 0, 255} << ramp << ramp;
    QTest::newRow("contrast -1 inverts") << QVector<float>{-1, 0, 0, 255} << ramp
                                         << QVector<float>{1.0f, 205 / 255.0f, 0.5f, 55 / 255.0f, 0.0f};
    QTest::newRow("contrast 0 is mid-grey") << QVector<float>{0, 0, 0, 255} << ramp
                                            << QVector<float>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    QTest::newRow("brightness in levels") << QVector<float>{1, 50, 0, 255} << ramp
                                          << QVector<float>{50 / 255.0f, 100 / 255.0f, 0.5f + 50 / 255.0f, 250 / 255.0f, 1.0f};
    QTest::newRow("clip stretches") << QVector<float>{1, 0, 50, 200} << ramp
                                    << QVector<float>{0.0f, 0.0f, (128 - 50) / 150.0f, 1.0f, 1.0f};
    QTest::newRow("clip with low above high is ignored") << QVector<float>{1, 0, 200, 100} << ramp << ramp;
    QTest::newRow("absurd values clamped") << QVector<float>{1, 9999, -40, 255} << ramp
                                           << QVector<float>{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
}

void TestMasks::maskAdjustLevels()
{
    QFETCH(QVector<float>, args);
    QFETCH(QVector<float>, in);
    QFETCH(QVector<float>, expected);
    TestImage mask(HVP_LAYOUT_MASK8, in.size(), 2);
    TestImage out = TestImage::empty();
    mask.fillLevels([&](int x, int, int) { return in[x]; });
    // Brightness and the clip points are passed as whole levels, so the floats are cast to int.
    QCOMPARE(hvMaskAdjust(nullptr, mask.get(), out.get(), 0, 0, 0, args[0], int32_t(args[1]), int32_t(args[2]),
                          int32_t(args[3])),
             1);
    for (int x = 0; x < in.size(); ++x)
        QVERIFY2(std::fabs(out.level(x, 1, 0) - expected[x]) <= 1.01f / 255,
                 qPrintable(QString("at %1: %2").arg(x).arg(out.level(x, 1, 0))));
}

void TestMasks::maskAdjustFeatherSoftensEdges()
{
    // A hard step softens over a width that follows the whole image, in full and in preview.
    TestImage mask(HVP_LAYOUT_MASK16, 200, 20);
    TestImage out = TestImage::empty();
    mask.fillLevels([](int x, int, int) { return x < 100 ? 0.0f : 1.0f; });
    // Feather 0.5 with contrast 1 and no clipping softens the step at column 100 and changes
    // nothing else.
    QCOMPARE(hvMaskAdjust(nullptr, mask.get(), out.get(), 0, 0, 0.5f, 1, 0, 0, 255), 1);
    // A Gaussian of 5 pixels (a quarter of 5% of the diagonal of about 200).
    QVERIFY(out.level(97, 10, 0) > 0.2f && out.level(97, 10, 0) < 0.45f);
    QVERIFY(out.level(102, 10, 0) > 0.55f && out.level(102, 10, 0) < 0.8f);
    QVERIFY(out.level(0, 10, 0) < 0.01f);
    // Blurring moves level but keeps the mean within 0.01.
    QVERIFY(std::fabs(out.mean(0) - mask.mean(0)) < 0.01);
    const double worst = previewMismatch(
        [](const HVPImage *m, HVPImage *o) {
            TestImage step(m->type, int(m->width), int(m->height));
            // The step is rebuilt in whole-image columns, x · decimation + roiX, so a preview
            // record sees its edge at the same place as the full one.
            step.fillLevels([&](int x, int, int) { return (x * int(m->decimation) + int(m->roiX)) < 100 ? 0.0f : 1.0f; });
            // The placement fields are copied to the fresh record so the feather width is sized
            // from the whole image in the preview as well.
            step.get()->parent = m->parent;
            step.get()->decimation = m->decimation;
            step.get()->roiX = m->roiX;
            step.get()->roiY = m->roiY;
            return hvMaskAdjust(nullptr, step.get(), o, 0, 0, 0.5f, 1, 0, 0, 255);
        },
        200, 40, 0, 0);
    QVERIFY2(worst < 0.04, qPrintable(QString::number(worst)));
}

void TestMasks::maskAdjustVignetteFadesEdges()
{
    TestImage mask(HVP_LAYOUT_MASK8, 80, 80);
    TestImage dark = TestImage::empty();
    TestImage light = TestImage::empty();
    mask.fillLevels(0.5f);
    // The first two floats are 0.3 and ±1: +1 darkens the corners towards 0, −1 lightens them
    // towards 1, and the centre keeps 0.5 in both.
    QCOMPARE(hvMaskAdjust(nullptr, mask.get(), dark.get(), 0.3f, 1.0f, 0, 1, 0, 0, 255), 1);
    QVERIFY(std::fabs(dark.level(40, 40, 0) - 0.5f) < 0.003f);
    QVERIFY(dark.level(0, 0, 0) < 0.01f);
    QCOMPARE(hvMaskAdjust(nullptr, mask.get(), light.get(), 0.3f, -1.0f, 0, 1, 0, 0, 255), 1);
    QVERIFY(light.level(0, 0, 0) > 0.99f);
    QVERIFY(std::fabs(light.level(40, 40, 0) - 0.5f) < 0.003f);
}

void TestMasks::naturalMaskShapes_data()
{
    QTest::addColumn<QVector<float>>("args"); // type, feather, rotation, width, height, inverse
    QTest::addColumn<QVector<int>>("white");  // x, y pairs expected white
    QTest::addColumn<QVector<int>>("black");  // x, y pairs expected black
    // Graduated, unturned: the upper part is white and the lower black; row 35 must be white and
    // row 45 black at the sides.
    QTest::newRow("graduated: sky white") << QVector<float>{0, 0, 0, 1, 0, 0} << QVector<int>{50, 10, 5, 35}
                                          << QVector<int>{50, 70, 95, 45};
    QTest::newRow("graduated inverse") << QVector<float>{0, 0, 0, 1, 0, 1} << QVector<int>{50, 70}
                                       << QVector<int>{50, 10};
    QTest::newRow("graduated turned 90: left white") << QVector<float>{0, 0, 90, 1, 0, 0} << QVector<int>{10, 40}
                                                     << QVector<int>{90, 40};
    QTest::newRow("graduated turned 180") << QVector<float>{0, 0, 180, 1, 0, 0} << QVector<int>{50, 70}
                                          << QVector<int>{50, 10};
    // With width 0.5 the circle's edge lies about 20 pixels from the centre: column 69 white, 71
    // black, row 59 white, 61 black.
    QTest::newRow("circle") << QVector<float>{1, 0, 0, 0.5f, 0, 0} << QVector<int>{50, 40, 69, 40, 50, 59}
                            << QVector<int>{71, 40, 50, 61, 0, 0};
    // Height 0.5 widens the circle into the frame's shape: about 25 pixels sideways and still 20
    // down.
    QTest::newRow("ellipse of the frame") << QVector<float>{1, 0, 0, 0.5f, 0.5f, 0} << QVector<int>{74, 40, 50, 59}
                                          << QVector<int>{76, 40, 50, 61};
    // Turned 90, width 0.5 and height 0.25 reach about 25 pixels down and 10 sideways.
    QTest::newRow("ellipse turned 90") << QVector<float>{1, 0, 90, 0.5f, 0.25f, 0} << QVector<int>{50, 64, 59, 40}
                                       << QVector<int>{50, 66, 61, 40};
    // The band runs the full width; its edge lies between 9 and 12 rows from the centre, above and
    // below.
    QTest::newRow("band across") << QVector<float>{2, 0, 0, 0.5f, 0, 0} << QVector<int>{0, 40, 99, 49}
                                 << QVector<int>{50, 52, 50, 28};
    // Inverse: the centre is black and the far edge white.
    QTest::newRow("feathered band is grey at its edge") << QVector<float>{2, 0.1f, 0, 0.5f, 0, 1}
                                                        << QVector<int>{50, 79} << QVector<int>{50, 40};
}

void TestMasks::naturalMaskShapes()
{
    QFETCH(QVector<float>, args);
    QFETCH(QVector<int>, white);
    QFETCH(QVector<int>, black);
    // 100 x 80: centre at row 40, column 50.
    TestImage mask(HVP_LAYOUT_MASK8, 100, 80);
    TestImage out = TestImage::empty();
    QCOMPARE(hvNaturalMaskGen(nullptr, mask.get(), out.get(), int32_t(args[0]), 40, 50, args[1], args[2], args[3],
                              args[4], args[5] != 0),
             1);
    for (int i = 0; i < white.size(); i += 2)
        QVERIFY2(out.level(white[i], white[i + 1], 0) > 0.95f,
                 qPrintable(QString("(%1, %2): %3").arg(white[i]).arg(white[i + 1]).arg(out.level(white[i], white[i + 1], 0))));
    for (int i = 0; i < black.size(); i += 2)
        QVERIFY2(out.level(black[i], black[i + 1], 0) < 0.05f,
                 qPrintable(QString("(%1, %2): %3").arg(black[i]).arg(black[i + 1]).arg(out.level(black[i], black[i + 1], 0))));
}

void TestMasks::naturalMaskPreviewMatches()
{
    // The centre is in whole-image pixels, whatever record the mask is.
    const double worst = previewMismatch(
        [](const HVPImage *mask, HVPImage *out) {
            // Circle type at whole-image row 50, column 70, feather 0.1, turned 30, width 0.6,
            // height 0.4, not inverted.
            return hvNaturalMaskGen(nullptr, mask, out, 1, 50, 70, 0.1f, 30, 0.6f, 0.4f, false);
        },
        140, 100, 20, 10);
    QVERIFY2(worst < 0.03, qPrintable(QString::number(worst)));
}

QTEST_APPLESS_MAIN(TestMasks)
#include "test_effects_b_masks.moc"
