// The editor program in hand-off mode, started the way the host plug-in starts it (no
// arguments), against a host built on CHVIPC in this process; a run without a window is
// checked against the same run made here.
#include "CHVIPC.h"
#include "HvHandoffProbe.h"
#include "HvTestEnvironment.h"
#include "HvTestHost.h"
#include "HvVirtualDisplay.h"

#include "MyMainWindow.h"

#include <QtTest>

#include <cstring>

#include <signal.h>

namespace {

using Planes = HvHandoffProbe::Planes;
using P = HvHandoffProbe;

HvFilterSettings hostSettings()
{
    HvFilterSettings s = HvFilterSettings::hostDefaults();
    s.filterIndex = 2;
    s.numbers[0] = 0.85;  // Threshold: the test image's brighter half gets stars
    s.numbers[2] = 0.3;   // Size
    s.numbers[3] = 30.0;  // Angle
    s.numbers[4] = 6.0;   // Number of Points
    s.numbers[13] = 0.125;
    s.setText(2, "kept");
    return s;
}

// A small white light at (x, y) in every plane the image uses: what the star filter acts on.
void addLight(HvTestHost &host, int x, int y)
{
    const HvHandoffParams *p = host.params();
    for (int plane = 0; plane < (p->greyFlag == 1 ? 1 : 3); ++plane)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const std::int16_t white = 32767;
                auto *bytes = static_cast<std::uint8_t *>(host.planeSegment(plane).data());
                std::memcpy(bytes + std::size_t(y + dy) * p->rowBytes + 2 * (x + dx), &white, 2);
            }
}

// The planes a run without a window makes in this process from the host's planes and block:
// the same filter, module, plug-in and engine as the editor program.
Planes runInProcess(const HvTestHost &host, const HvFilterSettings &block)
{
    Planes planes = P::snapshot(host);
    const HvHandoffParams *p = host.params();
    MyMainWindow window(planes[0].data(), planes[1].data(), planes[2].data(), p->rowBytes, p->width, p->height,
                        p->imageTypeCode(), &block);
    if (window.doPreProcessing(0))
        window.okClicked();
    return window.errorCode() == 0 ? planes : Planes();
}

} // namespace

class TestHandoffEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void runWithoutWindow_data();
    void runWithoutWindow();
    void cancelPressedInTheWindow();
    void damagedPlanesAreReported_data();
    void damagedPlanesAreReported();
    void unsupportedSampleSize();
    void damagedProfileLengthEndsWithItsText();
    void startedWithoutHost();
    void lockHeldElsewhereTimesOut();
    void editorKilledDuringRun();
    void leftoversOfACrashedRun();

private:
    void startEditor();
    void startPeer(QProcess &peer, const QStringList &arguments, const QByteArray &line);
    // Waits as the host does: until the status leaves 255 or the editor is gone; then for exit.
    void finishEditor(const HvTestHost &host);

    HvTestEnvironment *m_env = nullptr;
    QProcess *m_editor = nullptr;
    QByteArray m_errors;
};

void TestHandoffEditor::init()
{
    m_env = new HvTestEnvironment;
    // Settings and dialogs of the editor under test stay inside the temporary folder.
    qputenv("XDG_CONFIG_HOME", (m_env->tempFolder() + "/config").toLocal8Bit());
    qputenv("HOME", m_env->tempFolder().toLocal8Bit());
    qputenv("HV_DIALOGS", "auto");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HV_REGISTRY_FILE", (qEnvironmentVariable("HV_BIN_DIR") + "/hvregistry.reg").toLocal8Bit());
    m_editor = new QProcess;
    m_errors.clear();
}

void TestHandoffEditor::cleanup()
{
    if (m_editor->state() != QProcess::NotRunning) {
        m_editor->kill();
        m_editor->waitForFinished();
    }
    delete m_editor;
    m_editor = nullptr;
    delete m_env;
    m_env = nullptr;
}

void TestHandoffEditor::startEditor()
{
    const QString program = qEnvironmentVariable("HV_BIN_DIR") + "/hvglinteffects_x64";
    QVERIFY2(QFileInfo::exists(program), qPrintable(program));
    m_editor->setProgram(program);
    m_editor->start();
    QVERIFY2(m_editor->waitForStarted(), qPrintable(m_editor->errorString()));
}

void TestHandoffEditor::startPeer(QProcess &peer, const QStringList &arguments, const QByteArray &line)
{
    peer.setProgram(P::peerPath());
    peer.setArguments(arguments);
    peer.start();
    QVERIFY(peer.waitForStarted());
    QCOMPARE(P::nextLine(peer), line);
}

void TestHandoffEditor::finishEditor(const HvTestHost &host)
{
    P::waitForOutcome(*m_editor, host.params());
    QVERIFY(P::ended(*m_editor));
    m_errors = m_editor->readAllStandardError();
}

void TestHandoffEditor::runWithoutWindow_data()
{
    QTest::addColumn<bool>("grey");
    QTest::addColumn<int>("profileLength");
    QTest::newRow("colour with a profile") << false << 560;
    QTest::newRow("grey without a profile") << true << 0;
}

void TestHandoffEditor::runWithoutWindow()
{
    QFETCH(bool, grey);
    QFETCH(int, profileLength);
    HvTestHost host(HvTestImage::make(24, 9, grey, profileLength), HvHandoffParams::RunHidden, hostSettings());
    addLight(host, 12, 4);
    const Planes before = P::snapshot(host);
    const Planes expected = runInProcess(host, hostSettings());
    HvFilterSettings otherFilter = hostSettings();
    otherFilter.setFilterName("Filter - Not Installed");
    const Planes withDefaults = runInProcess(host, otherFilter);
    QVERIFY(!expected.empty() && !withDefaults.empty());
    QVERIFY2(expected != before, "the stored settings give the test image stars");
    QVERIFY2(expected != withDefaults, "the stored settings differ from the filter's defaults");

    startEditor();
    finishEditor(host);
    QCOMPARE(m_editor->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_editor->exitCode(), 0);
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusOk));
    QCOMPARE(host.params()->messageText(), std::string());

    Planes planes;
    HvFilterSettings settings;
    QVERIFY(host.readBack(std::chrono::seconds(10), planes, settings));
    // A play-back hands back the block it replayed.
    QCOMPARE(P::settingsBytes(settings), P::settingsBytes(hostSettings()));
    // The star filter ran with the stored settings: every plane as the same run here made it,
    // unused grey planes and every guard untouched.
    QVERIFY(P::snapshot(host) == expected);
    QVERIFY2(!m_errors.contains("HV_DIALOGS"), m_errors.constData());
    // The editor let go of the lock and removed every name on its way out.
    QCOMPARE(host.paramSegment().info()->lockWord, 0u);
    QCOMPARE(P::segmentFiles(), QStringList());
}

// A user presses Cancel in the editor's window, on a display of the test's own: the host sees
// the cancel status, its image and its settings block as it wrote them.
void TestHandoffEditor::cancelPressedInTheWindow()
{
    HvVirtualDisplay display;
    const QString why = display.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display.name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    m_editor->setProcessEnvironment(environment);

    HvTestHost host(HvTestImage::make(40, 30, false, 0), HvHandoffParams::ShowWindow, hostSettings());
    addLight(host, 20, 15);
    const Planes before = P::snapshot(host);
    startEditor();

    const quint64 window = display.waitForWindow("Halvane Glint Effects", 30000);
    QVERIFY2(window != 0, "the editor's window did not appear");
    QVERIFY2(display.waitUntilSettled(window, 30000), "the editor's window kept changing");
    // The button row runs along the window's bottom edge with Cancel as its rightmost button.
    const QRect frame = display.geometry(window);
    QVERIFY2(frame.width() > 100 && frame.height() > 60, "the editor's window has no usable size");
    QVERIFY(display.click(window, frame.width() - 52, frame.height() - 26));

    finishEditor(host);
    QCOMPARE(m_editor->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_editor->exitCode(), 0);
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusCancelled));
    QCOMPARE(host.params()->messageText(), std::string());
    QVERIFY2(P::snapshot(host) == before, "a cancelled run leaves the host's planes and guards as they were");
    QCOMPARE(P::settingsBytes(host.params()->settings), P::settingsBytes(hostSettings()));
    QCOMPARE(host.paramSegment().info()->lockWord, 0u);
    QCOMPARE(P::segmentFiles(), QStringList());
}

void TestHandoffEditor::damagedPlanesAreReported_data()
{
    QTest::addColumn<bool>("grey");
    QTest::addColumn<QString>("damage");
    QTest::newRow("guard of plane 1") << false << "guard1";
    QTest::newRow("grey image, guard of plane 0") << true << "guard0";
    QTest::newRow("grey image, guard of unused plane 2") << true << "guard2";
    QTest::newRow("more rows than the planes hold") << false << "height";
}

void TestHandoffEditor::damagedPlanesAreReported()
{
    QFETCH(bool, grey);
    QFETCH(QString, damage);
    HvTestHost host(HvTestImage::make(10, 6, grey, 0), HvHandoffParams::ShowWindow, hostSettings());
    if (damage.startsWith("guard")) {
        CHVIPC &plane = host.planeSegment(damage.right(1).toInt());
        static_cast<std::uint8_t *>(plane.data())[plane.payloadBytes() + 15] = 0;
    } else {
        host.params()->height += 100;
    }
    const Planes before = P::snapshot(host);
    startEditor();
    finishEditor(host);
    QCOMPARE(m_editor->exitCode(), 255);
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusError));
    QCOMPARE(host.params()->messageText(), std::string("IPC memory verify fail"));
    QVERIFY2(m_errors.contains("IPC Memory Verify Failed - Error Code: 2005"), m_errors.constData());
    QVERIFY(P::snapshot(host) == before);
    QCOMPARE(P::settingsBytes(host.params()->settings), P::settingsBytes(hostSettings()));
}

void TestHandoffEditor::unsupportedSampleSize()
{
    HvTestHost host(HvTestImage::make(10, 6, false, 0), HvHandoffParams::RunHidden, hostSettings());
    host.params()->sampleSizeCode = 4;
    startEditor();
    finishEditor(host);
    QCOMPARE(m_editor->exitCode(), 255);
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusError));
    QCOMPARE(host.params()->messageText(), std::string("Unsupported image type"));
    QVERIFY2(m_errors.contains("Unsupported image type - Error Code: 2006 | 4<p>"), m_errors.constData());
}

void TestHandoffEditor::damagedProfileLengthEndsWithItsText()
{
    HvTestHost host(HvTestImage::make(10, 6, false, 40), HvHandoffParams::RunHidden, hostSettings());
    host.params()->profileLength = 100000;
    startEditor();
    finishEditor(host);
    QCOMPARE(m_editor->exitCode(), 255);
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusError));
    QCOMPARE(host.params()->messageText(), std::string("IPC color profile length does not fit its segment"));
    // A failure that carries its own text is not reported a second time.
    QVERIFY2(!m_errors.contains("HV_DIALOGS"), m_errors.constData());
}

void TestHandoffEditor::startedWithoutHost()
{
    startEditor();
    QVERIFY(P::ended(*m_editor));
    QCOMPARE(m_editor->exitCode(), 255);
    const QByteArray errors = m_editor->readAllStandardError();
    QVERIFY2(errors.contains("No Image From The Host - Error Code: -1004"), errors.constData());
    QVERIFY2(errors.contains("hvglinteffects_x64 photo.jpg"), errors.constData());
}

// Another editor holds the parameter lock: this one gives up after its time-out, says so, and
// leaves the status to the holder.
void TestHandoffEditor::lockHeldElsewhereTimesOut()
{
    HvTestHost host(HvTestImage::make(10, 6, false, 0), HvHandoffParams::RunHidden, hostSettings());
    QProcess holder;
    startPeer(holder, {"hold"}, "locked");
    startEditor();
    QVERIFY(P::ended(*m_editor));
    QCOMPARE(m_editor->exitCode(), 255);
    const QByteArray errors = m_editor->readAllStandardError();
    QVERIFY2(errors.contains("IPC Memory In Use - Error Code: -1003"), errors.constData());
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusPending));
    QVERIFY(holder.state() == QProcess::Running);
    holder.kill();
    holder.waitForFinished();
}

void TestHandoffEditor::editorKilledDuringRun()
{
    HvTestHost host(HvTestImage::make(30, 20, false, 300), HvHandoffParams::ShowWindow, hostSettings());
    const Planes before = P::snapshot(host);
    startEditor();
    // The window is up once the editor holds the lock and has opened the profile segment.
    QElapsedTimer timer;
    timer.start();
    while (host.paramSegment().info()->lockWord == 0 && timer.elapsed() < 30000)
        QTest::qWait(10);
    QCOMPARE(host.paramSegment().info()->lockWord, 1u);
    QTest::qWait(300);
    ::kill(pid_t(m_editor->processId()), SIGKILL);
    finishEditor(host);
    QCOMPARE(m_editor->exitStatus(), QProcess::CrashExit);
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusPending));
    QVERIFY(P::snapshot(host) == before);
    QCOMPARE(P::settingsBytes(host.params()->settings), P::settingsBytes(hostSettings()));
    host.close();
    QCOMPARE(P::segmentFiles(), QStringList());
}

void TestHandoffEditor::leftoversOfACrashedRun()
{
    QProcess crashed;
    startPeer(crashed, {"host-crash"}, "created");
    ::kill(pid_t(crashed.processId()), SIGKILL);
    QVERIFY(P::ended(crashed));
    QCOMPARE(P::segmentFiles().size(), 10);

    HvTestHost host(HvTestImage::make(7, 3, true, 0), HvHandoffParams::RunHidden, hostSettings());
    startEditor();
    finishEditor(host);
    QCOMPARE(m_editor->exitCode(), 0);
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusOk));
    QCOMPARE(P::segmentFiles(), QStringList());
}

QTEST_MAIN(TestHandoffEditor)
#include "tst_HandoffEditor.moc"
