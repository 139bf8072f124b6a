/*
 * Builds the fatal-error box and acts on the button pressed. The main text is traced before the
 * box appears, so a dump made from the box already contains it. The dump asks for a save name
 * proposed on the user's desktop, and the search opens the knowledge base with the main text as
 * its query. All showing goes through HvDialogs, so tests and HV_DIALOGS=auto can answer.
 */
#include "HvErrorReport.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QUrlQuery>

#include "HvDialogs.h"
#include "HvMakerSite.h"
#include "HvTraceLog.h"

HvErrorReport::HvErrorReport(HvTraceLog &log) : m_log(log) {}

QString HvErrorReport::mainText(int code, const QString &title)
{
    const QString codeText = QStringLiteral("Error Code: %1").arg(code);
    // Code 2005 with title "IPC Memory Verify Failed" gives "IPC Memory Verify Failed - Error
    // Code: 2005".
    return title.isEmpty() ? codeText : title + QStringLiteral(" - ") + codeText;
}

QUrl HvErrorReport::knowledgeBaseSearch(const QString &mainText)
{
    QUrl url(QString::fromLatin1(HvMakerSite::webRoot) + QStringLiteral("/support/kb/index.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("View"), QStringLiteral("search"));
    query.addQueryItem(QStringLiteral("s"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("q"), mainText);
    query.addQueryItem(QStringLiteral("sb"), QStringLiteral("Go"));
    url.setQuery(query);
    return url;
}

QString HvErrorReport::proposedDumpPath()
{
    return QDir::homePath() + QDir::separator() + QStringLiteral("Desktop") + QDir::separator()
        + QStringLiteral("hvtrace.txt");
}

void HvErrorReport::show(int code, const QString &title, const QString &detail)
{
    QMessageBox box;
    box.setIconPixmap(QPixmap(QStringLiteral(":/resources/myApp_icon.png")));
    const QString text = mainText(code, title);
    m_log.trace("Error", QVariant(text));
    box.setText(text);
    box.setInformativeText(detail + QStringLiteral("<p>")
                           + tr("The plug-in has encounterred an error, and it will terminate. \n<p>Please contact "
                                "our techincal support with the dumped trace file, or \nSearch Halvane Knowledge "
                                "Base for possible solution."));
    QPushButton *dump = box.addButton(tr("Dump Trace"), QMessageBox::ActionRole);
    QPushButton *search = box.addButton(tr("Search Knowledge Base"), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(dump);

    QAbstractButton *pressed = HvDialogs::exec(box);
    // An empty name, from a cancelled or automatic save dialog, is still passed to the log's dump;
    // Cancel or a null answer does nothing.
    if (pressed == dump)
        m_log.dump(HvDialogs::saveFileName(nullptr, tr("Save File"), proposedDumpPath()));
    else if (pressed == search)
        HvDialogs::openUrl(knowledgeBaseSearch(text));
}
