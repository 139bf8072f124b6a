// The coarse-grid blur against the exact blur of every pixel.

#include <QtTest>

#include <cmath>

#include "Blur.h"
#include "CoarseField.h"
#include "FloatPlane.h"
#include "Progress.h"

using namespace hvengine;

// Checks CoarseField's gather, blur and row steps against gaussianBlur run on every pixel. It also
// checks that gather gives up when progress reports a stop.
class TestCoarseField : public QObject
{
    Q_OBJECT

private slots:
    void matchesTheExactBlur_data();
    void matchesTheExactBlur();
    void stops();
};

namespace {

// Hard shapes: the worst case for a coarse grid.
float shapes(int64_t x, int64_t y)
{
    // A disc of radius 50 around (120, 90) and a full-height bar over columns 251 to 279, both
    // inside the 400 by 300 picture; their hard edges are what a coarse grid rounds off most.
    const bool disc = (x - 120) * (x - 120) + (y - 90) * (y - 90) < 50 * 50;
    const bool bar = x > 250 && x < 280;
    return disc || bar ? 1.0f : 0.0f;
}

} // namespace

void TestCoarseField::matchesTheExactBlur_data()
{
    // Each row's name gives the cell size expected at that sigma: 1 at sigma 3, 3 at sigma 12 and
    // 10 at sigma 40.
    QTest::addColumn<double>("sigma");
    QTest::newRow("every pixel (sigma 3)") << 3.0;
    QTest::newRow("cells of 3 (sigma 12)") << 12.0;
    QTest::newRow("cells of 10 (sigma 40)") << 40.0;
}

void TestCoarseField::matchesTheExactBlur()
{
    QFETCH(double, sigma);
    const int64_t w = 400, h = 300;
    FloatPlane exact(w, h);
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            exact.row(y)[x] = shapes(x, y);
    Progress progress(nullptr);
    QVERIFY(gaussianBlur(progress, exact, float(sigma), 0.0, 1.0));

    // The field must be filled by gather, then blurred, before row can read it; gather and blur
    // take the consecutive ranges 0 to 0.5 and 0.5 to 1, as gaussianBlur takes 0 to 1 above.
    CoarseField field(w, h, sigma);
    QVERIFY(field.gather(
        progress, 1,
        [&](int64_t y, RowScratch &s) {
            // The callback writes source row y into the scratch's first row, the same values the
            // exact plane was filled with.
            for (int64_t x = 0; x < w; ++x)
                s.row(0)[x] = shapes(x, y);
        },
        0.0, 0.5));
    QVERIFY(field.blur(progress, 0.5, 1.0));
    std::vector<float> row(static_cast<size_t>(w));
    double worst = 0;
    for (int64_t y = 0; y < h; ++y) {
        field.row(y, row.data());
        for (int64_t x = 0; x < w; ++x)
            worst = std::max(worst, double(std::fabs(row[size_t(x)] - exact.row(y)[x])));
    }
    // The largest absolute difference over all 120000 pixels must stay under 0.02 of the 0..1
    // range; the message shows the value found.
    QVERIFY2(worst < 0.02, qPrintable(QString::number(worst)));
}

void TestCoarseField::stops()
{
    HVEngineProgress record{};
    record.stepProgress = record.progressScale = 100;
    // A callback that always returns 0 must make gather return false.
    record.progressCallback = [](int32_t, int32_t, void *) -> int32_t { return 0; };
    Progress progress(&record);
    CoarseField field(64, 64, 20.0);
    QVERIFY(!field.gather(progress, 1, [](int64_t, RowScratch &s) { s.row(0)[0] = 1.0f; }, 0.0, 1.0));
}

QTEST_APPLESS_MAIN(TestCoarseField)
#include "test_coarse_field.moc"
