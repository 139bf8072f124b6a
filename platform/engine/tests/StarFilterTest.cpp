// The star filter's visible properties, its errors, and stopping in the middle of a run.

#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "TestImage.h"
#include "hviglint10.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Look {
    int starType = 0;
    int outputType = 0;
    float threshold = 0.9f;
    float intensity = 1.0f;
    float length = 0.2f;
    float angle = 0.0f;
    int points = 4;
    float sharpness = 0.0f;
    float saturation = 0.0f;
    float hue = 0.0f;
    float rainbow = 0.0f;
    float frequency = 0.0f;
    float second = 0.0f;
    float glow = 0.0f;
    float ring = 0.0f;
};

int32_t star(const HVPImage *in, HVPImage *out, const Look &l, const HVPImage *mask = nullptr,
             HVEngineProgress *progress = nullptr)
{
    return hvStarFilter(progress, in, out, l.starType, l.outputType, l.threshold, l.intensity, l.length, l.angle,
                        l.points, l.sharpness, l.saturation, l.hue, l.rainbow, l.frequency, l.second, l.glow, l.ring,
                        mask);
}

// A dark picture with square lights of the given level (0..255) at the given places.
TestImage darkWithLights(int size, const QVector<QPair<QPoint, int>> &lights, uint32_t layout = HVP_LAYOUT_RGB8)
{
    const int max = (layout & HVP_LAYOUT_16BIT_FLAG) ? 32767 : 255;
    return TestImage(layout, size, size, [&](int x, int y, int) {
        for (const auto &light : lights)
            if (std::abs(x - light.first.x()) <= 1 && std::abs(y - light.first.y()) <= 1)
                return light.second * max / 255;
        return 10 * max / 255;
    });
}

int brightness(const TestImage &image, int x, int y)
{
    return std::max({image.at(x, y, 0), image.at(x, y, 1), image.at(x, y, 2)});
}

// The brightest pixel within a pixel of (x, y): a ray is a line about two pixels wide.
int near(const TestImage &image, double x, double y)
{
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            best = std::max(best, brightness(image, int(std::lround(x)) + dx, int(std::lround(y)) + dy));
    return best;
}

// What a run added to the samples of `in` over an area: the light of its stars.
double lightAdded(const TestImage &out, const TestImage &in, const QRect &area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            for (int p = 0; p < 3; ++p)
                sum += out.at(x, y, p) - in.at(x, y, p);
    return sum;
}

// Secondary rays, rainbow, glow and ring on top of the main rays.
void withEveryPart(Look &look)
{
    look.second = 0.5f;
    look.rainbow = 0.6f;
    look.frequency = 0.3f;
    look.glow = 0.5f;
    look.ring = 0.5f;
}

struct Stopper {
    int calls = 0;
    int stopAfter = 0;
    int callsAfterStop = 0;
    int lastPortion = -1;
    bool decreasing = false;
    // Time the callback takes when it lets the run go on. Longer than the engine's pause
    // between reports, it makes the next report come at the next chance, however fast the run.
    std::chrono::milliseconds pause{0};
    static int32_t callback(int32_t portion, int32_t, void *context)
    {
        auto *s = static_cast<Stopper *>(context);
        if (s->stopAfter && s->calls >= s->stopAfter)
            ++s->callsAfterStop;
        ++s->calls;
        s->decreasing = s->decreasing || portion < s->lastPortion;
        s->lastPortion = portion;
        const bool stop = s->stopAfter && s->calls >= s->stopAfter;
        if (!stop)
            std::this_thread::sleep_for(s->pause);
        return stop ? 0 : 1;
    }
};

} // namespace

class StarFilterTest : public QObject
{
    Q_OBJECT

private slots:
    void nothingBelowTheThreshold_data();
    void nothingBelowTheThreshold();
    void raysPointWhereAsked_data();
    void raysPointWhereAsked();
    void longerRaysReachFurther();
    void aRayFadesEvenlyAcrossBands_data();
    void aRayFadesEvenlyAcrossBands();
    void maskHidesAndShowsStars();
    void secondaryRaysLieBetweenTheRays();
    void glowAndRingSurroundTheLight();
    void aHaloIsTheSameAloneAndInACrowd_data();
    void aHaloIsTheSameAloneAndInACrowd();
    void outputTypes();
    void outputStandsWhereTheInputStood();
    void outputMayBeTheInput();
    void previewAgreesWithTheReducedFinal_data();
    void previewAgreesWithTheReducedFinal();
    void aReducedPreviewKeepsTheHalosLight_data();
    void aReducedPreviewKeepsTheHalosLight();
    void zoomedPreviewShowsRaysFromLightsOutsideIt();
    void regionMatchesTheWholeRun_data();
    void regionMatchesTheWholeRun();
    void reportsProgressOnTheCallersScale();
    void stopsWhenAskedAndLeavesNothingBehind_data();
    void stopsWhenAskedAndLeavesNothingBehind();
    void stopLeavesAnEarlierOutputUntouched();
    void refusesBadParameters_data();
    void refusesBadParameters();
};

void StarFilterTest::nothingBelowTheThreshold_data()
{
    QTest::addColumn<int>("layout");
    QTest::newRow("8-bit") << int(HVP_LAYOUT_RGB8);
    QTest::newRow("16-bit") << int(HVP_LAYOUT_RGB16);
}

void StarFilterTest::nothingBelowTheThreshold()
{
    QFETCH(int, layout);
    // One light just above the threshold, one just below it, far apart.
    TestImage in = darkWithLights(120, {{QPoint(30, 30), 240}, {QPoint(90, 90), 225}}, uint32_t(layout));
    TestImage out = TestImage::empty();
    Look look;
    look.threshold = 0.9f; // 229.5 of 255
    look.length = 0.15f;
    QCOMPARE(star(in.get(), out.get(), look), 1);
    QCOMPARE(out->type, uint32_t(layout));
    // Rays of the brighter light...
    QVERIFY(brightness(out, 45, 30) > brightness(in, 45, 30) + (layout == HVP_LAYOUT_RGB8 ? 20 : 2500));
    // ...and nothing at all around the dimmer one, away from those rays.
    for (int y = 70; y < 110; ++y)
        for (int x = 70; x < 110; ++x)
            for (int p = 0; p < 3; ++p)
                QCOMPARE(out.at(x, y, p), in.at(x, y, p));
}

void StarFilterTest::raysPointWhereAsked_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<float>("angle");
    QTest::newRow("4 at 0") << 4 << 0.0f;
    QTest::newRow("4 at 30") << 4 << 30.0f;
    QTest::newRow("6 at 15") << 6 << 15.0f;
    QTest::newRow("2 at 100") << 2 << 100.0f;
    QTest::newRow("5 at 90: no ray opposite a ray") << 5 << 90.0f;
    QTest::newRow("3 at -20") << 3 << -20.0f;
    // The last ray's angle adds up to a hair under a full or half turn.
    QTest::newRow("6 at 60: last ray just short of a full turn") << 6 << 60.0f;
    QTest::newRow("12 at 30: a ray just short of a half turn") << 12 << 30.0f;
}

void StarFilterTest::raysPointWhereAsked()
{
    QFETCH(int, points);
    QFETCH(float, angle);
    TestImage in = darkWithLights(161, {{QPoint(80, 80), 255}});
    TestImage out = TestImage::empty();
    Look look;
    look.points = points;
    look.angle = angle;
    look.length = 0.35f; // 80 pixels of a 228-pixel diagonal
    QCOMPARE(star(in.get(), out.get(), look), 1);
    const int dark = brightness(in, 0, 0);
    for (int k = 0; k < 2 * points; ++k) {
        // Even steps: on a ray; odd steps: halfway between two rays.
        const double a = (angle + k * 180.0 / points) * kPi / 180.0;
        const double x = 80 + 30 * std::cos(a), y = 80 - 30 * std::sin(a); // y grows downwards
        const int seen = near(out, x, y);
        if (k % 2 == 0)
            QVERIFY2(seen > dark + 40, qPrintable(QString("ray %1 at %2,%3 is %4").arg(k / 2).arg(x).arg(y).arg(seen)));
        else
            QVERIFY2(seen <= dark + 2, qPrintable(QString("between rays at %1,%2 is %3").arg(x).arg(y).arg(seen)));
    }
    if (points % 2 == 1) {
        // An odd star has no ray pointing back.
        const double a = (angle + 180.0) * kPi / 180.0;
        QVERIFY(near(out, 80 + 30 * std::cos(a), 80 - 30 * std::sin(a)) <= dark + 2);
    }
}

void StarFilterTest::longerRaysReachFurther()
{
    TestImage in = darkWithLights(161, {{QPoint(80, 80), 255}});
    const int dark = brightness(in, 0, 0);
    int previousReach = 0;
    for (float length : {0.1f, 0.2f, 0.3f}) {
        TestImage out = TestImage::empty();
        Look look;
        look.length = length;
        QCOMPARE(star(in.get(), out.get(), look), 1);
        int reach = 0;
        while (80 + reach + 1 < 161 && brightness(out, 80 + reach + 1, 80) > dark)
            ++reach;
        const int expected = int(length * std::hypot(161.0, 161.0));
        QVERIFY2(std::abs(reach - expected) <= 3, qPrintable(QString("reach %1, expected %2").arg(reach).arg(expected)));
        QVERIFY(reach > previousReach);
        previousReach = reach;
    }
}

void StarFilterTest::aRayFadesEvenlyAcrossBands_data()
{
    // Flat rays run along the columns, steep ones along the rows; the four cover u running with x,
    // against it, and along y leaning either way.
    QTest::addColumn<float>("angle");
    QTest::newRow("flat, falling to the right") << -20.0f;
    QTest::newRow("flat, rising to the right") << 20.0f;
    QTest::newRow("steep, leaning right") << 70.0f;
    QTest::newRow("steep, leaning left") << 110.0f;
}

void StarFilterTest::aRayFadesEvenlyAcrossBands()
{
    // One light, one straight taper, the stars alone: the light a ray puts on each step along it
    // (a row for a steep ray, a column for a flat one) falls by the same amount every step. The
    // picture is tall enough that the ray crosses many bands of rows, some within a strip and
    // some where a strip begins and the ray's walk is set up afresh: a seam that loses, repeats
    // or misplaces a step breaks the even fall there.
    QFETCH(float, angle);
    constexpr int kSize = 1100, kCentre = 550;
    TestImage in = darkWithLights(kSize, {{QPoint(kCentre, kCentre), 255}}, HVP_LAYOUT_RGB16);
    Look look;
    look.outputType = 1;
    look.points = 2;
    look.angle = angle;
    look.length = 0.5f; // past the picture's edges: no tip inside
    TestImage out = TestImage::empty();
    QCOMPARE(star(in.get(), out.get(), look), 1);

    // The light that made each output sample (the composite's out = top - top / (1 + light)).
    const double top = HVP_SAMPLE16_MAX;
    auto light = [&](int x, int y) {
        double sum = 0;
        for (int c = 0; c < 3; ++c)
            sum += top / (top + 0.5 - out.at(x, y, c)) - 1.0;
        return sum / 3.0;
    };
    const bool steep = std::abs(std::sin(double(angle) * kPi / 180.0)) > std::sqrt(0.5);
    std::vector<double> along(kSize, 0.0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            along[size_t(steep ? y : x)] += light(x, y);

    // Both rays, from a few steps off the light to a few short of the picture's edge.
    for (int side : {-1, 1}) {
        std::vector<double> falls;
        for (int i = 4; i < kCentre - 4; ++i)
            falls.push_back(along[size_t(kCentre + side * i)] - along[size_t(kCentre + side * (i + 1))]);
        std::vector<double> sorted = falls;
        std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
        const double typical = sorted[sorted.size() / 2];
        QVERIFY2(typical > 0, qPrintable(QString("the ray does not fade (%1 a step)").arg(typical)));
        for (size_t i = 0; i < falls.size(); ++i)
            QVERIFY2(std::abs(falls[i] - typical) < 0.15 * typical,
                     qPrintable(QString("step %1 from the light falls by %2, the others by %3")
                                    .arg(i + 4)
                                    .arg(falls[i])
                                    .arg(typical)));
    }
}

void StarFilterTest::maskHidesAndShowsStars()
{
    // Four bright lights: in a hidden area (0), a faded one (64), neutral (127) and shown (255).
    TestImage in = darkWithLights(160, {{QPoint(30, 30), 255}, {QPoint(110, 30), 255}, {QPoint(30, 110), 255},
                                        {QPoint(110, 110), 255}});
    TestImage mask(HVP_LAYOUT_MASK8, 160, 160, [](int x, int y, int) {
        return x < 70 ? (y < 70 ? 0 : 127) : (y < 70 ? 64 : 255);
    });
    Look look;
    look.length = 0.1f;
    look.angle = 90.0f;
    look.points = 2; // vertical rays only: they cannot cross each other's lights
    TestImage masked = TestImage::empty();
    QCOMPARE(star(in.get(), masked.get(), look, mask.get()), 1);
    TestImage plain = TestImage::empty();
    QCOMPARE(star(in.get(), plain.get(), look), 1);
    const int dark = brightness(in, 0, 0);
    QCOMPARE(near(masked, 30, 45), dark);                         // hidden
    QVERIFY(near(plain, 30, 45) > dark + 40);                     // as it shines without the mask
    QVERIFY(near(masked, 110, 45) > dark + 10);                   // faded...
    QVERIFY(near(masked, 110, 45) < near(plain, 110, 45) - 10);   // ...but dimmer
    QCOMPARE(near(masked, 30, 125), near(plain, 30, 125));        // neutral: as without a mask
    QCOMPARE(near(masked, 110, 125), near(plain, 110, 125));      // shown: as without a mask
}

void StarFilterTest::secondaryRaysLieBetweenTheRays()
{
    TestImage in = darkWithLights(161, {{QPoint(80, 80), 255}});
    const int dark = brightness(in, 0, 0);
    Look look;
    look.length = 0.3f;
    TestImage without = TestImage::empty();
    QCOMPARE(star(in.get(), without.get(), look), 1);
    look.second = 1.0f;
    TestImage with = TestImage::empty();
    QCOMPARE(star(in.get(), with.get(), look), 1);
    // Diagonal, 20 pixels out: between the four main rays.
    QCOMPARE(near(without, 80 + 14, 80 - 14), dark);
    QVERIFY(near(with, 80 + 14, 80 - 14) > dark + 20);
    // Secondary rays are half as long: nothing diagonal at 50 pixels.
    QCOMPARE(near(with, 80 + 35, 80 - 35), dark);
}

void StarFilterTest::glowAndRingSurroundTheLight()
{
    TestImage in = darkWithLights(161, {{QPoint(80, 80), 255}});
    const int dark = brightness(in, 0, 0);
    Look look;
    look.points = 0; // no rays: glow and ring alone
    look.length = 0.3f;
    look.glow = 4.0f;
    TestImage glow = TestImage::empty();
    QCOMPARE(star(in.get(), glow.get(), look), 1);
    // The glow falls off with distance, the same in every direction.
    QVERIFY(brightness(glow, 84, 80) > brightness(glow, 90, 80));
    QVERIFY(brightness(glow, 90, 80) > dark);
    QVERIFY(std::abs(brightness(glow, 88, 80) - brightness(glow, 80, 72)) <= 2);

    look.glow = 0.0f;
    look.ring = 4.0f;
    TestImage ring = TestImage::empty();
    QCOMPARE(star(in.get(), ring.get(), look), 1);
    // The ring: brighter at its radius (0.55 of the ray length) than inside or outside it.
    const int radius = int(0.55 * 0.3 * std::hypot(161.0, 161.0));
    for (double a : {0.0, 1.0, 2.5, 4.0}) {
        auto at = [&](int r) { return brightness(ring, int(80 + r * std::cos(a)), int(80 + r * std::sin(a))); };
        QVERIFY(at(radius) > at(radius / 2) + 5);
        QVERIFY(at(radius) > at(radius + 10) + 5);
    }
}

void StarFilterTest::aHaloIsTheSameAloneAndInACrowd_data()
{
    QTest::addColumn<float>("glow");
    QTest::addColumn<float>("ring");
    QTest::addColumn<float>("length");
    QTest::newRow("glow") << 4.0f << 0.0f << 0.05f;
    QTest::newRow("ring") << 0.0f << 4.0f << 0.05f;
    QTest::newRow("glow and ring") << 1.0f << 1.0f << 0.05f;
    QTest::newRow("glow and ring, longer") << 1.0f << 1.0f << 0.1f;
}

void StarFilterTest::aHaloIsTheSameAloneAndInACrowd()
{
    // A lone light's halo is stamped pixel by pixel. Forty thousand lit pixels far from it make
    // the halo's grid the cheaper way; the grid is coarser (cells of two pixels here, a box
    // blur for the glow), but the light must look the same to within that.
    QFETCH(float, glow);
    QFETCH(float, ring);
    QFETCH(float, length);
    const QPoint lone(60, 70);
    TestImage alone = darkWithLights(400, {{lone, 255}});
    TestImage crowd(HVP_LAYOUT_RGB8, 400, 400, [&](int x, int y, int plane) {
        return x >= 190 && x < 390 && y >= 190 && y < 390 ? 250 : alone.at(x, y, plane);
    });
    Look look;
    look.points = 0;
    look.length = length;
    look.glow = glow;
    look.ring = ring;
    TestImage stamped = TestImage::empty(), onGrid = TestImage::empty();
    QCOMPARE(star(alone.get(), stamped.get(), look), 1);
    QCOMPARE(star(crowd.get(), onGrid.get(), look), 1);
    // The light added around the lone light, and where each way out from it is brightest.
    const int reach = 50;
    const QRect around(lone.x() - reach, lone.y() - reach, 2 * reach + 1, 2 * reach + 1);
    auto brightestAt = [&](const TestImage &out, int dx, int dy) {
        int best = 3;
        for (int r = 3; r < reach; ++r)
            if (brightness(out, lone.x() + r * dx, lone.y() + r * dy) >
                brightness(out, lone.x() + best * dx, lone.y() + best * dy))
                best = r;
        return best;
    };
    const double a = lightAdded(stamped, alone, around), b = lightAdded(onGrid, alone, around);
    QVERIFY(a > 1000);
    QVERIFY2(std::abs(a - b) <= 0.2 * a, qPrintable(QString("halo light %1 alone, %2 in a crowd").arg(a).arg(b)));
    if (ring > 0)
        for (const QPoint &way : {QPoint(1, 0), QPoint(0, 1), QPoint(-1, 0), QPoint(0, -1), QPoint(1, 1)}) {
            const int r = brightestAt(stamped, way.x(), way.y());
            QVERIFY(r > 5);
            QVERIFY2(std::abs(r - brightestAt(onGrid, way.x(), way.y())) <= 2,
                     qPrintable(QString("the ring lies %1 steps out alone, %2 in a crowd")
                                    .arg(r)
                                    .arg(brightestAt(onGrid, way.x(), way.y()))));
        }
}

void StarFilterTest::outputTypes()
{
    TestImage in = darkWithLights(100, {{QPoint(50, 50), 255}, {QPoint(20, 80), 100}});
    Look look;
    look.length = 0.2f;
    look.outputType = 1; // stars alone
    TestImage stars = TestImage::empty();
    QCOMPARE(star(in.get(), stars.get(), look), 1);
    QCOMPARE(brightness(stars, 5, 95), 0);
    QCOMPARE(brightness(stars, 20, 80), 0);
    QVERIFY(brightness(stars, 60, 50) > 40);

    look.outputType = 2; // the highlights that make stars
    TestImage highlights = TestImage::empty();
    QCOMPARE(star(in.get(), highlights.get(), look), 1);
    QCOMPARE(brightness(highlights, 50, 50), 255);
    QCOMPARE(brightness(highlights, 60, 50), 0);
    QCOMPARE(brightness(highlights, 20, 80), 0);
}

void StarFilterTest::outputStandsWhereTheInputStood()
{
    TestImage whole = darkWithLights(90, {{QPoint(40, 40), 255}});
    TestImage region = TestImage::empty();
    const int32_t roi[5] = {2, 10, 6, 60, 70};
    QCOMPARE(hvHVPImageROIcopy(whole.get(), roi, region.get()), 1);
    TestImage out = TestImage::empty();
    QCOMPARE(star(region.get(), out.get(), Look{}), 1);
    QCOMPARE(out->width, 30u);
    QCOMPARE(out->height, 35u);
    QCOMPARE(out->parent, whole.get());
    QCOMPARE(out->decimation, 2);
    QCOMPARE(out->roiX, 10u);
    QCOMPARE(out->roiY, 6u);
    QCOMPARE(out->roiWidth, 60u);
}

void StarFilterTest::outputMayBeTheInput()
{
    TestImage source = darkWithLights(80, {{QPoint(40, 40), 255}});
    TestImage image = TestImage::empty();
    const int32_t whole[5] = {1, 0, 0, 80, 80};
    QCOMPARE(hvHVPImageROIcopy(source.get(), whole, image.get()), 1);
    TestImage expected = TestImage::empty();
    QCOMPARE(star(source.get(), expected.get(), Look{}), 1);
    QCOMPARE(star(image.get(), image.get(), Look{}), 1);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            QCOMPARE(image.at(x, y, 1), expected.at(x, y, 1));
}

void StarFilterTest::previewAgreesWithTheReducedFinal_data()
{
    QTest::addColumn<int>("decimation");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("everything");
    QTest::newRow("4, rays") << 4 << false << false;
    QTest::newRow("4, rainbow, glow, ring") << 4 << false << true;
    QTest::newRow("2, 16-bit, rainbow, glow, ring") << 2 << true << true;
    QTest::newRow("7, rainbow, glow, ring") << 7 << false << true;
}

void StarFilterTest::previewAgreesWithTheReducedFinal()
{
    QFETCH(int, decimation);
    QFETCH(bool, wide);
    QFETCH(bool, everything);
    TestImage photo = TestImage::rocket(wide);
    const int w = int(photo->width), h = int(photo->height);
    Look look;
    look.threshold = 0.92f;
    look.length = 0.08f;
    look.angle = 20.0f;
    look.sharpness = 0.3f;
    if (everything)
        withEveryPart(look);
    // The editor's final run and its preview of the whole picture.
    TestImage final = TestImage::empty();
    QCOMPARE(star(photo.get(), final.get(), look), 1);
    const int32_t whole[5] = {decimation, 0, 0, w, h};
    TestImage reducedFinal = TestImage::empty();
    QCOMPARE(hvHVPImageROIcopy(final.get(), whole, reducedFinal.get()), 1);
    TestImage previewInput = TestImage::empty();
    QCOMPARE(hvHVPImageROIcopy(photo.get(), whole, previewInput.get()), 1);
    TestImage preview = TestImage::empty();
    QCOMPARE(star(previewInput.get(), preview.get(), look), 1);

    const double agreement = psnr(preview.get(), reducedFinal.get());
    // Without the stars the two would differ far more: the stars are really there.
    const double unfiltered = psnr(previewInput.get(), reducedFinal.get());
    qInfo("decimation %d: preview vs reduced final %.1f dB (unfiltered %.1f dB)", decimation, agreement, unfiltered);
    QVERIFY(agreement >= 30.0);
    QVERIFY(unfiltered < agreement - 5.0);
}

void StarFilterTest::aReducedPreviewKeepsTheHalosLight_data()
{
    QTest::addColumn<int>("decimation");
    QTest::addColumn<float>("length");
    QTest::newRow("4, short") << 4 << 0.05f;
    QTest::newRow("4") << 4 << 0.1f;
    QTest::newRow("3, long") << 3 << 0.3f;
}

void StarFilterTest::aReducedPreviewKeepsTheHalosLight()
{
    // A halo a reduced preview draws a few pixels across holds the light the final one spreads
    // over many more.
    QFETCH(int, decimation);
    QFETCH(float, length);
    TestImage photo = darkWithLights(400, {{QPoint(150, 170), 255}, {QPoint(260, 230), 200}});
    Look look;
    look.points = 0;
    look.length = length;
    look.glow = 1.0f;
    look.ring = 1.0f;
    TestImage final = TestImage::empty();
    QCOMPARE(star(photo.get(), final.get(), look), 1);
    const int32_t whole[5] = {decimation, 0, 0, 400, 400};
    TestImage reducedFinal = TestImage::empty(), previewInput = TestImage::empty(), preview = TestImage::empty();
    QCOMPARE(hvHVPImageROIcopy(final.get(), whole, reducedFinal.get()), 1);
    QCOMPARE(hvHVPImageROIcopy(photo.get(), whole, previewInput.get()), 1);
    QCOMPARE(star(previewInput.get(), preview.get(), look), 1);
    const QRect all(0, 0, previewInput.width(), previewInput.height());
    const double inPreview = lightAdded(preview, previewInput, all);
    const double inFinal = lightAdded(reducedFinal, previewInput, all);
    QVERIFY(inFinal > 500);
    QVERIFY2(std::abs(inPreview - inFinal) <= 0.1 * inFinal,
             qPrintable(QString("the halos add %1 in the preview, %2 in the final").arg(inPreview).arg(inFinal)));
}

void StarFilterTest::zoomedPreviewShowsRaysFromLightsOutsideIt()
{
    // A light left of the region: its rays reach in, as they do in the full-size result.
    TestImage photo = darkWithLights(200, {{QPoint(40, 100), 255}});
    Look look;
    look.length = 0.3f;
    TestImage final = TestImage::empty();
    QCOMPARE(star(photo.get(), final.get(), look), 1);
    const int32_t region[5] = {1, 80, 60, 100, 80};
    TestImage zoomIn = TestImage::empty();
    QCOMPARE(hvHVPImageROIcopy(photo.get(), region, zoomIn.get()), 1);
    TestImage zoomed = TestImage::empty();
    QCOMPARE(star(zoomIn.get(), zoomed.get(), look), 1);
    QVERIFY(brightness(zoomed, 5, 40) > brightness(zoomIn, 5, 40) + 40);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            QVERIFY(std::abs(brightness(zoomed, x, y) - brightness(final, x + 80, y + 60)) <= 1);
}

void StarFilterTest::regionMatchesTheWholeRun_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QPoint>("light");
    QTest::addColumn<int>("layout");
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("everything");
    const int rgb8 = int(HVP_LAYOUT_RGB8), rgb16 = int(HVP_LAYOUT_RGB16);
    QTest::newRow("inside, 8-bit") << QRect(13, 45, 150, 130) << QPoint(90, 110) << rgb8 << 20.0f << false;
    QTest::newRow("inside, 16-bit") << QRect(13, 45, 150, 130) << QPoint(90, 110) << rgb16 << 20.0f << false;
    QTest::newRow("inside, steep rays, all parts") << QRect(13, 45, 150, 130) << QPoint(90, 110) << rgb8 << 73.0f
                                                   << true;
    QTest::newRow("at the left edge") << QRect(13, 45, 150, 130) << QPoint(14, 100) << rgb8 << 20.0f << false;
    QTest::newRow("at the bottom edge, 16-bit, all parts")
        << QRect(7, 31, 171, 140) << QPoint(120, 170) << rgb16 << 35.0f << true;
    QTest::newRow("outside, rays reaching in") << QRect(13, 45, 150, 130) << QPoint(200, 120) << rgb8 << 20.0f
                                               << false;
    QTest::newRow("outside, 16-bit, all parts") << QRect(40, 5, 120, 90) << QPoint(100, 130) << rgb16 << 62.0f
                                                << true;
}

void StarFilterTest::regionMatchesTheWholeRun()
{
    QFETCH(QRect, region);
    QFETCH(QPoint, light);
    QFETCH(int, layout);
    QFETCH(float, angle);
    QFETCH(bool, everything);
    TestImage photo = darkWithLights(240, {{light, 255}}, uint32_t(layout));
    Look look;
    look.length = 0.25f;
    look.angle = angle;
    look.sharpness = 0.3f;
    if (everything)
        withEveryPart(look);
    TestImage final = TestImage::empty();
    QCOMPARE(star(photo.get(), final.get(), look), 1);
    const int32_t roi[5] = {1, region.x(), region.y(), region.width(), region.height()};
    TestImage cut = TestImage::empty();
    QCOMPARE(hvHVPImageROIcopy(photo.get(), roi, cut.get()), 1);
    TestImage out = TestImage::empty();
    QCOMPARE(star(cut.get(), out.get(), look), 1);
    // A level or two of rounding, on either precision.
    const int tolerance = 2 * ((layout & HVP_LAYOUT_16BIT_FLAG) ? 129 : 1);
    int worst = 0, worstX = 0, worstY = 0, lit = 0;
    for (int y = 0; y < region.height(); ++y)
        for (int x = 0; x < region.width(); ++x) {
            lit += brightness(out, x, y) > brightness(cut, x, y) + tolerance;
            for (int p = 0; p < 3; ++p) {
                const int d = std::abs(out.at(x, y, p) - final.at(x + region.x(), y + region.y(), p));
                if (d > worst) {
                    worst = d;
                    worstX = x;
                    worstY = y;
                }
            }
        }
    QVERIFY(lit > 0); // rays or glow really fall on the region
    QVERIFY2(worst <= tolerance,
             qPrintable(QString("differs by %1 at %2,%3 of the region").arg(worst).arg(worstX).arg(worstY)));
}

void StarFilterTest::reportsProgressOnTheCallersScale()
{
    TestImage in = darkWithLights(300, {{QPoint(150, 150), 255}});
    Stopper watcher;
    HVEngineProgress progress{50000, 100000, &Stopper::callback, &watcher, 0};
    TestImage out = TestImage::empty();
    Look look;
    look.glow = 1.0f;
    QCOMPARE(star(in.get(), out.get(), look, nullptr, &progress), 1);
    QVERIFY(watcher.calls >= 1);
    QVERIFY(!watcher.decreasing);
    QCOMPARE(watcher.lastPortion, 50000); // the step ends where the caller said it would
}

void StarFilterTest::stopsWhenAskedAndLeavesNothingBehind_data()
{
    QTest::addColumn<float>("length");
    QTest::newRow("halo on a grid") << 0.2f;
    QTest::newRow("halos stamped") << 0.01f;
}

void StarFilterTest::stopsWhenAskedAndLeavesNothingBehind()
{
    QFETCH(float, length);
    // Big enough that the run reaches its first progress report on a fast machine.
    TestImage in(HVP_LAYOUT_RGB8, 3000, 2000, [](int x, int y, int) { return (x * 7 + y * 13) % 97 == 0 ? 255 : 20; });
    Look look;
    look.length = length;
    look.rainbow = 0.5f;
    look.glow = 0.5f;
    look.ring = 0.5f;
    TestImage before = TestImage::empty();
    QCOMPARE(star(in.get(), before.get(), look), 1);
    for (int stopAfter : {1, 2, 3}) {
        Stopper stopper;
        stopper.stopAfter = stopAfter;
        stopper.pause = std::chrono::milliseconds(20);
        HVEngineProgress progress{100000, 100000, &Stopper::callback, &stopper, 0};
        TestImage out = TestImage::empty();
        QCOMPARE(star(in.get(), out.get(), look, nullptr, &progress), 0);
        // Asked once to stop, the run asks nothing more and leaves the output empty.
        QCOMPARE(stopper.calls, stopAfter);
        QCOMPARE(stopper.callsAfterStop, 0);
        QCOMPARE(out->ownership, int(HVP_OWNER_EMPTY));
        QVERIFY(!out->plane0);
        QVERIFY(!out->reserved);
    }
    // Runs stopped halfway through their bands leave no light behind for the next run.
    TestImage after = TestImage::empty();
    QCOMPARE(star(in.get(), after.get(), look), 1);
    QCOMPARE(after.maxDifference(before), 0.0);
}

void StarFilterTest::stopLeavesAnEarlierOutputUntouched()
{
    TestImage in(HVP_LAYOUT_RGB8, 1200, 800, [](int x, int y, int) { return (x * 5 + y * 11) % 89 == 0 ? 255 : 30; });
    TestImage out = TestImage::empty();
    Look look;
    QCOMPARE(star(in.get(), out.get(), look), 1);
    uint8_t *planes = out->plane0;
    const int before = out.at(600, 400, 1);
    look.intensity = 3.0f;
    Stopper stopper;
    stopper.stopAfter = 2;
    HVEngineProgress progress{100000, 100000, &Stopper::callback, &stopper, 0};
    QCOMPARE(star(in.get(), out.get(), look, nullptr, &progress), 0);
    QCOMPARE(out->plane0, planes);
    QCOMPARE(out.at(600, 400, 1), before);
}

void StarFilterTest::refusesBadParameters_data()
{
    QTest::addColumn<int>("starType");
    QTest::addColumn<int>("outputType");
    QTest::addColumn<int>("points");
    QTest::addColumn<float>("length");
    QTest::addColumn<int>("maskLayout"); // 0: no mask
    QTest::addColumn<int>("maskSize");
    QTest::addColumn<QString>("message");
    QTest::newRow("star type") << 3 << 0 << 4 << 0.1f << 0 << 0 << "star type";
    QTest::newRow("output type") << 0 << -1 << 4 << 0.1f << 0 << 0 << "output type";
    QTest::newRow("points") << 0 << 0 << 33 << 0.1f << 0 << 0 << "points";
    QTest::newRow("not a number") << 0 << 0 << 4 << float(NAN) << 0 << 0 << "not a number";
    QTest::newRow("mask of another size") << 0 << 0 << 4 << 0.1f << int(HVP_LAYOUT_MASK8) << 40 << "mask is";
    QTest::newRow("colour mask") << 0 << 0 << 4 << 0.1f << int(HVP_LAYOUT_RGB8) << 50 << "planes";
}

void StarFilterTest::refusesBadParameters()
{
    QFETCH(int, starType);
    QFETCH(int, outputType);
    QFETCH(int, points);
    QFETCH(float, length);
    QFETCH(int, maskLayout);
    QFETCH(int, maskSize);
    QFETCH(QString, message);
    TestImage in = darkWithLights(50, {{QPoint(25, 25), 255}});
    TestImage mask = maskLayout ? TestImage(uint32_t(maskLayout), maskSize, maskSize) : TestImage::empty();
    TestImage out = TestImage::empty();
    Look look;
    look.starType = starType;
    look.outputType = outputType;
    look.points = points;
    look.length = length;
    const int32_t code = star(in.get(), out.get(), look, maskLayout ? mask.get() : nullptr);
    QVERIFY(code != 1 && code != 0);
    QVERIFY2(QString::fromLatin1(getErrMsg()).contains(message), getErrMsg());
    QVERIFY(!out->plane0);
}

QTEST_GUILESS_MAIN(StarFilterTest)
#include "StarFilterTest.moc"
