// The recording stand-in for the image engine library: it exports the engine functions the
// effect plug-in calls, with the contract header's exact signatures (the header is included, so a
// signature that drifts from it does not compile), records each call and answers the programmed
// code. Built twice: complete, and with HV_STANDIN_GAPPED lacking some functions.

#include <type_traits>

#include "EngineRecorder.h"
#include "hviglint10.h"

namespace {

// Every describe overload must be declared above answer. Arguments of built-in types get no
// argument-dependent lookup, so answer only finds the overloads it can already see.
RecordedArgument describe(int32_t value)
{
    RecordedArgument argument;
    argument.number = value;
    return argument;
}

RecordedArgument describe(float value)
{
    RecordedArgument argument;
    argument.kind = RecordedArgument::Float;
    argument.number = value;
    return argument;
}

RecordedArgument describe(bool value)
{
    RecordedArgument argument;
    argument.kind = RecordedArgument::Boolean;
    argument.number = value ? 1 : 0;
    return argument;
}

// A null text is recorded as a null Pointer rather than as Text, so describe prints it as null
// instead of as an empty string.
RecordedArgument describe(const char *text)
{
    RecordedArgument argument;
    argument.kind = text ? RecordedArgument::Text : RecordedArgument::Pointer;
    argument.pointer = text;
    argument.text = QByteArray(text);
    return argument;
}

// The engine's array arguments (colours, gains, levels) are three values each.
template <typename T>
RecordedArgument describeTriple(const T *values)
{
    // A null array is likewise recorded as a null Pointer, and no values are read through it.
    RecordedArgument argument;
    argument.kind = values ? RecordedArgument::Triple : RecordedArgument::Pointer;
    argument.pointer = values;
    if (values)
        argument.values = {double(values[0]), double(values[1]), double(values[2])};
    return argument;
}

// These non-template overloads win over the const T* template for the same argument type, so
// colour and level arrays are recorded by value instead of by address.
RecordedArgument describe(const float *values) { return describeTriple(values); }
RecordedArgument describe(const uint16_t *values) { return describeTriple(values); }

// The static_assert turns any other pointer type, such as const int *, into a compile error
// instead of an address recorded without its values.
template <typename T>
RecordedArgument describe(const T *pointer)
{
    static_assert(std::is_class<T>::value, "only records are passed by address");
    RecordedArgument argument;
    argument.kind = RecordedArgument::Pointer;
    argument.pointer = pointer;
    return argument;
}

// Records before looking up the code, so a call appears in the log even when it is programmed to
// fail. The braced list evaluates describe(args)... left to right, keeping the arguments in order.
template <typename... Args>
int32_t answer(const char *function, Args... args)
{
    EngineRecorder &recorder = EngineRecorder::instance();
    recorder.record(RecordedCall{function, {describe(args)...}});
    return recorder.codeFor(function);
}

using Progress = HVEngineProgress *;
using In = const HVPImage *;
using Out = HVPImage *;
using I = int32_t;
using F = float;
using Fs = const float *;

} // namespace

// Parameter lists with numbered names, generated from the types.
#define HV_CAT_(a, b) a##b
// Two levels make HV_COUNT(...) expand to its number before ## pastes it. Pasting directly would
// glue on the unexpanded macro name.
#define HV_CAT(a, b) HV_CAT_(a, b)
#define HV_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, n, ...) n
// The appended 19..1 slide the count into position n: with three types, n lands on 3. At most 19
// types fit, which is exactly what hvStarFilter uses. A longer signature needs HV_COUNT_, HV_P and
// HV_A extended together.
#define HV_COUNT(...) HV_COUNT_(__VA_ARGS__, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1)
#define HV_P1(t) t a1
// Numbers count down from the front, for example HV_P3(A, B, C) gives A a3, B a2, C a1. The names
// only need to be distinct.
#define HV_P2(t, ...) t a2, HV_P1(__VA_ARGS__)
#define HV_P3(t, ...) t a3, HV_P2(__VA_ARGS__)
#define HV_P4(t, ...) t a4, HV_P3(__VA_ARGS__)
#define HV_P5(t, ...) t a5, HV_P4(__VA_ARGS__)
#define HV_P6(t, ...) t a6, HV_P5(__VA_ARGS__)
#define HV_P7(t, ...) t a7, HV_P6(__VA_ARGS__)
#define HV_P8(t, ...) t a8, HV_P7(__VA_ARGS__)
#define HV_P9(t, ...) t a9, HV_P8(__VA_ARGS__)
#define HV_P10(t, ...) t a10, HV_P9(__VA_ARGS__)
#define HV_P11(t, ...) t a11, HV_P10(__VA_ARGS__)
#define HV_P12(t, ...) t a12, HV_P11(__VA_ARGS__)
#define HV_P13(t, ...) t a13, HV_P12(__VA_ARGS__)
#define HV_P14(t, ...) t a14, HV_P13(__VA_ARGS__)
#define HV_P15(t, ...) t a15, HV_P14(__VA_ARGS__)
#define HV_P16(t, ...) t a16, HV_P15(__VA_ARGS__)
#define HV_P17(t, ...) t a17, HV_P16(__VA_ARGS__)
#define HV_P18(t, ...) t a18, HV_P17(__VA_ARGS__)
#define HV_P19(t, ...) t a19, HV_P18(__VA_ARGS__)
// Yields the same names in the same order as HV_P, so each argument lines up with its own
// parameter.
#define HV_A1(t) a1
#define HV_A2(t, ...) a2, HV_A1(__VA_ARGS__)
#define HV_A3(t, ...) a3, HV_A2(__VA_ARGS__)
#define HV_A4(t, ...) a4, HV_A3(__VA_ARGS__)
#define HV_A5(t, ...) a5, HV_A4(__VA_ARGS__)
#define HV_A6(t, ...) a6, HV_A5(__VA_ARGS__)
#define HV_A7(t, ...) a7, HV_A6(__VA_ARGS__)
#define HV_A8(t, ...) a8, HV_A7(__VA_ARGS__)
#define HV_A9(t, ...) a9, HV_A8(__VA_ARGS__)
#define HV_A10(t, ...) a10, HV_A9(__VA_ARGS__)
#define HV_A11(t, ...) a11, HV_A10(__VA_ARGS__)
#define HV_A12(t, ...) a12, HV_A11(__VA_ARGS__)
#define HV_A13(t, ...) a13, HV_A12(__VA_ARGS__)
#define HV_A14(t, ...) a14, HV_A13(__VA_ARGS__)
#define HV_A15(t, ...) a15, HV_A14(__VA_ARGS__)
#define HV_A16(t, ...) a16, HV_A15(__VA_ARGS__)
#define HV_A17(t, ...) a17, HV_A16(__VA_ARGS__)
#define HV_A18(t, ...) a18, HV_A17(__VA_ARGS__)
#define HV_A19(t, ...) a19, HV_A18(__VA_ARGS__)
#define HV_PARAMETERS(...) HV_CAT(HV_P, HV_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define HV_ARGUMENTS(...) HV_CAT(HV_A, HV_COUNT(__VA_ARGS__))(__VA_ARGS__)

// extern "C" keeps the exported symbol unmangled, so resolving by the bare function name finds it.
// #name is both the recorded function name and the key that codeFor looks up.
#define HV_STANDIN_FUNCTION(name, ...)                                                                        \
    extern "C" HV_STANDIN_API int32_t name(HV_PARAMETERS(__VA_ARGS__))                                       \
    {                                                                                                         \
        return answer(#name, HV_ARGUMENTS(__VA_ARGS__));                                                      \
    }

// Every engine function the plug-in calls, with its parameter types in order.
#define HV_STANDIN_ALWAYS(X)                                                                                  \
    X(hvSharpenDetial, Progress, In, In, Out, F, F, F, F, F, F)                                               \
    X(hvLensAperture, Progress, Out, I, I, F, F, F, F)                                                        \
    X(hvLensBlurDOF, Progress, In, Out, In, In, I, F, F, F, F, F)                                             \
    X(hvDepthMapToBlurMap, Progress, In, Out, I, F, F)                                                        \
    X(hvAdjustment, Progress, In, Out, I, F, F, F, F, F, F, F, F, F)                                          \
    X(hvVignetteMaskGen, Progress, In, Out, I, F, F, F)                                                       \
    X(hvVignette, Progress, In, In, Out, F)                                                                   \
    X(hvAddGrain, Progress, In, Out, I, F, F)                                                                 \
    X(hvMotionBlur, Progress, In, Out, I, I, I, I, I)                                                         \
    X(hvAlphaBlend, Progress, In, In, In, Out, I)                                                             \
    X(hvAlphaBlendC, Progress, In, const uint16_t *, In, Out, I)                                              \
    X(hvMaskAdjust, Progress, In, Out, F, F, F, F, I, I, I)                                                   \
    X(hvNaturalMaskGen, Progress, In, Out, I, I, I, F, F, F, F, bool)                                         \
    X(hvFishEyeDistortion, Progress, In, Out, I, F, I, I)                                                     \
    X(hvColorFiltering, Progress, In, Out, In, Fs, Fs)                                                        \
    X(hvGeomDistortion, Progress, In, Out, I, I, I, F, F, F, F)                                               \
    X(hvSplitPrism, Progress, In, Out, In, I, I, F, I, F, F, I)                                               \
    X(hvCustomMaskLoad, Progress, In, Out, const char *, I)                                                   \
    X(hvDiffusion, Progress, In, Out, F, Fs, Fs, F, I)                                                        \
    X(hvAdaptiveExposure, Progress, In, Out, F, F, F, F, F, F, F)                                             \
    X(hvHLSColorSpaceAdjust, Progress, In, Out, F, F, F, F, F)                                                \
    X(hvReflector, Progress, In, Out, I, F, F, F, F)                                                          \
    X(hvTemperature, Progress, In, Out, I)                                                                    \
    X(hvArOp, Progress, In, In, Out, I)

// The functions the gapped build leaves out.
#define HV_STANDIN_GAPPABLE(X)                                                                                \
    X(hvStarFilter, Progress, In, Out, I, I, F, F, F, F, I, F, F, F, F, F, F, F, F, In)                       \
    X(hvLensBlur, Progress, In, Out, In, In, F, F, F, I)                                                      \
    X(hvModifyAperture, Progress, Out, F, F, F)                                                               \
    X(hvHVPImageReAlloc, Out, I, I, I, I)                                                                     \
    X(hvHVPImage2QImage, const HVColorProfiles *, In, HVQtImage *)

// Expands HV_STANDIN_FUNCTION once per listed entry, defining one exported function each.
HV_STANDIN_ALWAYS(HV_STANDIN_FUNCTION)

#ifndef HV_STANDIN_GAPPED
HV_STANDIN_GAPPABLE(HV_STANDIN_FUNCTION)

extern "C" HV_STANDIN_API const char *getErrMsg(void)
{
    // Recorded like the other functions but with no arguments. No code is looked up; it only
    // returns the current error text.
    EngineRecorder::instance().record(RecordedCall{"getErrMsg", {}});
    return EngineRecorder::instance().errorText();
}
#endif
