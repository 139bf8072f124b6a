// The engine's view helpers: stretching a preview into the view, and the trimap overlays.

#include <QtTest>

#include "hviglint10.h"

namespace {
// Tests for copyBgraToBgraRect, which stretches a source image into a rectangle of a view, and
// hvShowImageAlpha, which paints a trimap over a view. Each case fills Canvas buffers, calls the
// function and inspects the bytes afterward. Success is a return value of exactly 1. Each refusal
// case checks that the return value is not 1 and that the view bytes are unchanged. Some refusal
// cases also check that getErrMsg is non-empty.
struct Canvas {
    int width;
    int height;
    int bytesPerLine;
    QVector<uint8_t> bits;
    // Each row carries 8 padding bytes past its pixels, so the functions must step by bytesPerLine
    // rather than width times four. For example, w=4 gives 24 bytes per row.
    Canvas(int w, int h, uint8_t fill) : width(w), height(h), bytesPerLine(w * 4 + 8), bits(bytesPerLine * h, fill) {}
    uint8_t *at(int x, int y) { return bits.data() + y * bytesPerLine + 4 * x; }
    // Copies the four channel bytes into ints, so QCOMPARE can compare whole pixels and print
    // them.
    QVector<int> pixel(int x, int y) const
    {
        const uint8_t *p = bits.constData() + y * bytesPerLine + 4 * x;
        return {p[0], p[1], p[2], p[3]};
    }
};
} // namespace

class ViewCompositionTest : public QObject
{
    Q_OBJECT

private slots:
    void stretchFillsOnlyTheRectangle();
    void stretchOfSameSizeIsAnExactCopy();
    void enlargingInterpolatesBetweenSamples();
    void shrinkingAveragesInsteadOfSkipping();
    void stretchRefusesBadArguments_data();
    void stretchRefusesBadArguments();
    void trimapOverlayTintsKeepCutAndComputeDistinctly();
    void maskViewMixesTheViewOverTheBackground();
    void overlayRefusesBadArguments();
};

void ViewCompositionTest::stretchFillsOnlyTheRectangle()
{
    Canvas source(4, 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            std::fill(source.at(x, y), source.at(x, y) + 4, uint8_t(200));
    Canvas view(30, 20, 7);
    // The arguments are: source bits, stride and size; view bits and stride; rectangle x, y, width
    // and height; and channel count. A 12 by 9 rectangle at (5,4) covers x 5..16 and y 4..12.
    // Every other pixel must keep the fill value 7.
    QCOMPARE(copyBgraToBgraRect(source.bits.constData(), source.bytesPerLine, 4, 3, view.bits.data(), view.bytesPerLine,
                                5, 4, 12, 9, 4),
             1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 5 && x < 17 && y >= 4 && y < 13;
            QCOMPARE(view.pixel(x, y)[1], inside ? 200 : 7);
        }
}

void ViewCompositionTest::stretchOfSameSizeIsAnExactCopy()
{
    Canvas source(9, 5, 0);
    for (int i = 0; i < source.bits.size(); ++i)
        source.bits[i] = uint8_t(i * 13);
    Canvas view(9, 5, 0);
    QCOMPARE(copyBgraToBgraRect(source.bits.constData(), source.bytesPerLine, 9, 5, view.bits.data(), view.bytesPerLine,
                                0, 0, 9, 5, 4),
             1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            QCOMPARE(view.pixel(x, y), source.pixel(x, y));
}

void ViewCompositionTest::enlargingInterpolatesBetweenSamples()
{
    // Two pixels, black and white, four times wider: a ramp, not two flat halves.
    Canvas source(2, 1, 0);
    std::fill(source.at(1, 0), source.at(1, 0) + 4, uint8_t(255));
    Canvas view(8, 4, 0);
    QCOMPARE(copyBgraToBgraRect(source.bits.constData(), source.bytesPerLine, 2, 1, view.bits.data(), view.bytesPerLine,
                                0, 0, 8, 4, 4),
             1);
    // The corners must keep the endpoint values exactly, so no blending runs past the image edges.
    QCOMPARE(view.pixel(0, 0)[0], 0);
    QCOMPARE(view.pixel(7, 3)[0], 255);
    int previous = -1;
    QSet<int> levels;
    for (int x = 0; x < 8; ++x) {
        // The source has a single row, so every view row should hold the same ramp. Byte 2 is
        // sampled here.
        const int v = view.pixel(x, 2)[2];
        QVERIFY(v >= previous);
        previous = v;
        levels.insert(v);
    }
    // Nearest-neighbour scaling would yield only 0 and 255. Needing at least four levels across
    // eight columns proves interpolation.
    QVERIFY(levels.size() >= 4);
}

void ViewCompositionTest::shrinkingAveragesInsteadOfSkipping()
{
    Canvas source(40, 40, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            std::fill(source.at(x, y), source.at(x, y) + 4, uint8_t(((x + y) & 1) ? 255 : 0));
    Canvas view(10, 10, 0);
    QCOMPARE(copyBgraToBgraRect(source.bits.constData(), source.bytesPerLine, 40, 40, view.bits.data(), view.bytesPerLine,
                                0, 0, 10, 10, 4),
             1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            QVERIFY(std::abs(view.pixel(x, y)[0] - 128) <= 1);
}

void ViewCompositionTest::stretchRefusesBadArguments_data()
{
    QTest::addColumn<int>("sourceWidth");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("channels");
    // Each row breaks one argument while the others stay valid.
    QTest::newRow("empty source") << 0 << 0 << 5 << 4;
    QTest::newRow("negative position") << 4 << -1 << 5 << 4;
    QTest::newRow("empty rectangle") << 4 << 0 << 0 << 4;
    QTest::newRow("five channels") << 4 << 0 << 5 << 5;
}

void ViewCompositionTest::stretchRefusesBadArguments()
{
    QFETCH(int, sourceWidth);
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(int, channels);
    Canvas source(4, 4, 1);
    Canvas view(10, 10, 9);
    // The snapshot proves a refused call writes nothing to the view.
    const QVector<uint8_t> before = view.bits;
    QVERIFY(copyBgraToBgraRect(source.bits.constData(), source.bytesPerLine, sourceWidth, 4, view.bits.data(),
                               view.bytesPerLine, x, 0, width, 5, channels) != 1);
    QVERIFY(strlen(getErrMsg()) > 0);
    QCOMPARE(view.bits, before);
}

void ViewCompositionTest::trimapOverlayTintsKeepCutAndComputeDistinctly()
{
    Canvas view(3, 2, 128);
    // The trimap stride is 3. The values are 255 for keep, 0 for cut, and 126 and 1 for compute.
    // The call uses mode 1 and no background.
    const uint8_t trimap[2 * 3] = {255, 0, 126, 255, 0, 1};
    QCOMPARE(hvShowImageAlpha(view.at(0, 0), view.bytesPerLine, 3, 2, trimap, 3, 255, 0, 1, nullptr), 1);
    const QVector<int> keep = view.pixel(0, 0), cut = view.pixel(1, 0), compute = view.pixel(2, 0);
    QVERIFY(keep != cut && cut != compute && keep != compute);
    // Keep leans green, cut red (byte 2), compute blue (byte 0).
    QVERIFY(keep[1] > keep[0] && keep[1] > keep[2]);
    QVERIFY(cut[2] > cut[0] && cut[2] > cut[1]);
    QVERIFY(compute[0] > compute[1] && compute[0] > compute[2]);
    // Every level between cut and keep is a compute area; alpha is left alone.
    QCOMPARE(view.pixel(2, 1), compute);
    // The alpha byte keeps the canvas fill of 128.
    QCOMPARE(keep[3], 128);
}

void ViewCompositionTest::maskViewMixesTheViewOverTheBackground()
{
    Canvas view(3, 1, 0);
    for (int x = 0; x < 3; ++x) {
        uint8_t *p = view.at(x, 0);
        p[0] = 10; // blue
        p[1] = 20;
        p[2] = 200; // red
        p[3] = 255;
    }
    const uint8_t trimap[3] = {255, 0, 128};
    const uint8_t background[3] = {0, 100, 250}; // red, green, blue
    // Mode 5 mixes with a background, which is given in red, green, blue order.
    QCOMPARE(hvShowImageAlpha(view.at(0, 0), view.bytesPerLine, 3, 1, trimap, 3, 255, 0, 5, background), 1);
    // A trimap value of 255 leaves the view pixel as it was.
    QCOMPARE(view.pixel(0, 0), (QVector<int>{10, 20, 200, 255}));
    // A trimap value of 0 takes the background, written back in the view's byte order: blue 250,
    // green 100, red 0, alpha 255.
    QCOMPARE(view.pixel(1, 0), (QVector<int>{250, 100, 0, 255}));
    const QVector<int> half = view.pixel(2, 0);
    // A trimap value of 128 of 255 is close to half. Blue is (10+250)/2=130, green (20+100)/2=60
    // and red (200+0)/2=100, with one step of rounding allowed.
    QVERIFY(std::abs(half[0] - 130) <= 1 && std::abs(half[1] - 60) <= 1 && std::abs(half[2] - 100) <= 1);
}

void ViewCompositionTest::overlayRefusesBadArguments()
{
    Canvas view(2, 2, 50);
    const uint8_t trimap[4] = {0, 0, 0, 0};
    // Mode 3 is refused, and the error text names the mode.
    QVERIFY(hvShowImageAlpha(view.at(0, 0), view.bytesPerLine, 2, 2, trimap, 2, 255, 0, 3, nullptr) != 1);
    QVERIFY(QString::fromLatin1(getErrMsg()).contains("mode"));
    // Mode 5 is refused when the background is null.
    QVERIFY(hvShowImageAlpha(view.at(0, 0), view.bytesPerLine, 2, 2, trimap, 2, 255, 0, 5, nullptr) != 1);
    QVERIFY(hvShowImageAlpha(view.at(0, 0), view.bytesPerLine, 2, 2, nullptr, 2, 255, 0, 1, nullptr) != 1);
    // After three refused calls, the fill value 50 must remain in all four bytes.
    QCOMPARE(view.pixel(1, 1), (QVector<int>{50, 50, 50, 50}));
}

QTEST_GUILESS_MAIN(ViewCompositionTest)
#include "ViewCompositionTest.moc"
