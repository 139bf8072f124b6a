// Tone and colour point operations: temperature, adjustment, colour filtering, HLS adjustment.

#include <QtTest>

#include "EngineStatus.h"
#include "hviglint10.h"
#include "support/TestImage.h"

using hvtest::TestImage;

namespace {

// A smooth colourful test card: hue across, lightness down.
void fillCard(TestImage &image)
{
    image.fill([&](int p, uint32_t x, uint32_t y) {
        const double fx = (x + 0.5) / image->width;
        const double fy = (y + 0.5) / image->height;
        const double phase[3] = {0.0, 2.1, 4.2};
        return 0.15 + 0.7 * fy * (0.6 + 0.4 * std::sin(6.283 * fx + phase[p]));
    });
}

} // namespace

class TestTone : public QObject
{
    Q_OBJECT

private slots:
    void temperatureWarmsAndCools_data();
    void temperatureWarmsAndCools();
    void temperatureDaylightIsIdentity();
    void temperatureKeepsGreyLuminance();
};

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
    in.fillValue(0.5);
    TestImage out;
    QCOMPARE(hvTemperature(nullptr, in.get(), out.get(), kelvin), 1);
    QCOMPARE(out->type, layout);
    const double difference = out.mean(0) - out.mean(2);
    QVERIFY2(difference * redMinusBlueSign > 0.1, qPrintable(QString::number(difference)));
}

void TestTone::temperatureDaylightIsIdentity()
{
    TestImage in(HVP_LAYOUT_RGB8, 20, 10);
    fillCard(in);
    TestImage out;
    QCOMPARE(hvTemperature(nullptr, in.get(), out.get(), 6500), 1);
    for (int p = 0; p < 3; ++p)
        for (uint32_t y = 0; y < 10; ++y)
            for (uint32_t x = 0; x < 20; ++x)
                QVERIFY(std::abs(out.at(p, x, y) - in.at(p, x, y)) <= 1);
}

void TestTone::temperatureKeepsGreyLuminance()
{
    TestImage in(HVP_LAYOUT_RGB16, 8, 8);
    in.fillValue(0.3);
    for (int kelvin : {2000, 4000, 8000, 15000}) {
        TestImage out;
        QCOMPARE(hvTemperature(nullptr, in.get(), out.get(), kelvin), 1);
        // Luminance in linear light stays that of the grey.
        auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        const double y = 0.2126 * lin(out.value(0, 3, 3)) + 0.7152 * lin(out.value(1, 3, 3)) +
                         0.0722 * lin(out.value(2, 3, 3));
        QVERIFY2(std::abs(y - lin(0.3)) < 0.01, qPrintable(QString("%1 K: %2").arg(kelvin).arg(y)));
    }
}

QTEST_APPLESS_MAIN(TestTone)
#include "test_effects_b_tone.moc"
