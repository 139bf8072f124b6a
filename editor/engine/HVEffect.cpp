/*
 * Serves a filter script: it declares parameter groups and parameters, reads their values, and
 * chains effect plug-ins step by step. Each call records its name first, so mismatch can name the
 * current function and the last call when it sets m_effectStatus and shows a message. Most calls
 * do nothing unless guard() passes. prepareEffect picks a plug-in and its parameter map, setValue
 * fills that map, and applyEffect runs the plug-in, storing the output under a step number that
 * useOutputOf, useSteps and useMaskOutputOf can reach. applyFinalEffect writes into the module's
 * output images and ends the chain, releasing every stored output.
 */
#include "HVEffect.h"

#include "HVEffectInterface.h"
#include "HVFiltersAndEffectsModule.h"
#include "HvMessageBox.h"

namespace {
// Status codes shared with the panel's warning texts. 1 is the state from which a run goes on.
const int kStatusEffectNotFound = 3;
const int kStatusScriptError = 15;
const int kStatusStopped = 14;
const int kStatusEngineFailure = 6;
const int kStatusOutOfMemory = 7;
// Full progress for one run; each step gets a share of it.
const qint32 kProgressScale = 100000;
} // namespace

HVEffect::HVEffect(HVFiltersAndEffectsModule *module) : QObject(nullptr), m_module(module)
{
    // Two starting centre points in percent. previousCenterPt returns them at positions 0 and 1
    // until recordCenterPoint puts newer points in front.
    m_centerHistory << QPoint(33, 66) << QPoint(66, 33);
}

HVEffect::~HVEffect()
{
    // Releases any intermediate outputs still stored.
    endChain();
}

// ---- bookkeeping, status and the mismatch message

void HVEffect::recordCall(const QString &call)
{
    m_lastCall.clear();
    // prepareEffect marks the function as doFilter. That name stays until the final effect or a
    // new filter sets it back to setupFilter.
    if (call == QLatin1String("prepareEffect"))
        m_currentFunction = QStringLiteral("doFilter");
    m_lastCall = call;
}

void HVEffect::mismatch(int status, const QString &missing)
{
    m_effectStatus = status;
    // The message names the effect, the function, the last call and the item that was not found.
    const QString text = QStringLiteral("Filter Parameter Mismatch For Effect: ") + m_currentEffect + "\n" +
                         "In filter function:" + m_currentFunction + "() " + "Last call: " + m_lastCall + "\n" +
                         missing + " not found !";
    HvMessageBox::show(HvMessageBox::Information, m_module->parentWidget(), m_filterName, text);
}

void HVEffect::resetForNewFilter()
{
    endChain();
    m_currentEffect.clear();
    m_parameters.reset();
    m_currentFunction = QStringLiteral("setupFilter");
    m_lastCall.clear();
    m_effectStatus = 1;
}

void HVEffect::beginRun()
{
    endChain();
    // Stop, engine failure and out of memory clear at each run. Script errors and a missing
    // plug-in (15 and 3) stay until resetForNewFilter.
    if (m_effectStatus == kStatusStopped || m_effectStatus == kStatusEngineFailure ||
        m_effectStatus == kStatusOutOfMemory)
        m_effectStatus = 1;
}

FilterInfo HVEffect::filterInfo() const
{
    FilterInfo info;
    info.filterName = m_filterName;
    info.provider = m_provider;
    info.url = m_url;
    info.email = m_email;
    info.about = m_about;
    info.genres = m_genres;
    info.effectsUsed = m_effectsUsed;
    info.allowTuning = m_allowTuning;
    info.formatSupport = m_formatSupport;
    info.needsInputMask = m_needsInputMask;
    info.zoomSupport = m_zoomSupport;
    return info;
}

// ---- declarations and values

void HVEffect::addUIGroup(QString aGroupName, QString aGroupTooltip, bool aSavePreset)
{
    recordCall(QStringLiteral("addUIGroup"));
    if (!guard())
        return;
    // An empty group name is reported as a mismatch whose missing item is that empty name.
    if (aGroupName.isEmpty()) {
        mismatch(kStatusScriptError, aGroupName);
        return;
    }
    m_parameters.addGroup(aGroupName, aGroupTooltip, aSavePreset);
}

void HVEffect::addUIGroup(QString aGroupName, QString aGroupTooltip)
{
    // Without the flag, the group is saved with presets.
    addUIGroup(aGroupName, aGroupTooltip, true);
}

void HVEffect::addParameter(QString aParentGp, QString aParamName, QString aType, QString aParamTooltip)
{
    recordCall(QStringLiteral("addParameter"));
    // A parameter the list refuses, for example one under an unknown group, is reported against
    // the parent group's name.
    if (guard() && !m_parameters.addParameter(aParentGp, aParamName, aType, aParamTooltip))
        mismatch(kStatusScriptError, aParentGp);
}

ParameterRecord *HVEffect::lookUp(const QString &group, const QString &param)
{
    // Reports a missing group or parameter itself and returns nullptr, so callers only need to
    // check for null.
    ParameterGroup *g = m_parameters.group(group);
    if (!g) {
        mismatch(kStatusScriptError, group);
        return nullptr;
    }
    ParameterRecord *p = m_parameters.parameter(g, param);
    if (!p)
        mismatch(kStatusScriptError, param);
    return p;
}

void HVEffect::setParameter(QString aParentGp, QString aParamName, float aMin, float aMax, float aDefault,
                            QString aFormat)
{
    recordCall(QStringLiteral("setParameter"));
    if (!guard())
        return;
    if (ParameterRecord *p = lookUp(aParentGp, aParamName)) {
        p->minimum = aMin;
        p->maximum = aMax;
        // Declaring a value parameter also resets its current value to the default.
        p->currentValue = aDefault;
        p->defaultValue = aDefault;
        p->format = aFormat;
    }
}

void HVEffect::setParameter(QString aParentGp, QString aParamName, QStringList aChoiceList, QString aDefaultChoice,
                            QString aFormat)
{
    recordCall(QStringLiteral("setParameter"));
    if (!guard())
        return;
    if (ParameterRecord *p = lookUp(aParentGp, aParamName)) {
        p->choices = aChoiceList;
        p->currentChoice = aDefaultChoice;
        p->defaultChoice = aDefaultChoice;
        p->format = aFormat;
    }
}

float HVEffect::value(QString aGroup, QString aParam)
{
    recordCall(QStringLiteral("value"));
    if (!guard())
        return 0;
    ParameterRecord *p = lookUp(aGroup, aParam);
    return p ? p->currentValue : 0;
}

float HVEffect::colorValue(QString aGroup, QString aColor, QString aParam)
{
    recordCall(QStringLiteral("colorValue"));
    if (!guard())
        return 0;
    ParameterRecord *p = lookUp(aGroup, aParam);
    if (!p)
        return 0;
    const QString color = aColor.toLower();
    // Colour names are matched without case: red reads the record's minimum, green its maximum and
    // blue its current value. Any other name gives 0.
    if (color == QLatin1String("red"))
        return p->minimum;
    if (color == QLatin1String("green"))
        return p->maximum;
    if (color == QLatin1String("blue"))
        return p->currentValue;
    return 0;
}

QString HVEffect::choice(QString aGroup, QString aParam)
{
    recordCall(QStringLiteral("choice"));
    if (!guard())
        return QString();
    ParameterRecord *p = lookUp(aGroup, aParam);
    // Only list parameters have a choice; anything else gives an empty string.
    if (!p || p->type.toLower() != QLatin1String("list"))
        return QString();
    return p->currentChoice;
}

// ---- processing steps

void HVEffect::prepareEffect(QString aEffect)
{
    recordCall(QStringLiteral("prepareEffect"));
    if (!guard())
        return;
    HVEffectInterface *plugin = m_module->effect(aEffect);
    if (!plugin) {
        mismatch(kStatusEffectNotFound, aEffect);
        return;
    }
    // The plug-in's map is keyed by the lower-cased effect name, and the chosen inputs and steps
    // start over for each effect.
    m_effectParameters = plugin->libParamsMap(aEffect.toLower());
    m_currentEffect = aEffect.toLower();
    m_outputStep = 0;
    m_maskStep = 0;
    m_useStepsFlag = false;
    m_useSteps.clear();
}

void HVEffect::setValue(QString aDLLParam, float aValue)
{
    recordCall(QStringLiteral("setValue"));
    if (!guard())
        return;
    // No effect prepared yet means no parameter map to write into: a script error.
    if (m_effectParameters && m_effectParameters->contains(aDLLParam))
        m_effectParameters->insert(aDLLParam, aValue);
    else
        mismatch(kStatusScriptError, aDLLParam);
}

void HVEffect::useOutputOf(int aStepId)
{
    recordCall(QStringLiteral("useOutputOf"));
    // A step can only name outputs already produced: after two applyEffect calls, useOutputOf(3)
    // is a mismatch.
    if (aStepId > m_stepCounter)
        mismatch(kStatusScriptError, QString::number(aStepId));
    else
        m_outputStep = aStepId;
}

void HVEffect::useSteps(QList<int> aSteps)
{
    recordCall(QStringLiteral("useSteps"));
    // A single step past the counter sets status 15. Because status is then not 1, the whole list
    // is refused and reported; the same happens when the status was already not 1.
    for (int step : aSteps)
        if (step > m_stepCounter)
            m_effectStatus = kStatusScriptError;
    if (m_effectStatus == 1) {
        m_useStepsFlag = true;
        m_useSteps = aSteps;
    } else {
        mismatch(m_effectStatus, QStringLiteral("Invalid input steps"));
    }
}

void HVEffect::useMaskOutputOf(int aStepId)
{
    recordCall(QStringLiteral("useMaskOutputOf"));
    // Not checked here; a step without output is reported when applyEffect looks it up.
    m_maskStep = aStepId;
}

void HVEffect::setMaskFilename(QString aFilename)
{
    recordCall(QStringLiteral("setMaskFilename"));
    HVEffectInterface *plugin = m_module->effect(m_currentEffect);
    // Only the first call passes a file, built from the masks folder, to the plug-in. Later calls
    // change nothing while m_maskFileSet is true.
    if (plugin && !m_maskFileSet) {
        plugin->setMaskFilename(m_module->masksFolder() + "/" + aFilename);
        m_maskFileSet = true;
    }
}

HVPImage *HVEffect::firstInput() const
{
    const QVector<HVPImage *> &inputs = m_module->inputImages();
    return inputs.isEmpty() ? nullptr : inputs.first();
}

HVPImage *HVEffect::storedOutput(int step, bool zeroIsInput)
{
    // With zeroIsInput, step 0 means the module's first input image. A step with nothing stored
    // yields a default entry whose image is null, and that is reported.
    HVPImage *image = (zeroIsInput && step == 0) ? firstInput() : m_stepOutputs.value(step).image;
    if (!image)
        mismatch(kStatusScriptError, QString::number(step));
    return image;
}

bool HVEffect::buildInputs(int step, QVector<HVPImage *> &images, QVector<HVPImage *> &masks)
{
    // Inputs are chosen in this order: the useSteps list, then the single useOutputOf step, then
    // the module's own inputs. On step 1 the module inputs are used even if an output step is set.
    if (m_useStepsFlag) {
        for (int s : m_useSteps) {
            HVPImage *image = storedOutput(s, true);
            if (!image)
                return false;
            images << image;
        }
    } else if (m_outputStep != 0 && step != 1) {
        HVPImage *image = storedOutput(m_outputStep, false);
        if (!image)
            return false;
        images << image;
    } else {
        images = m_module->inputImages();
        // The effect reads its first image; an absent one must never reach it.
        if (images.isEmpty() || images.contains(nullptr)) {
            mismatch(kStatusScriptError, QStringLiteral("input image"));
            return false;
        }
    }
    // The mask is the stored output of a step when one was chosen, otherwise the module's masks.
    if (m_maskStep != 0) {
        HVPImage *mask = storedOutput(m_maskStep, false);
        if (!mask)
            return false;
        masks << mask;
    } else {
        masks = m_module->maskImages();
    }
    return true;
}

int HVEffect::applyEffect()
{
    recordCall(QStringLiteral("applyEffect"));
    if (guard()) {
        // The counter goes up before the inputs are checked, so a failed step still uses up its
        // number.
        const int step = ++m_stepCounter;
        HVEffectInterface *plugin = m_module->effect(m_currentEffect);
        HVEffectInputs inputs;
        if (!plugin) {
            m_effectStatus = kStatusEffectNotFound;
        } else if (buildInputs(step, inputs.images, inputs.masks)) {
            const int n = m_effectsUsed.size();
            // With n effects used and n >= 2, step k reports (100000 / n) * k; for example n = 4
            // and step 3 give 75000. With fewer than 2 effects each step reports the full 100000.
            inputs.progress.stepProgress = n >= 2 ? (kProgressScale / n) * step : kProgressScale;
            inputs.progress.progressScale = kProgressScale;
            inputs.progress.progressCallback = &HVFiltersAndEffectsModule::progressCallback;
            inputs.progress.progressContext = m_module;
            inputs.progress.progressReserved = 0;

            QVector<HVPImage *> outputs;
            // The final step writes into the module's output images. Any other step writes into a
            // new image that this class then owns.
            if (m_finalFlag)
                outputs = m_module->outputImages();
            else
                outputs << new HVPImage{};
            HVEffectPluginIO io{&inputs, &outputs};
            m_effectStatus = plugin->applyEffect(m_currentEffect, &io);
            if (!m_finalFlag) {
                // A successful step keeps its output together with the plug-in that must free it;
                // a failed step's output is released at once.
                if (m_effectStatus == 1)
                    m_stepOutputs.insert(step, StepOutput{outputs.first(), plugin});
                else
                    releaseOutput(StepOutput{outputs.first(), plugin});
            }
        }
    }
    // The final call ends the chain even when guard() refused the step or the plug-in was missing.
    if (m_finalFlag) {
        endChain();
        m_currentFunction = QStringLiteral("setupFilter");
        m_lastCall.clear();
    }
    // Returns the step number. After the final effect it is 0, because endChain resets the
    // counter.
    return m_stepCounter;
}

int HVEffect::applyFinalEffect()
{
    recordCall(QStringLiteral("applyFinalEffect"));
    m_finalFlag = true;
    return applyEffect();
}

void HVEffect::releaseOutput(const StepOutput &output)
{
    // A failed engine call may have allocated planes before it stopped.
    if (output.image->ownership != HVP_OWNER_EMPTY)
        output.plugin->deAlloc(output.image);
    // Frees the image object allocated for the step, after the plug-in released its planes.
    delete output.image;
}

void HVEffect::freeOutputOf(int aStepId)
{
    recordCall(QStringLiteral("freeOutputOf"));
    auto it = m_stepOutputs.find(aStepId);
    // An unknown or already freed step is ignored, so freeing twice does no harm.
    if (it == m_stepOutputs.end())
        return;
    releaseOutput(*it);
    m_stepOutputs.erase(it);
}

void HVEffect::endChain()
{
    // Drops every stored output and every input choice, so the next chain starts at step 1.
    for (const StepOutput &output : qAsConst(m_stepOutputs))
        releaseOutput(output);
    m_stepOutputs.clear();
    m_stepCounter = 0;
    m_outputStep = 0;
    m_maskStep = 0;
    m_useStepsFlag = false;
    m_useSteps.clear();
    m_finalFlag = false;
}

// ---- size, centre and focal plane

int HVEffect::width()
{
    recordCall(QStringLiteral("width"));
    HVPImage *image = firstInput();
    // Reports 1, not 0, when there is no input image.
    return image ? int(image->width) : 1;
}

int HVEffect::height()
{
    recordCall(QStringLiteral("height"));
    HVPImage *image = firstInput();
    return image ? int(image->height) : 1;
}

int HVEffect::centerPtX()
{
    recordCall(QStringLiteral("centerPtX"));
    HVPImage *image = firstInput();
    // Turns the pixel centre into a whole percent of the width; for example 250 in a width of 1000
    // gives 25. A result of 0 reads as 50, so 5 in 1000 (0 after truncation) also gives 50.
    const int x = (image && image->width) ? m_module->centerPoint().x() * 100 / int(image->width) : 0;
    return x == 0 ? 50 : x;
}

int HVEffect::centerPtY()
{
    recordCall(QStringLiteral("centerPtY"));
    HVPImage *image = firstInput();
    const int y = (image && image->height) ? m_module->centerPoint().y() * 100 / int(image->height) : 0;
    return y == 0 ? 50 : y;
}

int HVEffect::previousCenterPtX(int aPosition)
{
    // Any position outside the history gives 50.
    return (aPosition >= 0 && aPosition < m_centerHistory.size()) ? m_centerHistory.at(aPosition).x() : 50;
}

int HVEffect::previousCenterPtY(int aPosition)
{
    return (aPosition >= 0 && aPosition < m_centerHistory.size()) ? m_centerHistory.at(aPosition).y() : 50;
}

void HVEffect::recordCenterPoint(int aPtX, int aPtY)
{
    HVPImage *image = firstInput();
    // Without an image there is no size to express the point in; the history stays as it is.
    if (!image || !image->width || !image->height)
        return;
    // Newest first, in percent; for example (300, 200) in a 600 by 400 image is stored as (50,
    // 50).
    m_centerHistory.prepend(QPoint(aPtX * 100 / int(image->width), aPtY * 100 / int(image->height)));
}

void HVEffect::setCenterPoint(int aPtX, int aPtY)
{
    // Passed to the module in pixels, with no percent conversion.
    m_module->setCenterPoint(QPoint(aPtX, aPtY));
}

int HVEffect::focalPlane()
{
    recordCall(QStringLiteral("focalPlane"));
    return m_module->focalPlane();
}
