// Hand-off mode with a visible window, driven in this process: the paths a user ends with OK,
// Cancel, or neither. The segments come from a host built on CHVIPC.
#include "HVApp.h"
#include "HvErrorReport.h"
#include "HvHandoffMode.h"
#include "HvImProc.h"
#include "HvSettings.h"
#include "HvTestEnvironment.h"
#include "HvTestHost.h"
#include "HvTraceLog.h"
#include "MyMainWindow.h"

#include <QtTest>

namespace {

HvTestImage smallImage()
{
    return HvTestImage::make(32, 24, false, 200);
}

} // namespace

class TestHvHandoffMode : public QObject
{
    Q_OBJECT

public:
    explicit TestHvHandoffMode(HVApp &app) : m_app(app) {}

private slots:
    void init();
    void cleanup();

    void windowOutcome_data();
    void windowOutcome();
    void windowOpensAtItsStoredSize();

private:
    // Runs hand-off mode; once the window is up, `user` acts on it (or ends the event loop).
    int runHandoff(const std::function<void(MyMainWindow &)> &user);

    HVApp &m_app;
    HvTestEnvironment *m_env = nullptr;
    QByteArray m_trace;
    bool m_maximized = false;
};

void TestHvHandoffMode::init()
{
    m_env = new HvTestEnvironment;
    qputenv("XDG_CONFIG_HOME", (m_env->tempFolder() + "/config").toLocal8Bit());
    qputenv("HV_REGISTRY_FILE", (qEnvironmentVariable("HV_BIN_DIR") + "/hvregistry.reg").toLocal8Bit());
    m_trace.clear();
}

void TestHvHandoffMode::cleanup()
{
    delete m_env;
    m_env = nullptr;
}

int TestHvHandoffMode::runHandoff(const std::function<void(MyMainWindow &)> &user)
{
    HvTraceLog log;
    HvErrorReport report(log);
    HvImProc context;
    // The preview's progress calls let timers through before the event loop runs; the user
    // acts once the window's own loop is up.
    std::function<void()> act = [&] {
        if (QThread::currentThread()->loopLevel() == 0) {
            QTimer::singleShot(0, &m_app, act);
            return;
        }
        MyMainWindow *window = m_app.mainWindow();
        QVERIFY(window);
        m_maximized = window->isMaximized();
        user(*window);
    };
    QTimer::singleShot(0, &m_app, act);
    const int exitCode = HvHandoffMode(m_app, log, context, report).run();
    m_trace = log.contents();
    // The application object must not keep a window that is gone.
    return m_app.mainWindow() == nullptr ? exitCode : -100;
}

void TestHvHandoffMode::windowOutcome_data()
{
    QTest::addColumn<int>("showDialog");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("OK") << 1 << "ok" << 0 << QString();
    QTest::newRow("OK during a play-back") << 2 << "ok" << 0 << QString();
    QTest::newRow("Cancel") << 1 << "cancel" << 1 << QString();
    QTest::newRow("neither") << 1 << "quit" << 2 << "unknown error from GUI";
}

void TestHvHandoffMode::windowOutcome()
{
    QFETCH(int, showDialog);
    QFETCH(QString, action);
    QFETCH(int, status);
    QFETCH(QString, message);
    HvFilterSettings sent = HvFilterSettings::hostDefaults();
    sent.numbers[20] = 3.5;
    HvTestHost host(smallImage(), std::uint8_t(showDialog), sent);
    QString shownFilter;
    const int exitCode = runHandoff([&](MyMainWindow &window) {
        QVERIFY(window.isVisible());
        shownFilter = window.currentFilterName();
        if (action == "ok")
            window.okClicked();
        else if (action == "cancel")
            window.cancelClicked();
        else
            m_app.quit();
    });
    QCOMPARE(exitCode, 0);
    QCOMPARE(int(host.params()->status()), status);
    QCOMPARE(QString::fromStdString(host.params()->messageText()), message);
    // OK records the filter the window ran into the block; otherwise the block is the host's.
    const HvFilterSettings &back = host.params()->settings;
    if (action == "ok") {
        QVERIFY(!shownFilter.isEmpty());
        QCOMPARE(QString::fromStdString(back.filterNameText()), shownFilter);
        // A play-back with the window selects the block's filter before the user sees it.
        if (showDialog == 2)
            QCOMPARE(shownFilter, QString("Filter - Star Filter"));
        QCOMPARE(back.numbers[20], 3.5);
    } else {
        QVERIFY(std::memcmp(&back, &sent, sizeof sent) == 0);
    }
    QCOMPARE(host.paramSegment().info()->lockWord, 0u);
    QVERIFY(m_trace.contains("HQ-Main(), show window - "));
    QVERIFY(m_trace.contains("HQ-Main(), app.exec() - "));
    QVERIFY(m_trace.contains(QByteArray("HQ-main(), errorCode - ") + (action == "ok" ? "0" : action == "cancel" ? "1" : "-1")));
    QVERIFY(m_trace.contains("HQ-Main() Adjust4 - end - "));
    QVERIFY(QDir(HvTestEnvironment::segmentFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void TestHvHandoffMode::windowOpensAtItsStoredSize()
{
    m_app.setOrganizationName("HalvaneLabs");
    m_app.setApplicationName("halvaneglinteffects");
    for (bool stored : {false, true}) {
        if (stored)
            QSettings().setValue(HvSettings::geometry, QByteArray("saved"));
        HvTestHost host(smallImage(), HvHandoffParams::ShowWindow, HvFilterSettings::hostDefaults());
        QCOMPARE(runHandoff([](MyMainWindow &window) { window.okClicked(); }), 0);
        QCOMPARE(m_maximized, !stored);
    }
}

int main(int argc, char **argv)
{
    HVApp app(argc, argv);
    TestHvHandoffMode test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HvHandoffMode.moc"
