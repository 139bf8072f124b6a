// The shared spatial helpers: blurs, resampling, remapping and effect outputs.
#include <QtTest>

#include <cmath>
#include <limits>

#include "Blur.h"
#include "BokehBlur.h"
#include "EffectOutput.h"
#include "EnlargeAxis.h"
#include "EngineStatus.h"
#include "FloatPlane.h"
#include "GaussianKernel.h"
#include "ReducedBlur.h"
#include "Remap.h"
#include "Sampling.h"
#include "TestImage.h"

using namespace hvengine;

namespace {
// A square zero plane with a single 1 at (size / 2, size / 2); for an odd size such as 161 that is
// the exact middle, (80, 80).
FloatPlane impulse(int size)
{
    FloatPlane p(size, size);
    std::fill(p.data(), p.data() + size * size, 0.0f);
    p.row(size / 2)[size / 2] = 1.0f;
    return p;
}

struct Moments {
    double sum = 0, varX = 0, varY = 0;
};

// Sums the plane and takes its value-weighted second moments about (width / 2, width / 2), divided
// by the sum, so each variance measures how far the light spread from the impulse. One centre
// serves both axes, which fits the square planes impulse makes.
Moments momentsOf(const FloatPlane &p)
{
    Moments m;
    const double c = double(p.width() / 2);
    for (int64_t y = 0; y < p.height(); ++y)
        for (int64_t x = 0; x < p.width(); ++x) {
            const double v = p.row(y)[x];
            m.sum += v;
            m.varX += v * (x - c) * (x - c);
            m.varY += v * (y - c) * (y - c);
        }
    m.varX /= m.sum;
    m.varY /= m.sum;
    return m;
}
// The blurred impulse keeps its light and has the Gaussian's variances, within a relative tolerance.
void checkSpread(const FloatPlane &p, float sigmaX, float sigmaY, double sumTolerance, double varianceTolerance)
{
    const Moments m = momentsOf(p);
    QVERIFY(std::fabs(m.sum - 1.0) < sumTolerance);
    // The added 0.01 keeps narrow kernels testable: at sigma 0.7 the variance is 0.49, and a
    // relative tolerance of 0.02 allows 0.02 × 0.49 + 0.01 ≈ 0.02.
    QVERIFY2(std::fabs(m.varX - sigmaX * sigmaX) < varianceTolerance * sigmaX * sigmaX + 0.01,
             qPrintable(QString::number(m.varX)));
    QVERIFY2(std::fabs(m.varY - sigmaY * sigmaY) < varianceTolerance * sigmaY * sigmaY + 0.01,
             qPrintable(QString::number(m.varY)));
}
} // namespace

class TestBlurSampling : public QObject
{
    Q_OBJECT
private slots:
    void gaussianHasTheRequestedSpread_data()
    {
        QTest::addColumn<float>("sigmaX");
        QTest::addColumn<float>("sigmaY");
        QTest::newRow("under a pixel") << 0.7f << 0.7f;
        QTest::newRow("small") << 2.0f << 2.0f;
        QTest::newRow("fractional, unequal") << 5.5f << 3.25f;
        QTest::newRow("wide") << 14.0f << 14.0f;
    }
    void gaussianHasTheRequestedSpread()
    {
        QFETCH(float, sigmaX);
        QFETCH(float, sigmaY);
        // 161 pixels leave 80 on each side, more than five sigmas even at sigma 14, so the tails
        // barely reach the border.
        FloatPlane p = impulse(161);
        Progress progress(nullptr);
        QVERIFY(gaussianBlur(progress, p, sigmaX, sigmaY, 0.0, 1.0));
        checkSpread(p, sigmaX, sigmaY, 1e-4, 0.02);
        // Symmetric around the impulse, peak in the middle.
        QCOMPARE(p.row(80)[80 - 3], p.row(80)[80 + 3]);
        QVERIFY(p.row(80)[80] > p.row(80)[81]);
    }

    void wideGaussianKeepsItsSpreadAndShape_data()
    {
        QTest::addColumn<float>("sigmaX");
        QTest::addColumn<float>("sigmaY");
        QTest::newRow("wide") << 30.0f << 30.0f;
        QTest::newRow("wide, unequal") << 45.0f << 26.0f;
    }
    void wideGaussianKeepsItsSpreadAndShape()
    {
        // Wide blurs run on a reduced plane: spread, centre and profile must survive that.
        QFETCH(float, sigmaX);
        QFETCH(float, sigmaY);
        FloatPlane p = impulse(321);
        Progress progress(nullptr);
        QVERIFY(gaussianBlur(progress, p, sigmaX, sigmaY, 0.0, 1.0));
        checkSpread(p, sigmaX, sigmaY, 1e-3, 0.03);
        // The same three box passes at full size.
        FloatPlane full = impulse(321);
        // Variances add over successive blurs, so each of three passes gets a third of sigma²:
        // sigma 30 asks for a box of variance 300 per axis.
        const float rx = boxRadiusForVariance(sigmaX * sigmaX / 3.0), ry = boxRadiusForVariance(sigmaY * sigmaY / 3.0);
        for (int i = 0; i < 3; ++i)
            QVERIFY(boxBlur(progress, full, rx, ry, 0.0, 1.0));
        // The tolerance is 1 % of the reference peak, checked on every fourth pixel in each
        // direction.
        const float peak = full.row(160)[160];
        for (int64_t y = 0; y < 321; y += 4)
            for (int64_t x = 0; x < 321; x += 4)
                QVERIFY2(std::fabs(p.row(y)[x] - full.row(y)[x]) < 0.01f * peak,
                         qPrintable(QString("%1,%2: %3 %4").arg(x).arg(y).arg(p.row(y)[x]).arg(full.row(y)[x])));
    }

    void reducedBlurMatchesTheFullSizeBlur_data()
    {
        QTest::addColumn<float>("sigma");
        QTest::addColumn<int>("reduction");
        QTest::newRow("narrow, at full size") << 2.0f << 1;
        QTest::newRow("reduced by 2") << 6.0f << 2;
        QTest::newRow("reduced by 5") << 13.0f << 5;
    }
    void reducedBlurMatchesTheFullSizeBlur()
    {
        // Read back at full size, the blur worked on a reduced copy spreads a point as far as the
        // full-size blur, and on a picture with edges and texture stays close to it everywhere.
        QFETCH(float, sigma);
        QFETCH(int, reduction);
        Progress progress(nullptr);
        // Runs ReducedBlur on in, handing it each row by copy, checks it picked the reduction
        // named in the data row, then reads every row back at full size into out with one shared
        // scratch line.
        const auto blurred = [&](const FloatPlane &in, FloatPlane &out) {
            ReducedBlur blur;
            QVERIFY(blur.run(progress, in.width(), in.height(), sigma,
                             [&](int64_t y, float *row) { std::copy_n(in.row(y), in.width(), row); }, 0.0, 1.0));
            QCOMPARE(blur.reduction(), int64_t(reduction));
            out.resize(in.width(), in.height());
            std::vector<float> line;
            for (int64_t y = 0; y < in.height(); ++y)
                blur.row(y, out.row(y), line);
        };
        FloatPlane point;
        blurred(impulse(161), point);
        checkSpread(point, sigma, sigma, 1e-3, 0.05);

        // A step from 0.1 to 0.6 after x = 90 tests edges, and texture of up to 0.3 on top tests
        // fine detail.
        FloatPlane picture(203, 151), reduced, full;
        for (int64_t y = 0; y < picture.height(); ++y)
            for (int64_t x = 0; x < picture.width(); ++x)
                picture.row(y)[x] = (x > 90 ? 0.6f : 0.1f) + 0.3f * testTexture(int(x), int(y), 0);
        blurred(picture, reduced);
        QVERIFY(GaussianKernel::blurAny(progress, picture, full, sigma, 0.0, 1.0));
        float worst = 0.0f;
        for (int64_t y = 0; y < picture.height(); ++y)
            for (int64_t x = 0; x < picture.width(); ++x)
                worst = std::max(worst, std::fabs(reduced.row(y)[x] - full.row(y)[x]));
        // Within 6 % of the step.
        QVERIFY2(worst < 0.03f, qPrintable(QString::number(worst)));
    }

    void boxWithFractionalRadiusWeighsTheOuterSample()
    {
        FloatPlane p = impulse(41);
        Progress progress(nullptr);
        // Radius 2.5 covers the centre, two whole samples each side and half of the third, so
        // distance 3 (r[17], r[23]) gets half weight and distance 4 nothing; a vertical radius of
        // 0 keeps rows apart.
        QVERIFY(boxBlur(progress, p, 2.5f, 0.0f, 0.0, 1.0));
        const float *r = p.row(20);
        const float inner = 1.0f / 6.0f; // 5 whole samples and two halves
        for (int d = -2; d <= 2; ++d)
            QVERIFY(std::fabs(r[20 + d] - inner) < 1e-6f);
        QVERIFY(std::fabs(r[17] - inner / 2) < 1e-6f);
        QVERIFY(std::fabs(r[23] - inner / 2) < 1e-6f);
        QCOMPARE(r[16], 0.0f);
        QCOMPARE(p.row(19)[20], 0.0f); // no vertical spread
    }

    void blurKeepsAConstantPlaneAndItsEdges()
    {
        // Edges are extended: a radius far beyond the plane must not darken the border.
        FloatPlane p(23, 9);
        std::fill(p.data(), p.data() + 23 * 9, 0.625f);
        Progress progress(nullptr);
        QVERIFY(gaussianBlur(progress, p, 40.0f, 0.0, 1.0));
        for (int64_t y = 0; y < 9; ++y)
            for (int64_t x = 0; x < 23; ++x)
                QVERIFY(std::fabs(p.row(y)[x] - 0.625f) < 1e-5f);
    }

    void blurStopsWhenAsked()
    {
        FloatPlane p = impulse(64);
        // Every report gets 0, so the blur must return false; at least one call shows the callback
        // was consulted.
        TestProgress stop(0);
        Progress progress(stop.get());
        QVERIFY(!gaussianBlur(progress, p, 3.0f, 0.0, 1.0));
        QVERIFY(stop.calls() >= 1);
    }

    void resizeAveragesWhenShrinking()
    {
        // A one-pixel checkerboard shrunk by two is flat grey; by a fractional factor it keeps
        // its mean.
        FloatPlane board(60, 40);
        // Cells alternate 0 and 1, so each 2 × 2 block holds two of each and averages exactly 0.5.
        for (int64_t y = 0; y < 40; ++y)
            for (int64_t x = 0; x < 60; ++x)
                board.row(y)[x] = float((x + y) % 2);
        Progress progress(nullptr);
        FloatPlane half(30, 20);
        QVERIFY(resizePlane(progress, board, half, 0.0, 1.0));
        for (int64_t y = 0; y < 20; ++y)
            for (int64_t x = 0; x < 30; ++x)
                QVERIFY(std::fabs(half.row(y)[x] - 0.5f) < 1e-6f);
        // 60 → 17 and 40 → 13 are factors of about 3.5 and 3.1, so output pixels cover fractions
        // of source pixels; each must still stay between 0.3 and 0.7 and the mean near 0.5.
        FloatPlane odd(17, 13);
        QVERIFY(resizePlane(progress, board, odd, 0.0, 1.0));
        double sum = 0;
        for (int64_t y = 0; y < 13; ++y)
            for (int64_t x = 0; x < 17; ++x) {
                sum += odd.row(y)[x];
                QVERIFY(odd.row(y)[x] > 0.3f && odd.row(y)[x] < 0.7f);
            }
        QVERIFY(std::fabs(sum / (17 * 13) - 0.5) < 0.02);
    }

    void resizeInterpolatesWhenEnlarging()
    {
        FloatPlane ramp(10, 2);
        for (int64_t y = 0; y < 2; ++y)
            for (int64_t x = 0; x < 10; ++x)
                ramp.row(y)[x] = float(x);
        FloatPlane big(40, 8);
        Progress progress(nullptr);
        QVERIFY(resizePlane(progress, ramp, big, 0.0, 1.0));
        // Target pixel x sits at source position (x + 0.5) / 4 - 0.5.
        for (int64_t x = 2; x < 38; ++x)
            QVERIFY(std::fabs(big.row(5)[x] - float((x + 0.5) / 4.0 - 0.5)) < 1e-5f);
        // Target 0 maps to source −0.375 and target 39 to 9.375, beyond the first and last
        // samples, so they hold the edge values; the checked range 2..37 starts where positions
        // are inside (x = 1 gives −0.125, x = 2 gives 0.125).
        QCOMPARE(big.row(0)[0], 0.0f);
        QCOMPARE(big.row(7)[39], 9.0f);
    }

    void bilinearTapClampsToTheEdge()
    {
        // 2.25 lies a quarter of the way from column 2 to 3, and 1.5 halfway between rows 1 and 2.
        const BilinearTap inside = bilinearTap(2.25f, 1.5f, 5, 4);
        QCOMPARE(inside.x0, int64_t(2));
        QCOMPARE(inside.x1, int64_t(3));
        QCOMPARE(inside.fx, 0.25f);
        QCOMPARE(inside.fy, 0.5f);
        // Positions outside clamp: x = −3 reads column 0 alone, and y = 9 in a four-row plane
        // reads row 3 for both taps.
        const BilinearTap outside = bilinearTap(-3.0f, 9.0f, 5, 4);
        QCOMPARE(outside.x0, int64_t(0));
        QCOMPARE(outside.fx, 0.0f);
        QCOMPARE(outside.y0, int64_t(3));
        QCOMPARE(outside.y1, int64_t(3));
    }

    void remapReadsWhereTheMappingPoints_data()
    {
        QTest::addColumn<uint32_t>("layout");
        QTest::newRow("8-bit") << uint32_t(HVP_LAYOUT_RGB8);
        QTest::newRow("16-bit") << uint32_t(HVP_LAYOUT_RGB16);
    }
    void remapReadsWhereTheMappingPoints()
    {
        QFETCH(uint32_t, layout);
        TestImage in(layout, 16, 8);
        // Odd columns hold 0.2, 0.4 or 0.6 by plane and even columns 0, so the mean of two
        // neighbours is 0.1, 0.2 or 0.3.
        in.fillLevels([](int x, int, int p) { return (x % 2) ? 0.2f * (p + 1) : 0.0f; });
        TestImage out(layout, 16, 8);
        Progress progress(nullptr);
        // Half a pixel to the right: every pixel becomes the mean of two neighbours.
        QVERIFY(remap(progress, in.get(), out.get(),
                      [](int64_t x, int64_t y, float &sx, float &sy) { sx = float(x) + 0.5f; sy = float(y); }, 0.0, 1.0));
        // Stops before x = 15, whose shifted position lies past the last column; 0.003 is under
        // one 8-bit step, 1/255 ≈ 0.0039.
        for (int p = 0; p < 3; ++p)
            for (int x = 0; x < 15; ++x)
                QVERIFY(std::fabs(out.level(x, 3, p) - 0.1f * (p + 1)) < 0.003f);
    }

    // The enlargement the bokeh blur uses gives what the general resampling gives, at every
    // target: blocks of eight, the tail after them, the last samples and very short sources.
    void enlargeMatchesTheResampling_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("one sample") << 1 << 13;
        QTest::newRow("two samples") << 2 << 17;
        QTest::newRow("same length") << 40 << 40;
        QTest::newRow("just longer") << 37 << 41;
        QTest::newRow("factor 1.38") << 435 << 600;
        QTest::newRow("factor 2.65") << 227 << 601;
        QTest::newRow("factor 8") << 9 << 72;
    }
    void enlargeMatchesTheResampling()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        std::vector<float> source(static_cast<size_t>(from)), expected(static_cast<size_t>(to)),
            actual(static_cast<size_t>(to), -1.0f);
        // An irregular pattern, so an interpolation error at any target shows; actual starts at −1
        // so an unwritten target shows too.
        for (int i = 0; i < from; ++i)
            source[size_t(i)] = float((i * 37) % 11) - 0.25f * float(i % 3);
        ResampleAxis(from, to).row(source.data(), expected.data());
        EnlargeAxis(from, to).row(source.data(), actual.data());
        // Relative bound of 1e-6, with 1 added so values near zero still get an absolute 1e-6.
        for (int i = 0; i < to; ++i)
            QVERIFY2(std::fabs(actual[size_t(i)] - expected[size_t(i)]) <= 1e-6f * (1.0f + std::fabs(expected[size_t(i)])),
                     qPrintable(QString("%1: %2 vs %3").arg(i).arg(actual[size_t(i)]).arg(expected[size_t(i)])));
    }

    // A blur asked for a band of rows reads only the rows that band reaches, and neither its
    // reduced copies nor the rows it skips need to be clear: rows far from the band read as NaN
    // and the scratch planes start out full of NaN, yet the band matches a blur of every row.
    void bokehBandIgnoresRowsItDoesNotReach_data()
    {
        QTest::addColumn<float>("radius");
        QTest::newRow("full size") << 3.0f;
        QTest::newRow("reduced") << 14.0f;
    }
    void bokehBandIgnoresRowsItDoesNotReach()
    {
        QFETCH(float, radius);
        const int64_t w = 90, h = 200, y0 = 100, y1 = 120;
        // A disc of radius 15 (15² = 225) on a 31 × 31 grid is the kernel's shape.
        FloatPlane disc(31, 31);
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 31; ++x)
                disc.row(y)[x] = (x - 15) * (x - 15) + (y - 15) * (y - 15) <= 225 ? 1.0f : 0.0f;
        const BokehBlur blur(disc, radius);
        // The data rows straddle 10: radius 3 runs at full size, 14 on a reduced work image.
        QCOMPARE(blur.reduces(), radius > 10.0f);
        const auto value = [](int64_t x, int64_t y) { return float((x * 7 + y * 13) % 29) / 29.0f; };
        // Reaching rows: the kernel's reach on the work image, scaled back, plus the resampling taps.
        const int64_t reach = int64_t(std::ceil((blur.workRadius() + 2) * blur.reduction())) + 2;
        // A NaN from any row outside the reach spreads into the sums, and the comparison with NaN
        // below is then false.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const auto source = [&](int64_t y, float *row) {
            for (int64_t x = 0; x < w; ++x)
                row[x] = y >= y0 - reach && y < y1 + reach ? value(x, y) : nan;
        };
        const auto clean = [&](int64_t y, float *row) {
            for (int64_t x = 0; x < w; ++x)
                row[x] = value(x, y);
        };
        Progress progress(nullptr);
        FloatPlane all(w, h), band(w, h);
        BokehBlur::Scratch fresh, dirty;
        QVERIFY(blur.run(
            progress, fresh, w, h, clean, [&](int64_t y, const float *row) { std::copy(row, row + w, all.row(y)); },
            0.0, 1.0));
        // dirty gets planes of the sizes fresh ended with, at least 1 × 1, all NaN, so scratch
        // contents reaching the band would show.
        const int64_t sw = fresh.small.width(), sh = fresh.small.height();
        for (FloatPlane *p : {&dirty.small, &dirty.blurred}) {
            p->resize(std::max<int64_t>(1, sw), std::max<int64_t>(1, sh));
            std::fill(p->data(), p->data() + p->width() * p->height(), nan);
        }
        std::vector<char> wanted(size_t(h), 0);
        std::fill(wanted.begin() + y0, wanted.begin() + y1, char(1));
        std::vector<char> written(size_t(h), 0);
        QVERIFY(blur.run(
            progress, dirty, w, h, source,
            [&](int64_t y, const float *row) {
                written[size_t(y)] = 1;
                std::copy(row, row + w, band.row(y));
            },
            0.0, 1.0, &wanted));
        // Rows 100 to 119 are delivered, each of them, and no others.
        QCOMPARE(written, wanted);
        for (int64_t y = y0; y < y1; ++y)
            for (int64_t x = 0; x < w; ++x)
                QVERIFY2(std::fabs(band.row(y)[x] - all.row(y)[x]) < 1e-5f,
                         qPrintable(QString("%1,%2: %3 vs %4").arg(x).arg(y).arg(band.row(y)[x]).arg(all.row(y)[x])));
    }

    void effectOutputWritesAliasedDestinationsLast()
    {
        TestImage img(HVP_LAYOUT_MASK8, 8, 1);
        // The ramp x / 8 reversed changes every sample, since x never equals 7 − x.
        img.fillLevels([](int x, int, int) { return x / 8.0f; });
        {
            EffectOutput out(img.get(), {img.get()});
            QCOMPARE(out.prepare(img.get(), HVP_LAYOUT_MASK8), int32_t(Ok));
            // With the destination also an input, prepare hands out a separate record;
            // finish(true) brings its contents into img afterwards.
            QVERIFY(out.get() != img.get());
            // Reversing through a separate record sees the input unchanged all along.
            for (int x = 0; x < 8; ++x)
                rowOf<uint8_t>(out.get(), 0, 0)[x] = rowOf<uint8_t>(img.get(), 0, 0)[7 - x];
            QCOMPARE(out.finish(true), int32_t(Ok));
        }
        for (int x = 0; x < 8; ++x)
            QVERIFY(std::fabs(img.level(x, 0, 0) - (7 - x) / 8.0f) < 0.003f);
        // After finish, img is still a whole image: its parent is its own record.
        QCOMPARE(img.get()->parent, img.get());
    }

    void effectOutputRestoresAnEmptyDestinationOnStop()
    {
        TestImage in(HVP_LAYOUT_RGB8, 4, 4);
        TestImage dest = TestImage::empty();
        {
            EffectOutput out(dest.get(), {in.get()});
            QCOMPARE(out.prepare(in.get(), HVP_LAYOUT_RGB8), int32_t(Ok));
            QCOMPARE(dest.get()->ownership, int32_t(HVP_OWNER_ENGINE));
            // A stopped finish sets the empty destination back to empty ownership, with no planes
            // and no reserved data.
            QCOMPARE(out.finish(false), int32_t(Stopped));
        }
        QCOMPARE(dest.get()->ownership, int32_t(HVP_OWNER_EMPTY));
        QVERIFY(!dest.get()->plane0);
        QVERIFY(!dest.get()->reserved);
    }
};

QTEST_APPLESS_MAIN(TestBlurSampling)
#include "test_blur_sampling.moc"
