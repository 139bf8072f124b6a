/*
 * Drives one hand-off run. It opens the parameter segment, takes the segment lock, maps and checks
 * the image planes and loads the colour profile. It then runs the main window on the planes and
 * writes the outcome back before releasing the lock. Every exit after the lock closes the window
 * first, then records any error in the parameter segment, then detaches the profile and closes the
 * segments, since the window and the profile point into that shared memory.
 */
#include "HvHandoffMode.h"

#include <QDateTime>

#include <exception>

#include "CHVIPCError.h"
#include "HVApp.h"
#include "HvErrorReport.h"
#include "HvImProc.h"
#include "HvSettings.h"
#include "HvTraceLog.h"
#include "MyMainWindow.h"

namespace {

const char kVerifyFailed[] = "IPC memory verify fail";

} // namespace

HvHandoffMode::HvHandoffMode(HVApp &app, HvTraceLog &log, HvImProc &context, HvErrorReport &report)
    : m_app(app), m_log(log), m_context(context), m_report(report)
{
}

HvHandoffMode::~HvHandoffMode()
{
    closeWindow();
}

int HvHandoffMode::run()
{
    m_log.trace("HQ-Main(), get param from IPC", "begin");
    try {
        // An int thrown here means the parameter segment could not be opened.
        m_session.openParams();
    } catch (int) {
        // Started by hand rather than by the host plug-in: say how to open a file instead.
        m_report.show(CHVIPC_SHM_OPEN_NOT_READY, tr("No Image From The Host"),
                      tr("The editor was started without an image, and no host plug-in has handed one "
                         "over. To edit an image file, name it when starting the editor, for example: "
                         "hvglinteffects_x64 photo.jpg"));
        return -1;
    }
    // The host never holds this lock while the editor starts; a lock that stays taken belongs to
    // another editor on the same image, or to one that died holding it.
    const int locked = m_session.waitForLock();
    // A non-zero result doubles as the error code shown in the report.
    if (locked != 0) {
        m_report.show(locked, tr("IPC Memory In Use"),
                      tr("Another program keeps the image handed over by the host locked."));
        return -1;
    }
    return runWithLock();
}

int HvHandoffMode::runWithLock()
{
    HvHandoffParams *params = m_session.params();
    try {
        m_log.trace("HQ-Main(), get param from IPC - end", params);
        m_log.trace("HQ-Main(), get image from IPC", "begin");
        m_session.openPlanes();
        if (!planesVerified()) {
            m_report.show(2005, QStringLiteral("IPC Memory Verify Failed"), QString());
            // The error text is written while the segments are still open; closeSegments closes
            // them.
            m_session.finishError(kVerifyFailed);
            closeSegments();
            return -1;
        }

        m_log.trace("HQ-Main(), get color profile from IPC", "begin");
        m_session.openProfile();
        m_log.trace("HQ-Main(), get color profile from IPC - end", m_session.profileBytes());
        m_context.setSourceProfile(m_session.profileBytes(), m_session.profileLength());

        const int imageTypeCode = params->imageTypeCode();
        if (imageTypeCode == 0) {
            m_session.finishError("Unsupported image type");
            // The report's detail shows the parameter block's sample size code.
            m_report.show(2006, QStringLiteral("Unsupported image type"), QString::number(params->sampleSizeCode));
            closeSegments();
            return -1;
        }
        // The lock is released only on this path, after the outcome is written.
        writeOutcome(runWindow(imageTypeCode));
        m_session.releaseLock();
    } catch (const char *text) {
        closeWindow();
        m_session.finishError(text ? text : "");
        closeSegments();
        return -1;
    } catch (const std::exception &failure) {
        closeWindow();
        m_session.finishError(failure.what());
        closeSegments();
        return -1;
    } catch (...) {
        closeWindow();
        m_report.show(2007, QStringLiteral("Unknown Exception from GUI"), QString());
        m_session.finishError("unknown throw from GUI");
        closeSegments();
        return -1;
    }

    m_log.trace("HQ-Main() Adjust4 - end", QDateTime::currentDateTime());
    closeSegments();
    return 0;
}

bool HvHandoffMode::planesVerified()
{
    const HvHandoffSession::GuardCheck check = m_session.verifyPlanes();
    if (check == HvHandoffSession::GuardsIntact)
        return true;
    // Plane 0 is traced for every failure; planes 1 and 2 only when the damage was not confined to
    // the grey plane.
    m_log.trace("HQ-Main(), memVerify(), p0_p", m_session.plane(0));
    if (check != HvHandoffSession::GreyPlaneDamaged) {
        m_log.trace("HQ-Main(), memVerify(), p1_p", m_session.plane(1));
        m_log.trace("HQ-Main(), memVerify(), p2_p", m_session.plane(2));
    }
    return false;
}

int HvHandoffMode::runWindow(int imageTypeCode)
{
    const HvHandoffParams *params = m_session.params();
    // Settings and the dialog flag are copied before the window exists; the window gets a pointer
    // to this local copy, and results return through filterSettings in writeOutcome.
    const HvFilterSettings settings = params->settings;
    const int showDialog = params->showDialog;
    m_window = std::make_unique<MyMainWindow>(
        static_cast<uint8_t *>(m_session.plane(0)), static_cast<uint8_t *>(m_session.plane(1)),
        static_cast<uint8_t *>(m_session.plane(2)), params->rowBytes, params->width, params->height,
        imageTypeCode, &settings);
    if (showDialog != 0) {
        m_log.trace("HQ-Main(), show window", "begin");
        if (HvSettings::hasGeometry())
            m_window->show();
        else
            m_window->showMaximized();
        m_window->raise();
        m_log.trace("HQ-Main(), show window", "end");
    }
    // Registered before any event loop runs, so HVApp can route Space to this window.
    m_app.setMainWindow(m_window.get());
    // With showDialog 0 nothing is shown and okClicked is called directly instead of running the
    // event loop; if pre-processing fails, neither happens and the window's error code is
    // returned.
    if (m_window->doPreProcessing(showDialog)) {
        if (showDialog != 0) {
            m_log.trace("HQ-Main(), app.exec()", "begin");
            m_app.exec();
            m_log.trace("HQ-Main(), app.exec()", "end");
        } else {
            m_window->okClicked();
        }
    }
    return m_window->errorCode();
}

void HvHandoffMode::writeOutcome(int errorCode)
{
    m_log.trace("HQ-main(), errorCode", QVariant(errorCode));
    // 0 means accepted and 1 cancelled; any other code becomes a generic error in the segment.
    if (errorCode == 0)
        m_session.finishOk(m_window->filterSettings());
    else if (errorCode == 1)
        m_session.finishCancelled();
    else
        m_session.finishError("unknown error from GUI");
}

void HvHandoffMode::closeSegments()
{
    closeWindow();
    // The profile bytes live in a segment about to go.
    m_context.setSourceProfile(nullptr, 0);
    m_session.close();
}

void HvHandoffMode::closeWindow()
{
    // The application must not reach the window once it is gone.
    m_app.setMainWindow(nullptr);
    m_window.reset();
}
