// Lens openings, lens blur, depth-of-field blur and depth-to-blur maps.
#include <QtTest>

#include <cmath>
#include <cstring>

#include "EngineStatus.h"
#include "ImageRecord.h"
#include "TestImage.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {
// A 0..1 value of an aperture record at a polar position relative to its centre.
float apertureAt(const TestImage &a, int plane, float rho, float degrees)
{
    // c is the centre index of the square record, 50 for the 101-pixel side; rho is in units of c
    // and y is flipped so angles turn anticlockwise on screen. Example: rho 0.93 at 30 degrees
    // gives x = lround(50 + 40.27) = 90 and y = lround(50 - 23.25) = 27.
    const float c = (a.width() - 1) / 2.0f;
    const float t = degrees * 3.14159265f / 180.0f;
    return a.level(int(std::lround(c + rho * c * std::cos(t))), int(std::lround(c - rho * c * std::sin(t))), plane);
}

double planeSum(const TestImage &img, int plane)
{
    // Mean level times pixel count gives the plane's total light in 0..1 units.
    return img.mean(plane) * img.width() * img.height();
}

int32_t makeAperture(TestImage &a, int shape, float rotation, float curvature = 0.0f, float creamy = 0.0f,
                     float aberration = 0.0f)
{
    // Every aperture here is 101 pixels square; hvLensAperture takes curvature before rotation,
    // the reverse of this helper's own parameter order.
    return hvLensAperture(nullptr, a.get(), 101, shape, curvature, rotation, creamy, aberration);
}
// The light of a point at (c, c) spread by a triangle opening with a vertex straight up, of the
// given radius: above the point the blur reaches further than below (at offsets in radii).
void checkTriangleAround(const TestImage &out, int c, double radius)
{
    // Offsets are multiples of the radius rounded to whole pixels, with negative y pointing up;
    // only plane 1 is read and any level above zero counts as lit. For radius 8.56 an offset of
    // 0.78 lands lround(6.67) = 7 pixels away.
    auto lit = [&](double x, double y) {
        return out.level(c + int(std::lround(x * radius)), c + int(std::lround(y * radius)), 1) > 0.0f;
    };
    QVERIFY(lit(0, 0));
    QVERIFY(lit(0, -0.78));  // towards the vertex
    QVERIFY(!lit(0, 0.78));  // beyond the opposite edge (apothem: half the radius)
    QVERIFY(lit(0, 0.33));
    QVERIFY(lit(-0.67, 0.33) && lit(0.67, 0.33)); // the wide base
    QVERIFY(!lit(-0.56, -0.89) && !lit(0.56, -0.89)); // the narrow tip
}
} // namespace

// Covers hvLensAperture, hvModifyAperture, hvLensBlur, hvLensBlurDOF and hvDepthMapToBlurMap
// through TestImage records: shapes, kept light, masks, previews, refused arguments and stopping.
class TestEffectsALens : public QObject
{
    Q_OBJECT
private slots:
    void apertureHasTheBladesShape_data()
    {
        QTest::addColumn<int>("blades");
        QTest::addColumn<float>("rotation");
        QTest::addColumn<float>("curvature");
        QTest::addColumn<bool>("openAtVertex");  // direction 0 degrees, near the rim
        QTest::addColumn<bool>("openBetween");   // direction 30 degrees, near the rim
        // A regular hexagon reaches only cos 30 = 0.866 of its radius midway between vertices, so
        // a probe at 0.93 is open towards a vertex and closed between them; turning it 30 degrees
        // swaps the two, while round blades and the circle are open at both.
        QTest::newRow("hexagon, vertex at 0") << 6 << 0.0f << 0.0f << true << false;
        QTest::newRow("hexagon turned 30") << 6 << 30.0f << 0.0f << false << true;
        QTest::newRow("round blades") << 6 << 0.0f << 1.0f << true << true;
        QTest::newRow("circle") << 0 << 0.0f << 0.0f << true << true;
    }
    void apertureHasTheBladesShape()
    {
        QFETCH(int, blades);
        QFETCH(float, rotation);
        QFETCH(float, curvature);
        QFETCH(bool, openAtVertex);
        QFETCH(bool, openBetween);
        TestImage a = TestImage::empty();
        QCOMPARE(makeAperture(a, blades, rotation, curvature), int32_t(Ok));
        // A fresh aperture is a one-plane 8-bit mask whose parent points at itself.
        QCOMPARE(a.get()->type, uint32_t(HVP_LAYOUT_MASK8));
        QCOMPARE(a.width(), 101);
        QCOMPARE(a.height(), 101);
        QCOMPARE(a.get()->parent, a.get());
        QVERIFY(apertureAt(a, 0, 0.0f, 0.0f) > 0.9f);
        // The corner (0, 0) lies outside every shape and must be exactly 0.
        QCOMPARE(a.level(0, 0, 0), 0.0f);
        QCOMPARE(apertureAt(a, 0, 0.93f, 0.0f) > 0.5f, openAtVertex);
        QCOMPARE(apertureAt(a, 0, 0.93f, 30.0f) > 0.5f, openBetween);
    }

    void apertureCreaminessMovesTheLight()
    {
        TestImage creamy = TestImage::empty(), rim = TestImage::empty();
        // Creaminess 1 must make the centre more than twice as bright as a point at 0.8 of the
        // radius; with -1 the rim must be more than twice as bright as a point near the centre.
        QCOMPARE(makeAperture(creamy, 0, 0, 0, 1.0f), int32_t(Ok));
        QCOMPARE(makeAperture(rim, 0, 0, 0, -1.0f), int32_t(Ok));
        QVERIFY(apertureAt(creamy, 0, 0.0f, 0.0f) > 2 * apertureAt(creamy, 0, 0.8f, 45.0f));
        QVERIFY(apertureAt(rim, 0, 0.8f, 45.0f) > 2 * apertureAt(rim, 0, 0.1f, 0.0f));
    }

    void apertureAberrationSeparatesTheColours()
    {
        TestImage a = TestImage::empty();
        // A nonzero aberration turns the mask into an RGB8 record; positive aberration orders the
        // totals red, green, blue from largest down, and negative aberration puts blue above red.
        QCOMPARE(makeAperture(a, 0, 0, 0, 0, 1.0f), int32_t(Ok));
        QCOMPARE(a.get()->type, uint32_t(HVP_LAYOUT_RGB8));
        QVERIFY(planeSum(a, 0) > planeSum(a, 1));
        QVERIFY(planeSum(a, 1) > planeSum(a, 2));
        TestImage b = TestImage::empty();
        QCOMPARE(makeAperture(b, 0, 0, 0, 0, -1.0f), int32_t(Ok));
        QVERIFY(planeSum(b, 2) > planeSum(b, 0));
    }

    void apertureClampsItsSize_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("side");
        // Sizes are clamped to between 9 and 1025 pixels a side; 64 is kept as asked.
        QTest::newRow("zero") << 0 << 9;
        QTest::newRow("negative") << -50 << 9;
        QTest::newRow("huge") << 1000000 << 1025;
        QTest::newRow("ordinary") << 64 << 64;
    }
    void apertureClampsItsSize()
    {
        QFETCH(int, asked);
        QFETCH(int, side);
        TestImage a = TestImage::empty();
        // NaN curvature, infinite rotation and out-of-range creaminess and aberration must not
        // make the call fail either.
        QCOMPARE(hvLensAperture(nullptr, a.get(), asked, 5, NAN, INFINITY, -50.0f, 3.0f), int32_t(Ok));
        QCOMPARE(a.width(), side);
    }

    void apertureWithoutRecordFails()
    {
        // Any code above Ok is a failure, and the message must name the function that refused.
        QVERIFY(hvLensAperture(nullptr, nullptr, 101, 5, 0, 0, 0, 0) > Ok);
        QVERIFY(std::strstr(getErrMsg(), "hvLensAperture"));
    }

    void modifyTurnsAndFringesTheOpening()
    {
        TestImage turned = TestImage::empty(), drawn = TestImage::empty();
        // 36 degrees is half the pentagon's 72-degree symmetry, so the turned shape really differs
        // from the first one; turning it afterwards must match drawing it at 36, within a mean of
        // 0.01 per pixel.
        QCOMPARE(makeAperture(turned, 5, 0.0f), int32_t(Ok));
        QCOMPARE(hvModifyAperture(nullptr, turned.get(), 36.0f, 0.0f, 0.0f), int32_t(Ok));
        QCOMPARE(makeAperture(drawn, 5, 36.0f), int32_t(Ok));
        double diff = 0;
        for (int y = 0; y < 101; ++y)
            for (int x = 0; x < 101; ++x)
                diff += std::fabs(turned.level(x, y, 0) - drawn.level(x, y, 0));
        QVERIFY2(diff / (101 * 101) < 0.01, qPrintable(QString::number(diff / (101 * 101))));
        // A later fringe of 0.5 with no turn converts the record to RGB8, with more red than blue.
        QCOMPARE(hvModifyAperture(nullptr, turned.get(), 0.0f, 0.0f, 0.5f), int32_t(Ok));
        QCOMPARE(turned.get()->type, uint32_t(HVP_LAYOUT_RGB8));
        QVERIFY(planeSum(turned, 0) > planeSum(turned, 2));
    }

    void modifyRefusesAnEmptyRecord()
    {
        TestImage empty = TestImage::empty();
        // Both an empty record and a null pointer are refused.
        QVERIFY(hvModifyAperture(nullptr, empty.get(), 10, 0, 0) > Ok);
        QVERIFY(hvModifyAperture(nullptr, nullptr, 10, 0, 0) > Ok);
        QVERIFY(std::strstr(getErrMsg(), "hvModifyAperture"));
    }

    void lensBlurKeepsBrightnessAndRemovesDetail_data()
    {
        // For 96 by 80 the diagonal is 125 pixels, so amount 0.3 gives a radius of 1.9 and amount
        // 0.6 gives 3.7 pixels.
        QTest::addColumn<uint32_t>("layout");
        QTest::addColumn<float>("amount");
        QTest::addColumn<int>("width");
        // radius = amount * diagonal / 20
        QTest::newRow("8-bit, 2 pixels") << uint32_t(HVP_LAYOUT_RGB8) << 0.3f << 96;
        QTest::newRow("8-bit, 25 pixels (reduced)") << uint32_t(HVP_LAYOUT_RGB8) << 1.0f << 400;
        QTest::newRow("16-bit, 4 pixels") << uint32_t(HVP_LAYOUT_RGB16) << 0.6f << 96;
    }
    void lensBlurKeepsBrightnessAndRemovesDetail()
    {
        QFETCH(uint32_t, layout);
        QFETCH(float, amount);
        QFETCH(int, width);
        // The output starts empty; the call must give it the input's layout and width, with the
        // input as its parent.
        TestImage in(layout, width, 80), out = TestImage::empty(), a = TestImage::empty();
        in.fillLevels(testTexture);
        QCOMPARE(makeAperture(a, 6, 0), int32_t(Ok));
        QCOMPARE(hvLensBlur(nullptr, in.get(), out.get(), nullptr, a.get(), amount, 0, 1, 0), int32_t(Ok));
        QCOMPARE(out.get()->type, layout);
        QCOMPARE(out.width(), width);
        QCOMPARE(out.get()->parent, in.get());
        for (int p = 0; p < 3; ++p) {
            // Each plane's mean may move by less than 0.01, while its detail must fall below 30
            // per cent of the input's.
            QVERIFY2(std::fabs(out.mean(p) - in.mean(p)) < 0.01, qPrintable(QString::number(out.mean(p) - in.mean(p))));
            QVERIFY(out.detail(p) < 0.3 * in.detail(p));
        }
    }

    void lensBlurTurnsAPointIntoTheOpening_data()
    {
        QTest::addColumn<int>("side");
        // amount 1: radius = diagonal / 20
        QTest::newRow("9 pixels") << 121;
        QTest::newRow("40 pixels, on a reduced copy") << 567;
    }
    void lensBlurTurnsAPointIntoTheOpening()
    {
        // A triangle with a vertex straight up: above the point the blur reaches further than below.
        // 16-bit: one point's light spread over hundreds of pixels is below an 8-bit step.
        QFETCH(int, side);
        const int c = side / 2;
        // The point sits at the middle pixel; the radius follows the diagonal, 8.56 pixels for
        // side 121 and 40.1 for side 567.
        const double radius = side * std::sqrt(2.0) / 20.0;
        TestImage in(HVP_LAYOUT_RGB16, side, side), out = TestImage::empty(), a = TestImage::empty();
        // The point is white in all three planes, so each colour spreads the same.
        for (int p = 0; p < 3; ++p)
            in.setLevel(c, c, p, 1.0f);
        // Three blades turned 90 degrees put a vertex straight up, which checkTriangleAround
        // expects.
        QCOMPARE(makeAperture(a, 3, 90.0f), int32_t(Ok));
        QCOMPARE(hvLensBlur(nullptr, in.get(), out.get(), nullptr, a.get(), 1.0f, 0.0f, 1.0f, 0), int32_t(Ok));
        checkTriangleAround(out, c, radius);
    }

    void lensBlurCostsNoMoreForALargerOpening()
    {
        // Larger blurs work on a reduced picture, so a point's light still spreads to the full size.
        TestImage in(HVP_LAYOUT_RGB16, 300, 300), out = TestImage::empty(), a = TestImage::empty();
        // One white pixel at (150, 150), in every plane.
        in.fillLevels([](int x, int y, int) { return (x == 150 && y == 150) ? 1.0f : 0.0f; });
        QCOMPARE(makeAperture(a, 0, 0), int32_t(Ok));
        QCOMPARE(hvLensBlur(nullptr, in.get(), out.get(), nullptr, a.get(), 1.0f, 0.0f, 1.0f, 0), int32_t(Ok));
        // radius 424 / 20 = 21 pixels, worked on a reduced copy
        QVERIFY(out.level(150 + 17, 150, 0) > 0.0f);
        // 17 pixels right and 17 up are about 0.8 of the radius and must be lit.
        QVERIFY(out.level(150, 150 - 17, 0) > 0.0f);
        // 26 pixels lies past the rim of the round opening and must stay exactly black.
        QCOMPARE(out.level(150 + 26, 150, 0), 0.0f);
    }

    void lensBlurAberrationFringesTheRim()
    {
        TestImage in(HVP_LAYOUT_RGB16, 121, 121), out = TestImage::empty(), a = TestImage::empty();
        for (int p = 0; p < 3; ++p)
            in.setLevel(60, 60, p, 1.0f);
        QCOMPARE(makeAperture(a, 0, 0, 0, 0, 1.0f), int32_t(Ok));
        QCOMPARE(hvLensBlur(nullptr, in.get(), out.get(), nullptr, a.get(), 1.0f, 0.0f, 1.0f, 0), int32_t(Ok));
        // Red reaches the full 9-pixel radius, blue a sixth less.
        QVERIFY(out.level(60 + 8, 60, 0) > 0.0f);
        // At 8 pixels the blue plane must hold less than half of red's level there, yet blue must
        // still be lit closer in, at 5 pixels.
        QVERIFY(out.level(60 + 8, 60, 2) < 0.5f * out.level(60 + 8, 60, 0));
        QVERIFY(out.level(60 + 5, 60, 2) > 0.0f);
    }

    void lensBlurBoostsHighlights()
    {
        TestImage in(HVP_LAYOUT_RGB16, 64, 64);
        TestImage plain = TestImage::empty(), boosted = TestImage::empty(), a = TestImage::empty();
        // A 3 by 3 white square at (32, 32) on a 0.2 background; both runs share the 0.8 argument
        // and differ only in the argument after the amount, 0 against 2.
        in.fillLevels([](int x, int y, int) { return (std::abs(x - 32) < 2 && std::abs(y - 32) < 2) ? 1.0f : 0.2f; });
        QCOMPARE(makeAperture(a, 6, 0), int32_t(Ok));
        QCOMPARE(hvLensBlur(nullptr, in.get(), plain.get(), nullptr, a.get(), 1.0f, 0.0f, 0.8f, 0), int32_t(Ok));
        QCOMPARE(hvLensBlur(nullptr, in.get(), boosted.get(), nullptr, a.get(), 1.0f, 2.0f, 0.8f, 0), int32_t(Ok));
        QVERIFY(boosted.level(32, 32, 0) > plain.level(32, 32, 0) + 0.05f);
        // The dim background is below the threshold and stays as it was.
        QCOMPARE(boosted.level(5, 5, 0), plain.level(5, 5, 0));
    }

    void lensBlurOnlyWhereTheMaskIsWhite()
    {
        TestImage in(HVP_LAYOUT_RGB8, 64, 32), mask(HVP_LAYOUT_MASK8, 64, 32);
        TestImage out = TestImage::empty(), a = TestImage::empty();
        in.fillLevels(testTexture);
        // The mask is black on the left half and white on the right; the last hvLensBlur argument
        // switches the mask on.
        mask.fillLevels([](int x, int, int) { return x < 32 ? 0.0f : 1.0f; });
        QCOMPARE(makeAperture(a, 6, 0), int32_t(Ok));
        QCOMPARE(hvLensBlur(nullptr, in.get(), out.get(), mask.get(), a.get(), 0.2f, 0, 1, 1), int32_t(Ok));
        // Where the mask is black every pixel must equal the input exactly.
        for (int x = 0; x < 32; ++x)
            QCOMPARE(out.level(x, 10, 0), in.level(x, 10, 0));
        // Either of two neighbouring pixels may show the change, so one texture value that happens
        // to survive the blur cannot fail the check.
        QVERIFY(std::fabs(out.level(50, 10, 0) - in.level(50, 10, 0)) > 0.0f || std::fabs(out.level(51, 10, 0) - in.level(51, 10, 0)) > 0.0f);
        // useMask 0 ignores the mask.
        TestImage whole = TestImage::empty();
        QCOMPARE(hvLensBlur(nullptr, in.get(), whole.get(), mask.get(), a.get(), 0.2f, 0, 1, 0), int32_t(Ok));
        QVERIFY(whole.detail(0) < 0.3 * in.detail(0));
    }

    void lensBlurPreviewMatchesTheFullResult()
    {
        // A half-size preview of the whole image looks like the full result reduced.
        TestImage full(HVP_LAYOUT_RGB8, 128, 96), preview(HVP_LAYOUT_RGB8, 64, 48), a = TestImage::empty();
        // A checkerboard of 16-pixel squares, with lit squares at 0.9, 0.7 and 0.5 in planes 0, 1
        // and 2 and dark squares at 0.1; the preview takes every second pixel of it.
        full.fillLevels([](int x, int y, int p) { return ((x / 16 + y / 16) % 2) ? 0.9f - 0.2f * p : 0.1f; });
        preview.fillLevels([&](int x, int y, int p) { return full.level(2 * x, 2 * y, p); });
        // These four fields mark the preview as a half-size view of the whole 128 by 96 picture.
        preview.get()->parent = full.get();
        preview.get()->decimation = 2;
        preview.get()->roiWidth = 128;
        preview.get()->roiHeight = 96;
        QCOMPARE(makeAperture(a, 6, 0), int32_t(Ok));
        TestImage fullOut = TestImage::empty(), previewOut = TestImage::empty();
        QCOMPARE(hvLensBlur(nullptr, full.get(), fullOut.get(), nullptr, a.get(), 1.0f, 0, 1, 0), int32_t(Ok));
        QCOMPARE(hvLensBlur(nullptr, preview.get(), previewOut.get(), nullptr, a.get(), 1.0f, 0, 1, 0), int32_t(Ok));
        double diff = 0;
        // Compares plane 0 of each preview pixel with the full result at twice its coordinates,
        // averaged over the 3072 preview pixels.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                diff += std::fabs(previewOut.level(x, y, 0) - fullOut.level(2 * x, 2 * y, 0));
        // Within the coarser shape of the preview's half-size opening.
        QVERIFY2(diff / (64 * 48) < 0.03, qPrintable(QString::number(diff / (64 * 48))));
    }

    void lensBlurWritesOverItsOwnInput()
    {
        TestImage img(HVP_LAYOUT_RGB8, 48, 48), copy(HVP_LAYOUT_RGB8, 48, 48);
        TestImage separate = TestImage::empty(), a = TestImage::empty();
        img.fillLevels(testTexture);
        copy.fillLevels(testTexture);
        QCOMPARE(makeAperture(a, 6, 0), int32_t(Ok));
        // The same texture is blurred into a separate record and in place; writing into the input
        // must give exactly the same result as a separate output.
        QCOMPARE(hvLensBlur(nullptr, copy.get(), separate.get(), nullptr, a.get(), 0.2f, 0, 1, 0), int32_t(Ok));
        QCOMPARE(hvLensBlur(nullptr, img.get(), img.get(), nullptr, a.get(), 0.2f, 0, 1, 0), int32_t(Ok));
        QCOMPARE(img.maxDifference(separate), 0.0);
    }

    void lensBlursRefuseBadArguments()
    {
        TestImage in(HVP_LAYOUT_RGB8, 16, 16), small(HVP_LAYOUT_MASK8, 8, 16);
        TestImage empty = TestImage::empty(), out = TestImage::empty(), a = TestImage::empty();
        QCOMPARE(makeAperture(a, 5, 0), int32_t(Ok));
        const TestImage blank(HVP_LAYOUT_MASK8, 9, 9);
        struct Case {
            const char *name;
            int32_t code;
            const char *text;
        };
        // Every call runs while the array is built, in order, so the message read after the loop
        // is the one from the last case; the text column is stored with each case, but only the
        // last case's text and the mask-size case's text are checked against the message.
        const Case cases[] = {
            {"no input", hvLensBlur(nullptr, nullptr, out.get(), nullptr, a.get(), 0.2f, 0, 1, 0), "input"},
            {"no aperture", hvLensBlur(nullptr, in.get(), out.get(), nullptr, nullptr, 0.2f, 0, 1, 0), "aperture"},
            {"empty aperture", hvLensBlur(nullptr, in.get(), out.get(), nullptr, empty.get(), 0.2f, 0, 1, 0), "aperture"},
            {"black aperture", hvLensBlur(nullptr, in.get(), out.get(), nullptr, blank.get(), 0.2f, 0, 1, 0), "empty"},
            {"mask size", hvLensBlur(nullptr, in.get(), out.get(), small.get(), a.get(), 0.2f, 0, 1, 1), "8x16"},
            {"dof without depth", hvLensBlurDOF(nullptr, in.get(), out.get(), nullptr, a.get(), 0, 10, 0.1f, 0.1f, 0, 1), "depth"},
            {"dof depth size", hvLensBlurDOF(nullptr, in.get(), out.get(), small.get(), a.get(), 0, 10, 0.1f, 0.1f, 0, 1), "8x16"},
            {"blur map without depth", hvDepthMapToBlurMap(nullptr, nullptr, out.get(), 0, 10, 0), "depth"},
        };
        for (const Case &c : cases) {
            QVERIFY2(c.code > Ok, c.name);
            Q_UNUSED(c.text);
        }
        // None of the failing calls may leave anything allocated in out.
        QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
        // The last failure's text names what was wrong.
        QVERIFY(std::strstr(getErrMsg(), "depth"));
        // The mask-size case is run again because its message was replaced by the later cases.
        QVERIFY(hvLensBlur(nullptr, in.get(), out.get(), small.get(), a.get(), 0.2f, 0, 1, 1) > Ok);
        QVERIFY(std::strstr(getErrMsg(), "8x16"));
    }

    void lensBlursStopWhenAsked()
    {
        TestImage in(HVP_LAYOUT_RGB8, 64, 64), depth(HVP_LAYOUT_MASK8, 64, 64);
        TestImage out = TestImage::empty(), a = TestImage::empty();
        in.fillLevels(testTexture);
        QCOMPARE(makeAperture(a, 5, 0), int32_t(Ok));
        // With stop built from 0, each of the three calls must return Stopped and leave out with
        // no planes.
        TestProgress stop(0);
        QCOMPARE(hvLensBlur(stop.get(), in.get(), out.get(), nullptr, a.get(), 0.2f, 0, 1, 0), int32_t(Stopped));
        QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
        QVERIFY(!out.get()->plane0);
        QCOMPARE(hvLensBlurDOF(stop.get(), in.get(), out.get(), depth.get(), a.get(), 255, 0, 0.2f, 0.2f, 0, 1),
                 int32_t(Stopped));
        QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
        QCOMPARE(hvDepthMapToBlurMap(stop.get(), depth.get(), out.get(), 0, 10, 0.5f), int32_t(Stopped));
        QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
        // At least one progress call per entry point.
        QVERIFY(stop.calls() >= 3);
    }

    void dofBlursOnlyOutsideTheSharpZone()
    {
        // Left half at the focal depth, right half far behind it.
        TestImage in(HVP_LAYOUT_RGB8, 96, 64), depth(HVP_LAYOUT_MASK8, 96, 64);
        TestImage out = TestImage::empty(), a = TestImage::empty();
        in.fillLevels(testTexture);
        // Depth level 200 on the left matches the focus of 200, and level 20 on the right lies far
        // behind it.
        depth.fillLevels([](int x, int, int) { return x < 48 ? 200 / 255.0f : 20 / 255.0f; });
        QCOMPARE(makeAperture(a, 6, 0), int32_t(Ok));
        // After the aperture come a focus of 200, a zone of width 10, a foreground amount of 0 and
        // a background amount of 0.3.
        QCOMPARE(hvLensBlurDOF(nullptr, in.get(), out.get(), depth.get(), a.get(), 200, 10, 0.0f, 0.3f, 0, 1),
                 int32_t(Ok));
        double sharpDiff = 0, blurredDetail = 0, inDetail = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 1; x < 96; ++x) {
                // Only columns left of 40 and right of 56 are measured, leaving 8 columns on each
                // side of the depth step at 48 where the blur may cross it.
                if (x < 40)
                    sharpDiff += std::fabs(out.level(x, y, 1) - in.level(x, y, 1));
                if (x > 56) {
                    blurredDetail += std::fabs(out.level(x, y, 1) - out.level(x - 1, y, 1));
                    inDetail += std::fabs(in.level(x, y, 1) - in.level(x - 1, y, 1));
                }
            }
        // The in-focus half must be untouched, exactly.
        QCOMPARE(sharpDiff, 0.0);
        QVERIFY(blurredDetail < 0.3 * inDetail);

        // With no foreground amount a near region stays sharp; with one it blurs.
        depth.fillLevels([](int, int, int) { return 1.0f; });
        TestImage nearSharp = TestImage::empty(), nearBlurred = TestImage::empty();
        // Depth 1.0 everywhere, level 255, lies in front of the focus of 100, so only the
        // foreground amount can blur it.
        QCOMPARE(hvLensBlurDOF(nullptr, in.get(), nearSharp.get(), depth.get(), a.get(), 100, 10, 0.0f, 0.3f, 0, 1),
                 int32_t(Ok));
        QCOMPARE(nearSharp.maxDifference(in), 0.0);
        QCOMPARE(hvLensBlurDOF(nullptr, in.get(), nearBlurred.get(), depth.get(), a.get(), 100, 10, 0.3f, 0.0f, 0, 1),
                 int32_t(Ok));
        QVERIFY(nearBlurred.detail(0) < 0.3 * in.detail(0));
    }

    void dofTurnsAFarPointIntoTheOpening_data()
    {
        QTest::addColumn<int>("side");
        // Background amount 1: radius = diagonal / 20.
        QTest::newRow("4 pixels, at full size") << 56;
        QTest::newRow("9 pixels, slightly reduced") << 121;
        QTest::newRow("40 pixels, on a reduced copy") << 567;
    }
    void dofTurnsAFarPointIntoTheOpening()
    {
        // A light far behind the focal plane takes the triangle's shape, vertex up, as through
        // the lens blur, and keeps its light.
        QFETCH(int, side);
        const int c = side / 2;
        // For the three sizes the radius is 3.96, 8.56 and 40.1 pixels.
        const double radius = side * std::sqrt(2.0) / 20.0;
        TestImage in(HVP_LAYOUT_RGB16, side, side), depth(HVP_LAYOUT_MASK8, side, side);
        TestImage out = TestImage::empty(), a = TestImage::empty();
        for (int p = 0; p < 3; ++p)
            in.setLevel(c, c, p, 1.0f);
        // Depth 0 everywhere puts the whole picture as far back as it goes, behind a focus of 255
        // with a zone of width 0.
        depth.fillLevels(0.0f);
        QCOMPARE(makeAperture(a, 3, 90.0f), int32_t(Ok));
        QCOMPARE(hvLensBlurDOF(nullptr, in.get(), out.get(), depth.get(), a.get(), 255, 0, 0.0f, 1.0f, 0, 1),
                 int32_t(Ok));
        checkTriangleAround(out, c, radius);
        // The green plane's total must stay within 0.05 of the single pixel's 1.0, so the spread
        // keeps the point's light.
        QVERIFY2(std::fabs(out.mean(1) * side * side - 1.0) < 0.05, qPrintable(QString::number(out.mean(1) * side * side)));
    }

    void blurMapRisesOutsideTheSharpZone_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<float>("expected");
        // focus 128, zone 20 wide: sharp from 118 to 138, full blur at 0 and 255
        QTest::newRow("in focus") << 128 << 0.0f;
        QTest::newRow("edge of zone") << 137 << 0.0f;
        QTest::newRow("nearest") << 255 << 1.0f;
        QTest::newRow("farthest") << 0 << 1.0f;
        // Behind the zone the blur rises from 0 at level 118 to 1 at level 0, so level 59 sits
        // half way: (118 - 59) / 118 = 0.5.
        QTest::newRow("half way behind") << 59 << 0.5f;
    }
    void blurMapRisesOutsideTheSharpZone()
    {
        QFETCH(int, level);
        QFETCH(float, expected);
        // Both mask depths must give the same map, and the map keeps the depth's layout.
        for (uint32_t layout : {uint32_t(HVP_LAYOUT_MASK8), uint32_t(HVP_LAYOUT_MASK16)}) {
            TestImage depth(layout, 8, 8), out = TestImage::empty();
            depth.fillLevels([&](int, int, int) { return level / 255.0f; });
            QCOMPARE(hvDepthMapToBlurMap(nullptr, depth.get(), out.get(), 128, 20, 0), int32_t(Ok));
            QCOMPARE(out.get()->type, layout);
            QVERIFY2(std::fabs(out.level(3, 3, 0) - expected) < 0.01f, qPrintable(QString::number(out.level(3, 3, 0))));
        }
    }

    void blurMapFeatherSoftensTheStep()
    {
        TestImage depth(HVP_LAYOUT_MASK8, 64, 16), hard = TestImage::empty(), soft = TestImage::empty();
        // A step from depth 1.0 to 0.5 at column 32; with focus 128 and zone 0 the hard map must
        // be 1 left of the step and 0 right of it.
        depth.fillLevels([](int x, int, int) { return x < 32 ? 1.0f : 0.5f; });
        QCOMPARE(hvDepthMapToBlurMap(nullptr, depth.get(), hard.get(), 128, 0, 0), int32_t(Ok));
        // Feather 0.5 must soften both sides of the step while keeping the map's mean within 0.02
        // of the hard one.
        QCOMPARE(hvDepthMapToBlurMap(nullptr, depth.get(), soft.get(), 128, 0, 0.5f), int32_t(Ok));
        QCOMPARE(hard.level(31, 8, 0), 1.0f);
        QCOMPARE(hard.level(32, 8, 0), 0.0f);
        QVERIFY(soft.level(31, 8, 0) < 0.9f && soft.level(32, 8, 0) > 0.1f);
        QVERIFY(std::fabs(soft.mean(0) - hard.mean(0)) < 0.02);
    }
};

QTEST_APPLESS_MAIN(TestEffectsALens)
#include "test_effects_a_lens.moc"
