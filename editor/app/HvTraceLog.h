#ifndef HVTRACELOG_H
#define HVTRACELOG_H

#include <QBuffer>
#include <QString>
#include <QVariant>

// The editor's in-memory trace: one per process, created by start-up before anything traces.
// Lines stay in memory until the user dumps them from an error report; after a dump the log is
// closed and further lines are dropped.
class HvTraceLog
{
public:
    HvTraceLog();
    ~HvTraceLog();
    HvTraceLog(const HvTraceLog &) = delete;
    HvTraceLog &operator=(const HvTraceLog &) = delete;

    // The live log of this process, or null before start-up made it and after it is gone.
    static HvTraceLog *current();

    // "message - value": the value (a marker string such as "begin" or an object) as an address.
    void trace(const char *message, const void *value);
    // "message - value": numbers in decimal, date-times in their default text form.
    void trace(const char *message, const QVariant &value);

    // Writes the whole log to the file; on failure prints the reason on stderr.
    void dump(const QString &path);

    QByteArray contents() const;

private:
    void append(const char *message, const QByteArray &value);

    QBuffer m_buffer;
};

#endif
