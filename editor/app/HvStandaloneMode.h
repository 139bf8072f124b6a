#ifndef HVSTANDALONEMODE_H
#define HVSTANDALONEMODE_H

#include <QCoreApplication>
#include <QString>

class HVApp;
class HvErrorReport;
class HvImProc;
class HvTraceLog;

// The editor on an image file named on the command line: load it through the image library
// hvImageIO, let the main window work on its planes and, after OK, save the result over it.
class HvStandaloneMode
{
    Q_DECLARE_TR_FUNCTIONS(HvStandaloneMode)

public:
    // `libraryFolder` is searched for hvImageIO first, then the system's library path.
    HvStandaloneMode(HVApp &app, HvTraceLog &log, HvImProc &context, HvErrorReport &report,
                     const QString &libraryFolder);

    // The process exit code: 0 after a normal run (OK or Cancel), -1 after a reported failure.
    int run(int argc, char **argv);

    // The image named on the command line: the only argument, or else the second.
    static const char *imagePath(int argc, char **argv);

private:
    HVApp &m_app;
    HvTraceLog &m_log;
    HvImProc &m_context;
    HvErrorReport &m_report;
    QString m_libraryFolder;
};

#endif
