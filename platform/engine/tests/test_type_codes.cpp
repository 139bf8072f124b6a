// Every engine function that takes a type or mode code runs each code it names and refuses any
// other with BadArgument and a text that names the code, leaving its destination as it was; an
// unknown code is never quietly turned into a known one.

#include <QtTest>

#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <vector>

#include "EngineStatus.h"
#include "TestImage.h"
#include "hviglint10.h"

using namespace hvengine;

namespace {

// One call with the code under test; `out` is the destination the function would fill.
using Call = std::function<int32_t(int32_t code, HVPImage *out)>;

struct CodeRow {
    const char *function;
    const char *what; // how the error text names the code, before its value
    QVector<int32_t> known;
    QVector<int32_t> unknown;
    Call call;
};

} // namespace

class TestTypeCodes : public QObject
{
    Q_OBJECT

public:
    TestTypeCodes()
        : m_photo(HVP_LAYOUT_RGB8, 24, 16), m_second(HVP_LAYOUT_RGB8, 24, 16), m_mask(HVP_LAYOUT_MASK8, 24, 16)
    {
        m_photo.fillLevels(
            [](int x, int y, int p) { return 0.2f + 0.03f * float(x) + 0.02f * float(y) - 0.1f * float(p); });
        m_photo.set(12, 8, 0, 255);
        m_photo.set(12, 8, 1, 255);
        m_photo.set(12, 8, 2, 255);
        m_second.fillLevels([](int x, int, int p) { return 0.9f - 0.03f * float(x) + 0.05f * float(p); });
        m_mask.fillLevels([](int x, int, int) { return float(x) / 23.0f; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        m_maskFile = m_files.filePath("mask.png").toLocal8Bit();
        QImage file(24, 16, QImage::Format_Grayscale8);
        file.fill(128);
        QVERIFY(file.save(QString::fromLocal8Bit(m_maskFile)));
    }

    void codes_data();
    void codes();
    void trimapViewModes();

private:
    QVector<CodeRow> rows();

    TestImage m_photo;
    TestImage m_second;
    TestImage m_mask;
    QTemporaryDir m_files;
    QByteArray m_maskFile;
};

QVector<CodeRow> TestTypeCodes::rows()
{
    static const float light[3] = {0.5f, 0.5f, 0.5f}, dark[3] = {0.2f, 0.2f, 0.2f};
    static const uint16_t colour[3] = {60000, 30000, 10000};
    const HVPImage *photo = m_photo.get(), *second = m_second.get(), *mask = m_mask.get();
    const char *file = m_maskFile.constData();
    return {
        {"hvAddGrain", "unknown grain type", {0, 1}, {-1, 2},
         [=](int32_t c, HVPImage *out) { return hvAddGrain(nullptr, photo, out, c, 0.5f, 0.2f); }},
        {"hvAlphaBlend", "unknown blend type", {0, 13}, {-1, 14},
         [=](int32_t c, HVPImage *out) { return hvAlphaBlend(nullptr, photo, second, mask, out, c); }},
        {"hvAlphaBlendC", "unknown blend type", {0, 13}, {-1, 14},
         [=](int32_t c, HVPImage *out) { return hvAlphaBlendC(nullptr, photo, colour, mask, out, c); }},
        {"hvArOp", "unknown operation", {0, 7}, {-1, 8},
         [=](int32_t c, HVPImage *out) { return hvArOp(nullptr, photo, second, out, c); }},
        {"hvCustomMaskLoad", "unknown mask type", {0, 3}, {-1, 4},
         [=](int32_t c, HVPImage *out) { return hvCustomMaskLoad(nullptr, mask, out, file, c); }},
        {"hvDiffusion", "unknown diffusion type", {0, 1}, {-1, 2},
         [=](int32_t c, HVPImage *out) { return hvDiffusion(nullptr, photo, out, 0.3f, light, dark, 0.5f, c); }},
        {"hvFishEyeDistortion", "unknown fish-eye type", {0, 1}, {-1, 2},
         [=](int32_t c, HVPImage *out) { return hvFishEyeDistortion(nullptr, photo, out, c, 0.5f, 12, 8); }},
        {"hvGeomDistortion", "unknown distortion type", {0, 3}, {-1, 4, 99},
         [=](int32_t c, HVPImage *out) { return hvGeomDistortion(nullptr, photo, out, c, 0, 0, 0.2f, 0.2f, 1, 1); }},
        {"hvMotionBlur", "unknown motion type", {0, 2}, {-7, -1, 3},
         [=](int32_t c, HVPImage *out) { return hvMotionBlur(nullptr, photo, out, c, 20, 0, 0, 45); }},
        {"hvNaturalMaskGen", "unknown mask type", {0, 2}, {-1, 3},
         [=](int32_t c, HVPImage *out) {
             return hvNaturalMaskGen(nullptr, mask, out, c, 8, 12, 0.1f, 20, 0.5f, 0.4f, false);
         }},
        {"hvReflector", "unknown reflector type", {0, 3}, {-1, 4},
         [=](int32_t c, HVPImage *out) { return hvReflector(nullptr, photo, out, c, 0.5f, 0.5f, 0.5f, 0); }},
        {"hvSplitPrism", "unknown prism type", {0, 2}, {-1, 3, 42},
         [=](int32_t c, HVPImage *out) { return hvSplitPrism(nullptr, photo, out, nullptr, 0, 0, 5, 3, 45, 50, c); }},
        {"hvStarFilter (star type)", "star type", {0, 2}, {-1, 3},
         [=](int32_t c, HVPImage *out) {
             return hvStarFilter(nullptr, photo, out, c, 0, 0.9f, 1, 0.2f, 30, 4, 0.3f, 0, 0, 0, 0, 0, 0, 0, nullptr);
         }},
        {"hvStarFilter (output type)", "output type", {0, 2}, {-1, 3},
         [=](int32_t c, HVPImage *out) {
             return hvStarFilter(nullptr, photo, out, 0, c, 0.9f, 1, 0.2f, 30, 4, 0.3f, 0, 0, 0, 0, 0, 0, 0, nullptr);
         }},
        {"hvVignetteMaskGen", "unknown vignette type", {0, 1}, {-1, 2},
         [=](int32_t c, HVPImage *out) { return hvVignetteMaskGen(nullptr, mask, out, c, 0.5f, 0.4f, 0.1f); }},
    };
}

void TestTypeCodes::codes_data()
{
    QTest::addColumn<int>("row");
    const QVector<CodeRow> all = rows();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].function) << i;
}

void TestTypeCodes::codes()
{
    QFETCH(int, row);
    const CodeRow r = rows()[row];
    for (const int32_t code : r.known) {
        TestImage out = TestImage::empty();
        QVERIFY2(r.call(code, out.get()) == Ok, qPrintable(QString("code %1: %2").arg(code).arg(getErrMsg())));
        QVERIFY(out.get()->plane0);
    }
    for (const int32_t code : r.unknown) {
        TestImage out = TestImage::empty();
        QCOMPARE(r.call(code, out.get()), int32_t(BadArgument));
        const QByteArray expected = QByteArray(r.what) + ' ' + QByteArray::number(code);
        QVERIFY2(QByteArray(getErrMsg()).contains(expected), getErrMsg());
        QCOMPARE(out.get()->ownership, int32_t(HVP_OWNER_EMPTY));
        QVERIFY(!out.get()->plane0);
    }
}

// The trimap view knows modes 1 and 5 only, and leaves the view alone for any other.
void TestTypeCodes::trimapViewModes()
{
    const uint8_t background[3] = {0, 255, 0};
    for (const int32_t mode : {1, 5, 0, 2, 4, 6}) {
        std::vector<uint8_t> view(4 * 4 * 4, 100), trimap(4 * 4, 128);
        const std::vector<uint8_t> before = view;
        const int32_t code = hvShowImageAlpha(view.data(), 16, 4, 4, trimap.data(), 4, 255, 0, mode, background);
        if (mode == 1 || mode == 5) {
            QCOMPARE(code, int32_t(Ok));
            QVERIFY(view != before);
        } else {
            QCOMPARE(code, int32_t(BadArgument));
            QVERIFY2(QByteArray(getErrMsg()).contains("mode " + QByteArray::number(mode)), getErrMsg());
            QVERIFY(view == before);
        }
    }
}

QTEST_APPLESS_MAIN(TestTypeCodes)
#include "test_type_codes.moc"
