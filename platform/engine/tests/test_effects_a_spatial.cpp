// Motion blur, distortions, split prism, diffusion, reflector and sharpening.
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>

#include "EngineStatus.h"
#include "ImageRecord.h"
#include "TestImage.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
using Effect = std::function<int32_t(HVEngineProgress *, const HVPImage *, HVPImage *)>;

// Zero light in all three colours, passed wherever an effect must add none.
const float kNoLight[3] = {0, 0, 0};

// Every effect of this file, called with parameters that leave the picture as it is.
struct NeutralCase {
    // The name also labels the data rows, once per layout.
    const char *name;
    // Takes progress, input and output, in that order, and returns the engine code.
    Effect run;
};

// Each entry sets the amount that drives its effect to zero while its other arguments stay
// ordinary, so any change to the picture comes from how the effect treats the rest; the prism
// appears twice, once with radius 0 and once with mix 0.
const NeutralCase kNeutral[] = {
    {"fish-eye level 0, round", [](auto p, auto in, auto out) { return hvFishEyeDistortion(p, in, out, 0, 0.0f, 20, 15); }},
    {"fish-eye level 0, frame", [](auto p, auto in, auto out) { return hvFishEyeDistortion(p, in, out, 1, 0.0f, 20, 15); }},
    {"radial level 0", [](auto p, auto in, auto out) { return hvGeomDistortion(p, in, out, 0, 0, 0, 0, 0, 1, 1); }},
    {"per-axis level 0", [](auto p, auto in, auto out) { return hvGeomDistortion(p, in, out, 1, 5, -3, 0, 0, 1, 1); }},
    {"wave level 0", [](auto p, auto in, auto out) { return hvGeomDistortion(p, in, out, 2, 0, 0, 0, 0, 1, 1); }},
    {"twirl level 0", [](auto p, auto in, auto out) { return hvGeomDistortion(p, in, out, 3, 0, 0, 0, 0, 1, 1); }},
    {"motion level 0", [](auto p, auto in, auto out) { return hvMotionBlur(p, in, out, 0, 0, 0, 0, 45); }},
    {"zoom level 0", [](auto p, auto in, auto out) { return hvMotionBlur(p, in, out, 1, 0, 3, -2, 0); }},
    {"spin level 0", [](auto p, auto in, auto out) { return hvMotionBlur(p, in, out, 2, 0, 3, -2, 0); }},
    {"prism radius 0", [](auto p, auto in, auto out) { return hvSplitPrism(p, in, out, nullptr, 0, 0, 0, 4, 45, 50, 2); }},
    {"prism mix 0", [](auto p, auto in, auto out) { return hvSplitPrism(p, in, out, nullptr, 0, 0, 10, 4, 45, 0, 1); }},
    {"diffusion level 0", [](auto p, auto in, auto out) {
         const float l[3] = {1, 1, 1};
         return hvDiffusion(p, in, out, 0.5f, l, l, 0.0f, 0);
     }},
    {"reflector intensity 0", [](auto p, auto in, auto out) { return hvReflector(p, in, out, 1, 0.0f, 0.5f, 0.5f, 0); }},
    {"sharpen amount 0", [](auto p, auto in, auto out) { return hvSharpenDetial(p, in, nullptr, out, 2, 0, 1, 0, 0, 0); }},
};

// A bright point in the middle of a dark 16-bit picture (16-bit keeps faint smears visible).
void point(TestImage &img, int x, int y)
{
    // Sets the pixel to 1 in every plane of the picture, whatever its layout.
    for (int p = 0; p < img.planes(); ++p)
        img.setLevel(x, y, p, 1.0f);
}

// Extent along x and y of the pixels lit to a tenth of the brightest.
void extent(const TestImage &img, int &spanX, int &spanY)
{
    // The peak is taken from plane 1, and only levels above a tenth of it count, so faint tails of
    // a smear are left out of the spans.
    float peak = 0.0f;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            peak = std::max(peak, img.level(x, y, 1));
    // The start values lie outside the picture, so the first lit pixel sets all four bounds; on an
    // all-black picture nothing passes and the spans come out as minus the width and minus the
    // height.
    int x0 = img.width(), x1 = -1, y0 = img.height(), y1 = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.level(x, y, 1) > 0.1f * peak) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    spanX = x1 - x0 + 1;
    spanY = y1 - y0 + 1;
}

// Column of the brightest pixel of a row.
int brightestColumn(const TestImage &img, int y)
{
    // Compares plane 1 only; the strictly-greater test keeps the leftmost of equal maxima.
    int best = 0;
    for (int x = 1; x < img.width(); ++x)
        if (img.level(x, y, 1) > img.level(best, y, 1))
            best = x;
    return best;
}
} // namespace

// Covers motion blur, fish-eye and geometric distortion, split prism, diffusion, reflector and
// hvSharpenDetial: neutral settings, stopping, refusal, and the shape and amount of each effect's
// change.
class TestEffectsASpatial : public QObject
{
    Q_OBJECT
private slots:
    void neutralParametersKeepThePicture_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<uint32_t>("layout");
        // Each neutral case runs twice, on 8-bit and on 16-bit RGB, and the row's index selects
        // the entry in kNeutral.
        for (int i = 0; i < int(sizeof kNeutral / sizeof kNeutral[0]); ++i) {
            QTest::newRow(qPrintable(QString("%1, 8-bit").arg(kNeutral[i].name))) << i << uint32_t(HVP_LAYOUT_RGB8);
            QTest::newRow(qPrintable(QString("%1, 16-bit").arg(kNeutral[i].name))) << i << uint32_t(HVP_LAYOUT_RGB16);
        }
    }
    void neutralParametersKeepThePicture()
    {
        QFETCH(int, index);
        QFETCH(uint32_t, layout);
        TestImage in(layout, 40, 30), out = TestImage::empty();
        in.fillLevels(testTexture);
        QCOMPARE(kNeutral[index].run(nullptr, in.get(), out.get()), int32_t(Ok));
        QCOMPARE(out.get()->type, layout);
        QCOMPARE(out.get()->parent, in.get());
        // The allowed drift is one 8-bit step, or two steps of 1/32767 on 16-bit, plus a small
        // margin for float rounding.
        QVERIFY2(out.maxDifference(in) <= (layout == HVP_LAYOUT_RGB8 ? 1.0 / 255 : 2.0 / 32767) + 1e-6,
                 qPrintable(QString::number(out.maxDifference(in))));
    }

    // Reuses the same rows, so every neutral case is also stopped on both layouts.
    void everyEffectStopsWhenAsked_data() { neutralParametersKeepThePicture_data(); }
    void everyEffectStopsWhenAsked()
    {
        QFETCH(int, index);
        QFETCH(uint32_t, layout);
        TestImage in(layout, 40, 30), out = TestImage::empty();
        TestProgress stop(0);
        // Every effect must return Stopped after at least one progress call, and its output must
        // hold no planes.
        QCOMPARE(kNeutral[index].run(stop.get(), in.get(), out.get()), int32_t(Stopped));
        QVERIFY(stop.calls() >= 1);
        QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
        QVERIFY(!out.get()->plane0);
    }

    // Takes its rows from motionKeepsBrightnessAndRemovesDetail_data, one per kind 0, 1 and 2;
    // only the type column exists there.
    void motionStopsWhenAsked_data() { motionKeepsBrightnessAndRemovesDetail_data(); }
    void motionStopsWhenAsked()
    {
        // Each kind smears by its own method; each must stop and leave the output empty.
        QFETCH(int, type);
        TestImage in(HVP_LAYOUT_RGB16, 40, 30), out = TestImage::empty();
        TestProgress stop(0);
        // Level 60 and angle 30 are nonzero, so each kind has real work to stop.
        QCOMPARE(hvMotionBlur(stop.get(), in.get(), out.get(), type, 60, 0, 0, 30), int32_t(Stopped));
        QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
        QVERIFY(!out.get()->plane0);
    }

    void everyEffectRefusesAMissingInput_data() { neutralParametersKeepThePicture_data(); }
    void everyEffectRefusesAMissingInput()
    {
        QFETCH(int, index);
        TestImage out = TestImage::empty();
        // A null input must fail with a message containing "input" and leave the output
        // unallocated.
        const int32_t code = kNeutral[index].run(nullptr, nullptr, out.get());
        QVERIFY(code > Ok);
        QVERIFY2(std::strstr(getErrMsg(), "input"), getErrMsg());
        QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
    }

    void otherBadArguments()
    {
        TestImage in(HVP_LAYOUT_RGB8, 16, 16), wrong(HVP_LAYOUT_MASK8, 16, 15), out = TestImage::empty();
        // The 16 by 15 mask does not match the 16 by 16 picture, and the message must give the
        // mask's size.
        QVERIFY(hvSharpenDetial(nullptr, in.get(), wrong.get(), out.get(), 1, 1, 1, 0, 0, 0) > Ok);
        QVERIFY(std::strstr(getErrMsg(), "16x15"));
        QVERIFY(hvSplitPrism(nullptr, in.get(), out.get(), wrong.get(), 0, 0, 5, 2, 0, 50, 1) > Ok);
        QVERIFY(std::strstr(getErrMsg(), "hvSplitPrism"));
        // A null light array is refused with a message mentioning light.
        QVERIFY(hvDiffusion(nullptr, in.get(), out.get(), 0.5f, nullptr, kNoLight, 1, 0) > Ok);
        QVERIFY(std::strstr(getErrMsg(), "light"));
        // A null output is refused too; out, untouched by every failure, must still be empty.
        QVERIFY(hvFishEyeDistortion(nullptr, in.get(), nullptr, 1, 0.5f, 8, 8) > Ok);
        QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
        // Absurd amounts, sizes and centres are clamped, not refused (unknown type codes are:
        // test_type_codes).
        QCOMPARE(hvGeomDistortion(nullptr, in.get(), out.get(), 3, 1 << 30, -(1 << 30), NAN, 1e30f, 0, -5), int32_t(Ok));
        QCOMPARE(hvMotionBlur(nullptr, in.get(), out.get(), 0, 1 << 30, 0, 0, -(1 << 30)), int32_t(Ok));
        QCOMPARE(hvSplitPrism(nullptr, in.get(), out.get(), nullptr, 0, 0, INFINITY, -3, NAN, 1e9f, 2), int32_t(Ok));
    }

    void motionSmearsAlongItsPath_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("angle");
        QTest::addColumn<bool>("alongX");
        // The point sits right of the centre: zooming smears it sideways, spinning up and down.
        QTest::newRow("linear 0 degrees") << 0 << 0 << true;
        QTest::newRow("linear 90 degrees") << 0 << 90 << false;
        QTest::newRow("zoom") << 1 << 0 << true;
        QTest::newRow("spin") << 2 << 0 << false;
    }
    void motionSmearsAlongItsPath()
    {
        QFETCH(int, type);
        QFETCH(int, angle);
        QFETCH(bool, alongX);
        TestImage in(HVP_LAYOUT_RGB16, 121, 121), out = TestImage::empty();
        point(in, 100, 60);
        // Level 40 with centre offsets 0, 0; the point at (100, 60) is 40 pixels right of the
        // middle, (60, 60).
        QCOMPARE(hvMotionBlur(nullptr, in.get(), out.get(), type, 40, 0, 0, angle), int32_t(Ok));
        int spanX = 0, spanY = 0;
        extent(out, spanX, spanY);
        // The span along the expected direction must reach 8 pixels while the span across it stays
        // within 3.
        QVERIFY2((alongX ? spanX : spanY) >= 8, qPrintable(QString("%1 x %2").arg(spanX).arg(spanY)));
        QVERIFY2((alongX ? spanY : spanX) <= 3, qPrintable(QString("%1 x %2").arg(spanX).arg(spanY)));
    }

    void zoomSmearsEveryPointAlongItsRay_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<uint32_t>("layout");
        // Around the centre (60, 60): one point in each of the quarters the zoom works in, one on a
        // diagonal between two of them and one on a steep ray; 8-bit pictures take another way
        // through the left and right quarters.
        QTest::newRow("right") << 100 << 60 << uint32_t(HVP_LAYOUT_RGB16);
        QTest::newRow("left") << 20 << 64 << uint32_t(HVP_LAYOUT_RGB16);
        QTest::newRow("above") << 57 << 15 << uint32_t(HVP_LAYOUT_RGB16);
        QTest::newRow("below") << 62 << 104 << uint32_t(HVP_LAYOUT_RGB16);
        QTest::newRow("diagonal") << 95 << 95 << uint32_t(HVP_LAYOUT_RGB16);
        QTest::newRow("steep") << 70 << 20 << uint32_t(HVP_LAYOUT_RGB16);
        QTest::newRow("right, 8-bit") << 100 << 60 << uint32_t(HVP_LAYOUT_RGB8);
        QTest::newRow("left, 8-bit") << 20 << 64 << uint32_t(HVP_LAYOUT_RGB8);
        QTest::newRow("left, 8-bit, in a whole block") << 8 << 40 << uint32_t(HVP_LAYOUT_RGB8);
    }
    void zoomSmearsEveryPointAlongItsRay()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(uint32_t, layout);
        TestImage in(layout, 121, 121), out = TestImage::empty();
        point(in, x, y);
        // Level 100: from the radius times 1 / sqrt(1.5) to times sqrt(1.5).
        QCOMPARE(hvMotionBlur(nullptr, in.get(), out.get(), 1, 100, 0, 0, 0), int32_t(Ok));
        // r is the point's distance from the middle (60, 60) and (ux, uy) the unit ray through it;
        // each lit pixel is measured along and across that ray.
        const double r = std::hypot(x - 60, y - 60), ux = (x - 60) / r, uy = (y - 60) / r;
        double nearest = r, farthest = 0;
        for (int py = 0; py < 121; ++py)
            for (int px = 0; px < 121; ++px) {
                if (out.level(px, py, 1) <= 0.0f)
                    continue;
                const double along = (px - 60) * ux + (py - 60) * uy, across = (py - 60) * ux - (px - 60) * uy;
                // Every lit pixel must lie within 2 pixels of the ray and on the point's side of
                // the centre.
                QVERIFY2(std::fabs(across) < 2.0 && along > 0.0, qPrintable(QString("%1,%2").arg(px).arg(py)));
                nearest = std::min(nearest, along);
                farthest = std::max(farthest, along);
            }
        // The bounds leave some slack around 1/sqrt(1.5) = 0.816 and sqrt(1.5) = 1.225. For the
        // point at (100, 60), r is 40, so the nearest lit pixel must fall between 30 and 34.8 and
        // the farthest between 46 and 51.2.
        QVERIFY2(nearest < 0.87 * r && nearest > 0.8 * r - 2.0, qPrintable(QString::number(nearest / r)));
        QVERIFY2(farthest > 1.15 * r && farthest < 1.23 * r + 2.0, qPrintable(QString::number(farthest / r)));
    }

    void zoomAndSpinLeaveAPlainPictureAsItIs_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("centerX");
        QTest::addColumn<int>("centerY");
        // Every pixel is smeared along some ray or circle, the diagonals and the centre's own pixel
        // too, wherever the centre lies.
        QTest::newRow("zoom, centre on a pixel") << 1 << 121 << 81 << 0 << 0;
        QTest::newRow("zoom, centre between pixels") << 1 << 120 << 80 << 0 << 0;
        QTest::newRow("zoom, centre near a corner") << 1 << 120 << 80 << -55 << 37;
        QTest::newRow("zoom, centre beyond the right edge") << 1 << 120 << 80 << 90 << -10;
        QTest::newRow("zoom, centre above the picture") << 1 << 80 << 120 << 5 << -100;
        QTest::newRow("zoom, centre at the left edge") << 1 << 120 << 80 << -60 << 0;
        // A centre 100000 pixels away makes the rays across the picture nearly parallel.
        QTest::newRow("zoom, centre far away") << 1 << 120 << 80 << 100000 << -50000;
        // Wide enough that each quarter's rays are worked in several blocks, whose seams show here.
        QTest::newRow("zoom, many rays") << 1 << 700 << 600 << 0 << 0;
        QTest::newRow("zoom, many rays, centre off the middle") << 1 << 700 << 600 << 150 << -90;
        // Rows too short for the reads eight rays at a time take.
        QTest::newRow("zoom, three columns") << 1 << 3 << 60 << 0 << 0;
        QTest::newRow("zoom, two rows") << 1 << 60 << 2 << 0 << 0;
        QTest::newRow("spin, centre on a pixel") << 2 << 121 << 81 << 0 << 0;
        QTest::newRow("spin, centre between pixels") << 2 << 120 << 80 << 0 << 0;
        QTest::newRow("spin, centre near a corner") << 2 << 120 << 80 << -55 << 37;
        QTest::newRow("spin, centre beyond the right edge") << 2 << 120 << 80 << 90 << -10;
        QTest::newRow("spin, centre above the picture") << 2 << 80 << 120 << 5 << -100;
        QTest::newRow("spin, centre at the left edge") << 2 << 120 << 80 << -60 << 0;
    }
    void zoomAndSpinLeaveAPlainPictureAsItIs()
    {
        QFETCH(int, type);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, centerX);
        QFETCH(int, centerY);
        TestImage in(HVP_LAYOUT_RGB8, width, height), out = TestImage::empty();
        // Each plane is flat, at 0.25, 0.5 and 0.75, so any smear of it must give back the same
        // level.
        in.fillLevels([](int, int, int p) { return 0.25f + 0.25f * p; });
        QCOMPARE(hvMotionBlur(nullptr, in.get(), out.get(), type, 100, centerX, centerY, 0), int32_t(Ok));
        // Exact equality is required on every row, on the 8-bit layout.
        QCOMPARE(out.maxDifference(in), 0.0);
    }

    void motionAtAnAngleFollowsItsLine_data()
    {
        QTest::addColumn<int>("angle");
        QTest::newRow("30 degrees") << 30;
        QTest::newRow("45 degrees") << 45;
        QTest::newRow("120 degrees") << 120;
        QTest::newRow("-70 degrees") << -70;
    }
    void motionAtAnAngleFollowsItsLine()
    {
        // Every lit pixel lies near the line through the point in the motion's direction (y down),
        // and the light reaches far along it both ways.
        QFETCH(int, angle);
        TestImage in(HVP_LAYOUT_RGB16, 121, 121), out = TestImage::empty();
        point(in, 60, 60);
        QCOMPARE(hvMotionBlur(nullptr, in.get(), out.get(), 0, 40, 0, 0, angle), int32_t(Ok));
        // The direction uses y-down coordinates, so angle 90 points up and dy is minus the sine.
        const double t = angle * M_PI / 180.0, dx = std::cos(t), dy = -std::sin(t);
        double lowest = 0, highest = 0, total = 0;
        for (int y = 0; y < 121; ++y)
            for (int x = 0; x < 121; ++x) {
                const double v = out.level(x, y, 1);
                if (v <= 0.0)
                    continue;
                total += v;
                // along is the distance in the motion's direction from (60, 60), across is the
                // distance from the line through it.
                const double along = (x - 60) * dx + (y - 60) * dy, across = -(x - 60) * dy + (y - 60) * dx;
                QVERIFY2(std::fabs(across) < 2.0, qPrintable(QString("%1,%2").arg(x).arg(y)));
                lowest = std::min(lowest, along);
                highest = std::max(highest, along);
            }
        // Level 40 of a 171-pixel diagonal: 6.8 pixels long.
        QVERIFY2(lowest < -2.5 && highest > 2.5, qPrintable(QString("%1 %2").arg(lowest).arg(highest)));
        // The green plane's total must stay within 0.01 of the single pixel's 1.
        QVERIFY(std::fabs(total - 1.0) < 0.01);
    }

    void spinIsTheMeanAlongEachPixelsArc_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("centerX");
        QTest::addColumn<int>("centerY");
        QTest::addColumn<double>("meanError");
        // Long arcs, where the rings hold fewer samples than pixels, and short ones where they do
        // not: there reading between rings softens the squares' edges more than the arc does.
        QTest::newRow("level 100, centre in the middle") << 100 << 0 << 0 << 0.01;
        QTest::newRow("level 100, centre beside the picture") << 100 << -150 << 40 << 0.01;
        QTest::newRow("level 100, centre far off") << 100 << 700 << -500 << 0.01;
        QTest::newRow("level 10, centre in the middle") << 10 << 0 << 0 << 0.025;
    }
    void spinIsTheMeanAlongEachPixelsArc()
    {
        // Each pixel against the mean of the picture along its arc, read point by point.
        QFETCH(int, level);
        QFETCH(int, centerX);
        QFETCH(int, centerY);
        QFETCH(double, meanError);
        const int w = 160, h = 120;
        TestImage in(HVP_LAYOUT_RGB16, w, h), out = TestImage::empty();
        // A checkerboard of 9 by 7 squares adds 0.3 over a 0.2 base, with a smooth sine pattern on
        // top that differs per plane.
        in.fillLevels([](int x, int y, int p) {
            const float square = ((x / 9 + y / 7) % 2) ? 0.3f : 0.0f;
            return 0.2f + square + 0.3f * float(std::sin(x * 0.37 + p) * std::cos(y * 0.23));
        });
        QCOMPARE(hvMotionBlur(nullptr, in.get(), out.get(), 2, level, centerX, centerY, 0), int32_t(Ok));
        // The centre offsets are added to the picture's middle; level 100 spans an arc of pi/4, 45
        // degrees, and level 10 a tenth of that.
        const double cx = w / 2.0 + centerX, cy = h / 2.0 + centerY, turn = level / 100.0 * M_PI / 4.0;
        auto at = [&](double x, double y, int p) {
            // at reads the input bilinearly, clamped to the picture; capping x0 at w - 2 keeps x0
            // + 1 inside, so at the right edge fx is 1 and the last column is read in full.
            x = std::clamp(x, 0.0, w - 1.0);
            y = std::clamp(y, 0.0, h - 1.0);
            const int x0 = std::min(int(x), w - 2), y0 = std::min(int(y), h - 2);
            const double fx = x - x0, fy = y - y0;
            const double top = in.level(x0, y0, p) + fx * (in.level(x0 + 1, y0, p) - in.level(x0, y0, p));
            const double bottom =
                in.level(x0, y0 + 1, p) + fx * (in.level(x0 + 1, y0 + 1, p) - in.level(x0, y0 + 1, p));
            return top + fy * (bottom - top);
        };
        double total = 0, worst = 0;
        int counted = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double r = std::hypot(x - cx, y - cy), a = std::atan2(y - cy, x - cx);
                // Pixels within 3 of the centre are skipped: their arcs are under 2.4 pixels long
                // even at level 100.
                if (r < 3.0)
                    continue;
                for (int p = 0; p < 3; ++p) {
                    double mean = 0;
                    const int steps = 400;
                    // A 400-sample midpoint average over the arc, centred on the pixel's own
                    // angle.
                    for (int i = 0; i < steps; ++i) {
                        const double t = a + turn * ((i + 0.5) / steps - 0.5);
                        mean += at(cx + r * std::cos(t), cy + r * std::sin(t), p) / steps;
                    }
                    const double error = std::fabs(out.level(x, y, p) - mean);
                    total += error;
                    worst = std::max(worst, error);
                    ++counted;
                }
            }
        const QString seen = QString("mean %1, worst %2").arg(total / counted).arg(worst);
        // The mean error must stay under the row's limit, and no single error may reach 0.15.
        QVERIFY2(total / counted < meanError && worst < 0.15, qPrintable(seen));
    }

    void spinKeepsEachSmallLightsBrightness()
    {
        // Single bright pixels on long arcs, in every direction from the centre (across columns, down
        // rows and on the diagonals between): each one's streak, a ring of its own, holds what the
        // pixel held, whichever way its arc runs, to within the ripple of reading between pixels
        // and rings (about a quarter on the diagonals).
        const int size = 400;
        const double centre = size / 2.0;
        const double angles[] = {0, 20, 45, 70, 100, 135, 200, 225, 300, 315};
        TestImage in(HVP_LAYOUT_RGB16, size, size), out = TestImage::empty();
        std::vector<double> radii;
        for (size_t i = 0; i < std::size(angles); ++i) {
            // Ten points at radii 70, 82 and on up to 178 around the middle of the 400-pixel
            // square, each at its own angle; rings 12 pixels apart keep the 5-pixel bands around
            // them from overlapping.
            const double r = 70.0 + 12.0 * double(i), a = angles[i] * M_PI / 180.0;
            const int x = int(std::lround(centre + r * std::cos(a))), y = int(std::lround(centre + r * std::sin(a)));
            point(in, x, y);
            // The radius is taken from the rounded position, so each band is centred on where the
            // point really lies.
            radii.push_back(std::hypot(x - centre, y - centre));
        }
        // Level 100 with the centre in the middle, so each point's light becomes its own ring
        // segment.
        QCOMPARE(hvMotionBlur(nullptr, in.get(), out.get(), 2, 100, 0, 0, 0), int32_t(Ok));
        QString seen;
        double worst = 0;
        for (size_t i = 0; i < radii.size(); ++i) {
            double held = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (std::fabs(std::hypot(x - centre, y - centre) - radii[i]) <= 5.0)
                        held += out.level(x, y, 0);
            seen += QString(" %1 degrees: %2;").arg(angles[i]).arg(held, 0, 'f', 3);
            worst = std::max(worst, std::fabs(held - 1.0));
        }
        // Every ring must hold within 0.3 of 1.
        QVERIFY2(worst < 0.3, qPrintable(seen));
    }

    void motionKeepsBrightnessAndRemovesDetail_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("linear") << 0;
        QTest::newRow("zoom") << 1;
        QTest::newRow("spin") << 2;
    }
    void motionKeepsBrightnessAndRemovesDetail()
    {
        QFETCH(int, type);
        TestImage in(HVP_LAYOUT_RGB8, 64, 48), out = TestImage::empty();
        in.fillLevels([](int x, int y, int p) { return 0.2f + 0.6f * testTexture(x, y, p); });
        QCOMPARE(hvMotionBlur(nullptr, in.get(), out.get(), type, 60, 0, 0, 0), int32_t(Ok));
        for (int p = 0; p < 3; ++p) {
            // Each plane's mean may move by less than 0.01, and its detail must fall below 30 per
            // cent of the input's.
            QVERIFY(std::fabs(out.mean(p) - in.mean(p)) < 0.01);
            QVERIFY(out.detail(p) < 0.3 * in.detail(p));
        }
    }

    void fishEyeBulgesAndPinches_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<int>("effect"); // +1 grows, -1 shrinks
        QTest::newRow("bulge") << 0.8f << 1;
        QTest::newRow("pinch") << -0.8f << -1;
    }
    void fishEyeBulgesAndPinches()
    {
        QFETCH(float, level);
        QFETCH(int, effect);
        // A bright disc in the middle grows when the centre bulges, shrinks when it pinches.
        TestImage in(HVP_LAYOUT_RGB8, 80, 80), out = TestImage::empty();
        // A white disc of radius 10 in the middle of an 80 square, distorted with type 1 centred
        // on (40, 40).
        in.fillLevels([](int x, int y, int) { return std::hypot(x - 40, y - 40) < 10 ? 1.0f : 0.0f; });
        QCOMPARE(hvFishEyeDistortion(nullptr, in.get(), out.get(), 1, level, 40, 40), int32_t(Ok));
        const double before = in.mean(0), after = out.mean(0);
        // A bulge must raise plane 0's mean by more than 1.3 times; a pinch must bring it below
        // 0.8 times.
        QVERIFY2(effect > 0 ? after > 1.3 * before : after < 0.8 * before, qPrintable(QString::number(after / before)));
    }

    void roundFishEyeLeavesTheCorners()
    {
        TestImage in(HVP_LAYOUT_RGB8, 80, 60), out = TestImage::empty();
        in.fillLevels(testTexture);
        // Type 0 at full level; the 5 by 5 block in the top-left corner must stay exact.
        QCOMPARE(hvFishEyeDistortion(nullptr, in.get(), out.get(), 0, 1.0f, 40, 30), int32_t(Ok));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                QCOMPARE(out.level(x, y, 0), in.level(x, y, 0));
        // Either of two pixels near the centre may show the change.
        QVERIFY(std::fabs(out.level(45, 33, 0) - in.level(45, 33, 0)) > 0.0f || std::fabs(out.level(50, 30, 0) - in.level(50, 30, 0)) > 0.0f);
    }

    void geometryMovesFeaturesTheRightWay_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<float>("level");
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("direction"); // -1 the line moves towards the centre, +1 away
        QTest::newRow("barrel") << 0 << 0.8f << 1.0f << -1;
        QTest::newRow("pincushion") << 0 << -0.3f << 1.0f << 1;
        QTest::newRow("per-axis barrel") << 1 << 0.8f << 1.0f << -1;
        QTest::newRow("zoom in") << 0 << 0.0f << 1.5f << 1;
    }
    void geometryMovesFeaturesTheRightWay()
    {
        QFETCH(int, type);
        QFETCH(float, level);
        QFETCH(float, scale);
        QFETCH(int, direction);
        TestImage in(HVP_LAYOUT_RGB8, 101, 61), out = TestImage::empty();
        // A one-pixel vertical line at column 80 of a 101-wide picture, 30 columns right of the
        // middle column 50.
        in.fillLevels([](int x, int, int) { return x == 80 ? 1.0f : 0.0f; });
        // The same level goes to both axes and the same scale to both; level 0 with scale 1.5 is a
        // plain zoom.
        QCOMPARE(hvGeomDistortion(nullptr, in.get(), out.get(), type, 0, 0, level, level, scale, scale), int32_t(Ok));
        // Row 30 is the middle of 61 rows; the line must move at least 3 columns in the expected
        // direction.
        const int moved = brightestColumn(out, 30) - 80;
        QVERIFY2(moved * direction >= 3, qPrintable(QString::number(moved)));
    }

    void prismMakesCopies_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("splits");
        QTest::addColumn<QVector<QPointF>>("copies"); // in steps of the offset from the point
        // Type 2 places the copies at the four compass steps around the point; type 0 keeps one at
        // the point and repeats it along x.
        QTest::newRow("ring of four") << 2 << 4 << QVector<QPointF>{{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
        QTest::newRow("repeat three") << 0 << 3 << QVector<QPointF>{{0, 0}, {1, 0}, {2, 0}};
    }
    void prismMakesCopies()
    {
        QFETCH(int, type);
        QFETCH(int, splits);
        QFETCH(QVector<QPointF>, copies);
        TestImage in(HVP_LAYOUT_RGB16, 101, 101), out = TestImage::empty();
        point(in, 40, 50);
        // radius 10% of the diagonal, full mix
        QCOMPARE(hvSplitPrism(nullptr, in.get(), out.get(), nullptr, 0, 0, 10, splits, 0, 100, type), int32_t(Ok));
        // Copies lie at multiples of a tenth of the diagonal: 14.28 pixels for the 101 square.
        const double offset = 0.1 * std::hypot(101.0, 101.0);
        // Sums plane 1 over a 5 by 5 box; the coordinates are truncated, so the copy at x = 54.28
        // is looked for in columns 52 to 56.
        auto lightNear = [&](double cx, double cy) {
            double sum = 0;
            for (int y = int(cy) - 2; y <= int(cy) + 2; ++y)
                for (int x = int(cx) - 2; x <= int(cx) + 2; ++x)
                    sum += out.level(x, y, 1);
            return sum;
        };
        double total = 0;
        for (const QPointF &c : copies) {
            const double light = lightNear(40 + c.x() * offset, 50 + c.y() * offset);
            // Each copy must hold its equal share, 1/4 or 1/3, within 0.02.
            QVERIFY2(std::fabs(light - 1.0 / copies.size()) < 0.02, qPrintable(QString::number(light)));
            total += light;
        }
        // The whole plane's total must equal the sum found in the boxes, so no light lands
        // anywhere else.
        QVERIFY(std::fabs(out.mean(1) * 101 * 101 - total) < 0.01);
    }

    void prismFacetsMoveEachSectorOutwards()
    {
        // Two facets split along the horizontal: the upper half moves up, the lower half down.
        TestImage in(HVP_LAYOUT_RGB8, 60, 60), out = TestImage::empty();
        // Two one-pixel white lines, at rows 20 and 40.
        in.fillLevels([](int, int y, int) { return y == 20 || y == 40 ? 1.0f : 0.0f; });
        QCOMPARE(hvSplitPrism(nullptr, in.get(), out.get(), nullptr, 0, 0, 5, 2, 0, 100, 1), int32_t(Ok));
        // 5% of 85 pixels: about 4 pixels
        QVERIFY(out.level(30, 16, 0) > 0.5f);
        QVERIFY(out.level(30, 44, 0) > 0.5f);
        // Once the facets move both lines, row 20 at column 30 must be exactly black.
        QCOMPARE(out.level(30, 20, 0), 0.0f);
    }

    void prismOnlyWhereTheMaskIsWhite()
    {
        TestImage in(HVP_LAYOUT_RGB8, 40, 40), mask(HVP_LAYOUT_MASK8, 40, 40), out = TestImage::empty();
        in.fillLevels(testTexture);
        mask.fillLevels([](int x, int, int) { return x < 20 ? 0.0f : 1.0f; });
        // The mask is black on the left half; that half must come out exactly as it went in, while
        // the picture as a whole loses some detail.
        QCOMPARE(hvSplitPrism(nullptr, in.get(), out.get(), mask.get(), 0, 0, 10, 3, 0, 100, 2), int32_t(Ok));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 20; ++x)
                QCOMPARE(out.level(x, y, 0), in.level(x, y, 0));
        QVERIFY(out.detail(0) < in.detail(0));
    }

    void diffusionSpreadsLightAndDark()
    {
        TestImage in(HVP_LAYOUT_RGB8, 60, 60);
        // A white disc of radius 6 around (30, 30) on a 0.1 background.
        in.fillLevels([](int x, int y, int) { return std::hypot(x - 30, y - 30) < 6 ? 1.0f : 0.1f; });
        const float redOnly[3] = {1, 0, 0};
        const float all[3] = {1, 1, 1};
        TestImage glow = TestImage::empty(), dim = TestImage::empty();
        QCOMPARE(hvDiffusion(nullptr, in.get(), glow.get(), 1.0f, redOnly, kNoLight, 1.0f, 0), int32_t(Ok));
        // Red light flows out of the disc; green stays; nothing inside gets brighter than it was.
        // Softness 1: a spread of a fiftieth of the 85-pixel diagonal.
        QVERIFY(glow.level(37, 30, 0) > in.level(37, 30, 0) + 0.05f);
        // (37, 30) lies 7 pixels from the centre, just outside the disc, and its green must not
        // change; the centre's red is already 1 and must stay so.
        QCOMPARE(glow.level(37, 30, 1), in.level(37, 30, 1));
        QCOMPARE(glow.level(30, 30, 0), in.level(30, 30, 0));
        QCOMPARE(hvDiffusion(nullptr, in.get(), dim.get(), 1.0f, kNoLight, all, 1.0f, 1), int32_t(Ok));
        // Darkness flows into the disc's rim; the dark surroundings stay as they were.
        QVERIFY(dim.level(35, 30, 1) < in.level(35, 30, 1) - 0.05f);
        // (35, 30) is 5 pixels out, inside the rim, and must darken in green; (45, 30), 15 pixels
        // out on the flat background, must keep its level exactly.
        QCOMPARE(dim.level(45, 30, 1), in.level(45, 30, 1));
    }

    void diffusionLeavesAFlatPictureAlone_data()
    {
        QTest::addColumn<uint32_t>("layout");
        QTest::addColumn<int>("type");
        QTest::newRow("colour, per colour") << uint32_t(HVP_LAYOUT_RGB8) << 0;
        QTest::newRow("colour, luminance") << uint32_t(HVP_LAYOUT_RGB16) << 1;
        QTest::newRow("mask, luminance") << uint32_t(HVP_LAYOUT_MASK8) << 1;
    }
    void diffusionLeavesAFlatPictureAlone()
    {
        // The widest spread, far beyond the picture: there are no surroundings unlike the
        // pixel, up to the edges and corners.
        QFETCH(uint32_t, layout);
        QFETCH(int, type);
        TestImage in(layout, 150, 97), out = TestImage::empty();
        // Flat levels of 0.3, 0.5 and 0.7 by plane.
        in.fillLevels([](int, int, int p) { return 0.3f + 0.2f * p; });
        const float strong[3] = {2, 2, 2};
        // Both lights are 2 in every colour; the 0.003 bound is less than one 8-bit step, since
        // 0.003 times 255 is 0.77.
        QCOMPARE(hvDiffusion(nullptr, in.get(), out.get(), 1.0f, strong, strong, 1.0f, type), int32_t(Ok));
        QCOMPARE(out.get()->type, layout);
        QVERIFY2(out.maxDifference(in) < 0.003, qPrintable(QString::number(out.maxDifference(in))));
    }

    void reflectorLightsFromItsSide_data()
    {
        QTest::addColumn<float>("direction");
        QTest::addColumn<bool>("leftBrighter");
        QTest::newRow("from the left") << 0.0f << true;
        QTest::newRow("from the right") << 180.0f << false;
    }
    void reflectorLightsFromItsSide()
    {
        QFETCH(float, direction);
        QFETCH(bool, leftBrighter);
        TestImage in(HVP_LAYOUT_RGB8, 80, 40), out = TestImage::empty();
        in.fillLevels([](int, int, int) { return 0.2f; });
        // A flat 0.2 picture; only the final direction argument differs between the rows.
        QCOMPARE(hvReflector(nullptr, in.get(), out.get(), 0, 0.8f, 0.4f, 0.5f, direction), int32_t(Ok));
        const float left = out.level(2, 20, 1), right = out.level(77, 20, 1);
        // At least one side must get brighter, and the side the light comes from must be the
        // brighter: the left at 0 degrees, the right at 180.
        QVERIFY(left > in.level(2, 20, 1) || right > in.level(77, 20, 1));
        QCOMPARE(left > right, leftBrighter);
    }

    void reflectorGoldWarmsAndLiftsShadowsMost()
    {
        TestImage in(HVP_LAYOUT_RGB8, 40, 20), out = TestImage::empty();
        // Dark 0.1 on the left half, bright 0.8 on the right.
        in.fillLevels([](int x, int, int) { return x < 20 ? 0.1f : 0.8f; });
        QCOMPARE(hvReflector(nullptr, in.get(), out.get(), 1, 1.0f, 1.0f, 0.5f, 90.0f), int32_t(Ok));
        // In the dark half red must exceed blue by over 0.05, and red's gain over 0.1 there must
        // be larger than the bright half's gain over 0.8.
        QVERIFY(out.level(10, 10, 0) - out.level(10, 10, 2) > 0.05f);
        QVERIFY(out.level(10, 10, 0) - 0.1f > out.level(30, 10, 0) - 0.8f);
    }

    void reflectorPreviewMatchesTheFullResult()
    {
        TestImage full(HVP_LAYOUT_RGB8, 120, 80), preview(HVP_LAYOUT_RGB8, 60, 40);
        TestImage fullOut = TestImage::empty(), previewOut = TestImage::empty();
        full.fillLevels([](int, int, int) { return 0.3f; });
        preview.fillLevels([](int, int, int) { return 0.3f; });
        // Only parent and decimation are set here; the preview's own pixels are a flat 0.3, like
        // the full picture's.
        preview.get()->parent = full.get();
        preview.get()->decimation = 2;
        QCOMPARE(hvReflector(nullptr, full.get(), fullOut.get(), 2, 0.9f, 0.3f, 0.2f, 30.0f), int32_t(Ok));
        QCOMPARE(hvReflector(nullptr, preview.get(), previewOut.get(), 2, 0.9f, 0.3f, 0.2f, 30.0f), int32_t(Ok));
        for (int y = 0; y < 40; y += 7)
            for (int x = 0; x < 60; x += 7)
                QVERIFY(std::fabs(previewOut.level(x, y, 0) - 0.5f * (fullOut.level(2 * x, 2 * y, 0) + fullOut.level(2 * x + 1, 2 * y + 1, 0))) < 0.02f);
    }

    void sharpenSteepensEdgesAboveTheThreshold()
    {
        // A strong edge and faint testTexture: the edge gains overshoot, the testTexture under the
        // threshold stays.
        TestImage in(HVP_LAYOUT_RGB16, 64, 16), out = TestImage::empty();
        // An edge from 0.3 to 0.7 at column 32, with texture scaled by 0.004 from column 49 on.
        in.fillLevels([](int x, int y, int p) { return (x < 32 ? 0.3f : 0.7f) + (x > 48 ? 0.004f * testTexture(x, y, p) : 0.0f); });
        QCOMPARE(hvSharpenDetial(nullptr, in.get(), nullptr, out.get(), 2, 1.5f, 0, 0.2f, 0, 0), int32_t(Ok));
        // Overshoot: one pixel right of the edge must rise by over 0.05, and two pixels left of it
        // must fall by over 0.05.
        QVERIFY(out.level(33, 8, 1) > in.level(33, 8, 1) + 0.05f);
        QVERIFY(out.level(30, 8, 1) < in.level(30, 8, 1) - 0.05f);
        // With the threshold argument at 0.2, columns 52 to 59 of the faint texture must come out
        // exact.
        for (int x = 52; x < 60; ++x)
            QCOMPARE(out.level(x, 8, 1), in.level(x, 8, 1));
        // Grey stays grey: the change is in luminance.
        QCOMPARE(out.level(33, 8, 0) - in.level(33, 8, 0), out.level(33, 8, 2) - in.level(33, 8, 2));
    }

    void sharpenEdgeWeightSparesFlatNoise()
    {
        TestImage in(HVP_LAYOUT_RGB16, 64, 16), uniform = TestImage::empty(), edgeOnly = TestImage::empty();
        // Texture scaled by 0.01 from column 45 on; the noise is measured in columns 50 to 59,
        // well away from the edge at 32.
        in.fillLevels([](int x, int y, int p) { return (x < 32 ? 0.3f : 0.7f) + (x > 44 ? 0.01f * testTexture(x, y, p) : 0.0f); });
        QCOMPARE(hvSharpenDetial(nullptr, in.get(), nullptr, uniform.get(), 1, 1, 0, 0, 0, 0), int32_t(Ok));
        // The two runs differ only in the seventh argument, 0 against 3; with 3 the change in the
        // noise must be under half as large, and the edge at 32 must still gain over 0.05.
        QCOMPARE(hvSharpenDetial(nullptr, in.get(), nullptr, edgeOnly.get(), 1, 1, 3, 0, 0, 0), int32_t(Ok));
        double noiseUniform = 0, noiseEdge = 0;
        for (int x = 50; x < 60; ++x) {
            noiseUniform += std::fabs(uniform.level(x, 8, 1) - in.level(x, 8, 1));
            noiseEdge += std::fabs(edgeOnly.level(x, 8, 1) - in.level(x, 8, 1));
        }
        QVERIFY(noiseEdge < 0.5 * noiseUniform);
        QVERIFY(edgeOnly.level(32, 8, 1) > in.level(32, 8, 1) + 0.05f);
    }

    void sharpenDetailBoostRaisesMediumContrast()
    {
        TestImage in(HVP_LAYOUT_RGB8, 96, 8), out = TestImage::empty();
        // A sine of period 16 pixels and amplitude 0.1 around 0.5; the last two arguments, 1 and
        // 2, must raise its detail more than 1.3 times.
        in.fillLevels([](int x, int, int) { return 0.5f + 0.1f * std::sin(x * 2 * 3.14159f / 16); });
        QCOMPARE(hvSharpenDetial(nullptr, in.get(), nullptr, out.get(), 1, 0, 0, 0, 1, 2.0f), int32_t(Ok));
        QVERIFY(out.detail(0) > 1.3 * in.detail(0));
    }

    void sharpenOnlyWhereTheMaskIsWhite_data()
    {
        QTest::addColumn<uint32_t>("layout");
        QTest::addColumn<float>("weight");
        QTest::newRow("black") << uint32_t(HVP_LAYOUT_RGB8) << 0.0f;
        QTest::newRow("grey, 16-bit") << uint32_t(HVP_LAYOUT_RGB16) << 0.5f;
        QTest::newRow("white") << uint32_t(HVP_LAYOUT_RGB8) << 1.0f;
    }
    void sharpenOnlyWhereTheMaskIsWhite()
    {
        // Each pixel changes by the mask's share of the change without a mask, clipped values
        // included (the texture and strong sharpening clip many).
        QFETCH(uint32_t, layout);
        QFETCH(float, weight);
        TestImage in(layout, 32, 32), mask(HVP_LAYOUT_MASK8, 32, 32), out = TestImage::empty(),
            full = TestImage::empty();
        in.fillLevels(testTexture);
        // A uniform mask at the row's weight.
        mask.fillLevels(weight);
        QCOMPARE(hvSharpenDetial(nullptr, in.get(), mask.get(), out.get(), 1, 2, 0, 0, 0, 0), int32_t(Ok));
        QCOMPARE(hvSharpenDetial(nullptr, in.get(), nullptr, full.get(), 1, 2, 0, 0, 0, 0), int32_t(Ok));
        // The share is read back from the stored mask: 0.5 is not a whole number of 1/255 steps,
        // so the stored level differs slightly from the row's weight.
        const float share = mask.level(0, 0, 0);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    // The expected value is the linear blend from the input towards the unmasked
                    // result; the tolerance is just over one 8-bit step on both layouts.
                    const float expected = in.level(x, y, p) + share * (full.level(x, y, p) - in.level(x, y, p));
                    QVERIFY2(std::fabs(out.level(x, y, p) - expected) <= 1.01f / 255.0f,
                             qPrintable(QString("%1,%2,%3: %4 for %5").arg(x).arg(y).arg(p).arg(out.level(x, y, p)).arg(expected)));
                }
        // A black mask must leave the picture exactly as it was.
        if (weight == 0.0f)
            QCOMPARE(out.maxDifference(in), 0.0);
    }
};

QTEST_APPLESS_MAIN(TestEffectsASpatial)
#include "test_effects_a_spatial.moc"
