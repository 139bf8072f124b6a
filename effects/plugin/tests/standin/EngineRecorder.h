#ifndef ENGINERECORDER_H
#define ENGINERECORDER_H

#include <cstdint>

#include <QByteArray>
#include <QHash>
#include <QVector>

#include "RecordedCall.h"

#define HV_STANDIN_API __attribute__((visibility("default")))

// What the stand-in engine library remembers: every call it received, and the code each
// function answers (1 unless programmed otherwise). The codes can also be programmed from the
// environment for a program under test that runs in its own process:
// HV_STANDIN_CODES="hvStarFilter=7,hvLensBlur=0" and HV_STANDIN_ERROR="text for getErrMsg".
class HV_STANDIN_API EngineRecorder
{
public:
    static EngineRecorder &instance();

    void record(RecordedCall call);
    QVector<RecordedCall> takeCalls();
    void setCode(const QByteArray &function, int32_t code);
    int32_t codeFor(const QByteArray &function) const;
    // getErrMsg answers this text; a null text makes it return a null pointer.
    void setErrorText(const QByteArray &text);
    const char *errorText() const;
    // Forgets the calls, the programmed codes and the error text.
    void reset();

private:
    EngineRecorder();
    void readEnvironment();

    QVector<RecordedCall> m_calls;
    QHash<QByteArray, int32_t> m_codes;
    QByteArray m_errorText;
};

#endif
