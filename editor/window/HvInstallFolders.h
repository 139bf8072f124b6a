#ifndef HVINSTALLFOLDERS_H
#define HVINSTALLFOLDERS_H

#include <QString>
#include <QStringList>

// Where the installation keeps its filters, masks and effect plug-ins, as the registry says.
// A folder whose key cannot be read stays empty and adds its message to `missing`.
struct HvInstallFolders
{
    QString filters;
    QString masks;
    QString plugins;
    QStringList missing;

    static HvInstallFolders fromRegistry();
};

#endif
