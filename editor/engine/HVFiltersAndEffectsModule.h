/*
 * Declares the filter engine that owns the script engine, the HV object, both loaders and the
 * panel, and keeps the images, folders and processing state that scripts and the panel read
 * through its accessors. Set-up and runs are ordered through the processing state machine, and
 * parameter changes go into HV's parameter store. The signals carry progress, user messages and
 * panel events to the editor.
 */
#ifndef HVFILTERSANDEFFECTSMODULE_H
#define HVFILTERSANDEFFECTSMODULE_H

#include <QObject>
#include <QPoint>
#include <QScriptValue>

#include "HVFilterModuleInterace.h"
#include "HvProcessingStateMachine.h"

class HVEffect;
class HVEffectInterface;
class HVEffectLoader;
class HVFilterLoader;
class HVFilterUI;
class QScriptEngine;

// The filter engine: loads filter scripts, runs their set-up and processing functions over the
// images the image data hands in, and lets a running processing be cancelled.
class HVFiltersAndEffectsModule : public QObject, public HVFilterModuleInterace
{
    Q_OBJECT

public:
    // The folders are fixed here and filters and effects are loaded at once; an empty folder loads
    // nothing.
    HVFiltersAndEffectsModule(QWidget *parent, QString filtersFolder, QString pluginsFolder, QString masksFolder);
    ~HVFiltersAndEffectsModule() override;

    int setupFilter(QFileInfo file) override;
    int doFilter(QFileInfo file) override;
    ParameterGroupMap parameterGroups() override;
    ParameterGroupMap parameterSnapshot() override;
    QMap<QString, QFileInfo> filterList() override;
    void setParameterText(QString groupKey, QString param, QString text) override;
    void setParameterValueWithId(QString groupKey, QString param, int id, double value) override;
    void setParameterValue(QString groupKey, QString param, double value) override;
    void setImages(QVector<HVPImage *> inputs, QVector<HVPImage *> masks, QVector<HVPImage *> outputs) override;
    FilterInfo filterInfo() override;
    void buildPanel(QWidget *parent, QBoxLayout *layout, int width) override;
    void applyParameterValues(ParameterGroupMap groups) override;
    QString parameterType(QString groupKey, QString param) override;
    void setProgressRecord(HVEngineProgress *record) override;
    void setFeedbackImage(QImage image, QString name) override;
    void resetParameters(bool rerun) override;
    void setQuiet(bool quiet) override;

    // Loads, unscrambles and evaluates a script file; a script error is shown, giving 15.
    int loadScript(const QFileInfo &file);
    // The engine's progress callback: the context is the module.
    static qint32 progressCallback(qint32 portion, qint32 total, void *context);

    HVEffectInterface *effect(const QString &name) const;
    // The named effect's parameter map from its plug-in, or null when no plug-in provides the
    // effect.
    QMap<QString, float> *libParamsMap(const QString &name) const;
    // The object scripts see as HV; owned and deleted by the module.
    HVEffect *api() const { return m_effect; }
    HVFilterUI *panel() const { return m_panel; }
    // Returned by reference: feeding it changes the state that setupFilter, doFilter and the
    // progress callback check.
    HvProcessingStateMachine &stateMachine() { return m_state; }
    QString currentFilterName() const;
    QFileInfo currentFilterFile() const { return m_currentFile; }
    // The result of the last script file evaluation, not of the setupFilter() or doFilter() calls.
    QScriptValue lastResult() const { return m_lastResult; }
    const QVector<HVPImage *> &inputImages() const { return m_inputs; }
    const QVector<HVPImage *> &maskImages() const { return m_masks; }
    const QVector<HVPImage *> &outputImages() const { return m_outputs; }
    // Set from position text scaled by the first input image, or directly through setCenterPoint.
    QPoint centerPoint() const { return m_centerPoint; }
    void setCenterPoint(const QPoint &point) { m_centerPoint = point; }
    // The truncated focus value from the last focus text.
    int focalPlane() const { return m_focalPlane; }
    QString filtersFolder() const { return m_filtersFolder; }
    QString pluginsFolder() const { return m_pluginsFolder; }
    QString masksFolder() const { return m_masksFolder; }
    HVEngineProgress *progressRecord() const { return m_progressRecord; }
    QWidget *parentWidget() const { return m_parentWidget; }
    bool isQuiet() const { return m_quiet; }

signals:
    void filterProcessingDone(int errorCode);
    void filterUIUpdated();
    void filterUISignaled(int aId, double aValue, QString aGroup, QString aParam);
    void filterGroupClicked(QString aGroup, bool aOpened);
    void selectCenter(QString aGroup, QString aParam);
    // Both are emitted from the progress callback: the bar on each normal call, the message while
    // cancelling.
    void updateProgressBar(int aPortion, int aTotal);
    void showUserInfo(QString aMessage);

private:
    bool reportScriptError(const QScriptValue &result, const QFileInfo &file);
    void storeValue(const QString &groupKey, const QString &param, double value, int id, bool withId);
    qint32 progress(qint32 portion, qint32 total);

    // Parent for the message boxes; not the module's QObject parent, which is null.
    QWidget *m_parentWidget;
    QScriptEngine *m_engine;
    QScriptValue m_lastResult;
    QFileInfo m_currentFile;
    // The first input scales position text into pixels.
    QVector<HVPImage *> m_inputs;
    QVector<HVPImage *> m_masks;
    QVector<HVPImage *> m_outputs;
    QString m_filtersFolder;
    QString m_pluginsFolder;
    QString m_masksFolder;
    HVEffectLoader *m_effectLoader;
    HVFilterLoader *m_filterLoader;
    HVEffect *m_effect;
    HVFilterUI *m_panel;
    QPoint m_centerPoint;
    qint32 m_focalPlane = 0;
    // When set, value setters store values without telling the panel.
    bool m_quiet = false;
    HvProcessingStateMachine m_state;
    // Only stored and handed back; null until setProgressRecord is called.
    HVEngineProgress *m_progressRecord = nullptr;
};

#endif
