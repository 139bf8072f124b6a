// Stand-alone mode end to end in one process: load through hvImageIO, the window, OK or
// Cancel, and the save.

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>

#include "HVApp.h"
#include "HvDialogs.h"
#include "HvErrorReport.h"
#include "HvImProc.h"
#include "HvImageFile.h"
#include "HvImageFixtures.h"
#include "HvStandaloneMode.h"
#include "HvTraceLog.h"
#include "HVFiltersAndEffectsModule.h"
#include "MyMainWindow.h"

#include <QListWidget>

using namespace HvImageFixtures;

// Lets HvImageFileFormat serve as a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(HvImageFileFormat)

namespace {

// Presses a button of the main window as soon as it is up, after `prepare` acted on it.
void pressWhenShown(QDialogButtonBox::StandardButton which, const std::function<void(MyMainWindow &)> &prepare = {})
{
    // The preview's progress calls let timers through before the event loop runs; the user
    // acts once the window's own loop is up.
    QTimer::singleShot(0, [which, prepare] {
        // Loop level 0 means no event loop is running yet, so the press is put off with another
        // zero timer until the window's loop is up.
        if (QThread::currentThread()->loopLevel() == 0) {
            pressWhenShown(which, prepare);
            return;
        }
        // Acts on each visible main window: first runs prepare, then clicks the button.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<MyMainWindow *>(widget))
                if (window->isVisible()) {
                    if (prepare)
                        prepare(*window);
                    window->findChild<QDialogButtonBox *>()->button(which)->click();
                }
    });
}

// The star filter without rays, glow or ring leaves every pixel as it was, so OK's full-size
// run shows only what the round trip through the planes does.
void starFilterWithoutRays(MyMainWindow &window)
{
    // Selects the filter by its row in the list, found by exact item text.
    const auto stars = window.filterListWidget()->findItems(QStringLiteral("Filter - Star Filter"), Qt::MatchExactly);
    QVERIFY(!stars.isEmpty());
    window.filterAtIndexSelected(window.filterListWidget()->row(stars.first()));
    window.filterModule()->setParameterValue(QStringLiteral("2Main Adjustments"), QStringLiteral("Luminance"), 0.0);
}

// Collects what one stand-alone run left behind: the exit code from run, one entry per message box
// shown, and the trace text.
struct Run {
    int exitCode = 0;
    QStringList reports;
    QByteArray trace;
};

// The library folder defaults to the HV_BIN_DIR build directory.
Run runOn(const QString &path, const QString &libraryFolder = qEnvironmentVariable("HV_BIN_DIR"))
{
    Run run;
    // Each message box is recorded as its text, " | ", and its informative text up to the first
    // "<p>". It is answered with its escape button, so no box waits for a user.
    HvDialogs::setMessageBoxAnswer([&run](QMessageBox &box) {
        run.reports << box.text() + QStringLiteral(" | ") + box.informativeText().section(QStringLiteral("<p>"), 0, 0);
        return box.escapeButton();
    });
    HvTraceLog log;
    HvImProc context;
    HvErrorReport report(log);
    QByteArray file = path.toLocal8Bit();
    // argv is built as the program receives it: program name, then the image path, with argc 2.
    char program[] = "hvglinteffects_x64";
    char *argv[] = {program, file.data(), nullptr};
    // The instance is the HVApp that main creates before running the tests.
    auto *app = static_cast<HVApp *>(QCoreApplication::instance());
    run.exitCode = HvStandaloneMode(*app, log, context, report, libraryFolder).run(2, argv);
    run.trace = log.contents();
    // Removes the hook so boxes shown after this run are not recorded into a Run that no longer
    // exists.
    HvDialogs::setMessageBoxAnswer({});
    return run;
}

} // namespace

class tst_HvStandaloneMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The build's own installation: its filters, plug-ins and masks.
        qputenv("HV_REGISTRY_FILE", (qEnvironmentVariable("HV_BIN_DIR") + "/hvregistry.reg").toLocal8Bit());
    }
    // First, while hvImageIO is not yet loaded into this process.
    void missingLibraryIsReported();
    void imagePathFromTheCommandLine();
    void okKeepsEveryPixelAndProperty_data();
    void okKeepsEveryPixelAndProperty();
    void jpegIsReencodedWithItsProfile();
    void cancelLeavesTheFileAlone();
    void badFilesAreReported_data();
    void badFilesAreReported();

private:
    // One temporary folder lives as long as the test object; every test puts its files there.
    QTemporaryDir m_dir;
};

void tst_HvStandaloneMode::imagePathFromTheCommandLine()
{
    char program[] = "editor", first[] = "first.png", second[] = "second.png";
    char *argv[] = {program, first, second, nullptr};
    // With count n the last argument, argv[n - 1], is returned; with only the program name the
    // result is null.
    QCOMPARE(HvStandaloneMode::imagePath(2, argv), first);
    QCOMPARE(HvStandaloneMode::imagePath(3, argv), second);
    QCOMPARE(HvStandaloneMode::imagePath(1, argv), static_cast<const char *>(nullptr));
}

void tst_HvStandaloneMode::okKeepsEveryPixelAndProperty_data()
{
    QTest::addColumn<HvImageFileFormat>("format");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::newRow("png 8-bit rgb") << HvImageFileFormat::Png << 3 << 8;
    QTest::newRow("png 16-bit rgb") << HvImageFileFormat::Png << 3 << 16;
    QTest::newRow("png 16-bit grey with alpha") << HvImageFileFormat::Png << 2 << 16;
    QTest::newRow("tiff 8-bit rgb") << HvImageFileFormat::Tiff << 3 << 8;
    QTest::newRow("tiff 16-bit rgb") << HvImageFileFormat::Tiff << 3 << 16;
    QTest::newRow("tiff 8-bit rgba") << HvImageFileFormat::Tiff << 4 << 8;
    QTest::newRow("tiff 16-bit grey") << HvImageFileFormat::Tiff << 1 << 16;
}

void tst_HvStandaloneMode::okKeepsEveryPixelAndProperty()
{
    QFETCH(HvImageFileFormat, format);
    QFETCH(int, channels);
    QFETCH(int, bits);
    // A 33 by 21 pattern with the row's channel count and depth, written in the row's format.
    const HvRasterImage image = patternFor(format, 33, 21, channels, bits);
    const QString path = m_dir.filePath(format == HvImageFileFormat::Png ? "photo.png" : "photo.tif");
    HvImageFile::write(image, path.toStdString());
    // Dated back, so the save that OK makes shows.
    const QDateTime old(QDate(2001, 1, 1), QTime(0, 0));
    {
        QFile file(path);
        // Opening the file is needed before setFileTime can change its modification time.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
    }

    // Scheduled before runOn because run blocks in the window's own loop; the zero timer fires
    // from inside that loop.
    pressWhenShown(QDialogButtonBox::Ok, starFilterWithoutRays);
    const Run run = runOn(path);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.reports, QStringList());
    // A newer modification time proves that OK saved the file.
    QVERIFY(QFileInfo(path).lastModified() > old);
    const HvRasterImage saved = HvImageFile::read(path.toStdString());
    // pixelDifference returns an empty string when the images match.
    QCOMPARE(pixelDifference(image, saved), QString());
    QVERIFY(saved.metadata.iccProfile == image.metadata.iccProfile);
    QVERIFY(run.trace.contains("HQ-Main() - Image IO start to load hvImageIO dll - "));
}

void tst_HvStandaloneMode::jpegIsReencodedWithItsProfile()
{
    const QString path = m_dir.filePath(QStringLiteral("rocket.jpg"));
    QFile::remove(path);
    // The old copy is removed first because QFile::copy does not overwrite. The run saves over
    // this copy, never over the sample itself.
    QVERIFY(QFile::copy(sampleImagePath(), path));
    const HvRasterImage before = HvImageFile::read(path.toStdString());
    pressWhenShown(QDialogButtonBox::Ok, starFilterWithoutRays);
    QCOMPARE(runOn(path).exitCode, 0);
    const HvRasterImage after = HvImageFile::read(path.toStdString());
    QVERIFY(after.metadata.iccProfile == before.metadata.iccProfile);
    QCOMPARE(after.width(), before.width());
    double difference = 0;
    for (int y = 0; y < before.height(); ++y)
        for (size_t i = 0; i < before.rowBytes(); ++i)
            difference += std::abs(int(before.row(y)[i]) - int(after.row(y)[i]));
    // JPEG re-encoding is lossy, so only the mean absolute byte difference is bounded: under 1.5
    // per byte.
    QVERIFY(difference / double(before.rowBytes() * before.height()) < 1.5);
}

void tst_HvStandaloneMode::cancelLeavesTheFileAlone()
{
    HvRasterImage image = pattern(8, 8, 3, 16);
    image.metadata.format = HvImageFileFormat::Png;
    const QString path = m_dir.filePath(QStringLiteral("untouched.png"));
    HvImageFile::write(image, path.toStdString());
    const QByteArray bytes = readAll(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    // After Cancel, both the bytes and the modification time must stay exactly as they were.
    pressWhenShown(QDialogButtonBox::Cancel);
    QCOMPARE(runOn(path).exitCode, 0);
    QCOMPARE(readAll(path), bytes);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
}

void tst_HvStandaloneMode::badFilesAreReported_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("report");
    QTest::newRow("corrupt png") << pngSuiteFile(QStringLiteral("corrupted/xd3n2c08.png"))
                                 << "Cannot Load Image - Error Code: 2004 | PNG error";
    // The file is written while the data rows are built, so it exists when the test row runs.
    writeAll(m_dir.filePath(QStringLiteral("huge.png")), pngHeaderOnly(60000, 60000));
    QTest::newRow("too large") << m_dir.filePath(QStringLiteral("huge.png"))
                               << "Cannot Load Image - Error Code: 2004 | The image is too large";
    // absent.jpg is never created.
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("absent.jpg"))
                             << "Cannot Load Image - Error Code: 2004 | Cannot open";
}

void tst_HvStandaloneMode::badFilesAreReported()
{
    QFETCH(QString, path);
    QFETCH(QString, report);
    const Run run = runOn(path);
    // A failed load ends with exit code -1 and exactly one message box.
    QCOMPARE(run.exitCode, -1);
    QCOMPARE(run.reports.size(), 1);
    QVERIFY2(run.reports[0].startsWith(report), qPrintable(run.reports[0]));
    QVERIFY(run.trace.contains("HQ-Main() - Image IO image loading failed"));
    // After a failed load, no main window may be left open.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<MyMainWindow *>(widget));
}

void tst_HvStandaloneMode::missingLibraryIsReported()
{
    // Points the library folder at a "nolib" path that is never created, so hvImageIO cannot be
    // found.
    const Run run = runOn(m_dir.filePath(QStringLiteral("any.png")), m_dir.filePath(QStringLiteral("nolib")));
    QCOMPARE(run.exitCode, -1);
    QCOMPARE(run.reports.size(), 1);
    QVERIFY2(run.reports[0].startsWith(QStringLiteral("Library Not Loaded - Error Code: 2002 | ")),
             qPrintable(run.reports[0]));
    QVERIFY(run.reports[0].contains(QStringLiteral("hvImageIO")));
}

int main(int argc, char **argv)
{
    // Creates the HVApp before any test runs, so the cast in runOn finds that application object.
    HVApp app(argc, argv);
    tst_HvStandaloneMode test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HvStandaloneMode.moc"
