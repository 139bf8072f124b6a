/*
 * An in-memory trace kept in a QBuffer that is opened at construction. current() returns the most
 * recently constructed log, and a destructor clears that pointer only if it still names itself.
 * Each line is appended at the buffer's end. A successful dump copies everything to the file and
 * closes the buffer, after which append drops lines.
 */
#include "HvTraceLog.h"

#include <QDateTime>
#include <QFile>

#include <cstdio>

namespace {
HvTraceLog *liveLog = nullptr;
}

HvTraceLog::HvTraceLog()
{
    m_buffer.open(QIODevice::ReadWrite);
    liveLog = this;
}

HvTraceLog::~HvTraceLog()
{
    if (liveLog == this)
        liveLog = nullptr;
}

HvTraceLog *HvTraceLog::current()
{
    return liveLog;
}

void HvTraceLog::trace(const char *message, const void *value)
{
    // The address becomes 16 upper-case hex digits, zero-padded, so 0x1f becomes 000000000000001F.
    append(message, QByteArray::number(quintptr(value), 16).toUpper().rightJustified(16, '0'));
}

void HvTraceLog::trace(const char *message, const QVariant &value)
{
    // QVariant would write a date-time in ISO form; the trace keeps its default text form.
    if (value.type() == QVariant::DateTime)
        append(message, value.toDateTime().toString().toLocal8Bit());
    else
        append(message, value.toString().toLocal8Bit());
}

void HvTraceLog::append(const char *message, const QByteArray &value)
{
    if (!m_buffer.isOpen())
        return;
    m_buffer.seek(m_buffer.size());
    m_buffer.write(QByteArray(message) + " - " + value + '\n');
}

void HvTraceLog::dump(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "Could not open %s for writing: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return;
    }
    m_buffer.seek(0);
    file.write(m_buffer.readAll());
    m_buffer.close();
    file.close();
}

QByteArray HvTraceLog::contents() const
{
    return m_buffer.data();
}
