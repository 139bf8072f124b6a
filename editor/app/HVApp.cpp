/*
 * Sees every event before its receiver does. While a main window is registered, Space presses and
 * releases go to the window's temporary pan, and tooltips are swallowed when the settings turn
 * them off.
 */
#include "HVApp.h"

#include <QKeyEvent>

#include "HvSettings.h"
#include "MyMainWindow.h"

HVApp::HVApp(int &argc, char **argv) : QApplication(argc, argv) {}

bool HVApp::notify(QObject *receiver, QEvent *event)
{
    if (m_mainWindow) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space && m_mainWindow->temporaryPan(true))
                return true;
            break;
        case QEvent::KeyRelease:
            // A release is swallowed only if interaction is still active after panning stops;
            // otherwise the focused widget gets it too.
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space && m_mainWindow->imageInteractionActive()) {
                m_mainWindow->temporaryPan(false);
                if (m_mainWindow->imageInteractionActive())
                    return true;
            }
            break;
        case QEvent::ToolTip:
            if (!HvSettings::tooltipsOn())
                return true;
            break;
        default:
            break;
        }
    }
    return QApplication::notify(receiver, event);
}
