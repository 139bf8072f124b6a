/*
 * Starts the program with home, config and temporary folders all set to a throw-away QTemporaryDir
 * and with LD_LIBRARY_PATH removed, so the libraries must be found without it. It waits up to 60
 * seconds and records the exit code and standard error.
 */
#include "HvEditorProcessRun.h"

#include <QProcess>
#include <QTemporaryDir>

HvEditorProcessRun HvEditorProcessRun::run(const QString &program, const QStringList &arguments)
{
    QTemporaryDir home;
    QProcess editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HV_DIALOGS"), QStringLiteral("auto"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    environment.insert(QStringLiteral("TMP"), home.path()); // where a host would leave its segments
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    editor.setProcessEnvironment(environment);
    editor.start(program, arguments);
    HvEditorProcessRun result;
    // finished is false on a timeout or a crash; exitCode is read either way.
    result.finished = editor.waitForFinished(60000) && editor.exitStatus() == QProcess::NormalExit;
    result.exitCode = editor.exitCode();
    result.errors = QString::fromLocal8Bit(editor.readAllStandardError());
    return result;
}
