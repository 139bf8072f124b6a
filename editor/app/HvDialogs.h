#ifndef HVDIALOGS_H
#define HVDIALOGS_H

#include <QString>
#include <QUrl>

#include <functional>

class QAbstractButton;
class QMessageBox;
class QWidget;

// Every message box, file dialog and browser launch of the editor goes through here, so a test
// (or the environment switch HV_DIALOGS=auto) can answer them without a person. With the
// switch, each box is answered with its escape button and its texts are printed on stderr,
// save dialogs are cancelled and no browser is started.
class HvDialogs
{
public:
    using MessageBoxAnswer = std::function<QAbstractButton *(QMessageBox &box)>;
    using SaveFileAnswer = std::function<QString(const QString &caption, const QString &proposedPath)>;
    using UrlOpener = std::function<bool(const QUrl &url)>;

    // Shows the box modally; returns the button that ended it (null when none did).
    static QAbstractButton *exec(QMessageBox &box);
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &proposedPath);
    static bool openUrl(const QUrl &url);

    // An empty function gives the question back to the user.
    static void setMessageBoxAnswer(MessageBoxAnswer answer);
    static void setSaveFileAnswer(SaveFileAnswer answer);
    static void setUrlOpener(UrlOpener opener);

    // What HV_DIALOGS=auto does with a box: its escape button, its texts on stderr.
    static QAbstractButton *answerAutomatically(QMessageBox &box);
};

#endif
