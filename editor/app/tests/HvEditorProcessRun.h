#ifndef HVEDITORPROCESSRUN_H
#define HVEDITORPROCESSRUN_H

#include <QString>
#include <QStringList>

// Runs an editor program as a user would, with boxes answered automatically (HV_DIALOGS=auto)
// and a fresh home, so no stored setting of the machine plays in.
struct HvEditorProcessRun {
    bool finished = false;
    int exitCode = -1;
    QString errors;

    static HvEditorProcessRun run(const QString &program, const QStringList &arguments);
};

#endif
