/*
 * Implements the filter engine: a QtScript engine evaluates filter scripts with an HVEffect
 * exposed as the global HV, and the two loaders supply the filter files and effect plug-ins.
 * setupFilter resets HV, re-evaluates the script and calls its setupFilter(); doFilter calls the
 * script's doFilter() and returns HV's status. A processing state machine orders the two, and the
 * progress callback turns a pending cancel into a 0 for the caller. Value setters write into HV's
 * parameter store and mirror the change on the panel unless quiet.
 */
#include "HVFiltersAndEffectsModule.h"

#include <QCoreApplication>
#include <QFile>
#include <QScriptEngine>

#include "HVEffect.h"
#include "HVEffectInterface.h"
#include "HVEffectLoader.h"
#include "HVFilterLoader.h"
#include "HVFilterUI.h"
#include "HvMessageBox.h"
#include "HvParameterText.h"

namespace {
// Status codes besides 1, which is the success status HVEffect starts with and doFilter passes on.
const int kStatusRefused = 13;
const int kStatusScriptError = 15;
} // namespace

// The loaders take the module as QObject parent and go with it; the HV object, the panel and the
// script engine are deleted in the destructor.
HVFiltersAndEffectsModule::HVFiltersAndEffectsModule(QWidget *parent, QString filtersFolder, QString pluginsFolder,
                                                     QString masksFolder)
    : QObject(nullptr), m_parentWidget(parent), m_engine(new QScriptEngine), m_filtersFolder(filtersFolder),
      m_pluginsFolder(pluginsFolder), m_masksFolder(masksFolder)
{
    m_effectLoader = new HVEffectLoader(this);
    m_filterLoader = new HVFilterLoader(this);
    m_effect = new HVEffect(this);
    m_panel = new HVFilterUI(this);

    // QtOwnership keeps the script engine from deleting m_effect, so the destructor must do it.
    QScriptValue wrapper = m_engine->newQObject(m_effect, QScriptEngine::QtOwnership);
    // HVEffect pointers converted to script values get this wrapper as prototype, so they expose
    // HV's properties and slots.
    m_engine->setDefaultPrototype(qMetaTypeId<HVEffect *>(), wrapper);
    m_engine->globalObject().setProperty(QStringLiteral("HV"), wrapper, QScriptValue::KeepExistingFlags);
    qScriptRegisterSequenceMetaType<QList<int>>(m_engine); // useSteps([1, 2])

    // Loading filters evaluates every script, so HV and the QList<int> conversion must be
    // registered before this.
    m_filterLoader->loadFilters();
    m_effectLoader->loadEffects();
}

HVFiltersAndEffectsModule::~HVFiltersAndEffectsModule()
{
    delete m_panel;
    delete m_effect; // gives kept step outputs back to their plug-ins
    delete m_engine;
}

// ---- scripts

bool HVFiltersAndEffectsModule::reportScriptError(const QScriptValue &result, const QFileInfo &file)
{
    // The error object's lineNumber property gives the line, so the message reads like path:12:
    // message.
    if (!result.isError())
        return false;
    const QString line = QString::number(result.property(QStringLiteral("lineNumber")).toInt32());
    HvMessageBox::show(HvMessageBox::Critical, m_parentWidget, QStringLiteral("QtScript"),
                       QStringLiteral("%1:%2: %3").arg(file.absoluteFilePath(), line, result.toString()));
    return true;
}

int HVFiltersAndEffectsModule::loadScript(const QFileInfo &file)
{
    QFile f(file.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly)) {
        HvMessageBox::show(HvMessageBox::Critical, m_parentWidget, QStringLiteral("QtScript"),
                           QStringLiteral("%1:0: %2").arg(file.absoluteFilePath(), f.errorString()));
        return kStatusScriptError;
    }
    // Byte for byte: every scrambled byte must stay exactly one character.
    const QString text = HVFilterLoader::unscrambleScript(QString::fromLatin1(f.readAll()));
    f.close();
    m_lastResult = m_engine->evaluate(text, QString(), 1);
    return reportScriptError(m_lastResult, file) ? kStatusScriptError : 1;
}

// Each set-up re-evaluates the whole file, so the script functions in force are this file's; the
// state machine is fed SetupDone only when both evaluations succeed.
int HVFiltersAndEffectsModule::setupFilter(QFileInfo file)
{
    // The running chain still uses what a reset would free.
    const auto state = m_state.state();
    if (state == HvProcessingStateMachine::Processing || state == HvProcessingStateMachine::Cancelling)
        return kStatusRefused;
    m_effect->resetForNewFilter();
    m_currentFile = file;
    if (loadScript(file) == kStatusScriptError)
        return kStatusScriptError;
    if (reportScriptError(m_engine->evaluate(QStringLiteral("setupFilter()"), QString(), 1), file))
        return kStatusScriptError;
    m_state.feed(HvProcessingStateMachine::SetupDone);
    return 1;
}

// Runs doFilter() of the script last set up; a run starts only from the Ready state.
int HVFiltersAndEffectsModule::doFilter(QFileInfo)
{
    if (m_state.state() != HvProcessingStateMachine::Ready)
        return kStatusRefused;
    m_state.feed(HvProcessingStateMachine::ProcessingStarts);
    // Clears what an earlier run left behind, so it cannot make this run fail or leave its chain
    // in use.
    m_effect->beginRun();
    const QScriptValue result = m_engine->evaluate(QStringLiteral("doFilter()"), QString(), 1);
    // HV's status is the run's result: 1 unless a step or guard set a failure.
    int status = m_effect->status();
    // A script that throws never reached its final step: that is no success.
    if (result.isError() && status == 1) {
        // Ends the chain the throw left open; when HV already holds a failure status, that code is
        // returned rather than 15.
        m_effect->beginRun();
        status = kStatusScriptError;
    }
    m_panel->reportStatus(status);
    // No return lies between ProcessingStarts and this, so every started run is also ended.
    m_state.feed(HvProcessingStateMachine::ProcessingEnds);
    return status;
}

// Static so it can be handed over as a plain function pointer; forwards to progress().
qint32 HVFiltersAndEffectsModule::progressCallback(qint32 portion, qint32 total, void *context)
{
    return static_cast<HVFiltersAndEffectsModule *>(context)->progress(portion, total);
}

qint32 HVFiltersAndEffectsModule::progress(qint32 portion, qint32 total)
{
    // While cancelling, the bar is left alone and 0 is returned; otherwise the bar is updated and
    // 1 returned.
    if (m_state.state() == HvProcessingStateMachine::Cancelling) {
        emit showUserInfo(QStringLiteral("Cancelling Current Processing!"));
        return 0;
    }
    emit updateProgressBar(portion, total);
    // The one place where events get through while an effect runs; they can only ask to cancel.
    QCoreApplication::processEvents();
    return 1;
}

// ---- lists, declarations and information

ParameterGroupMap HVFiltersAndEffectsModule::parameterGroups()
{
    return m_effect->groups();
}

ParameterGroupMap HVFiltersAndEffectsModule::parameterSnapshot()
{
    return m_effect->parameters().snapshot();
}

QMap<QString, QFileInfo> HVFiltersAndEffectsModule::filterList()
{
    const QMap<QString, QFileInfo> filters = m_filterLoader->filters();
    // The warning is shown on every call that finds the list empty, not only once after loading.
    if (filters.isEmpty())
        HvMessageBox::show(HvMessageBox::Warning, m_parentWidget, QStringLiteral("Filter Engine"),
                           QStringLiteral("No valid filters were found !"));
    return filters;
}

FilterInfo HVFiltersAndEffectsModule::filterInfo()
{
    return m_effect->filterInfo();
}

QString HVFiltersAndEffectsModule::currentFilterName() const
{
    return m_effect->filterName();
}

HVEffectInterface *HVFiltersAndEffectsModule::effect(const QString &name) const
{
    return m_effectLoader->effect(name);
}

// The loader lowercases the name for the plug-in lookup, and the plug-in is asked for the
// lowercased name as well; null when no plug-in provides the effect.
QMap<QString, float> *HVFiltersAndEffectsModule::libParamsMap(const QString &name) const
{
    HVEffectInterface *plugin = effect(name);
    return plugin ? plugin->libParamsMap(name.toLower()) : nullptr;
}

QString HVFiltersAndEffectsModule::parameterType(QString groupKey, QString param)
{
    HvParameterStore &store = m_effect->parameters();
    // "mismatch" stands for a group or parameter the store does not hold.
    const ParameterRecord *p = store.parameter(store.groupByKey(groupKey), param);
    return p ? p->type : QStringLiteral("mismatch");
}

// ---- values

void HVFiltersAndEffectsModule::storeValue(const QString &groupKey, const QString &param, double value, int id,
                                           bool withId)
{
    // The parameter is found by key or by name and an unknown one is ignored; the value is
    // narrowed to float, and in quiet mode it is stored without touching the panel.
    HvParameterStore &store = m_effect->parameters();
    ParameterGroup *group = store.groupByKey(groupKey);
    ParameterRecord *p = store.parameterByKeyOrName(group, param);
    if (!p)
        return;
    p->currentValue = float(value);
    if (m_quiet)
        return;
    // The panel is addressed by key: param stands as is when the group holds it as a key,
    // otherwise it is turned into its key.
    const QString key = group->parameters.contains(param) ? param : store.parameterKey(param);
    if (withId)
        m_panel->showToolValue(groupKey, key, p->type, value, id);
    else
        m_panel->showValue(groupKey, key, p->type, value);
}

void HVFiltersAndEffectsModule::setParameterValue(QString groupKey, QString param, double value)
{
    storeValue(groupKey, param, value, 0, false);
}

void HVFiltersAndEffectsModule::setParameterValueWithId(QString groupKey, QString param, int id, double value)
{
    storeValue(groupKey, param, value, id, true);
}

void HVFiltersAndEffectsModule::setParameterText(QString groupKey, QString param, QString text)
{
    // Choice text is matched by key or name and stored verbatim; every other kind needs an exact
    // parameter and text that parses as valid.
    HvParameterStore &store = m_effect->parameters();
    ParameterGroup *group = store.groupByKey(groupKey);
    const HvParameterText parsed(text);
    if (parsed.kind() == HvParameterText::Choice) {
        ParameterRecord *p = store.parameterByKeyOrName(group, param);
        if (!p)
            return;
        p->currentChoice = text;
        if (!m_quiet) {
            const QString key = group->parameters.contains(param) ? param : store.parameterKey(param);
            m_panel->showChoice(groupKey, key, p->type, p->format, text);
        }
        return;
    }
    ParameterRecord *p = store.parameter(group, param);
    if (!p || !parsed.isValid())
        return;
    switch (parsed.kind()) {
    case HvParameterText::Color:
        // A colour packs into the record's three numbers: red in minimum, green in maximum, blue
        // in currentValue.
        p->minimum = parsed.red();
        p->maximum = parsed.green();
        p->currentValue = parsed.blue();
        break;
    case HvParameterText::Position: {
        // The coordinates are scaled by the first input image, for example 0.5 and 0.25 on an 800
        // by 600 image give the centre point 400, 150; with no input only the record changes.
        p->minimum = parsed.x();
        p->maximum = parsed.y();
        p->currentValue = 0;
        const HVPImage *image = m_inputs.isEmpty() ? nullptr : m_inputs.first();
        if (image) {
            m_centerPoint = QPoint(int(parsed.x() * image->width), int(parsed.y() * image->height));
            m_effect->recordCenterPoint(m_centerPoint.x(), m_centerPoint.y());
        }
        if (!m_quiet)
            m_panel->showValue(groupKey, store.parameterKey(param), p->type, 0);
        break;
    }
    case HvParameterText::Focus:
        // Truncated for m_focalPlane but stored unrounded as the group's Focal Plane Position
        // parameter, which also updates the panel unless quiet.
        m_focalPlane = int(parsed.focus());
        setParameterValue(groupKey, QStringLiteral("Focal Plane Position"), parsed.focus());
        break;
    // Already handled before the switch; listed so the switch names every kind.
    case HvParameterText::Choice:
        break;
    }
}

void HVFiltersAndEffectsModule::applyParameterValues(ParameterGroupMap groups)
{
    // Replays a set of groups through the setters so the panel follows; only slider and list
    // parameters are applied, other types are skipped.
    for (auto g = groups.constBegin(); g != groups.constEnd(); ++g) {
        for (auto p = g.value()->parameters.constBegin(); p != g.value()->parameters.constEnd(); ++p) {
            if (p->type == QLatin1String("slider"))
                setParameterValue(g.key(), p.key(), p->currentValue);
            else if (p->type == QLatin1String("list"))
                setParameterText(g.key(), p.key(), p->currentChoice);
        }
    }
}

// ---- images, panel and flags

void HVFiltersAndEffectsModule::setImages(QVector<HVPImage *> inputs, QVector<HVPImage *> masks,
                                          QVector<HVPImage *> outputs)
{
    // Only the pointer vectors are copied; the first input is what position text is later scaled
    // by.
    m_inputs = inputs;
    m_masks = masks;
    m_outputs = outputs;
}

void HVFiltersAndEffectsModule::buildPanel(QWidget *parent, QBoxLayout *layout, int width)
{
    m_panel->buildPanel(parent, layout, width);
}

void HVFiltersAndEffectsModule::setProgressRecord(HVEngineProgress *record)
{
    m_progressRecord = record;
}

void HVFiltersAndEffectsModule::setFeedbackImage(QImage image, QString name)
{
    m_panel->setFeedbackImage(image, name);
}

void HVFiltersAndEffectsModule::resetParameters(bool rerun)
{
    m_panel->resetParameters(rerun);
}

// Quiet mode stops the value setters from updating the panel; the stored values still change.
void HVFiltersAndEffectsModule::setQuiet(bool quiet)
{
    m_quiet = quiet;
}
