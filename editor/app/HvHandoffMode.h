#ifndef HVHANDOFFMODE_H
#define HVHANDOFFMODE_H

#include <QCoreApplication>

#include <memory>

#include "HvHandoffSession.h"

class HVApp;
class HvErrorReport;
class HvImProc;
class HvTraceLog;
class MyMainWindow;

// The editor as the host plug-in starts it (no arguments): the image comes from the hand-off
// segments, the main window works on their planes in place, and the outcome (status, message,
// settings block) goes back into the parameter segment before the editor lets go of its lock.
class HvHandoffMode
{
    Q_DECLARE_TR_FUNCTIONS(HvHandoffMode)

public:
    HvHandoffMode(HVApp &app, HvTraceLog &log, HvImProc &context, HvErrorReport &report);
    ~HvHandoffMode();

    // The process exit code: 0 after a run that wrote its outcome, -1 after a reported failure.
    int run();

private:
    int runWithLock();
    bool planesVerified();
    int runWindow(int imageTypeCode);
    void writeOutcome(int errorCode);
    void closeWindow();
    void closeSegments();

    HVApp &m_app;
    HvTraceLog &m_log;
    HvImProc &m_context;
    HvErrorReport &m_report;
    HvHandoffSession m_session;
    // Declared after the session: the window works on the session's planes and goes first.
    std::unique_ptr<MyMainWindow> m_window;
};

#endif
