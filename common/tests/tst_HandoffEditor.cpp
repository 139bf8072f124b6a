// The editor program in hand-off mode, started the way the host plug-in starts it (no
// arguments), against a host built on CHVIPC in this process.
#include "CHVIPC.h"
#include "HvTestEnvironment.h"
#include "HvTestHost.h"

#include <QtTest>

#include <cstring>

#include <signal.h>

namespace {

using Planes = std::vector<std::vector<std::uint8_t>>;

Planes snapshot(const HvTestHost &host)
{
    Planes planes;
    for (int i = 0; i < 3; ++i) {
        const auto &segment = host.planeSegment(i);
        const auto *bytes = static_cast<const std::uint8_t *>(segment.data());
        planes.emplace_back(bytes, bytes + segment.payloadBytes() + CHVIPC::kGuardBytes);
    }
    return planes;
}

QByteArray settingsBytes(const HvFilterSettings &s)
{
    return QByteArray(reinterpret_cast<const char *>(&s), sizeof s);
}

HvFilterSettings hostSettings()
{
    HvFilterSettings s = HvFilterSettings::hostDefaults();
    s.filterIndex = 2;
    s.numbers[13] = 0.125;
    s.setText(2, "kept");
    return s;
}

HvTestImage image(int width, int height, bool grey, int profileLength)
{
    HvTestImage i;
    i.width = width;
    i.height = height;
    i.grey = grey;
    i.profile = HvTestImage::profileBytes(profileLength);
    return i;
}

QStringList segmentFiles()
{
    return QDir(HvTestEnvironment::segmentFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
}

bool ended(QProcess &process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(60000);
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
    peer.setProgram(QCoreApplication::applicationDirPath() + "/hvipc_peer");
    peer.setArguments(arguments);
    peer.start();
    QVERIFY(peer.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    while (!peer.canReadLine() && timer.elapsed() < 30000)
        peer.waitForReadyRead(100);
    QCOMPARE(peer.readLine().trimmed(), line);
}

void TestHandoffEditor::finishEditor(const HvTestHost &host)
{
    QElapsedTimer timer;
    timer.start();
    while (host.params()->status() == HvHandoffParams::StatusPending && m_editor->state() != QProcess::NotRunning
           && timer.elapsed() < 60000)
        m_editor->waitForFinished(20);
    QVERIFY(ended(*m_editor));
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
    HvTestHost host(image(24, 9, grey, profileLength), HvHandoffParams::RunHidden, hostSettings());
    const Planes before = snapshot(host);
    startEditor();
    finishEditor(host);
    QCOMPARE(m_editor->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_editor->exitCode(), 0);
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusOk));
    QCOMPARE(host.params()->messageText(), std::string());

    Planes planes;
    HvFilterSettings settings;
    QVERIFY(host.readBack(std::chrono::seconds(10), planes, settings));
    // The window of this build has no filters: OK hands back the planes and the block as they came.
    QCOMPARE(settingsBytes(settings), settingsBytes(hostSettings()));
    QVERIFY(snapshot(host) == before);
    QVERIFY2(!m_errors.contains("HV_DIALOGS"), m_errors.constData());
    // The editor let go of the lock and removed every name on its way out.
    QCOMPARE(host.paramSegment().info()->lockWord, 0u);
    QCOMPARE(segmentFiles(), QStringList());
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
    HvTestHost host(image(10, 6, grey, 0), HvHandoffParams::ShowWindow, hostSettings());
    if (damage.startsWith("guard")) {
        CHVIPC &plane = host.planeSegment(damage.right(1).toInt());
        static_cast<std::uint8_t *>(plane.data())[plane.payloadBytes() + 15] = 0;
    } else {
        host.params()->height += 100;
    }
    const Planes before = snapshot(host);
    startEditor();
    finishEditor(host);
    QCOMPARE(m_editor->exitCode(), 255);
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusError));
    QCOMPARE(host.params()->messageText(), std::string("IPC memory verify fail"));
    QVERIFY2(m_errors.contains("IPC Memory Verify Failed - Error Code: 2005"), m_errors.constData());
    QVERIFY(snapshot(host) == before);
    QCOMPARE(settingsBytes(host.params()->settings), settingsBytes(hostSettings()));
}

void TestHandoffEditor::unsupportedSampleSize()
{
    HvTestHost host(image(10, 6, false, 0), HvHandoffParams::RunHidden, hostSettings());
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
    HvTestHost host(image(10, 6, false, 40), HvHandoffParams::RunHidden, hostSettings());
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
    QVERIFY(ended(*m_editor));
    QCOMPARE(m_editor->exitCode(), 255);
    const QByteArray errors = m_editor->readAllStandardError();
    QVERIFY2(errors.contains("No Image From The Host - Error Code: -1004"), errors.constData());
    QVERIFY2(errors.contains("hvglinteffects_x64 photo.jpg"), errors.constData());
}

// Another editor holds the parameter lock: this one gives up after its time-out, says so, and
// leaves the status to the holder.
void TestHandoffEditor::lockHeldElsewhereTimesOut()
{
    HvTestHost host(image(10, 6, false, 0), HvHandoffParams::RunHidden, hostSettings());
    QProcess holder;
    startPeer(holder, {"hold"}, "locked");
    startEditor();
    QVERIFY(ended(*m_editor));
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
    HvTestHost host(image(30, 20, false, 300), HvHandoffParams::ShowWindow, hostSettings());
    const Planes before = snapshot(host);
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
    QVERIFY(snapshot(host) == before);
    QCOMPARE(settingsBytes(host.params()->settings), settingsBytes(hostSettings()));
    host.close();
    QCOMPARE(segmentFiles(), QStringList());
}

void TestHandoffEditor::leftoversOfACrashedRun()
{
    QProcess crashed;
    startPeer(crashed, {"host-crash"}, "created");
    ::kill(pid_t(crashed.processId()), SIGKILL);
    QVERIFY(ended(crashed));
    QCOMPARE(segmentFiles().size(), 10);

    HvTestHost host(image(7, 3, true, 0), HvHandoffParams::RunHidden, hostSettings());
    startEditor();
    finishEditor(host);
    QCOMPARE(m_editor->exitCode(), 0);
    QCOMPARE(host.params()->status(), quint8(HvHandoffParams::StatusOk));
    QCOMPARE(segmentFiles(), QStringList());
}

QTEST_GUILESS_MAIN(TestHandoffEditor)
#include "tst_HandoffEditor.moc"
