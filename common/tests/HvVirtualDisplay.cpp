/*
 * Runs a private Xvfb server and drives it through the xdotool and import command-line tools.
 * start launches the server and reads its display number. Every later query runs one tool process
 * with DISPLAY set to that name, so start must have returned an empty string first. Each tool run
 * and each polling loop ends at a time limit, and the destructor stops the server.
 */
#include "HvVirtualDisplay.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

namespace {

// Limit for one tool run, and for waiting on Xvfb's display number.
const int kToolMilliseconds = 10000;

} // namespace

HvVirtualDisplay::HvVirtualDisplay() = default;

HvVirtualDisplay::~HvVirtualDisplay()
{
    // Asks the server to end first and kills it only if it is still running after five seconds.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
}

QString HvVirtualDisplay::start()
{
    const struct {
        const char *program;
        const char *package;
    } tools[] = {{"Xvfb", "xvfb"}, {"xdotool", "xdotool"}, {"import", "imagemagick"}};
    // Checks all three tools before anything starts, so a missing one is reported by name and not
    // as a later failed run.
    for (const auto &tool : tools)
        if (QStandardPaths::findExecutable(tool.program).isEmpty())
            return QStringLiteral("%1 is missing: install the Debian package %2 (scripts/deps.sh does)")
                .arg(tool.program, tool.package);

    // The server picks a free display itself and writes its number to the descriptor.
    m_server.setProgram(QStringLiteral("Xvfb"));
    // -displayfd 1 makes Xvfb write its chosen display number to standard output, which is read
    // below. -nolisten tcp keeps it to local connections.
    m_server.setArguments({"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start();
    if (!m_server.waitForStarted())
        return QStringLiteral("Xvfb did not start: ") + m_server.errorString();
    QElapsedTimer timer;
    timer.start();
    // Polls in 100 ms steps for a whole line, stopping early if the server exits or the limit
    // passes.
    while (!m_server.canReadLine() && m_server.state() == QProcess::Running && timer.elapsed() < kToolMilliseconds)
        m_server.waitForReadyRead(100);
    const QByteArray number = m_server.readLine().trimmed();
    if (number.isEmpty())
        return QStringLiteral("Xvfb gave no display number: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
    // A number such as 99 becomes the display name ":99".
    m_name = QStringLiteral(":") + QString::fromLatin1(number);
    return QString();
}

QByteArray HvVirtualDisplay::run(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess tool;
    // The tool inherits this process's environment with only DISPLAY replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    // A hung tool is killed at the limit. Its output so far is still returned, but ok is false.
    const bool finished = tool.waitForFinished(kToolMilliseconds);
    if (!finished) {
        tool.kill();
        tool.waitForFinished();
    }
    if (ok)
        *ok = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return tool.readAllStandardOutput();
}

quint64 HvVirtualDisplay::waitForWindow(const QString &title, int milliseconds)
{
    // Anchoring the escaped title makes xdotool's regular-expression search match only that exact
    // name, not a title that merely contains it.
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    QElapsedTimer timer;
    timer.start();
    do {
        const QByteArray found = run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", pattern});
        const QList<QByteArray> windows = found.split('\n');
        // xdotool prints one window id per line. The first is taken, and empty output means no
        // window yet.
        if (!windows.first().trimmed().isEmpty())
            return windows.first().trimmed().toULongLong();
        QThread::msleep(50);
    } while (timer.elapsed() < milliseconds);
    return 0;
}

QRect HvVirtualDisplay::geometry(quint64 window)
{
    bool ok = false;
    const QByteArray shell =
        run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", QString::number(window)}, &ok);
    if (!ok)
        return QRect();
    QRect rect;
    // Reads KEY=value lines from the --shell output. Keys other than the four handled are ignored.
    for (const QByteArray &line : shell.split('\n')) {
        const int equals = line.indexOf('=');
        const QByteArray key = line.left(equals);
        const int value = line.mid(equals + 1).toInt();
        if (key == "X")
            rect.moveLeft(value);
        else if (key == "Y")
            rect.moveTop(value);
        else if (key == "WIDTH")
            rect.setWidth(value);
        else if (key == "HEIGHT")
            rect.setHeight(value);
    }
    return rect;
}

QByteArray HvVirtualDisplay::pixels(quint64 window)
{
    bool ok = false;
    const QByteArray bytes =
        run(QStringLiteral("import"), {"-window", QString::number(window), "-depth", "8", "rgb:-"}, &ok);
    return ok ? bytes : QByteArray();
}

bool HvVirtualDisplay::waitUntilSettled(quint64 window, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // Compares captures taken 150 ms apart. An empty capture never counts as settled, so an
    // unreadable window runs this to the time limit.
    QByteArray last = pixels(window);
    while (timer.elapsed() < milliseconds) {
        QThread::msleep(150);
        const QByteArray now = pixels(window);
        if (!now.isEmpty() && now == last)
            return true;
        last = now;
    }
    return false;
}

bool HvVirtualDisplay::click(quint64 window, int x, int y)
{
    bool ok = false;
    // --sync waits until the pointer has arrived. The coordinates are relative to the window.
    run(QStringLiteral("xdotool"),
        {"mousemove", "--sync", "--window", QString::number(window), QString::number(x), QString::number(y), "click",
         "1"},
        &ok);
    return ok;
}
