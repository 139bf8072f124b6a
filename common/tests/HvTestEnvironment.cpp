/*
 * Gives each test a private temporary folder and an environment that points at it. The constructor
 * sets TMP and USERNAME and clears HVTRACE. enableFileTrace later moves HOME and XDG_CONFIG_HOME
 * into the folder and sets HVTRACE. Every change goes through set or unset, which first record the
 * variable's earlier state so the destructor can put it back.
 */
#include "HvTestEnvironment.h"

#include "HvSharedFolder.h"

#include <QDir>

HvTestEnvironment::HvTestEnvironment()
{
    set("TMP", m_dir.path().toLocal8Bit());
    set("USERNAME", "hvtester");
    unset("HVTRACE");
}

HvTestEnvironment::~HvTestEnvironment()
{
    // Restoring newest-first means a variable changed twice (HVTRACE, unset here and set again by
    // enableFileTrace) ends at the value it had before its first change.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->wasSet)
            qputenv(it->name.constData(), it->value);
        else
            qunsetenv(it->name.constData());
    }
}

QString HvTestEnvironment::baseFolder()
{
    return QString::fromStdString(HvSharedFolder::baseFolder());
}

QString HvTestEnvironment::segmentFolder()
{
    return QString::fromStdString(HvSharedFolder::segmentFolder());
}

QString HvTestEnvironment::enableFileTrace()
{
    const QString home = m_dir.path() + "/home";
    QDir().mkpath(home + "/Documents");
    set("HOME", home.toLocal8Bit());
    set("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
    set("HVTRACE", "1");
    return home + "/Documents/hvtrace.txt";
}

void HvTestEnvironment::remember(const char *name)
{
    m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
}

void HvTestEnvironment::set(const char *name, const QByteArray &value)
{
    remember(name);
    qputenv(name, value);
}

void HvTestEnvironment::unset(const char *name)
{
    remember(name);
    qunsetenv(name);
}
