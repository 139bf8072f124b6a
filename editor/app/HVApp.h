#ifndef HVAPP_H
#define HVAPP_H

#include <QApplication>

class MyMainWindow;

// The application object: routes the Space key to the main window from whichever widget has
// the focus, and drops tooltips everywhere when the user switched them off.
class HVApp : public QApplication
{
    Q_OBJECT

public:
    HVApp(int &argc, char **argv);

    // Not owned; null until start-up registers the window.
    void setMainWindow(MyMainWindow *window) { m_mainWindow = window; }
    MyMainWindow *mainWindow() const { return m_mainWindow; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    MyMainWindow *m_mainWindow = nullptr;
};

#endif
