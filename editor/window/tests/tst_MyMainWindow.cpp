// The first main window: how it ends, what it shows, and that OK leaves the planes alone.

#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <vector>

#include "HvDisplayImage.h"
#include "HvFitImageView.h"
#include "HvImProc.h"
#include "HvImageFile.h"
#include "MyMainWindow.h"

namespace {

// Three 4 x 2 planes with rows padded to 16 bytes, as the hand-off delivers them.
struct Planes {
    static constexpr int width = 4, height = 2, rowBytes = 16;
    std::vector<int16_t> data[3];
    Planes()
    {
        for (int c = 0; c < 3; ++c) {
            data[c].assign(rowBytes / 2 * height, 0);
            for (int i = 0; i < int(data[c].size()); ++i)
                data[c][size_t(i)] = int16_t((i * 1000 + c * 9000) % 32768);
        }
    }
    uint8_t *plane(int c) { return reinterpret_cast<uint8_t *>(data[c].data()); }
    std::unique_ptr<MyMainWindow> window(int imageTypeCode, const HvFilterSettings *settings = nullptr)
    {
        return std::make_unique<MyMainWindow>(plane(0), plane(1), plane(2), rowBytes, width, height, imageTypeCode,
                                              settings);
    }
};

HvFilterSettings settingsNamed(const char *name)
{
    HvFilterSettings settings = HvFilterSettings::standAloneDefaults();
    settings.setFilterName(name);
    settings.numbers[3] = 75.0;
    return settings;
}

} // namespace

class tst_MyMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void okKeepsPlanesAndSettings();
    void cancelEndsWithOne();
    void onlyOkAndCancelCloseTheWindow();
    void refusesAStartWithoutAnImage();
    void showsThePlanes();
    void greyUsesPlaneZero();
    void profileTurnsColoursIntoSrgb();
};

void tst_MyMainWindow::okKeepsPlanesAndSettings()
{
    Planes planes;
    const Planes original;
    const HvFilterSettings settings = settingsNamed("Filter - Star Filter");
    const auto owner = planes.window(33, &settings);
    MyMainWindow &window = *owner;
    QCOMPARE(window.errorCode(), -1);
    window.show();
    QVERIFY(window.doPreProcessing(1));
    window.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(window.errorCode(), 0);
    QVERIFY(!window.isVisible());
    for (int c = 0; c < 3; ++c)
        QCOMPARE(planes.data[c], original.data[c]);
    QCOMPARE(window.filterSettings().filterNameText(), std::string("Filter - Star Filter"));
    QCOMPARE(window.filterSettings().numbers[3], 75.0);
}

void tst_MyMainWindow::cancelEndsWithOne()
{
    Planes planes;
    const auto owner = planes.window(1);
    MyMainWindow &window = *owner;
    window.show();
    QVERIFY(window.doPreProcessing(1));
    window.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(window.errorCode(), 1);
    QVERIFY(!window.isVisible());
}

void tst_MyMainWindow::onlyOkAndCancelCloseTheWindow()
{
    Planes planes;
    const auto owner = planes.window(1);
    MyMainWindow &window = *owner;
    window.show();
    QVERIFY(window.doPreProcessing(1));
    QVERIFY(!window.close());
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QCOMPARE(window.errorCode(), -1);
}

void tst_MyMainWindow::refusesAStartWithoutAnImage()
{
    MyMainWindow window(nullptr, nullptr, nullptr, 0, 0, 0, 1, nullptr);
    window.show();
    QVERIFY(!window.doPreProcessing(1));
    QCOMPARE(window.errorCode(), 1);
    QVERIFY(!window.isVisible());
}

void tst_MyMainWindow::showsThePlanes()
{
    Planes planes;
    const auto owner = planes.window(1);
    MyMainWindow &window = *owner;
    const QImage shown = window.imageView()->image();
    QCOMPARE(shown.size(), QSize(Planes::width, Planes::height));
    // Second row, third pixel: sample index 8 + 2 of each plane, shown as sample >> 7.
    const QColor pixel = shown.pixelColor(2, 1);
    QCOMPARE(pixel.red(), planes.data[0][10] >> 7);
    QCOMPARE(pixel.green(), planes.data[1][10] >> 7);
    QCOMPARE(pixel.blue(), planes.data[2][10] >> 7);
}

void tst_MyMainWindow::greyUsesPlaneZero()
{
    Planes planes;
    const uint8_t *const grey[3] = {planes.plane(0), nullptr, nullptr};
    const QImage shown = HvDisplayImage::fromPlanes(grey, Planes::rowBytes, Planes::width, Planes::height, 32, {});
    const QColor pixel = shown.pixelColor(3, 0);
    QCOMPARE(pixel.red(), planes.data[0][3] >> 7);
    QCOMPARE(pixel.green(), pixel.red());
    QCOMPARE(pixel.blue(), pixel.red());
}

void tst_MyMainWindow::profileTurnsColoursIntoSrgb()
{
    // A muted Adobe RGB green is a stronger green in sRGB.
    std::vector<int16_t> red(1, 60 << 7), green(1, 140 << 7), blue(1, 60 << 7);
    const uint8_t *const planes[3] = {reinterpret_cast<uint8_t *>(red.data()),
                                      reinterpret_cast<uint8_t *>(green.data()),
                                      reinterpret_cast<uint8_t *>(blue.data())};
    const std::vector<uint8_t> adobe =
        HvImageFile::read((qEnvironmentVariable("HV_SOURCE_DIR") + "/resources/rocket.jpg").toStdString())
            .metadata.iccProfile;
    const QByteArray profile(reinterpret_cast<const char *>(adobe.data()), int(adobe.size()));
    const QColor plain = HvDisplayImage::fromPlanes(planes, 2, 1, 1, 1, {}).pixelColor(0, 0);
    const QColor managed = HvDisplayImage::fromPlanes(planes, 2, 1, 1, 1, profile).pixelColor(0, 0);
    QCOMPARE(plain, QColor(60, 140, 60));
    QVERIFY2(managed.red() < 60 && managed.green() > 140, qPrintable(managed.name()));
}

QTEST_MAIN(tst_MyMainWindow)
#include "tst_MyMainWindow.moc"
