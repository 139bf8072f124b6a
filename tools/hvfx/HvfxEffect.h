#ifndef HVFXEFFECT_H
#define HVFXEFFECT_H

#include <QMap>
#include <QString>

#include "HVEffectInterface.h"

// One effect of the effect plug-in, reached as the editor reaches it: the plug-in loaded with
// QPluginLoader and cast by the interface identifier, the effect's defaults loaded into the
// parameter map, values written over them, then applyEffect.
class HvfxEffect
{
public:
    // Throws HvfxError when the plug-in cannot be loaded or does not know `effect`.
    HvfxEffect(const QString &pluginPath, const QString &effect);

    // Throws HvfxError, naming the effect's keys, for a key the effect does not have.
    void set(const QString &key, float value);
    void setMaskFilename(const QString &path);

    // The plug-in's status; on a failure the text is in errorText().
    int apply(HVEffectPluginIO *io);
    QString errorText();
    void release(HVPImage *record);

private:
    HVEffectInterface *m_plugin = nullptr;
    QMap<QString, float> *m_parameters = nullptr;
    QString m_effect;
};

#endif
