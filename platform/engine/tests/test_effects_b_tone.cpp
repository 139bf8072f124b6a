// Tone and colour point operations: temperature, adjustment, colour filtering, HLS adjustment.

#include <QtTest>

#include <array>
#include <cmath>

#include "EngineStatus.h"
#include "hviglint10.h"
#include "TestImage.h"


namespace {

// A smooth colourful test card: hue across, lightness down.
void fillCard(TestImage &image)
{
    // Fills every channel from the pixel's position: a sine across the width, with the three
    // channels out of phase, scaled by the height. With fy in (0, 1) the factor 0.6 + 0.4·sin
    // stays in [0.2, 1], so each level lies between 0.15 and 0.85. Rows near the top are near-grey
    // and dark, and rows near the bottom carry strong colour, all clear of clipping.
    image.fillLevels([&](int x, int y, int p) {
        // Sampling at pixel centres keeps fx and fy strictly inside (0, 1), so no row or column
        // sits at an exact end of the ramp.
        const double fx = (x + 0.5) / image.width();
        const double fy = (y + 0.5) / image.height();
        const double phase[3] = {0.0, 2.1, 4.2};
        // A factor of 6.283 (about 2π) gives one full sine cycle across the width.
        return float(0.15 + 0.7 * fy * (0.6 + 0.4 * std::sin(6.283 * fx + phase[p])));
    });
}

// Holds the scalar arguments of hvAdjustment in call order. Every field defaults to zero, and
// adjustmentDefaultsAreIdentity relies on that all-zero set changing nothing.
struct AdjustmentSettings {
    int linear = 0;
    float brightness = 0, contrast = 0, shadow = 0, highlight = 0, saturation = 0, boost = 0, tint = 0,
          castMagnitude = 0, castColor = 0;
};

// Forwards each field in declaration order, so reordering the struct's fields would silently
// change which argument each one feeds. Every test in this file treats a status of 1 as success.
int32_t runAdjustment(const TestImage &in, TestImage &out, const AdjustmentSettings &a)
{
    return hvAdjustment(nullptr, in.get(), out.get(), a.linear, a.brightness, a.contrast, a.shadow, a.highlight,
                        a.saturation, a.boost, a.tint, a.castMagnitude, a.castColor);
}

// One grey level through the adjustment: the output's red, green and blue (0..1).
std::array<double, 3> adjustGrey(double level, const AdjustmentSettings &a)
{
    // Uses a uniform 9x3 RGB16 grey and reads only the interior pixel (4, 1). A failed call
    // returns {-1, -1, -1}, which lies below every `low` bound in adjustmentToneMovesGreys, so a
    // failure shows up as a range failure.
    TestImage in(HVP_LAYOUT_RGB16, 9, 3);
    in.fillLevels(level);
    TestImage out = TestImage::empty();
    if (runAdjustment(in, out, a) != 1)
        return {-1, -1, -1};
    return {out.level(4, 1, 0), out.level(4, 1, 1), out.level(4, 1, 2)};
}

} // namespace

// Needed so that QTest::addColumn<AdjustmentSettings> and QFETCH can carry the struct in data
// rows.
Q_DECLARE_METATYPE(AdjustmentSettings)

class TestTone : public QObject
{
    Q_OBJECT

private slots:
    // Each slot ending in _data fills a table of rows, and QtTest runs the slot of the same name
    // once per row.
    void temperatureWarmsAndCools_data();
    void temperatureWarmsAndCools();
    void temperatureDaylightIsIdentity();
    void temperatureKeepsGreyLuminance();
    void adjustmentDefaultsAreIdentity();
    void adjustmentToneMovesGreys_data();
    void adjustmentToneMovesGreys();
    void adjustmentCurvesStayMonotone_data();
    void adjustmentCurvesStayMonotone();
    void adjustmentColour_data();
    void adjustmentColour();
    void adjustmentBoostFavoursMutedColours();
    void colorFilteringCurves_data();
    void colorFilteringCurves();
    void colorFilteringThroughMask();
    void colorFilteringRejectsBadArguments();
    void hlsAdjustSelectsByHue_data();
    void hlsAdjustSelectsByHue();
    void hlsAdjustKeepsFarHuesExactly();
    void adaptiveExposureNeutralSettings();
    void adaptiveExposureEvensOutRegions();
    void adaptiveExposureGlobalToneAndColour();
    void adaptiveExposurePreviewMatches();
};

// redMinusBlueSign is +1 where red must end above blue and -1 where blue must end above red. The 0
// K and 10^9 K rows expect out-of-range temperatures to still succeed and to push in the direction
// of the nearer end.
void TestTone::temperatureWarmsAndCools_data()
{
    QTest::addColumn<uint32_t>("layout");
    QTest::addColumn<int>("kelvin");
    QTest::addColumn<int>("redMinusBlueSign");
    QTest::newRow("3000 K warms 8-bit") << uint32_t(HVP_LAYOUT_RGB8) << 3000 << 1;
    QTest::newRow("10000 K cools 8-bit") << uint32_t(HVP_LAYOUT_RGB8) << 10000 << -1;
    QTest::newRow("3000 K warms 16-bit") << uint32_t(HVP_LAYOUT_RGB16) << 3000 << 1;
    QTest::newRow("10000 K cools 16-bit") << uint32_t(HVP_LAYOUT_RGB16) << 10000 << -1;
    QTest::newRow("absurd 0 K clamps to warmest") << uint32_t(HVP_LAYOUT_RGB8) << 0 << 1;
    QTest::newRow("absurd 10^9 K clamps to coolest") << uint32_t(HVP_LAYOUT_RGB8) << 1000000000 << -1;
}

void TestTone::temperatureWarmsAndCools()
{
    QFETCH(uint32_t, layout);
    QFETCH(int, kelvin);
    QFETCH(int, redMinusBlueSign);
    TestImage in(layout, 16, 12);
    in.fillLevels(0.5);
    TestImage out = TestImage::empty();
    // The output must keep the input's layout, so 8-bit stays 8-bit and 16-bit stays 16-bit.
    QCOMPARE(hvTemperature(nullptr, in.get(), out.get(), kelvin), 1);
    QCOMPARE(out.get()->type, layout);
    // Compares mean red with mean blue on a 0.5 grey. Multiplying by the sign folds both cases
    // into one bound: a warm difference of 0.2 gives 0.2 > 0.1, and a cool one needs a difference
    // below -0.1.
    const double difference = out.mean(0) - out.mean(2);
    QVERIFY2(difference * redMinusBlueSign > 0.1, qPrintable(QString::number(difference)));
}

void TestTone::temperatureDaylightIsIdentity()
{
    // At 6500 K the card must come back within one 8-bit code value; the 1.01/255 bound allows for
    // rounding.
    TestImage in(HVP_LAYOUT_RGB8, 20, 10);
    fillCard(in);
    TestImage out = TestImage::empty();
    QCOMPARE(hvTemperature(nullptr, in.get(), out.get(), 6500), 1);
    QVERIFY(out.maxDifference(in) <= 1.01 / 255);
}

void TestTone::temperatureKeepsGreyLuminance()
{
    // The grey is uniform, so one pixel stands for all. Each output channel is decoded with the
    // sRGB transfer curve and weighted with the Rec. 709 luminance factors. For 0.3 the target is
    // ((0.355)/1.055)^2.4 ≈ 0.0732, and the result must land within 0.01 of it at every
    // temperature tried.
    TestImage in(HVP_LAYOUT_RGB16, 8, 8);
    in.fillLevels(0.3);
    for (int kelvin : {2000, 4000, 8000, 15000}) {
        TestImage out = TestImage::empty();
        QCOMPARE(hvTemperature(nullptr, in.get(), out.get(), kelvin), 1);
        // Luminance in linear light stays that of the grey.
        auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        const double y = 0.2126 * lin(out.level(3, 3, 0)) + 0.7152 * lin(out.level(3, 3, 1)) +
                         0.0722 * lin(out.level(3, 3, 2));
        QVERIFY2(std::abs(y - lin(0.3)) < 0.01, qPrintable(QString("%1 K: %2").arg(kelvin).arg(y)));
    }
}

void TestTone::adjustmentDefaultsAreIdentity()
{
    // Runs both bit depths. Default settings must give the card back within one 8-bit step and in
    // the same layout.
    for (uint32_t layout : {uint32_t(HVP_LAYOUT_RGB8), uint32_t(HVP_LAYOUT_RGB16)}) {
        TestImage in(layout, 21, 7);
        fillCard(in);
        TestImage out = TestImage::empty();
        QCOMPARE(runAdjustment(in, out, AdjustmentSettings()), 1);
        QCOMPARE(out.get()->type, layout);
        QVERIFY(out.maxDifference(in) <= 1.01 / 255);
    }
}

// Each row feeds one grey level through hvAdjustment and bounds the red output within [low, high].
// The shared struct is reset with `a = {}` between groups so that fields set for one group do not
// leak into the next.
void TestTone::adjustmentToneMovesGreys_data()
{
    QTest::addColumn<AdjustmentSettings>("settings");
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("low");  // the output grey lies in [low, high]
    QTest::addColumn<double>("high");
    // In non-linear mode, brightness lifts mid-grey while the rows pin black and white in place,
    // so the curve moves the middle without moving the ends.
    AdjustmentSettings a;
    a.brightness = 0.5f;
    QTest::newRow("brightness lifts mid-grey") << a << 0.5 << 0.6 << 0.8;
    QTest::newRow("brightness keeps white") << a << 1.0 << 0.999 << 1.0;
    QTest::newRow("brightness keeps black") << a << 0.0 << 0.0 << 0.001;
    a = {};
    a.brightness = -0.5f;
    QTest::newRow("negative brightness darkens") << a << 0.5 << 0.2 << 0.4;
    a = {};
    a.contrast = 0.8f;
    QTest::newRow("contrast darkens the dark") << a << 0.25 << 0.05 << 0.2;
    QTest::newRow("contrast brightens the bright") << a << 0.75 << 0.8 << 0.95;
    QTest::newRow("contrast keeps mid-grey") << a << 0.5 << 0.49 << 0.51;
    a = {};
    a.contrast = -1.0f;
    QTest::newRow("negative contrast flattens") << a << 0.1 << 0.2 << 0.45;
    a = {};
    a.shadow = 1.0f;
    QTest::newRow("shadow lifts the dark") << a << 0.2 << 0.35 << 0.6;
    QTest::newRow("shadow hardly moves the bright") << a << 0.8 << 0.8 << 0.82;
    a = {};
    a.shadow = -1.0f;
    QTest::newRow("negative shadow deepens the dark") << a << 0.2 << 0.05 << 0.15;
    a = {};
    a.highlight = 1.0f;
    QTest::newRow("highlight lifts the bright") << a << 0.8 << 0.86 << 0.95;
    QTest::newRow("highlight hardly moves the dark") << a << 0.2 << 0.2 << 0.23;
    a = {};
    a.highlight = -1.0f;
    QTest::newRow("negative highlight recovers the bright") << a << 0.9 << 0.6 << 0.85;
    a = {};
    // With linear set, the rows expect plain arithmetic. Brightness 0.2 moves black to about 0.1.
    // Contrast -0.5 takes 0.9 to about 0.7, which matches a slope of 0.5 about mid-grey: 0.5 + 0.5
    // × 0.4 = 0.7.
    a.linear = 1;
    a.brightness = 0.2f;
    QTest::newRow("linear brightness is an offset") << a << 0.0 << 0.09 << 0.11;
    a = {};
    a.linear = 1;
    a.contrast = -0.5f;
    QTest::newRow("linear contrast is a slope") << a << 0.9 << 0.69 << 0.71;
    a = {};
    // A brightness of 1e9 must still leave mid-grey inside a bounded range, so out-of-range
    // amounts are expected to be limited rather than to overflow.
    a.brightness = 1e9f;
    QTest::newRow("absurd brightness is clamped") << a << 0.5 << 0.7 << 0.9;
    a = {};
    // A NaN contrast must leave 0.3 within 0.001, which is the same as contrast 0.
    a.contrast = std::nanf("");
    QTest::newRow("NaN contrast counts as 0") << a << 0.3 << 0.299 << 0.301;
}

void TestTone::adjustmentToneMovesGreys()
{
    QFETCH(AdjustmentSettings, settings);
    QFETCH(double, level);
    QFETCH(double, low);
    QFETCH(double, high);
    // QCOMPARE on the channels is exact, so any drift between red, green and blue on a grey input
    // fails the row, not just a large one.
    const std::array<double, 3> rgb = adjustGrey(level, settings);
    QVERIFY2(rgb[0] >= low && rgb[0] <= high, qPrintable(QString::number(rgb[0])));
    QCOMPARE(rgb[0], rgb[1]); // greys stay grey
    QCOMPARE(rgb[1], rgb[2]);
}

void TestTone::adjustmentCurvesStayMonotone_data()
{
    QTest::addColumn<AdjustmentSettings>("settings");
    // The nested loops give 2^5 = 32 rows: every combination of the extreme values of the linear
    // flag, brightness, contrast, shadow and highlight.
    for (int linear : {0, 1})
        for (float b : {-1.0f, 1.0f})
            for (float c : {-1.0f, 1.0f})
                for (float s : {-1.0f, 1.0f})
                    for (float h : {-1.0f, 1.0f}) {
                        AdjustmentSettings a;
                        a.linear = linear;
                        a.brightness = b;
                        a.contrast = c;
                        a.shadow = s;
                        a.highlight = h;
                        QTest::addRow("linear %d b %g c %g s %g h %g", linear, b, c, s, h) << a;
                    }
}

void TestTone::adjustmentCurvesStayMonotone()
{
    QFETCH(AdjustmentSettings, settings);
    // A 1024-sample single-channel ramp from 0 to 1 in steps of 1/1023. Red must never decrease
    // from one sample to the next, so no combination may swap the order of two greys.
    TestImage ramp(HVP_LAYOUT_MASK16, 1024, 1);
    ramp.fillLevels([](int x, int, int) { return x / 1023.0f; });
    TestImage out = TestImage::empty();
    QCOMPARE(runAdjustment(ramp, out, settings), 1);
    QCOMPARE(out.get()->type, uint32_t(HVP_LAYOUT_RGB16)); // a grey record comes back in colour
    for (int x = 1; x < 1024; ++x)
        QVERIFY2(out.level(x, 0, 0) >= out.level(x - 1, 0, 0), qPrintable(QString("at %1").arg(x)));
}

// The strongest and weakest columns hold channel indices, with 0 for red, 1 for green and 2 for
// blue.
void TestTone::adjustmentColour_data()
{
    QTest::addColumn<AdjustmentSettings>("settings");
    QTest::addColumn<int>("strongest"); // channel that ends highest on a grey
    QTest::addColumn<int>("weakest");
    AdjustmentSettings a;
    a.tint = 1.0f;
    QTest::newRow("positive tint is magenta") << a << 0 << 1;
    a.tint = -1.0f;
    QTest::newRow("negative tint is green") << a << 1 << 0;
    a = {};
    a.castMagnitude = 1.0f;
    a.castColor = 0.0f;
    QTest::newRow("red cast") << a << 0 << 1;
    // The cast hue is in degrees, with 0 for red and 240 for blue. Adding 360 to 120 must still
    // give green, so the hue is expected to wrap.
    a.castColor = 240.0f;
    QTest::newRow("blue cast") << a << 2 << 0;
    a.castColor = 120.0f + 360.0f;
    QTest::newRow("green cast, hue wraps") << a << 1 << 2;
}

void TestTone::adjustmentColour()
{
    QFETCH(AdjustmentSettings, settings);
    QFETCH(int, strongest);
    QFETCH(int, weakest);
    const std::array<double, 3> rgb = adjustGrey(0.5, settings);
    QVERIFY2(rgb[strongest] > rgb[weakest] + 0.05, qPrintable(QString("%1 %2 %3").arg(rgb[0]).arg(rgb[1]).arg(rgb[2])));
    // The three indices sum to 0 + 1 + 2 = 3, so 3 - strongest - weakest picks out the remaining
    // channel. For example, strongest 0 and weakest 1 leave 2.
    QVERIFY(rgb[strongest] >= rgb[3 - strongest - weakest]);
}

void TestTone::adjustmentBoostFavoursMutedColours()
{
    // Left half muted, right half vivid; saturation -1 turns both grey, boost widens the muted more.
    TestImage in(HVP_LAYOUT_RGB8, 2, 1);
    // The muted pixel has a red-minus-blue spread of about 0.12, and the vivid one about 0.78.
    // Since the vivid spread can grow to at most 1 - 0 = 1, its gain cannot pass about 1.28, which
    // leaves room for the muted pixel's required gain above 1.5.
    const float pixels[2][3] = {{0.55f, 0.47f, 0.43f}, {0.9f, 0.16f, 0.12f}};
    in.fillLevels([&](int x, int, int p) { return pixels[x][p]; });
    // The spread is red minus blue, used here as a measure of saturation.
    auto spread = [](const TestImage &image, int x) {
        return double(image.level(x, 0, 0) - image.level(x, 0, 2));
    };
    AdjustmentSettings a;
    a.saturation = -1.0f;
    TestImage grey = TestImage::empty();
    QCOMPARE(runAdjustment(in, grey, a), 1);
    // Full negative saturation must make both spreads exactly zero, with no residue from 8-bit
    // rounding.
    QCOMPARE(spread(grey, 0), 0.0);
    QCOMPARE(spread(grey, 1), 0.0);
    a = {};
    a.boost = 1.0f;
    TestImage boosted = TestImage::empty();
    QCOMPARE(runAdjustment(in, boosted, a), 1);
    // Each gain divides the boosted spread by the original spread. Both originals are non-zero, so
    // the divisions are defined.
    const double mutedGain = spread(boosted, 0) / spread(in, 0);
    const double vividGain = spread(boosted, 1) / spread(in, 1);
    QVERIFY2(mutedGain > 1.5 && mutedGain > vividGain + 0.3, qPrintable(QString("%1 %2").arg(mutedGain).arg(vividGain)));
}

// The rows fit out = c/100 + (level − c/100)·(1 + k/100) for each channel: k = 100 with c = 0
// doubles 0.3 to 0.6, and k = -100 gives the pivot itself. The last row fits k held to at most 200
// and c held to 0..100: 0.25·3 = 0.75 for red, and a factor of 0 with a pivot of 1 gives 1.0 for
// green.
void TestTone::colorFilteringCurves_data()
{
    QTest::addColumn<QVector<float>>("k");
    QTest::addColumn<QVector<float>>("c");
    QTest::addColumn<double>("level");
    QTest::addColumn<QVector<double>>("expected"); // red, green, blue
    QTest::newRow("k 0 is identity") << QVector<float>{0, 0, 0} << QVector<float>{50, 20, 80} << 0.3
                                     << QVector<double>{0.3, 0.3, 0.3};
    QTest::newRow("pivot 0 is a gain") << QVector<float>{100, 0, -50} << QVector<float>{0, 0, 0} << 0.3
                                       << QVector<double>{0.6, 0.3, 0.15};
    QTest::newRow("-100 flattens to the pivot") << QVector<float>{-100, -100, -100} << QVector<float>{50, 10, 90}
                                                << 0.3 << QVector<double>{0.5, 0.1, 0.9};
    QTest::newRow("contrast around the pivot") << QVector<float>{100, 100, 100} << QVector<float>{50, 30, 0} << 0.4
                                               << QVector<double>{0.3, 0.5, 0.8};
    QTest::newRow("defaults of the tone effect brighten green")
        << QVector<float>{0, 50, 0} << QVector<float>{50, 0, 1} << 0.4 << QVector<double>{0.4, 0.6, 0.4};
    QTest::newRow("absurd values clamped") << QVector<float>{1e6f, -1e6f, 0} << QVector<float>{-5, 500, 0} << 0.25
                                           << QVector<double>{0.75, 1.0, 0.25};
}

void TestTone::colorFilteringCurves()
{
    QFETCH(QVector<float>, k);
    QFETCH(QVector<float>, c);
    QFETCH(double, level);
    QFETCH(QVector<double>, expected);
    TestImage in(HVP_LAYOUT_RGB16, 10, 4);
    in.fillLevels(level);
    TestImage out = TestImage::empty();
    // A null mask applies the filter to the whole image. k and c each supply three values, one per
    // channel.
    QCOMPARE(hvColorFiltering(nullptr, in.get(), out.get(), nullptr, k.data(), c.data()), 1);
    for (int p = 0; p < 3; ++p)
        QVERIFY2(std::abs(out.level(5, 2, p) - expected[p]) < 1e-3,
                 qPrintable(QString("channel %1: %2").arg(p).arg(out.level(5, 2, p))));
}

void TestTone::colorFilteringThroughMask()
{
    TestImage in(HVP_LAYOUT_RGB8, 30, 2);
    in.fillLevels(0.4);
    TestImage mask(HVP_LAYOUT_MASK8, 30, 2);
    mask.fillLevels([](int x, int, int) { return x < 10 ? 0.0f : x < 20 ? 0.5f : 1.0f; });
    const float k[3] = {100, 0, 0};
    const float c[3] = {0, 0, 0};
    TestImage out = TestImage::empty();
    QCOMPARE(hvColorFiltering(nullptr, in.get(), out.get(), mask.get(), k, c), 1);
    QCOMPARE(out.level(5, 1, 0), in.level(5, 1, 0));                  // outside the mask: untouched
    QVERIFY(std::abs(out.level(15, 1, 0) - 0.6) < 0.01);      // half way
    QVERIFY(std::abs(out.level(25, 1, 0) - 0.8) < 0.01);      // fully toned
    QCOMPARE(out.level(25, 1, 1), in.level(25, 1, 1));                // green has k 0
}

// A mask of another size, or a null k, must return status 2 and set an error text. After the size
// mismatch the output must still be empty, so nothing is allocated on failure.
void TestTone::colorFilteringRejectsBadArguments()
{
    TestImage in(HVP_LAYOUT_RGB8, 8, 8);
    TestImage smallMask(HVP_LAYOUT_MASK8, 4, 8);
    const float k[3] = {0, 0, 0};
    TestImage out = TestImage::empty();
    // The same zero array serves as both k and c, so the only fault in this call is the mask's
    // size.
    QCOMPARE(hvColorFiltering(nullptr, in.get(), out.get(), smallMask.get(), k, k), 2);
    QVERIFY(QByteArray(getErrMsg()).contains("mask is 4x8 but the image is 8x8"));
    QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
    QCOMPARE(hvColorFiltering(nullptr, in.get(), out.get(), nullptr, nullptr, k), 2);
    QVERIFY(QByteArray(getErrMsg()).startsWith("hvColorFiltering"));
}

// The columns are: centre hue in degrees, bell width sigma, then luminance, saturation and
// hue-shift amounts. Grey has no hue, so even the widest bell and every amount must leave it as it
// is. Centres of 360 and -360 must act like 0.
void TestTone::hlsAdjustSelectsByHue_data()
{
    QTest::addColumn<QVector<float>>("settings"); // centre, sigma, luminance, saturation, shift
    QTest::addColumn<QVector<double>>("pixel");
    QTest::addColumn<QVector<double>>("expected");
    QTest::addColumn<double>("tolerance");
    const QVector<double> red{0.8, 0.1, 0.1};
    const QVector<double> blue{0.1, 0.1, 0.8};
    const QVector<double> grey{0.5, 0.5, 0.5};
    QTest::newRow("darken reds") << QVector<float>{0, 20, -1, 0, 0} << red << QVector<double>{0, 0, 0} << 0.01;
    QTest::newRow("blue is far from red") << QVector<float>{0, 20, -1, 0, 0} << blue << blue << 0.005;
    QTest::newRow("grey has no hue") << QVector<float>{0, 180, 1, 1, 90} << grey << grey << 0.005;
    QTest::newRow("lighten reds") << QVector<float>{360, 20, 1, 0, 0} << red << QVector<double>{1, 1, 1} << 0.01;
    QTest::newRow("centre below 0 wraps") << QVector<float>{-360, 20, 1, 0, 0} << red << QVector<double>{1, 1, 1}
                                          << 0.01;
    // Desaturating red moves every channel to its HLS lightness, (max + min)/2 = (0.8 + 0.1)/2 =
    // 0.45.
    QTest::newRow("desaturate reds") << QVector<float>{0, 20, 0, -1, 0} << red
                                     << QVector<double>{0.45, 0.45, 0.45} << 0.02;
    // A red of hue 343 degrees (its green below its blue) lies 7 degrees from a centre of 350:
    // weight 0.46.
    QTest::newRow("hues below 0 wrap") << QVector<float>{350, 5, -1, 0, 0} << QVector<double>{0.8, 0.1, 0.3}
                                       << QVector<double>{0.430, 0.054, 0.161} << 0.01;
    // A 120-degree shift turns pure-hue red (0.8, 0.1, 0.1) into green with the same levels.
    QTest::newRow("turn red to green") << QVector<float>{0, 20, 0, 0, 120} << red
                                       << QVector<double>{0.1, 0.8, 0.1} << 0.01;
    // 120 degrees from the centre, the widest bell (sigma 180) still weighs 0.86.
    QTest::newRow("sigma clamped to the widest bell") << QVector<float>{0, 1000, 0, -1, 0} << blue
                                                      << QVector<double>{0.401, 0.401, 0.499} << 0.01;
}

void TestTone::hlsAdjustSelectsByHue()
{
    QFETCH(QVector<float>, settings);
    QFETCH(QVector<double>, pixel);
    QFETCH(QVector<double>, expected);
    QFETCH(double, tolerance);
    // The input is uniform, so the centre pixel (2, 1) stands for all of them.
    TestImage in(HVP_LAYOUT_RGB16, 5, 3);
    in.fillLevels([&](int, int, int p) { return float(pixel[p]); });
    TestImage out = TestImage::empty();
    QCOMPARE(hvHLSColorSpaceAdjust(nullptr, in.get(), out.get(), settings[0], settings[1], settings[2], settings[3],
                                   settings[4]),
             1);
    for (int p = 0; p < 3; ++p)
        QVERIFY2(std::abs(out.level(2, 1, p) - expected[p]) < tolerance,
                 qPrintable(QString("channel %1: %2").arg(p).arg(out.level(2, 1, p))));
}

void TestTone::hlsAdjustKeepsFarHuesExactly()
{
    // Blues far from a red centre, in whole vectors of blue, in vectors shared with reds, and in
    // a row's last few pixels: every blue sample stays as it was, every red turns black.
    TestImage in(HVP_LAYOUT_RGB16, 21, 2);
    // Red sits at the even columns 8, 10, 12 and 14 only. Columns 16 to 20 form a tail of five
    // pixels after the last red.
    const auto isRed = [](int x) { return x >= 8 && x < 16 && x % 2 == 0; };
    in.fillLevels([&](int x, int y, int p) {
        if (isRed(x))
            return p == 0 ? 0.8f : 0.1f;
        // Blue runs from 0.6 up to about 0.87, while red and green stay below about 0.30. Every
        // non-red pixel is therefore blue-dominant, yet its levels differ from those of its
        // neighbours.
        return p == 2 ? 0.6f + 0.013f * float(x + y) : 0.05f + 0.011f * float(x + p);
    });
    TestImage out = TestImage::empty();
    // A centre of 0, a sigma of 10 and luminance -1 should blacken the reds. The blues must
    // compare exactly equal, not just close, so pixels with no weight must be copied through
    // unchanged.
    QCOMPARE(hvHLSColorSpaceAdjust(nullptr, in.get(), out.get(), 0, 10, -1, 0, 0), 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 21; ++x)
            for (int p = 0; p < 3; ++p) {
                if (isRed(x))
                    QVERIFY2(out.level(x, y, p) < 0.002f, qPrintable(QString("red at %1").arg(x)));
                else
                    QVERIFY2(out.level(x, y, p) == in.level(x, y, p), qPrintable(QString("blue at %1").arg(x)));
            }
}

namespace {

// Dark on the left, bright on the right, with a little texture.
void fillHalves(TestImage &image, int left = 0, int decimation = 1, int wholeWidth = 0)
{
    // The split is at the middle of wholeWidth when one is given, otherwise at the middle of the
    // image's own width. wx maps a column of a reduced region back to the whole. For example, with
    // decimation 2 and wholeWidth 240, x = 59 gives wx = 118, which is dark, and x = 60 gives wx =
    // 120, which is bright.
    const int split = (wholeWidth ? wholeWidth : image.width()) / 2;
    image.fillLevels([=](int x, int y, int p) {
        const int wx = left + x * decimation;
        // The texture adds 0, 0.02 or 0.04, so the dark half stays within 0.10–0.14 and the bright
        // half within 0.85–0.89.
        return (wx < split ? 0.1f : 0.85f) + 0.02f * float((wx / 4 + y + p) % 3);
    });
}

} // namespace

void TestTone::adaptiveExposureNeutralSettings()
{
    TestImage in(HVP_LAYOUT_RGB8, 40, 30);
    TestImage out = TestImage::empty();
    fillCard(in);
    // With every setting zero except the 20 in the fifth argument, the card must come back within
    // one 8-bit step.
    QCOMPARE(hvAdaptiveExposure(nullptr, in.get(), out.get(), 0, 20, 0, 0, 0, 0, 0), 1);
    QVERIFY(out.maxDifference(in) <= 1.01 / 255);
}

void TestTone::adaptiveExposureEvensOutRegions()
{
    TestImage in(HVP_LAYOUT_RGB16, 200, 100);
    TestImage out = TestImage::empty();
    fillHalves(in);
    // At strength 1 the dark half at x = 20 must more than double, and the bright half at x = 180
    // must drop below 0.7 of its level. Both points lie 80 pixels from the split.
    QCOMPARE(hvAdaptiveExposure(nullptr, in.get(), out.get(), 1.0f, 20, 0, 0, 0, 0, 0), 1);
    // Deep inside each half the exposure moved towards the middle, by up to two stops.
    QVERIFY2(out.level(20, 50, 1) > 2.0f * in.level(20, 50, 1), qPrintable(QString::number(out.level(20, 50, 1))));
    QVERIFY2(out.level(180, 50, 1) < 0.7f * in.level(180, 50, 1), qPrintable(QString::number(out.level(180, 50, 1))));
    // Half strength moves them less.
    TestImage half = TestImage::empty();
    QCOMPARE(hvAdaptiveExposure(nullptr, in.get(), half.get(), 0.5f, 20, 0, 0, 0, 0, 0), 1);
    // Half strength must land strictly between the input and the full-strength result.
    QVERIFY(half.level(20, 50, 1) > in.level(20, 50, 1) && half.level(20, 50, 1) < out.level(20, 50, 1));
    // Colours keep their hue: channels scale together.
    TestImage colour(HVP_LAYOUT_RGB16, 60, 60);
    TestImage colourOut = TestImage::empty();
    // Channels of 0.05, 0.10 and 0.15 make blue three times red. That ratio must survive to within
    // 0.05, so one gain is expected to scale all channels alike.
    colour.fillLevels([](int, int, int p) { return 0.05f * (p + 1); });
    QCOMPARE(hvAdaptiveExposure(nullptr, colour.get(), colourOut.get(), 1.0f, 20, 0, 0, 0, 0, 0), 1);
    QVERIFY(std::fabs(colourOut.level(30, 30, 2) / colourOut.level(30, 30, 0) - 3.0f) < 0.05f);
}

void TestTone::adaptiveExposureGlobalToneAndColour()
{
    TestImage in(HVP_LAYOUT_RGB8, 30, 20);
    TestImage brighter = TestImage::empty();
    TestImage grey = TestImage::empty();
    // The input has red 0.3, green 0.4 and blue 0.5, the same for every pixel.
    in.fillLevels([](int, int, int p) { return 0.3f + 0.1f * p; });
    QCOMPARE(hvAdaptiveExposure(nullptr, in.get(), brighter.get(), 0, 20, 0, 0.5f, 0, 0, 0), 1);
    // A positive seventh argument alone must raise red by more than 0.05.
    QVERIFY(brighter.level(5, 5, 0) > in.level(5, 5, 0) + 0.05f);
    QCOMPARE(hvAdaptiveExposure(nullptr, in.get(), grey.get(), 0, 20, 0, 0, 0, 0, -1.0f), 1);
    // Red and blue start 0.2 apart. A -1 in the last argument must bring them within 0.005 of each
    // other.
    QVERIFY(std::fabs(grey.level(5, 5, 0) - grey.level(5, 5, 2)) < 0.005f);
}

void TestTone::adaptiveExposurePreviewMatches()
{
    // The whole image is 240x120; the region is a 120x60 image filled as every second column of
    // it.
    TestImage whole(HVP_LAYOUT_RGB8, 240, 120), region(HVP_LAYOUT_RGB8, 120, 60);
    TestImage full = TestImage::empty();
    TestImage preview = TestImage::empty();
    fillHalves(whole);
    fillHalves(region, 0, 2, 240);
    region.placeIn(whole, 2, 0, 0);
    // Both calls use the same strength and the same 10 in the fifth argument, so the per-pixel
    // gains can be compared.
    QCOMPARE(hvAdaptiveExposure(nullptr, whole.get(), full.get(), 1.0f, 10, 0, 0, 0, 0, 0), 1);
    QCOMPARE(hvAdaptiveExposure(nullptr, region.get(), preview.get(), 1.0f, 10, 0, 0, 0, 0, 0), 1);
    double worst = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            worst = std::max(worst, double(std::fabs(preview.level(x, y, 1) / std::max(region.level(x, y, 1), 0.01f) -
                                                     full.level(2 * x, 2 * y, 1) / std::max(whole.level(2 * x, 2 * y, 1), 0.01f))));
    // The gain each pixel got agrees (a blur of the wrong size gives differences near 1).
    QVERIFY2(worst < 0.15, qPrintable(QString::number(worst)));
}

// Builds a main() that runs every private slot without creating a Qt application object.
QTEST_APPLESS_MAIN(TestTone)
#include "test_effects_b_tone.moc"
