#ifndef HVFILTERLOADER_H
#define HVFILTERLOADER_H

#include <QFileInfo>
#include <QMap>
#include <QObject>
#include <QString>

class HVFiltersAndEffectsModule;

// Finds the filter scripts of the filters folder (sub-folders too) and maps each filter's name
// to its file.
class HVFilterLoader : public QObject
{
    Q_OBJECT

public:
    explicit HVFilterLoader(HVFiltersAndEffectsModule *module);

    void loadFilters();
    QMap<QString, QFileInfo> filters() const { return m_filters; }
    // Undoes the byte scrambling of stored scripts; the text holds one character per file byte.
    static QString unscrambleScript(const QString &text);

private:
    HVFiltersAndEffectsModule *m_module;
    QMap<QString, QFileInfo> m_filters;
};

#endif
