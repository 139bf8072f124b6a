// Two layers and grain: alpha blends of an image or a colour, arithmetic between images, grain.

#include <QtTest>

#include <cmath>
#include <functional>
#include <vector>

#include "EngineStatus.h"
#include "TestImage.h"
#include "hviglint10.h"

namespace {

// Correlation of two equally long sequences.
double correlation(const std::vector<double> &a, const std::vector<double> &b)
{
    // a and b must have the same, non-zero length.
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i)
        ma += a[i], mb += b[i];
    ma /= a.size();
    mb /= b.size();
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    // This is the Pearson coefficient, from −1 to 1; a constant sequence makes saa or sbb zero and
    // the result 0 / 0.
    return sab / std::sqrt(saa * sbb);
}

// This is the root-mean-square distance of one plane's levels from their mean over all width ·
// height pixels.
double spread(const TestImage &image, int plane)
{
    const double mean = image.mean(plane);
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += (image.level(x, y, plane) - mean) * (image.level(x, y, plane) - mean);
    return std::sqrt(sum / (double(image.width()) * image.height()));
}

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT

private slots:
    void blendModes_data();
    void blendModes();
    void blendFollowsTheMask();
    void blendOfGreyAndColour();
    void blendColour();
    void blendsRefuseBadArguments();
    void arithmetic_data();
    void arithmetic();
    void arithmeticWithAGreySecond();
    void grainOfAmountZeroChangesNothing();
    void grainStrengthAndKind_data();
    void grainStrengthAndKind();
    void grainSizeMakesItCoarser();
    void grainPreviewMatches();
};

void TestLayers::blendModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("expected"); // base 0.6, top 0.3
    // With base b = 0.6 and top t = 0.3: screen 1 − 0.4 · 0.7 = 0.72; overlay, since b > 0.5, 1 −
    // 2 · 0.4 · 0.7 = 0.44; soft light (1 − 2t)b² + 2tb = 0.144 + 0.36 = 0.504; hard light, t <
    // 0.5, 2bt = 0.36; colour dodge b / (1 − t); colour burn 1 − 0.4 / 0.3, clamped to 0; divide
    // 0.6 / 0.3 = 2, clamped to 1.
    const float expected[] = {0.3f, 0.18f, 0.72f, 0.44f, 0.504f, 0.36f, 0.3f, 0.6f, 0.3f, 0.9f, 0.3f,
                              0.6f / 0.7f, 0.0f, 1.0f};
    const char *names[] = {"normal",  "multiply",   "screen",  "overlay",  "soft light",  "hard light", "darken",
                           "lighten", "difference", "add",     "subtract", "colour dodge", "colour burn", "divide"};
    // Modes 0 to 13 are the valid ones; 14 is refused in blendsRefuseBadArguments.
    for (int mode = 0; mode < 14; ++mode)
        QTest::newRow(names[mode]) << mode << expected[mode];
}

void TestLayers::blendModes()
{
    QFETCH(int, mode);
    QFETCH(float, expected);
    // Pixel (6, 2) of these 7 x 3 records is the last one, so every row and column is covered.
    TestImage base(HVP_LAYOUT_RGB16, 7, 3), top(HVP_LAYOUT_RGB16, 7, 3), mask(HVP_LAYOUT_MASK8, 7, 3);
    TestImage out = TestImage::empty();
    base.fillLevels(0.6f);
    top.fillLevels(0.3f);
    mask.fillLevels(1.0f);
    QCOMPARE(hvAlphaBlend(nullptr, base.get(), top.get(), mask.get(), out.get(), mode), 1);
    for (int p = 0; p < 3; ++p)
        QVERIFY2(std::fabs(out.level(6, 2, p) - expected) < 1e-3f, qPrintable(QString::number(out.level(6, 2, p))));
}

void TestLayers::blendFollowsTheMask()
{
    TestImage base(HVP_LAYOUT_RGB8, 30, 2), top(HVP_LAYOUT_RGB8, 30, 2), mask(HVP_LAYOUT_MASK16, 30, 2);
    TestImage out = TestImage::empty();
    base.fillLevels(0.2f);
    // The top layer has channels 0.2, 0.5 and 0.8, so each channel's result can be told apart.
    top.fillLevels([](int, int, int p) { return 0.2f + 0.3f * p; });
    // The mask is 0, 0.5 and 1 over thirds of the width.
    mask.fillLevels([](int x, int, int) { return x < 10 ? 0.0f : x < 20 ? 0.5f : 1.0f; });
    QCOMPARE(hvAlphaBlend(nullptr, base.get(), top.get(), mask.get(), out.get(), 0), 1);
    for (int p = 0; p < 3; ++p) {
        QCOMPARE(out.level(3, 1, p), base.level(3, 1, p));
        // Half the mask mixes base and top evenly: 0.2 + 0.5 · (0.2 + 0.3p − 0.2) = 0.2 + 0.15p.
        QVERIFY(std::fabs(out.level(15, 1, p) - (0.2f + 0.15f * p)) < 0.003f);
        QCOMPARE(out.level(25, 1, p), top.level(25, 1, p));
    }
}

void TestLayers::blendOfGreyAndColour()
{
    // A grey photo under a colour layer comes out in colour.
    TestImage base(HVP_LAYOUT_MASK8, 5, 5), top(HVP_LAYOUT_RGB8, 5, 5), mask(HVP_LAYOUT_MASK8, 5, 5);
    TestImage out = TestImage::empty();
    base.fillLevels(0.5f);
    top.fillLevels([](int, int, int p) { return p == 0 ? 1.0f : 0.0f; });
    mask.fillLevels(1.0f);
    QCOMPARE(hvAlphaBlend(nullptr, base.get(), top.get(), mask.get(), out.get(), 1), 1);
    QCOMPARE(out.get()->type, uint32_t(HVP_LAYOUT_RGB8));
    QVERIFY(std::fabs(out.level(2, 2, 0) - 0.5f) < 0.003f);
    QCOMPARE(out.level(2, 2, 1), 0.0f);
}

void TestLayers::blendColour()
{
    TestImage base(HVP_LAYOUT_RGB8, 20, 4), mask(HVP_LAYOUT_MASK8, 20, 4);
    TestImage out = TestImage::empty();
    base.fillLevels(0.5f);
    mask.fillLevels([](int x, int, int) { return x < 10 ? 0.0f : 1.0f; });
    // The colour is given in 16-bit units whatever the image depth: 65535 is full, 30000 about
    // 0.458.
    const uint16_t colour[3] = {65535, 30000, 0};
    QCOMPARE(hvAlphaBlendC(nullptr, base.get(), colour, mask.get(), out.get(), 0), 1);
    // Where the mask is 1, normal mode replaces the base with the colour; where it is 0, the base
    // is kept exactly.
    QCOMPARE(out.level(15, 2, 0), 1.0f);
    QVERIFY(std::fabs(out.level(15, 2, 1) - 30000.0f / 65535.0f) < 0.003f);
    QCOMPARE(out.level(15, 2, 2), 0.0f);
    QCOMPARE(out.level(5, 2, 0), base.level(5, 2, 0));
    // A grey colour on a grey photo stays grey.
    TestImage grey(HVP_LAYOUT_MASK16, 20, 4);
    TestImage greyOut = TestImage::empty();
    grey.fillLevels(0.5f);
    const uint16_t neutral[3] = {20000, 20000, 20000};
    // A colour with equal channels on a grey base leaves the output grey, MASK16 like the base.
    QCOMPARE(hvAlphaBlendC(nullptr, grey.get(), neutral, mask.get(), greyOut.get(), 2), 1);
    QCOMPARE(greyOut.get()->type, uint32_t(HVP_LAYOUT_MASK16));
}

void TestLayers::blendsRefuseBadArguments()
{
    // The 7-wide record serves both as an ill-sized second image and as an ill-sized mask.
    TestImage base(HVP_LAYOUT_RGB8, 8, 8), top(HVP_LAYOUT_RGB8, 8, 8), mask(HVP_LAYOUT_MASK8, 8, 8),
        narrow(HVP_LAYOUT_RGB8, 7, 8);
    TestImage out = TestImage::empty();
    const uint16_t colour[3] = {0, 0, 0};
    struct Case {
        const char *name;
        std::function<int32_t()> call;
        const char *text;
    } cases[] = {
        {"second too narrow", [&] { return hvAlphaBlend(nullptr, base.get(), narrow.get(), mask.get(), out.get(), 0); },
         "hvAlphaBlend: the second image is 7x8, the image 8x8"},
        {"no second", [&] { return hvAlphaBlend(nullptr, base.get(), nullptr, mask.get(), out.get(), 0); },
         "hvAlphaBlend second image: no image record"},
        {"no mask", [&] { return hvAlphaBlend(nullptr, base.get(), top.get(), nullptr, out.get(), 0); },
         "hvAlphaBlend: no mask record"},
        {"mask too narrow", [&] { return hvAlphaBlend(nullptr, base.get(), top.get(), narrow.get(), out.get(), 0); },
         "mask is 7x8"},
        {"blend type 14", [&] { return hvAlphaBlend(nullptr, base.get(), top.get(), mask.get(), out.get(), 14); },
         "unknown blend type 14"},
        {"no colour", [&] { return hvAlphaBlendC(nullptr, base.get(), nullptr, mask.get(), out.get(), 0); },
         "hvAlphaBlendC: no colour given"},
        {"colour blend type -1", [&] { return hvAlphaBlendC(nullptr, base.get(), colour, mask.get(), out.get(), -1); },
         "unknown blend type -1"},
        {"operation 8", [&] { return hvArOp(nullptr, base.get(), top.get(), out.get(), 8); }, "unknown operation 8"},
        {"operands of two sizes", [&] { return hvArOp(nullptr, base.get(), narrow.get(), out.get(), 0); },
         "hvArOp: the second image is 7x8"},
    };
    // Each case must return 2, leave a message holding the expected text, and leave the shared
    // output empty for the next case.
    for (const Case &c : cases) {
        QVERIFY2(c.call() == 2, c.name);
        QVERIFY2(QByteArray(getErrMsg()).contains(c.text), qPrintable(QString("%1: %2").arg(c.name, getErrMsg())));
        QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
    }
}

void TestLayers::arithmetic_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<float>("expected"); // 0.6 with 0.3
    // From 0.6 and 0.3: divide gives 2, clamped to 1; average is 0.45.
    const float expected[] = {0.9f, 0.3f, 0.18f, 1.0f, 0.3f, 0.3f, 0.6f, 0.45f};
    const char *names[] = {"add", "subtract", "multiply", "divide", "difference", "minimum", "maximum", "average"};
    for (int op = 0; op < 8; ++op)
        QTest::newRow(names[op]) << op << expected[op];
}

void TestLayers::arithmetic()
{
    QFETCH(int, operation);
    QFETCH(float, expected);
    // The operands differ in depth; the output takes the first operand's RGB16 layout, and 0.003
    // covers the 8-bit rounding of 0.3.
    TestImage a(HVP_LAYOUT_RGB16, 9, 2), b(HVP_LAYOUT_RGB8, 9, 2);
    TestImage out = TestImage::empty();
    a.fillLevels(0.6f);
    b.fillLevels(0.3f);
    QCOMPARE(hvArOp(nullptr, a.get(), b.get(), out.get(), operation), 1);
    QCOMPARE(out.get()->type, uint32_t(HVP_LAYOUT_RGB16));
    QVERIFY2(std::fabs(out.level(8, 1, 1) - expected) < 0.003f, qPrintable(QString::number(out.level(8, 1, 1))));
}

void TestLayers::arithmeticWithAGreySecond()
{
    TestImage a(HVP_LAYOUT_RGB8, 6, 6), grey(HVP_LAYOUT_MASK8, 6, 6);
    TestImage out = TestImage::empty();
    // Channels are 0.2, 0.4 and 0.6; multiplying each by the single grey plane's 0.5 gives 0.1,
    // 0.2 and 0.3.
    a.fillLevels([](int, int, int p) { return 0.2f * (p + 1); });
    grey.fillLevels(0.5f);
    QCOMPARE(hvArOp(nullptr, a.get(), grey.get(), out.get(), 2), 1);
    for (int p = 0; p < 3; ++p)
        QVERIFY(std::fabs(out.level(3, 3, p) - 0.1f * (p + 1)) < 0.004f);
}

void TestLayers::grainOfAmountZeroChangesNothing()
{
    TestImage in(HVP_LAYOUT_RGB8, 33, 17);
    TestImage out = TestImage::empty();
    // A varied input makes any change visible; with amount 0 the output must be bit for bit the
    // input.
    in.fillLevels([](int x, int y, int p) { return 0.1f + 0.02f * ((x + y + p) % 40); });
    QCOMPARE(hvAddGrain(nullptr, in.get(), out.get(), 1, 0.0f, 0.5f), 1);
    QCOMPARE(out.maxDifference(in), 0.0);
}

void TestLayers::grainStrengthAndKind_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint32_t>("layout");
    QTest::newRow("monochrome 8-bit") << 0 << uint32_t(HVP_LAYOUT_RGB8);
    QTest::newRow("colour 16-bit") << 1 << uint32_t(HVP_LAYOUT_RGB16);
}

void TestLayers::grainStrengthAndKind()
{
    QFETCH(int, type);
    QFETCH(uint32_t, layout);
    // 200 x 150 pixels are enough for the mean and spread to settle.
    TestImage in(layout, 200, 150);
    TestImage out = TestImage::empty();
    TestImage again = TestImage::empty();
    in.fillLevels(0.5f);
    QCOMPARE(hvAddGrain(nullptr, in.get(), out.get(), type, 1.0f, 0.0f), 1);
    for (int p = 0; p < 3; ++p) {
        // The grain averages to zero: the mean stays at 0.5 while the spread at amount 1 lies
        // between 0.08 and 0.25.
        QVERIFY(std::fabs(out.mean(p) - 0.5) < 0.01);
        QVERIFY2(spread(out, p) > 0.08 && spread(out, p) < 0.25, qPrintable(QString::number(spread(out, p))));
    }
    // Monochrome grain moves all channels together; colour grain does not.
    double sameDirection = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            sameDirection += std::fabs(out.level(x, y, 0) - out.level(x, y, 2));
    // The summed |red − blue| is exactly zero for type 0 and nonzero for type 1.
    QCOMPARE(sameDirection == 0.0, type == 0);
    // The same grain every run.
    QCOMPARE(hvAddGrain(nullptr, in.get(), again.get(), type, 1.0f, 0.0f), 1);
    // A second run on the same input must repeat the grain exactly.
    QCOMPARE(again.maxDifference(out), 0.0);
    // Less grain in the darkest tones.
    TestImage dark(layout, 200, 150);
    TestImage darkOut = TestImage::empty();
    dark.fillLevels(0.02f);
    QCOMPARE(hvAddGrain(nullptr, dark.get(), darkOut.get(), type, 1.0f, 0.0f), 1);
    // At level 0.02 the green spread must be under 60% of that at mid-grey.
    QVERIFY(spread(darkOut, 1) < 0.6 * spread(out, 1));
}

void TestLayers::grainSizeMakesItCoarser()
{
    // Neighbours of coarse grain (about 4 pixels here) are alike; of the finest grain, hardly.
    TestImage in(HVP_LAYOUT_MASK16, 1000, 800);
    TestImage fine = TestImage::empty();
    TestImage coarse = TestImage::empty();
    in.fillLevels(0.5f);
    QCOMPARE(hvAddGrain(nullptr, in.get(), fine.get(), 0, 0.5f, 0.0f), 1);
    // Both runs use amount 0.5 and differ only in the last argument: 0 for the finest grain, 1 for
    // the coarse.
    QCOMPARE(hvAddGrain(nullptr, in.get(), coarse.get(), 0, 0.5f, 1.0f), 1);
    // Pairs each pixel with its right-hand neighbour in every row of plane 0 and correlates the
    // two lists.
    auto neighbours = [](const TestImage &image) {
        std::vector<double> left, right;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x + 1 < image.width(); ++x) {
                left.push_back(image.level(x, y, 0));
                right.push_back(image.level(x + 1, y, 0));
            }
        return correlation(left, right);
    };
    const double fineCorrelation = neighbours(fine), coarseCorrelation = neighbours(coarse);
    // Fine grain must be nearly independent between neighbours, coarse grain strongly alike.
    QVERIFY2(fineCorrelation < 0.2 && coarseCorrelation > 0.6,
             qPrintable(QString("%1 %2").arg(fineCorrelation).arg(coarseCorrelation)));
}

void TestLayers::grainPreviewMatches()
{
    // A half-size preview shows the full result's grain reduced: pixel for pixel alike.
    TestImage whole(HVP_LAYOUT_MASK8, 1000, 800), region(HVP_LAYOUT_MASK8, 300, 200);
    TestImage full = TestImage::empty();
    TestImage preview = TestImage::empty();
    whole.fillLevels(0.5f);
    region.fillLevels(0.5f);
    // At decimation 2 from (200, 100), the 300 x 200 region covers whole-image columns 200 to 799
    // and rows 100 to 499.
    region.placeIn(whole, 2, 200, 100);
    QCOMPARE(hvAddGrain(nullptr, whole.get(), full.get(), 0, 1.0f, 1.0f), 1);
    QCOMPARE(hvAddGrain(nullptr, region.get(), preview.get(), 0, 1.0f, 1.0f), 1);
    std::vector<double> reduced, shown;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const int fx = 200 + 2 * x, fy = 100 + 2 * y;
            // Summing rather than averaging the 2 x 2 block is enough here, since correlation
            // ignores scale.
            reduced.push_back(full.level(fx, fy, 0) + full.level(fx + 1, fy, 0) + full.level(fx, fy + 1, 0) +
                              full.level(fx + 1, fy + 1, 0));
            shown.push_back(preview.level(x, y, 0));
        }
    const double r = correlation(reduced, shown);
    // Above 0.9 means the grain follows whole-image positions and not the region's own pixels.
    QVERIFY2(r > 0.9, qPrintable(QString::number(r)));
}

QTEST_APPLESS_MAIN(TestLayers)
#include "test_effects_b_layers.moc"
