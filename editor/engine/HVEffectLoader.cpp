#include "HVEffectLoader.h"

#include <QDir>
#include <QPluginLoader>

#include "HVEffectInterface.h"
#include "HVFiltersAndEffectsModule.h"

HVEffectLoader::HVEffectLoader(HVFiltersAndEffectsModule *module) : QObject(module), m_module(module) {}

void HVEffectLoader::loadEffects()
{
    // An unknown folder is no folder: QDir would take an empty path as the working directory.
    if (m_module->pluginsFolder().isEmpty())
        return;
    const QDir dir(m_module->pluginsFolder());
    for (const QString &name : dir.entryList(QDir::Files, QDir::NoSort)) {
        if (!name.contains(QLatin1String("plugin"), Qt::CaseInsensitive))
            continue;
        QPluginLoader loader(dir.absoluteFilePath(name));
        QObject *instance = loader.instance();
        auto *plugin = instance ? static_cast<HVEffectInterface *>(instance->qt_metacast(HVEffectInterface_iid))
                                : nullptr;
        if (!plugin)
            continue; // not one of ours: skipped without a word
        for (const QString &effect : plugin->effectNames())
            m_effects.insert(effect, plugin);
        // The loader goes; the library stays loaded.
    }
}
