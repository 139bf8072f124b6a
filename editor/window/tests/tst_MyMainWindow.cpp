// The main window's run path with the shipped filters: selection, preview, OK at full size,
// Cancel, play-back of a settings block, and what it does without its folders.

#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

#include "HVFiltersAndEffectsModule.h"
#include "HvDialogs.h"
#include "HvPreviewView.h"
#include "HvProgressBar.h"
#include "HvSettings.h"
#include "MyImageData.h"
#include "MyMainWindow.h"

namespace {

// The star filter's list text; tests find its row by exact match, so the text must equal the list
// item.
const char kStar[] = "Filter - Star Filter";

// A night scene: dark everywhere but two small white lights, in hand-off planes (rows padded).
struct NightPlanes {
    // rowBytes 144 holds 72 samples, while only 64 are used, so each row ends with 8 padding
    // samples that the window must step over.
    static constexpr int width = 64, height = 48, rowBytes = 144, dark = 1200;
    std::vector<int16_t> data[3];
    NightPlanes()
    {
        // Padding samples start dark too, so whole-vector comparisons also catch writes into the
        // padding.
        for (auto &plane : data)
            plane.assign(rowBytes / 2 * height, dark);
        // Each light is a 3x3 block at full scale 32767 in all three planes, centred on (20, 20)
        // and (44, 30).
        for (const QPoint light : {QPoint(20, 20), QPoint(44, 30)})
            for (int y = -1; y <= 1; ++y)
                for (int x = -1; x <= 1; ++x)
                    for (auto &plane : data)
                        plane[size_t((light.y() + y) * rowBytes / 2 + light.x() + x)] = 32767;
    }
    // Rows are 72 samples apart, so (20, 20) is sample 20 * 72 + 20 = 1460.
    int16_t at(int c, int x, int y) const { return data[c][size_t(y * rowBytes / 2 + x)]; }
    // The window gets bare byte pointers into these vectors, so this object must outlive every
    // window it builds.
    uint8_t *plane(int c) { return reinterpret_cast<uint8_t *>(data[c].data()); }
    std::unique_ptr<MyMainWindow> window(const HvFilterSettings *settings = nullptr)
    {
        // Type code 1 in every test; a null settings pointer means no incoming block.
        return std::make_unique<MyMainWindow>(plane(0), plane(1), plane(2), rowBytes, width, height, 1, settings);
    }
};

// Returns -1 when no list item has exactly this text.
int rowOf(const MyMainWindow &window, const QString &name)
{
    const QList<QListWidgetItem *> items = window.filterListWidget()->findItems(name, Qt::MatchExactly);
    return items.isEmpty() ? -1 : window.filterListWidget()->row(items.first());
}

// Reads the filter module's live value, so a test can check what a block or the preview set; -1
// when the group holds no parameter of that name.
double parameter(MyMainWindow &window, const char *group, const char *name)
{
    const ParameterGroupMap groups = window.filterModule()->parameterGroups();
    for (const ParameterRecord &p : groups.value(group)->parameters)
        if (p.name == QLatin1String(name))
            return p.currentValue;
    return -1;
}

// Goes through the real OK button, so the button box wiring is tested, not only the slot.
void pressOk(MyMainWindow &window)
{
    window.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

// Sums the three planes: a dark pixel gives 3600, a light pixel 98301.
int brightness(const NightPlanes &planes, int x, int y)
{
    return planes.at(0, x, y) + planes.at(1, x, y) + planes.at(2, x, y);
}

} // namespace

class tst_MyMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void okRunsTheStarFilterOnTheLights();
    void previewShowsTheProcessedImage();
    void cancelLeavesPlanesAndBlock();
    void onlyOkAndCancelCloseTheWindow();
    void refusesAStartWithoutAnImage();
    void storedIndexSelectsTheFilter_data();
    void storedIndexSelectsTheFilter();
    void playBackWithoutWindow_data();
    void playBackWithoutWindow();
    void playBackWithWindowRecordsOnOk();
    void withoutFoldersOkFails();
    void progressBarShowsOneRun();

private:
    QStringList m_boxes;
    QByteArray m_registry;
};

void tst_MyMainWindow::initTestCase()
{
    // Keeps standard paths away from the user's own during the tests.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("HalvaneLabs");
    QCoreApplication::setApplicationName("halvaneglinteffects");
    // The registry file next to the test binaries tells the window where its folders are.
    m_registry = (qEnvironmentVariable("HV_BIN_DIR") + "/hvregistry.reg").toLocal8Bit();
    // Every message box is logged as "title | text" and answered at once with its escape button,
    // or else its default button, so no box waits for a user.
    HvDialogs::setMessageBoxAnswer([this](QMessageBox &box) {
        m_boxes << box.windowTitle() + " | " + box.text();
        return box.escapeButton() ? box.escapeButton() : box.defaultButton();
    });
}

void tst_MyMainWindow::init()
{
    // Reset before each test, because withoutFoldersOkFails points this variable at an empty file.
    qputenv("HV_REGISTRY_FILE", m_registry);
    // Clears the stored last-used filter and geometry, so no test sees another test's choice.
    QSettings().clear();
    m_boxes.clear();
}

void tst_MyMainWindow::cleanup()
{
    // Any message box a test did not expect and clear fails that test here.
    QCOMPARE(m_boxes, QStringList());
}

void tst_MyMainWindow::okRunsTheStarFilterOnTheLights()
{
    NightPlanes planes;
    const NightPlanes original;
    HvFilterSettings incoming = HvFilterSettings::standAloneDefaults();
    // The star filter takes no number 20, so 3.5 must survive OK untouched.
    incoming.numbers[20] = 3.5;
    auto owner = planes.window(&incoming);
    MyMainWindow &window = *owner;
    const int star = rowOf(window, kStar);
    QVERIFY(star >= 0);
    // Set after the window is built; the test expects doPreProcessing to select the star from this
    // stored index.
    QSettings().setValue(HvSettings::lastUsedFilterIndex, star);
    window.show();
    QVERIFY(window.doPreProcessing(1));
    QCOMPARE(window.currentFilterName(), QString(kStar));
    pressOk(window);
    QCOMPARE(window.errorCode(), 0);
    QVERIFY(!window.isVisible());

    // Dark corners stay as they were; the rays around a light brighten the dark next to it.
    for (const QPoint p : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 47), QPoint(63, 47)})
        QCOMPARE(brightness(planes, p.x(), p.y()), brightness(original, p.x(), p.y()));
    // The 13x13 square around the light at (20, 20) holds 169 pixels; at least 8 of them must have
    // grown brighter.
    int brightened = 0;
    for (int y = 14; y <= 26; ++y)
        for (int x = 14; x <= 26; ++x)
            brightened += brightness(planes, x, y) > brightness(original, x, y);
    QVERIFY2(brightened >= 8, qPrintable(QString::number(brightened)));

    // The block now holds the star filter as it ran; numbers nobody took keep their contents.
    const HvFilterSettings &block = window.filterSettings();
    QCOMPARE(block.filterIndex, star);
    QCOMPARE(block.filterNameText(), std::string(kStar));
    // The star filter's two list choices fill text slots 0 and 1; numbers 0, 2 and 4 hold its
    // threshold, size and point count.
    QCOMPARE(block.text(0), std::string("Combined"));
    QCOMPARE(block.text(1), std::string("Traditional Star"));
    QCOMPARE(block.numbers[0], 1.0);  // Threshold
    QCOMPARE(block.numbers[2], 0.5);  // Size
    QCOMPARE(block.numbers[4], 4.0);  // Number of Points
    QCOMPARE(block.numbers[20], 3.5);
    QSettings settings;
    QCOMPARE(settings.value(HvSettings::lastUsedFilterIndex).toInt(), star);
    QCOMPARE(settings.value(HvSettings::lastUsedFilter).toString(), QString(kStar));
    // OK also stores the window geometry.
    QVERIFY(!settings.value(HvSettings::geometry).toByteArray().isEmpty());
}

void tst_MyMainWindow::previewShowsTheProcessedImage()
{
    NightPlanes planes;
    const NightPlanes original;
    auto owner = planes.window();
    MyMainWindow &window = *owner;
    QSettings().setValue(HvSettings::lastUsedFilterIndex, rowOf(window, kStar));
    // Gives the preview view a real size, so its fit decimation is settled before the preview is
    // made.
    window.resize(400, 300);
    window.show();
    QVERIFY(window.doPreProcessing(1));
    QCOMPARE(window.previewViewMode(0), 3);
    QVERIFY(window.imageData()->processedImage());
    // The preview covers the whole 64x48 image, only reduced.
    QCOMPARE(window.imageData()->inRect(), QRect(0, 0, NightPlanes::width, NightPlanes::height));
    // The preview is made at the view's fit, and only the preview: the planes wait for OK.
    QCOMPARE(window.imageData()->inDec(), window.previewView()->decimation());
    const QImage *view = window.previewViewImage(0);
    QVERIFY(view);
    int changed = 0;
    // Some pixel of the view must differ from the unprocessed image, that is, the stars show.
    for (int y = 0; y < NightPlanes::height; ++y)
        for (int x = 0; x < NightPlanes::width; ++x)
            changed += view->pixel(x, y) != window.imageData()->originalImage()->pixel(x, y);
    QVERIFY(changed > 0);
    // The bottom-left corner lies far from both lights and stays as it was.
    QCOMPARE(view->pixel(0, 47), window.imageData()->originalImage()->pixel(0, 47));
    for (int c = 0; c < 3; ++c)
        QCOMPARE(planes.data[c], original.data[c]);
    // Closes through Cancel, one of the window's two exits.
    window.cancelClicked();
}

void tst_MyMainWindow::cancelLeavesPlanesAndBlock()
{
    NightPlanes planes;
    const NightPlanes original;
    const HvFilterSettings incoming = HvFilterSettings::hostDefaults();
    auto owner = planes.window(&incoming);
    MyMainWindow &window = *owner;
    window.show();
    QVERIFY(window.doPreProcessing(1));
    window.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(window.errorCode(), 1);
    QVERIFY(!window.isVisible());
    for (int c = 0; c < 3; ++c)
        QCOMPARE(planes.data[c], original.data[c]);
    // The block is compared byte for byte with the one passed in, so Cancel must leave all of it
    // alone.
    QVERIFY(std::memcmp(&window.filterSettings(), &incoming, sizeof incoming) == 0);
}

void tst_MyMainWindow::onlyOkAndCancelCloseTheWindow()
{
    NightPlanes planes;
    auto owner = planes.window();
    MyMainWindow &window = *owner;
    window.show();
    QVERIFY(window.doPreProcessing(1));
    // close() is refused, and Escape does not reject; the result stays undecided at -1.
    QVERIFY(!window.close());
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QCOMPARE(window.errorCode(), -1);
    window.cancelClicked();
}

void tst_MyMainWindow::refusesAStartWithoutAnImage()
{
    // Null planes and a zero size do not throw here; the refusal comes at doPreProcessing, which
    // closes the window with code 1.
    MyMainWindow window(nullptr, nullptr, nullptr, 0, 0, 0, 1, nullptr);
    window.show();
    QVERIFY(!window.doPreProcessing(1));
    QCOMPARE(window.errorCode(), 1);
    QVERIFY(!window.isVisible());
}

void tst_MyMainWindow::storedIndexSelectsTheFilter_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("selected");
    QTest::newRow("a row of the list") << 2 << 2;
    // Any stored index that is not a row of the list falls back to row 0, as rowForIndex does.
    QTest::newRow("beyond the list") << 99 << 0;
    QTest::newRow("negative") << -3 << 0;
}

void tst_MyMainWindow::storedIndexSelectsTheFilter()
{
    QFETCH(int, stored);
    QFETCH(int, selected);
    // Set before construction: the selection is made while the window is built, with no
    // doPreProcessing call.
    QSettings().setValue(HvSettings::lastUsedFilterIndex, stored);
    NightPlanes planes;
    auto owner = planes.window();
    MyMainWindow &window = *owner;
    QVERIFY(window.filterListWidget()->count() > 2);
    QCOMPARE(window.filterListWidget()->currentRow(), selected);
    QCOMPARE(window.currentFilterName(), window.filterListWidget()->item(selected)->text());
}

void tst_MyMainWindow::playBackWithoutWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("indexIsStar");
    QTest::addColumn<bool>("applied");
    // The last used filter is another one in every case.
    QTest::newRow("star filter by name, index of another row") << kStar << false << true;
    // With an unknown name the index still selects the star, but the block's values are not
    // applied and the defaults 0.5 and 4 stay.
    QTest::newRow("unknown name, index of the star filter") << "Filter - Gone" << true << false;
}

void tst_MyMainWindow::playBackWithoutWindow()
{
    QFETCH(QString, name);
    QFETCH(bool, indexIsStar);
    QFETCH(bool, applied);
    NightPlanes planes;
    const NightPlanes original;
    HvFilterSettings block = HvFilterSettings::hostDefaults();
    block.setFilterName(name.toStdString());
    block.numbers[2] = 0.25;  // Size
    block.numbers[4] = 6.0;   // Number of Points
    std::unique_ptr<MyMainWindow> owner;
    {
        // The list's rows are known once a window has read the filters folder.
        const int star = rowOf(*planes.window(), kStar);
        // Picks a row that is never the star, so the star can only come from the block.
        const int other = star == 0 ? 1 : 0;
        QSettings().setValue(HvSettings::lastUsedFilterIndex, other);
        block.filterIndex = indexIsStar ? star : other;
        owner = planes.window(&block);
    }
    MyMainWindow &window = *owner;
    QVERIFY(window.currentFilterName() != kStar);
    // Mode 0 shows no window and still returns true; the test then presses OK itself.
    QVERIFY(window.doPreProcessing(0));
    QVERIFY(!window.isVisible());
    window.okClicked();
    QCOMPARE(window.errorCode(), 0);
    QCOMPARE(window.currentFilterName(), QString(kStar));
    QCOMPARE(parameter(window, "2Main Adjustments", "Size"), applied ? 0.25 : 0.5);
    QCOMPARE(parameter(window, "2Main Adjustments", "Number of Points"), applied ? 6.0 : 4.0);
    // A play-back hands back the block it was given.
    QVERIFY(std::memcmp(&window.filterSettings(), &block, sizeof block) == 0);
    // The star filter ran at full size in both cases, yet the far top-right corner stays dark.
    QVERIFY(planes.data[0] != original.data[0]);
    QCOMPARE(brightness(planes, 63, 0), brightness(original, 63, 0));
}

void tst_MyMainWindow::playBackWithWindowRecordsOnOk()
{
    NightPlanes planes;
    HvFilterSettings block = HvFilterSettings::hostDefaults();
    block.numbers[3] = 30.0; // Angle
    block.setText(1, "Sparkle Star");
    auto owner = planes.window(&block);
    MyMainWindow &window = *owner;
    window.show();
    // Mode 2 plays the block back with the window shown: the star is selected with the recorded
    // Angle of 30, and its preview is processed.
    QVERIFY(window.doPreProcessing(2));
    QCOMPARE(window.currentFilterName(), QString(kStar));
    QCOMPARE(parameter(window, "2Main Adjustments", "Angle"), 30.0);
    QCOMPARE(window.previewViewMode(0), 3);
    QVERIFY(window.imageData()->processedImage());
    window.okClicked();
    QCOMPARE(window.errorCode(), 0);
    QCOMPARE(window.filterSettings().numbers[3], 30.0);
    QCOMPARE(window.filterSettings().text(1), std::string("Sparkle Star"));
    // OK records the block afresh, keeping the played values and setting the index to the star's
    // row.
    QCOMPARE(window.filterSettings().filterIndex, rowOf(window, kStar));
}

void tst_MyMainWindow::withoutFoldersOkFails()
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.reg");
    QFile file(empty);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // An empty registry file leaves the window without its masks, filters and plugins folders.
    qputenv("HV_REGISTRY_FILE", empty.toLocal8Bit());
    NightPlanes planes;
    const NightPlanes original;
    auto owner = planes.window();
    MyMainWindow &window = *owner;
    // All four boxes appear during construction, in this order.
    QCOMPARE(m_boxes, QStringList({"HalvaneGlintEffects | Cannot find masks folder !",
                                   "HalvaneGlintEffects | Cannot find filters folder !",
                                   "HalvaneGlintEffects | Cannot find QPlugins folder !",
                                   "Filter Engine | No valid filters were found !"}));
    // Cleared, so cleanup does not count these expected boxes.
    m_boxes.clear();
    QCOMPARE(window.filterListWidget()->count(), 0);
    // A start with an empty list still goes on; only the OK run fails, leaving -1 and untouched
    // planes.
    QVERIFY(window.doPreProcessing(1));
    // No filter could run: the run failed, and the planes are as they came.
    window.okClicked();
    QCOMPARE(window.errorCode(), -1);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(planes.data[c], original.data[c]);
}

void tst_MyMainWindow::progressBarShowsOneRun()
{
    QWidget parent;
    // Owned by the parent widget, which deletes it when the test ends.
    HvProgressBar &bar = *new HvProgressBar(&parent);
    parent.show();
    // A report at 0 starts a run: the bar shows with the run's maximum.
    bar.report(0, 500);
    QVERIFY(bar.isVisible());
    QCOMPARE(bar.maximum(), 500);
    bar.report(250, 500);
    QCOMPARE(bar.value(), 250);
    // Reaching the maximum ends the run and hides the bar.
    bar.report(500, 500);
    QVERIFY(!bar.isVisible());
    QVERIFY(!bar.running());
    // The next run takes its own range.
    bar.report(10, 100000);
    QCOMPARE(bar.maximum(), 100000);
    QVERIFY(bar.isVisible());
    bar.report(100000, 100000);
    QVERIFY(!bar.isVisible());
}

QTEST_MAIN(tst_MyMainWindow)
#include "tst_MyMainWindow.moc"
