/*
 * Builds the pair of colour profiles a display conversion needs. screenIndex finds which screen
 * holds the window, and read asks m_display for that screen's profile bytes. read then stores the
 * bytes in the processing context and returns a record that points into that context.
 */
#include "HvConversionProfiles.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "HvImProc.h"

int HvConversionProfiles::screenIndex(const QWidget *window)
{
    // Only the xcb platform looks up a screen index; -1 makes read leave the monitor profile
    // empty.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return -1;
    const QScreen *screen = window ? window->screen() : QGuiApplication::primaryScreen();
    // indexOf gives -1 for a screen missing from the list, and qMax turns that into screen 0.
    return qMax(0, QGuiApplication::screens().indexOf(const_cast<QScreen *>(screen)));
}

HVColorProfiles HvConversionProfiles::read(HvImProc &context, const QWidget *window)
{
    const int screen = screenIndex(window);
    const std::vector<uint8_t> monitor = screen < 0 ? std::vector<uint8_t>() : m_display.read(screen);
    // The returned record points into context.monitorProfile, so the bytes must be stored there
    // before the record is built.
    context.monitorProfile = QByteArray(reinterpret_cast<const char *>(monitor.data()), int(monitor.size()));
    return HVColorProfiles{context.sourceProfile, context.sourceProfileLength,
                           reinterpret_cast<const uint8_t *>(context.monitorProfile.constData()),
                           context.monitorProfile.size()};
}
