/*
 * Declares the Qt plug-in contract for image effects. A host asks a plug-in for its effect names,
 * edits the parameter map the plug-in returns, then passes input images, masks and progress
 * through one I/O record. Results come back as int status codes.
 */
#ifndef HVEFFECTINTERFACE_H
#define HVEFFECTINTERFACE_H

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtPlugin>

#include "HVPImage.h"

struct HVEffectInputs {
    QVector<HVPImage *> images;
    QVector<HVPImage *> masks;
    HVEngineProgress progress;
};

// Both members are pointers: the plug-in reads the inputs and writes into the output vector given
// by the caller.
struct HVEffectPluginIO {
    HVEffectInputs *inputs;
    QVector<HVPImage *> *outputs;
};

// Status codes of effect plug-ins and the filter engine.
enum HVStatus {
    HV_STATUS_NOT_FOUND = 0,
    HV_STATUS_SUCCESS = 1,
    HV_STATUS_LIBRARY_NOT_LOADED = 4,
    HV_STATUS_FUNCTION_MISSING = 5,
    HV_STATUS_ENGINE_FAILURE = 6,
    HV_STATUS_STOPPED = 14
};

class HVEffectInterface
{
public:
    virtual ~HVEffectInterface() {}
    virtual QStringList effectNames() = 0;
    virtual QMap<QString, float> *libParamsMap(QString effectName) = 0;
    virtual void updateParamValue(QString name, double value) = 0;
    virtual int applyEffect(QString effectName, HVEffectPluginIO *io) = 0;
    virtual QString errorString() = 0;
    virtual void deAlloc(HVPImage *image) = 0;
    virtual int uiFeedbackImage(HVQtImage *image, HVUIFeedbackImageType kind) = 0;
    virtual bool hasAdjustableMaskOutput(QString effectName) = 0;
    virtual void setMaskFilename(QString path) = 0;
};

#define HVEffectInterface_iid "com.halvanelabs.common.HVEffectInterface/1.0"
Q_DECLARE_INTERFACE(HVEffectInterface, HVEffectInterface_iid)

#endif
