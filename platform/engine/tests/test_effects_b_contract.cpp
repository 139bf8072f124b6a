// What every point and mask effect promises, whatever it computes: refusal of missing records, a
// prompt stop that leaves nothing allocated, outputs that may be their own input, the input's
// region block on the output, and the same picture from 8- and 16-bit records.

#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

#include "EngineStatus.h"
#include "TestImage.h"
#include "hviglint10.h"

namespace {

using Run = std::function<int32_t(HVEngineProgress *, const HVPImage *input, HVPImage *output)>;

// A record of the input's size and precision holding a soft diagonal ramp, kept alive for the call.
struct Companion {
    // Owns the companion record so the pointer returned by get stays valid until the Companion
    // goes out of scope; each call to get replaces the previous record.
    std::unique_ptr<TestImage> image;
    const HVPImage *get(const HVPImage *input, uint32_t layout8)
    {
        // A missing input yields a missing companion, so the refusal test reaches the effect with
        // no record at all rather than failing while it builds one.
        if (!input)
            return nullptr;
        // The companion takes the input's 16-bit flag, so the 8-bit and 16-bit runs of
        // precisionsAgree are paired with companions of matching precision.
        const uint32_t layout = layout8 | (input->type & HVP_LAYOUT_16BIT_FLAG);
        image.reset(new TestImage(layout, int(input->width), int(input->height)));
        image->fillLevels([&](int x, int y, int p) {
            // The levels stay between 0.1 and 0.9. For a 20x15 input the denominator is 49, so
            // (0,0,0) gives 0.1 and (19,14,2) gives 0.1 + 0.8 * 47 / 49, about 0.867.
            return 0.1f + 0.8f * float(x + y + 7 * p) / float(input->width + input->height + 14);
        });
        return image->get();
    }
};

struct Case {
    const char *name;
    Run run;
};

QVector<Case> cases()
{
    // These tables are static, so the pointers handed to hvColorFiltering and hvAlphaBlendC stay
    // valid whenever a case is run.
    static const float k[3] = {20, 50, -30};
    static const float c[3] = {50, 0, 10};
    static const uint16_t colour[3] = {60000, 20000, 4000};
    return {
        {"hvAdjustment",
         [](HVEngineProgress *p, const HVPImage *in, HVPImage *out) {
             return hvAdjustment(p, in, out, 0, 0.2f, 0.3f, 0.2f, -0.2f, 0.3f, 0.2f, 0.1f, 0.2f, 30);
         }},
        {"hvVignetteMaskGen",
         [](HVEngineProgress *p, const HVPImage *in, HVPImage *out) {
             return hvVignetteMaskGen(p, in, out, 0, 0.4f, 0.4f, 0.1f);
         }},
        {"hvVignette",
         [](HVEngineProgress *p, const HVPImage *in, HVPImage *out) {
             // The companion is declared inside the lambda, so it lives until hvVignette returns
             // and is rebuilt at the input's size on every run.
             Companion mask;
             return hvVignette(p, in, mask.get(in, HVP_LAYOUT_MASK8), out, 0.8f);
         }},
        {"hvAddGrain",
         [](HVEngineProgress *p, const HVPImage *in, HVPImage *out) { return hvAddGrain(p, in, out, 1, 0.5f, 0.5f); }},
        {"hvAlphaBlend",
         [](HVEngineProgress *p, const HVPImage *in, HVPImage *out) {
             Companion second, mask;
             return hvAlphaBlend(p, in, second.get(in, HVP_LAYOUT_RGB8), mask.get(in, HVP_LAYOUT_MASK8), out, 3);
         }},
        {"hvAlphaBlendC",
         [](HVEngineProgress *p, const HVPImage *in, HVPImage *out) {
             Companion mask;
             return hvAlphaBlendC(p, in, colour, mask.get(in, HVP_LAYOUT_MASK8), out, 4);
         }},
        {"hvMaskAdjust",
         [](HVEngineProgress *p, const HVPImage *in, HVPImage *out) {
             return hvMaskAdjust(p, in, out, 0.4f, 0.5f, 0.1f, 1.5f, 10, 20, 230);
         }},
        {"hvNaturalMaskGen",
         [](HVEngineProgress *p, const HVPImage *in, HVPImage *out) {
             return hvNaturalMaskGen(p, in, out, 1, 20, 30, 0.1f, 20, 0.5f, 0.3f, false);
         }},
        {"hvColorFiltering",
         [](HVEngineProgress *p, const HVPImage *in, HVPImage *out) {
             Companion mask;
             return hvColorFiltering(p, in, out, mask.get(in, HVP_LAYOUT_MASK8), k, c);
         }},
        {"hvAdaptiveExposure",
         [](HVEngineProgress *p, const HVPImage *in, HVPImage *out) {
             return hvAdaptiveExposure(p, in, out, 0.6f, 10, 0.2f, 0.1f, 0.1f, 0.1f, 0.2f);
         }},
        {"hvHLSColorSpaceAdjust",
         [](HVEngineProgress *p, const HVPImage *in, HVPImage *out) {
             return hvHLSColorSpaceAdjust(p, in, out, 30, 60, 0.2f, 0.3f, 25);
         }},
        {"hvTemperature",
         [](HVEngineProgress *p, const HVPImage *in, HVPImage *out) { return hvTemperature(p, in, out, 4000); }},
        {"hvArOp",
         [](HVEngineProgress *p, const HVPImage *in, HVPImage *out) {
             Companion second;
             return hvArOp(p, in, second.get(in, HVP_LAYOUT_RGB8), out, 1);
         }},
    };
}

// Gradients in three directions with a fine texture.
void fillPhoto(TestImage &image)
{
    image.fillLevels([&](int x, int y, int p) {
        // Plane 0 follows x, plane 1 follows y and plane 2 the diagonal, each wrapping every 97
        // pixels so large images keep repeating gradients.
        const int t = (p == 0 ? x : p == 1 ? y : x + y) % 97;
        // The texture term is 0, 0.05 or 0.1, so levels run from 0.1 up to exactly 1.0. For
        // example, x = 96 on plane 0 gives t = 96, a ramp of 0.9 and texture (672 % 3) = 0, hence
        // 0.9.
        return 0.1f + 0.8f * float(t) / 96.0f + 0.05f * float((x * 7 + y * 3) % 3);
    });
}

// Adds one data row per case, named after its effect, carrying the case's position in cases() for
// QFETCH to read.
void addCaseRows()
{
    QTest::addColumn<int>("index");
    const QVector<Case> all = cases();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].name) << i;
}

} // namespace

class TestContract : public QObject
{
    Q_OBJECT

private slots:
    void missingInputIsRefused_data() { addCaseRows(); }
    void missingInputIsRefused();
    void stopLeavesNothingBehind_data() { addCaseRows(); }
    void stopLeavesNothingBehind();
    void outputMayBeTheInput_data() { addCaseRows(); }
    void outputMayBeTheInput();
    void outputStandsWhereTheInputStood_data() { addCaseRows(); }
    void outputStandsWhereTheInputStood();
    void precisionsAgree_data() { addCaseRows(); }
    void precisionsAgree();
    void callerOutputOfTheWrongSizeIsRefused_data() { addCaseRows(); }
    void callerOutputOfTheWrongSizeIsRefused();
    void progressReachesTheStepsEnd();
};

void TestContract::missingInputIsRefused()
{
    QFETCH(int, index);
    const Case c = cases()[index];
    TestImage out = TestImage::empty();
    // With no input, the effect must return 2 even when no progress record is given.
    QCOMPARE(c.run(nullptr, nullptr, out.get()), 2);
    // The error text must begin with the effect's own name, so a failure can be traced to the
    // effect that refused.
    QVERIFY2(QByteArray(getErrMsg()).startsWith(c.name), getErrMsg());
    // A refused call must leave the empty output still empty.
    QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
    TestImage in(HVP_LAYOUT_RGB8, 8, 8);
    // A missing output is refused in the same way as a missing input.
    QCOMPARE(c.run(nullptr, in.get(), nullptr), 2);
}

void TestContract::stopLeavesNothingBehind()
{
    QFETCH(int, index);
    const Case c = cases()[index];
    // Large enough that the stop comes while rows are still being worked on.
    TestImage in(HVP_LAYOUT_RGB8, 1600, 1200);
    TestImage out = TestImage::empty();
    fillPhoto(in);
    TestProgress stop(0);
    // The stopped call must return 0, which is neither success (1) nor refusal (2).
    QCOMPARE(c.run(stop.get(), in.get(), out.get()), 0);
    QCOMPARE(stop.calls(), 1); // asked once, obeyed at once
    QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
    // After the stop, no plane may remain attached to the output.
    QVERIFY(out.get()->plane0 == nullptr);
}

void TestContract::outputMayBeTheInput()
{
    QFETCH(int, index);
    const Case c = cases()[index];
    TestImage in(HVP_LAYOUT_RGB16, 37, 23);
    TestImage separate = TestImage::empty();
    fillPhoto(in);
    // The first run writes to a separate record and serves as the reference; the odd 37x23 size
    // keeps rows from lining up with round widths.
    QCOMPARE(c.run(nullptr, in.get(), separate.get()), 1);
    if (separate.get()->type != in.get()->type)
        return; // a mask made from a photo cannot replace it
    QCOMPARE(c.run(nullptr, in.get(), in.get()), 1);
    // Working in place must match the separate run exactly, with no tolerance.
    QCOMPARE(in.maxDifference(separate), 0.0);
}

void TestContract::outputStandsWhereTheInputStood()
{
    QFETCH(int, index);
    const Case c = cases()[index];
    TestImage whole(HVP_LAYOUT_RGB8, 80, 60), region(HVP_LAYOUT_RGB8, 20, 15);
    TestImage out = TestImage::empty();
    fillPhoto(region);
    // The test expects the output to copy the region's parent, decimation 2 and offset 30,20, with
    // roiWidth 40, which is the region's width of 20 times the decimation.
    region.placeIn(whole, 2, 30, 20);
    QCOMPARE(c.run(nullptr, region.get(), out.get()), 1);
    QCOMPARE(out.get()->parent, whole.get());
    QCOMPARE(out.get()->decimation, 2);
    QCOMPARE(out.get()->roiX, 30u);
    QCOMPARE(out.get()->roiY, 20u);
    QCOMPARE(out.get()->roiWidth, 40u);
    QCOMPARE(out.get()->width, 20u);
    QCOMPARE(out.get()->height, 15u);
}

void TestContract::precisionsAgree()
{
    QFETCH(int, index);
    const Case c = cases()[index];
    TestImage in8(HVP_LAYOUT_RGB8, 41, 29), in16(HVP_LAYOUT_RGB16, 41, 29);
    TestImage out8 = TestImage::empty();
    TestImage out16 = TestImage::empty();
    fillPhoto(in8);
    // The 16-bit input copies the 8-bit input's levels, so both runs start from identical values.
    in16.fillLevels([&](int x, int y, int p) { return in8.level(x, y, p); });
    QCOMPARE(c.run(nullptr, in8.get(), out8.get()), 1);
    QCOMPARE(c.run(nullptr, in16.get(), out16.get()), 1);
    // The output keeps the effect's layout and takes its precision from the input.
    QCOMPARE(out16.get()->type, out8.get()->type | HVP_LAYOUT_16BIT_FLAG);
    // Only the 8-bit rounding of the input and the output separate them.
    QVERIFY2(out8.maxDifference(out16) < 3.0 / 255, qPrintable(QString::number(out8.maxDifference(out16) * 255)));
}

void TestContract::callerOutputOfTheWrongSizeIsRefused()
{
    QFETCH(int, index);
    const Case c = cases()[index];
    TestImage in(HVP_LAYOUT_RGB8, 16, 16), wrong(HVP_LAYOUT_RGB8, 15, 16);
    fillPhoto(in);
    // A known fill lets the check after the call show that a refused output was not written.
    wrong.fillLevels(0.25f);
    const float before = wrong.level(3, 3, 0);
    // The 15x16 destination does not match the 16x16 input, so the call must be refused and the
    // message must name the destination's size.
    QCOMPARE(c.run(nullptr, in.get(), wrong.get()), 2);
    QVERIFY(QByteArray(getErrMsg()).contains("destination is 15x16"));
    QCOMPARE(wrong.level(3, 3, 0), before);
}

void TestContract::progressReachesTheStepsEnd()
{
    // The last report of a step is its end on the filter's scale.
    TestImage in(HVP_LAYOUT_RGB8, 64, 64);
    TestImage out = TestImage::empty();
    int last = -1;
    HVEngineProgress record;
    // Zeroing the record clears every field that is not set below.
    std::memset(&record, 0, sizeof record);
    // Half of a 100000 scale is given to this step, so the final portion reported must be 50000.
    record.stepProgress = 50000;
    record.progressScale = 100000;
    record.progressContext = &last;
    // The callback stores each portion it receives and returns 1 so the effect keeps going.
    record.progressCallback = [](int32_t portion, int32_t, void *context) -> int32_t {
        *static_cast<int *>(context) = portion;
        return 1;
    };
    for (const Case &c : cases()) {
        // Reset for each case, so a case that never reports cannot pass on the previous case's
        // value.
        last = -1;
        // One output record is reused across all cases, so each effect must accept an output
        // already filled by another.
        QVERIFY2(c.run(&record, in.get(), out.get()) == 1, c.name);
        QVERIFY2(last == 50000, c.name);
    }
}

// The application-less main runs the slots without creating a QApplication.
QTEST_APPLESS_MAIN(TestContract)
#include "test_effects_b_contract.moc"
