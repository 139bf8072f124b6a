/*
 * Wraps one effect of a plug-in. The constructor loads and checks the plug-in and fetches the
 * effect's parameter map. set edits that map in place through the pointer the plug-in returned,
 * and apply, errorText and release pass straight through to the plug-in.
 */
#include "HvfxEffect.h"

#include <QPluginLoader>
#include <QStringList>

#include "HvfxError.h"

HvfxEffect::HvfxEffect(const QString &pluginPath, const QString &effect)
    : m_effect(effect)
{
    // The loader is local; the instance it returns is used through m_plugin after the loader
    // object is gone.
    QPluginLoader loader(pluginPath);
    QObject *instance = loader.instance();
    if (!instance)
        throw HvfxError("Cannot load the effect plug-in: " + loader.errorString().toStdString());
    // qt_metacast with the interface identifier yields null for an object that does not implement
    // it, which gives the second error.
    m_plugin = static_cast<HVEffectInterface *>(instance->qt_metacast(HVEffectInterface_iid));
    if (!m_plugin)
        throw HvfxError(pluginPath.toStdString() + " is not an effect plug-in.");
    m_parameters = m_plugin->libParamsMap(effect);
    // Every effect of the plug-in has parameters, so nothing loaded means no such effect.
    if (!m_parameters || m_parameters->isEmpty())
        throw HvfxError("Unknown effect \"" + effect.toStdString() + "\".", HvfxError::Usage);
}

void HvfxEffect::set(const QString &key, float value)
{
    // An unknown key is refused with the effect's keys listed in QMap order, which is sorted.
    if (!m_parameters->contains(key)) {
        const QStringList keys = m_parameters->keys();
        throw HvfxError(QStringLiteral("The effect \"%1\" has no parameter \"%2\". Its parameters: %3.")
                            .arg(m_effect, key, keys.join(QStringLiteral(", ")))
                            .toStdString(),
                        HvfxError::Usage);
    }
    // Replaces the default already in the map.
    m_parameters->insert(key, value);
}

void HvfxEffect::setMaskFilename(const QString &path)
{
    m_plugin->setMaskFilename(path);
}

int HvfxEffect::apply(HVEffectPluginIO *io)
{
    return m_plugin->applyEffect(m_effect, io);
}

QString HvfxEffect::errorText()
{
    return m_plugin->errorString();
}

void HvfxEffect::release(HVPImage *record)
{
    m_plugin->deAlloc(record);
}
