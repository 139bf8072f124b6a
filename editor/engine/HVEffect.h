#ifndef HVEFFECT_H
#define HVEFFECT_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QScriptable>
#include <QStringList>
#include <QVector>

#include "FilterInfo.h"
#include "HVPImage.h"
#include "HvParameterStore.h"

class HVEffectInterface;
class HVFiltersAndEffectsModule;

// The object filter scripts see as `HV`: descriptive properties, parameter declarations and
// values (set-up half), and the chain of effect steps (processing half). Every failure becomes
// the status; once it is not 1, guarded calls do nothing until the next filter is set up.
class HVEffect : public QObject, protected QScriptable
{
    Q_OBJECT
    Q_PROPERTY(QString filtername MEMBER m_filterName)
    Q_PROPERTY(QString provider MEMBER m_provider)
    Q_PROPERTY(QString about MEMBER m_about)
    Q_PROPERTY(int formatsupport MEMBER m_formatSupport)
    Q_PROPERTY(QStringList effectsused MEMBER m_effectsUsed)
    Q_PROPERTY(QStringList genres MEMBER m_genres)
    Q_PROPERTY(bool allowtuning MEMBER m_allowTuning)
    Q_PROPERTY(QString url MEMBER m_url)
    Q_PROPERTY(QString email MEMBER m_email)
    Q_PROPERTY(bool needsInputMask MEMBER m_needsInputMask)
    Q_PROPERTY(int zoomsupport MEMBER m_zoomSupport)

public:
    explicit HVEffect(HVFiltersAndEffectsModule *module);
    ~HVEffect() override;

    // Before a new filter's script is loaded: declarations, counters, the chain and the status.
    void resetForNewFilter();
    // Before each run: ends a chain an earlier run left open, and clears a failure of that run
    // (stopped, engine failure, out of memory) so the next run is not refused for it.
    void beginRun();

    HvParameterStore &parameters() { return m_parameters; }
    ParameterGroupMap groups() const { return m_parameters.groups(); }
    int status() const { return m_effectStatus; }
    QString currentEffect() const { return m_currentEffect; }
    QString filterName() const { return m_filterName; }
    void clearFilterName() { m_filterName.clear(); }
    bool allowTuning() const { return m_allowTuning; }
    FilterInfo filterInfo() const;

public slots:
    // Declarations and values
    void addUIGroup(QString aGroupName, QString aGroupTooltip, bool aSavePreset);
    void addUIGroup(QString aGroupName, QString aGroupTooltip);
    void addParameter(QString aParentGp, QString aParamName, QString aType, QString aParamTooltip);
    void setParameter(QString aParentGp, QString aParamName, float aMin, float aMax, float aDefault, QString aFormat);
    void setParameter(QString aParentGp, QString aParamName, QStringList aChoiceList, QString aDefaultChoice,
                      QString aFormat);
    float value(QString aGroup, QString aParam);
    float colorValue(QString aGroup, QString aColor, QString aParam);
    QString choice(QString aGroup, QString aParam);

    // Processing steps
    void prepareEffect(QString aEffect);
    void setValue(QString aDLLParam, float aValue);
    void useOutputOf(int aStepId);
    void useSteps(QList<int> aSteps);
    void useMaskOutputOf(int aStepId);
    void setMaskFilename(QString aFilename);
    int applyEffect();
    int applyFinalEffect();
    void freeOutputOf(int aStepId);
    int width();
    int height();
    int centerPtX();
    int centerPtY();
    int previousCenterPtX(int aPosition);
    int previousCenterPtY(int aPosition);
    void recordCenterPoint(int aPtX, int aPtY);
    void setCenterPoint(int aPtX, int aPtY);
    int focalPlane();

private:
    struct StepOutput {
        HVPImage *image;
        HVEffectInterface *plugin; // the plug-in that filled it gives its memory back
    };

    void recordCall(const QString &call);
    bool guard() const { return m_effectStatus == 1; }
    void mismatch(int status, const QString &missing);
    ParameterRecord *lookUp(const QString &group, const QString &param);
    HVPImage *firstInput() const;
    // The step's source or mask image: a stored output, or the first input for step 0 of a
    // use-steps list. Null (after the mismatch message) when it is not there.
    HVPImage *storedOutput(int step, bool zeroIsInput);
    bool buildInputs(int step, QVector<HVPImage *> &images, QVector<HVPImage *> &masks);
    void releaseOutput(const StepOutput &output);
    void endChain();

    HVFiltersAndEffectsModule *m_module;
    HvParameterStore m_parameters;

    QString m_filterName;
    QString m_provider;
    QString m_about;
    int m_formatSupport = 0;
    QStringList m_effectsUsed;
    QStringList m_genres;
    bool m_allowTuning = false;
    QString m_url;
    QString m_email;
    bool m_needsInputMask = false;
    int m_zoomSupport = 0;

    int m_effectStatus = 1;
    QString m_currentEffect;
    QString m_currentFunction = QStringLiteral("setupFilter");
    QString m_lastCall;

    qint32 m_stepCounter = 0;
    qint32 m_outputStep = 0;
    qint32 m_maskStep = 0;
    bool m_useStepsFlag = false;
    QList<int> m_useSteps;
    bool m_finalFlag = false;
    QMap<int, StepOutput> m_stepOutputs;
    QMap<QString, float> *m_effectParameters = nullptr;
    bool m_maskFileSet = false;
    QList<QPoint> m_centerHistory;
};

Q_DECLARE_METATYPE(HVEffect *)

#endif
