/*
 * Declares the Qt plug-in object that the editor loads through HVEffectInterface to run named
 * image effects. Each effect is a member function taking an HVEffectRun, which bundles one call's
 * images and parameters. The table kEffects pairs an effect name with its member, so a name can be
 * turned into a call on this object. The parameter map, work mask, aperture image and mask file
 * path are members, so they last across calls on the same plug-in object.
 */
#ifndef HVBOKEHEFFECTPLUGIN_H
#define HVBOKEHEFFECTPLUGIN_H

#include <QObject>

#include "HVEffectInterface.h"

class HVEffectRun;

// The effect plug-in delivered with the editor: 28 named effects, each a member that reads its
// parameters from the shared map and calls the image engine library.
class HVBokehEffectPlugin : public QObject, public HVEffectInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HVEffectInterface_iid)
    Q_INTERFACES(HVEffectInterface)

public:
    explicit HVBokehEffectPlugin(QObject *parent = nullptr);
    ~HVBokehEffectPlugin() override;

    QStringList effectNames() override;
    QMap<QString, float> *libParamsMap(QString effectName) override;
    void updateParamValue(QString name, double value) override;
    int applyEffect(QString effectName, HVEffectPluginIO *io) override;
    QString errorString() override;
    void deAlloc(HVPImage *image) override;
    int uiFeedbackImage(HVQtImage *image, HVUIFeedbackImageType kind) override;
    bool hasAdjustableMaskOutput(QString effectName) override;
    void setMaskFilename(QString path) override;

private:
    using Member = int (HVBokehEffectPlugin::*)(HVEffectRun &);
    // Pairs a name with its member. A Member is called on an object, as (this->*run)(effectRun).
    struct Effect {
        const char *name;
        Member run;
    };
    static const Effect kEffects[];

    int doRefocus(HVEffectRun &run);
    int doLensBlur(HVEffectRun &run);
    int doAdjustment(HVEffectRun &run);
    int doVignetteMaskGen(HVEffectRun &run);
    int doAddGrain(HVEffectRun &run);
    int doMotionBlur(HVEffectRun &run);
    int doBlend(HVEffectRun &run);
    int doConstBlend(HVEffectRun &run);
    int doMaskAdjust(HVEffectRun &run);
    int doVignette(HVEffectRun &run);
    int doCustomBlur(HVEffectRun &run);
    int doFishEye(HVEffectRun &run);
    int doGraduatedColor(HVEffectRun &run);
    int doColorTone(HVEffectRun &run);
    int doNaturalMask(HVEffectRun &run);
    int doGeometricDistortion(HVEffectRun &run);
    int doLensBlurDOF(HVEffectRun &run);
    int doDepth2BlurMap(HVEffectRun &run);
    int doPrism(HVEffectRun &run);
    int doCustomMask(HVEffectRun &run);
    int doDOFBlurCustomApMask(HVEffectRun &run);
    int doDiffusion(HVEffectRun &run);
    int doAdaptiveExposure(HVEffectRun &run);
    int doHLSAdjust(HVEffectRun &run);
    int doStarFilter(HVEffectRun &run);
    int doReflector(HVEffectRun &run);
    int doTemperature(HVEffectRun &run);
    int doArOp(HVEffectRun &run);

    // Steps that several effects share.
    int apertureFromParams(HVEffectRun &run);
    // Unlike the do* members, which take only the run, this takes its output image explicitly.
    int naturalMaskInto(HVEffectRun &run, HVPImage *output);
    int lensBlurDOF(HVEffectRun &run);

    // These images are members rather than locals, so they outlive a single effect call.
    HVPImage workMask;
    HVPImage apertureImage;
    // Has the same type as the map that libParamsMap hands out a pointer to, and as the map
    // HVEffectRun reads by const reference.
    QMap<QString, float> paramMap;
    QString maskFilename;
};

#endif
