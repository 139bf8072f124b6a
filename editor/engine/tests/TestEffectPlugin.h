#ifndef TESTEFFECTPLUGIN_H
#define TESTEFFECTPLUGIN_H

#include <QObject>
#include <QStringList>

#include "HVEffectInterface.h"

// A small effect plug-in for the engine's tests. It announces "copy", "slow", "fail" and
// "starfilter" (with the real plug-in's keys for it, so filter scripts can be checked) and
// writes what it was asked into its dynamic property "log", so a test sees every call.
//   copy: output = first input with `gain` added to every sample of plane 0
//   slow: like copy, after reporting progress `steps` times (14 when told to stop)
//   fail: returns 6
//   starfilter: logs every parameter value, then copies
class TestEffectPlugin : public QObject, public HVEffectInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HVEffectInterface_iid)
    Q_INTERFACES(HVEffectInterface)

public:
    QStringList effectNames() override;
    QMap<QString, float> *libParamsMap(QString effectName) override;
    void updateParamValue(QString, double) override {}
    int applyEffect(QString effectName, HVEffectPluginIO *io) override;
    QString errorString() override { return QString(); }
    void deAlloc(HVPImage *image) override;
    int uiFeedbackImage(HVQtImage *, HVUIFeedbackImageType) override { return 1; }
    bool hasAdjustableMaskOutput(QString) override { return false; }
    void setMaskFilename(QString path) override;

private:
    void log(const QString &line);
    static void copyWithGain(const HVPImage *in, HVPImage *out, int gain);

    QMap<QString, float> m_params;
};

#endif
