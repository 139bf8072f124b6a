/*
 * Finds the installation's folders from two registry keys under the local machine root: the
 * install path gives the Masks and Filters subfolders, and the program's registered path gives the
 * plug-in folder. Each unreadable key leaves its folders empty and adds one message per folder to
 * missing.
 */
#include "HvInstallFolders.h"

#include <QDir>
#include <QFileInfo>

#include "Registry.h"

namespace {

const char kInstallPathKey[] = "SOFTWARE\\Wow6432Node\\Halvane Labs\\Halvane Glint Effects\\InstallPath";
const char kAppPathKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\hvglinteffects_x64.exe";

// The key's default value with forward slashes; empty when the key or value cannot be read.
QString defaultValue(const char *key)
{
    CRegistry registry;
    if (!registry.Open(key, HvRegRoot::LocalMachine, HV_KEY_QUERY_VALUE))
        return QString();
    // The empty value name selects the key's default value; backslashes become forward slashes for
    // Qt paths.
    return QString::fromStdString(registry[""].Text()).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

HvInstallFolders HvInstallFolders::fromRegistry()
{
    HvInstallFolders folders;
    const QString install = defaultValue(kInstallPathKey);
    if (install.isEmpty()) {
        folders.missing << QStringLiteral("Cannot find masks folder !") << QStringLiteral("Cannot find filters folder !");
    } else {
        folders.masks = QDir(install).filePath(QStringLiteral("Masks"));
        folders.filters = QDir(install).filePath(QStringLiteral("Filters"));
    }
    const QString program = defaultValue(kAppPathKey);
    if (program.isEmpty())
        folders.missing << QStringLiteral("Cannot find QPlugins folder !");
    else
        folders.plugins = QFileInfo(program).absolutePath();
    return folders;
}
