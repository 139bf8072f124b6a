/*
 * Keeps the process-wide log of engine calls and the answer code for each function. reset clears
 * calls and codes, then re-reads the environment. Codes from HV_STANDIN_CODES therefore come back
 * after every reset, while codes set through setCode do not. takeCalls hands over the log and
 * leaves it empty.
 */
#include "EngineRecorder.h"

#include <QList>

EngineRecorder &EngineRecorder::instance()
{
    // Never destroyed: a plug-in still releases its images through the engine while the
    // process exits, after this library's static objects would be gone.
    static EngineRecorder *recorder = new EngineRecorder;
    return *recorder;
}

EngineRecorder::EngineRecorder()
{
    reset();
}

void EngineRecorder::record(RecordedCall call)
{
    m_calls.append(std::move(call));
}

QVector<RecordedCall> EngineRecorder::takeCalls()
{
    QVector<RecordedCall> calls;
    calls.swap(m_calls);
    return calls;
}

void EngineRecorder::setCode(const QByteArray &function, int32_t code)
{
    m_codes.insert(function, code);
}

int32_t EngineRecorder::codeFor(const QByteArray &function) const
{
    // Functions without a programmed code answer 1, which the plug-in side maps to success.
    return m_codes.value(function, 1);
}

void EngineRecorder::setErrorText(const QByteArray &text)
{
    m_errorText = text;
}

const char *EngineRecorder::errorText() const
{
    return m_errorText.isNull() ? nullptr : m_errorText.constData();
}

void EngineRecorder::reset()
{
    m_calls.clear();
    m_codes.clear();
    m_errorText = QByteArrayLiteral("stand-in engine failure");
    readEnvironment();
}

void EngineRecorder::readEnvironment()
{
    const QList<QByteArray> codes = qgetenv("HV_STANDIN_CODES").split(',');
    for (const QByteArray &entry : codes) {
        // equals > 0 skips entries without '=' and entries that start with it. An unset variable
        // splits into one empty entry and adds nothing. A code that is not a number reads as 0
        // through toInt.
        const int equals = entry.indexOf('=');
        if (equals > 0)
            m_codes.insert(entry.left(equals).trimmed(), entry.mid(equals + 1).trimmed().toInt());
    }
    if (qEnvironmentVariableIsSet("HV_STANDIN_ERROR"))
        m_errorText = qgetenv("HV_STANDIN_ERROR");
}
