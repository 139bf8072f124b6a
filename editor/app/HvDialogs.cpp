/*
 * Each helper tries three sources in turn: a function a test installed, then the HV_DIALOGS=auto
 * switch, then the real Qt dialog or desktop service. The installed functions live in
 * function-local statics, so they exist on first use and stay set until replaced, including by an
 * empty function.
 */
#include "HvDialogs.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include <cstdio>

namespace {

HvDialogs::MessageBoxAnswer &messageBoxAnswer()
{
    static HvDialogs::MessageBoxAnswer answer;
    return answer;
}

HvDialogs::SaveFileAnswer &saveFileAnswer()
{
    static HvDialogs::SaveFileAnswer answer;
    return answer;
}

HvDialogs::UrlOpener &urlOpener()
{
    static HvDialogs::UrlOpener opener;
    return opener;
}

bool automatic()
{
    // Read afresh on every call, so changing the variable during a run takes effect on the next
    // dialog.
    return qEnvironmentVariable("HV_DIALOGS") == QLatin1String("auto");
}

} // namespace

QAbstractButton *HvDialogs::exec(QMessageBox &box)
{
    if (messageBoxAnswer())
        return messageBoxAnswer()(box);
    if (automatic())
        return answerAutomatically(box);
    box.exec();
    return box.clickedButton();
}

QString HvDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &proposedPath)
{
    if (saveFileAnswer())
        return saveFileAnswer()(caption, proposedPath);
    if (automatic())
        return QString();
    return QFileDialog::getSaveFileName(parent, caption, proposedPath);
}

bool HvDialogs::openUrl(const QUrl &url)
{
    if (urlOpener())
        return urlOpener()(url);
    if (automatic())
        return false;
    return QDesktopServices::openUrl(url);
}

void HvDialogs::setMessageBoxAnswer(MessageBoxAnswer answer)
{
    messageBoxAnswer() = std::move(answer);
}

void HvDialogs::setSaveFileAnswer(SaveFileAnswer answer)
{
    saveFileAnswer() = std::move(answer);
}

void HvDialogs::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

QAbstractButton *HvDialogs::answerAutomatically(QMessageBox &box)
{
    std::fprintf(stderr, "HV_DIALOGS: %s | %s | %s\n", qPrintable(box.windowTitle()), qPrintable(box.text()),
                 qPrintable(box.informativeText()));
    // Flushed at once so the line is on stderr even if the process ends soon after.
    std::fflush(stderr);
    QAbstractButton *answer = box.escapeButton();
    // Without an escape button, the last button added answers; a box with no buttons gives null.
    if (!answer && !box.buttons().isEmpty())
        answer = box.buttons().constLast();
    return answer;
}
