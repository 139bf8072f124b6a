// Distortion remapping: positions interpolated from a grid of cells, and fixed-point sampling.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "HVPImage.h"
#include "Progress.h"
#include "Remap.h"
#include "TestImage.h"

using namespace hvengine;

namespace {
using Map = std::function<void(int64_t, int64_t, float &, float &)>;

// The largest distance, over every pixel of a width x height image, between the positions the
// field hands out and the exact ones.
float largestStray(const Map &map, int64_t width, int64_t height)
{
    const RemapField<Map> field(map, width, height);
    RemapField<Map>::Band band;
    std::vector<float> sx(static_cast<size_t>(width)), sy(static_cast<size_t>(width));
    float worst = 0.0f;
    for (int64_t j = 0; j < field.bands(); ++j) {
        field.prepare(j, band, j > 0);
        for (int64_t y = field.firstRow(j); y < field.endRow(j); ++y) {
            std::fill(sx.begin(), sx.end(), NAN);
            field.row(band, j, y, 0, field.cells(), sx.data(), sy.data());
            for (int64_t x = 0; x < width; ++x) {
                float ex, ey;
                map(x, y, ex, ey);
                // NaN (a pixel left out) fails as well.
                const float stray = std::max(std::fabs(sx[size_t(x)] - ex), std::fabs(sy[size_t(x)] - ey));
                worst = std::isnan(stray) ? INFINITY : std::max(worst, stray);
            }
        }
    }
    return worst;
}
} // namespace

Q_DECLARE_METATYPE(Map)

class RemapTest : public QObject
{
    Q_OBJECT

private slots:
    void fieldFollowsTheExactMap_data()
    {
        QTest::addColumn<Map>("map");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("shift") << Map([](int64_t x, int64_t y, float &sx, float &sy) {
            sx = float(x) + 0.3f;
            sy = float(y) - 7.0f;
        }) << 101 << 37;
        // Strongly curved: bends far more within a cell than the interpolation may stray.
        QTest::newRow("barrel") << Map([](int64_t x, int64_t y, float &sx, float &sy) {
            const float u = (float(x) - 60.0f) / 50.0f, v = (float(y) - 40.0f) / 50.0f;
            const float f = 1.0f + 0.8f * (u * u + v * v);
            sx = 60.0f + 50.0f * u * f;
            sy = 40.0f + 50.0f * v * f;
        }) << 120 << 80;
        QTest::newRow("twirl") << Map([](int64_t x, int64_t y, float &sx, float &sy) {
            const float u = float(x) - 50.0f, v = float(y) - 45.0f;
            const float a = 3.0f * std::max(0.0f, 1.0f - std::hypot(u, v) / 60.0f);
            sx = 50.0f + std::cos(a) * u - std::sin(a) * v;
            sy = 45.0f + std::sin(a) * u + std::cos(a) * v;
        }) << 100 << 90;
        // Kinks, one near a cell's corner, as at the rim of a round lens.
        QTest::newRow("kinks") << Map([](int64_t x, int64_t y, float &sx, float &sy) {
            sx = float(x) + 3.0f * std::max(0.0f, float(x) - 39.5f);
            sy = float(y) + 2.5f * std::max(0.0f, std::hypot(float(x) - 30.0f, float(y) - 30.0f) - 17.3f);
        }) << 70 << 60;
        QTest::newRow("one column") << Map([](int64_t x, int64_t y, float &sx, float &sy) {
            sx = float(x) + 0.01f * float(y * y);
            sy = float(y);
        }) << 1 << 20;
        QTest::newRow("one pixel") << Map([](int64_t x, int64_t y, float &sx, float &sy) {
            sx = float(x) + 2.0f;
            sy = float(y) - 1.0f;
        }) << 1 << 1;
    }
    void fieldFollowsTheExactMap()
    {
        QFETCH(Map, map);
        QFETCH(int, width);
        QFETCH(int, height);
        const float stray = largestStray(map, width, height);
        QVERIFY2(stray <= 2.0f * RemapField<Map>::kTolerance, qPrintable(QString::number(stray)));
    }

    void samplingClampsToTheEdgesAndKeepsFullRange_data()
    {
        QTest::addColumn<uint32_t>("layout");
        QTest::newRow("8-bit") << uint32_t(HVP_LAYOUT_RGB8);
        QTest::newRow("16-bit") << uint32_t(HVP_LAYOUT_RGB16);
    }
    void samplingClampsToTheEdgesAndKeepsFullRange()
    {
        QFETCH(uint32_t, layout);
        // Columns alternate black and white; each plane has its own white.
        TestImage in(layout, 9, 5);
        in.fillLevels([](int x, int, int p) { return x % 2 ? 1.0f - 0.25f * p : 0.0f; });
        TestImage out(layout, 9, 5);
        struct Read {
            float x, y, level; // of plane 0; the others scale with their white
        };
        const Read reads[] = {{-5.0f, 2.0f, 0.0f},  {1.0f, -3.0f, 1.0f}, {8.0f, 2.0f, 0.0f},  {7.0f, 4.0f, 1.0f},
                              {20.0f, 9.0f, 0.0f}, {1.5f, 1.0f, 0.5f},  {7.25f, 4.0f, 0.75f}, {7.999f, 4.0f, 0.0f}};
        std::vector<float> sx(9), sy(9);
        for (size_t i = 0; i < 8; ++i) {
            sx[i] = reads[i].x;
            sy[i] = reads[i].y;
        }
        RemapRow sample(9);
        sample(in.get(), out.get(), 2, 0, 8, sx.data(), sy.data());
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < 8; ++i)
                QVERIFY2(std::fabs(out.level(i, 2, p) - reads[i].level * (1.0f - 0.25f * p)) < 0.004f,
                         qPrintable(QString("read %1 plane %2: %3").arg(i).arg(p).arg(out.level(i, 2, p))));
        // Pixel 8 was outside the range asked for.
        QCOMPARE(out.level(8, 2, 0), 0.0f);
    }

    void singlePixelImageReadsOnlyItself()
    {
        TestImage in(HVP_LAYOUT_RGB16, 1, 1, [](int, int, int p) { return 1000 * (p + 1); }), out(HVP_LAYOUT_RGB16, 1, 1);
        Progress progress(nullptr);
        QVERIFY(remap(progress, in.get(), out.get(),
                      [](int64_t, int64_t, float &sx, float &sy) {
                          sx = 0.7f;
                          sy = -3.0f;
                      },
                      0.0, 1.0));
        for (int p = 0; p < 3; ++p)
            QCOMPARE(out.at(0, 0, p), 1000 * (p + 1));
    }
};

QTEST_APPLESS_MAIN(RemapTest)
#include "test_remap.moc"
