#ifndef HVVIRTUALDISPLAY_H
#define HVVIRTUALDISPLAY_H

#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

// A virtual X server of the test's own, and the user's hands on it: finding a window by its
// title, looking at what it shows, and clicking into it. Every wait is bounded.
class HvVirtualDisplay
{
public:
    HvVirtualDisplay();
    ~HvVirtualDisplay();

    // Empty when the server runs; else why not (a missing X tool names its Debian package).
    QString start();
    // ":N", for the DISPLAY of the programs under test.
    QString name() const { return m_name; }

    // The visible top-level window with exactly this title, or 0 when none came within the time.
    quint64 waitForWindow(const QString &title, int milliseconds);
    // The window's place and size on the screen; empty when it cannot be asked.
    QRect geometry(quint64 window);
    // The window's pixels, raw; empty when they cannot be read.
    QByteArray pixels(quint64 window);
    // Waits until two looks a moment apart show the same pixels; false when they kept changing.
    bool waitUntilSettled(quint64 window, int milliseconds);
    // A left click at (x, y) inside the window, as a pointer does it.
    bool click(quint64 window, int x, int y);

private:
    QByteArray run(const QString &program, const QStringList &arguments, bool *ok = nullptr);

    QProcess m_server;
    QString m_name;
};

#endif // HVVIRTUALDISPLAY_H
