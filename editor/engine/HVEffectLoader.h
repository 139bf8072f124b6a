#ifndef HVEFFECTLOADER_H
#define HVEFFECTLOADER_H

#include <QMap>
#include <QObject>
#include <QString>

class HVEffectInterface;
class HVFiltersAndEffectsModule;

// Loads the effect plug-ins of the plug-ins folder once and maps effect names to them. The
// libraries stay loaded for the life of the process.
class HVEffectLoader : public QObject
{
    Q_OBJECT

public:
    explicit HVEffectLoader(HVFiltersAndEffectsModule *module);

    void loadEffects();
    HVEffectInterface *effect(const QString &name) const { return m_effects.value(name.toLower()); }
    QMap<QString, HVEffectInterface *> effects() const { return m_effects; }

private:
    HVFiltersAndEffectsModule *m_module;
    QMap<QString, HVEffectInterface *> m_effects;
};

#endif
