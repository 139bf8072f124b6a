/*
 * Walks the filters folder and its sub-folders, evaluates each .js file through the module, and
 * records the filter name the script set on HV against that file; also holds the byte-wise
 * unscrambling of script text.
 */
#include "HVFilterLoader.h"

#include <QDirIterator>

#include "HVEffect.h"
#include "HVFiltersAndEffectsModule.h"
#include "HvScriptKey.h"

HVFilterLoader::HVFilterLoader(HVFiltersAndEffectsModule *module) : QObject(module), m_module(module) {}

void HVFilterLoader::loadFilters()
{
    if (m_module->filtersFolder().isEmpty())
        return;
    QDirIterator it(m_module->filtersFolder(), QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo file = it.fileInfo();
        // The suffix test is case-sensitive, so a file ending in .JS is skipped.
        if (file.fileName().isEmpty() || !file.isFile() || file.suffix() != QLatin1String("js"))
            continue;
        // A script that names no filter must not be listed under the name the previous one set.
        m_module->api()->clearFilterName();
        // The script is evaluated but its setupFilter() is not called, so the name must come from
        // top-level code; a later script with the same name replaces the earlier entry.
        m_module->loadScript(file);
        const QString name = m_module->currentFilterName();
        if (!name.isEmpty())
            m_filters.insert(name, file);
    }
}

QString HVFilterLoader::unscrambleScript(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // toLatin1 gives back the file byte unchanged because loadScript built the text with
    // fromLatin1, so the output has exactly one character per input character.
    for (const QChar c : text)
        out.append(QChar(hvScrambleByte(static_cast<unsigned char>(c.toLatin1()))));
    return out;
}
