#ifndef HVEFFECTRUN_H
#define HVEFFECTRUN_H

#include <cstdint>
#include <utility>

#include <QMap>
#include <QString>

#include "HVEffectInterface.h"
#include "HVEngineLibrary.h"

// One run of an effect: the images of the per-call record, the parameters converted the way
// the engine takes them, and the engine calls of the run, all on one library handle.
class HVEffectRun
{
public:
    HVEffectRun(HVEffectPluginIO *io, const QMap<QString, float> &params);

    // The call's progress record and images; null where the call has none.
    HVEngineProgress *progress() const;
    HVPImage *image(int index) const;
    HVPImage *mask() const;
    HVPImage *output() const;

    // A parameter's value; a key that is not in the map reads as 0.
    float value(const char *key) const;
    // The value truncated toward zero, held to the 32-bit range (NaN reads as 0).
    int32_t integer(const char *key) const;
    // A size field of the first image (`width`, `height`, `roiWidth`, `roiHeight`); 0 without one.
    uint32_t imageSize(uint32_t HVPImage::*field) const;
    // integer(key) percent of a size field of the first image, truncated toward zero.
    int32_t percentOf(const char *key, uint32_t HVPImage::*field) const;
    bool flag(const char *key) const;

    static int32_t toInteger(float value);
    static int32_t percent(int32_t percentage, uint32_t size);

    // Resolves the engine function `name` (of type F) right before calling it with `args`.
    // Returns 4 when the engine cannot be loaded, 5 when it lacks the function, else the
    // engine's code mapped to a status.
    template <typename F, typename... Args>
    int call(const char *name, Args &&...args)
    {
        if (!m_engine.load())
            return HV_STATUS_LIBRARY_NOT_LOADED;
        const F function = m_engine.resolve<F>(name);
        if (!function)
            return HV_STATUS_FUNCTION_MISSING;
        return m_engine.handleImProcReturnCode(function(std::forward<Args>(args)...));
    }

private:
    HVEffectPluginIO *m_io;
    const QMap<QString, float> &m_params;
    HVEngineLibrary m_engine;
};

// Calls the engine function `function` of the contract header, typed by its declaration there.
#define HV_ENGINE_CALL(run, function, ...) (run).call<decltype(&function)>(#function, __VA_ARGS__)

#endif
