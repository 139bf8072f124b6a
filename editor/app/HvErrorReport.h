#ifndef HVERRORREPORT_H
#define HVERRORREPORT_H

#include <QCoreApplication>
#include <QString>
#include <QUrl>

class HvTraceLog;

// The numbered report of a fatal editor error: a message box with the code, a "Dump Trace"
// button that saves the trace log and a button that searches the maker's knowledge base.
// It returns when the user has closed it; ending the program is the caller's business.
class HvErrorReport
{
    Q_DECLARE_TR_FUNCTIONS(HvErrorReport)

public:
    explicit HvErrorReport(HvTraceLog &log);

    void show(int code, const QString &title, const QString &detail);

    // "title - Error Code: n", or the code text alone for an empty title.
    static QString mainText(int code, const QString &title);
    static QUrl knowledgeBaseSearch(const QString &mainText);
    static QString proposedDumpPath();

private:
    HvTraceLog &m_log;
};

#endif
